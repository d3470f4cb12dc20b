/*
 * Gives module objects opaque handle values and resolves those values back. SlotFor assigns an
 * object a slot and a fresh serial, HandleOf packs the two, and Find unpacks them and compares
 * serials, so a value whose slot was reused finds nothing. A slot is kept by the references that
 * Add counts and Release returns, by the weak reference that Lend sets, or by both.
 */
#include "core/Handles.h"

namespace gamecore {

namespace {

// A handle is (serial << kIndexBits) | slot index. The serial counts every handle given out
// while the module is loaded, in every table, so no two handles are ever equal.
constexpr unsigned kIndexBits = 24;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
constexpr uint64_t kLastSerial = (uint64_t{1} << (64 - kIndexBits)) - 1;
// Incremented before use, so the first serial is 1 and 0 can mark a free slot. Clear doesn't reset
// it, so handles from before a Clear stay refused.
uint64_t g_lastSerial = 0;

}  // namespace

void HandleTable::Refuse(void* handle) {
    Throw<ArgumentError>("handle {0:X} was not given out by the module", reinterpret_cast<uintptr_t>(handle));
}

const HandleTable::Slot* HandleTable::Find(void* handle) const {
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    const uint64_t index = value & kIndexMask;
    const uint64_t serial = value >> kIndexBits;
    // Free slots carry serial 0, so without this test a small value such as 2 would match free
    // slot 2.
    if (serial == 0 || index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.serial == serial ? &slot : nullptr;
}

std::shared_ptr<Object> HandleTable::Live(void* handle, const Slot*& slot) const {
    slot = Find(handle);
    if (slot != nullptr) {
        if (slot->object) return slot->object;
        // Locking gives the caller a shared reference, so a lent object can't die while it is
        // being used.
        if (auto lent = slot->lent.lock()) return lent;
    }
    Refuse(handle);
}

void* HandleTable::HandleOf(uint32_t index) const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>((slots_[index].serial << kIndexBits) | index));
}

uint32_t HandleTable::SlotFor(const std::shared_ptr<Object>& object) {
    const Object* address = object.get();
    if (auto it = byObject_.find(address); it != byObject_.end()) {
        // A slot of a lent object that died may meet a new object at the same address.
        if (slots_[it->second].Alive()) return it->second;
        Free(it->second);
    }
    if (g_lastSerial == kLastSerial) Throw<InvalidOperationError>("the module has given out every handle it can");
    uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        if (slots_.size() > kIndexMask) Throw<InvalidOperationError>("the host holds too many handles");
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.address = address;
    const Object& target = *address;
    // typeid on a reference gives the run-time class, which GetAs compares before it tries a
    // dynamic cast.
    slot.type = &typeid(target);
    slot.serial = ++g_lastSerial;
    byObject_.emplace(address, index);
    return index;
}

void HandleTable::Free(uint32_t index) {
    // Must come before the reset, which wipes the address used as the key.
    byObject_.erase(slots_[index].address);
    slots_[index] = Slot{};
    free_.push_back(index);
}

void* HandleTable::Add(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    const uint32_t index = SlotFor(object);
    Slot& slot = slots_[index];
    // A slot that was only lent becomes an owning one here and keeps its serial, so both uses
    // share one handle.
    if (!slot.object) slot.object = object;
    ++slot.references;
    return HandleOf(index);
}

void* HandleTable::Lend(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    // Forget borrowed handles whose objects are gone.
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].serial != 0 && !slots_[i].Alive()) Free(i);
    const uint32_t index = SlotFor(object);
    slots_[index].lent = object;
    return HandleOf(index);
}

std::shared_ptr<Object> HandleTable::Get(void* handle) const {
    if (handle == nullptr) return nullptr;
    const Slot* slot = nullptr;
    return Live(handle, slot);
}

std::shared_ptr<Object> HandleTable::Release(void* handle) {
    if (handle == nullptr) return nullptr;
    const Slot* found = Find(handle);
    // A handle that was only lent has no references to give back and is refused like an unknown
    // one.
    if (found == nullptr || found->references == 0) Refuse(handle);
    const auto index = static_cast<uint32_t>(found - slots_.data());
    Slot& slot = slots_[index];
    std::shared_ptr<Object> dropped;  // destroyed after the table no longer holds it
    if (--slot.references == 0) {
        dropped = std::move(slot.object);
        // `dropped` still holds the object, so `lent` is expired only if it was never set. A lent
        // slot stays, and a later Lend or SlotFor frees it once the object is gone.
        if (slot.lent.expired()) Free(index);
    }
    return dropped;
}

size_t HandleTable::Count() const {
    size_t count = 0;
    for (const Slot& slot : slots_) count += slot.references != 0;
    return count;
}

void HandleTable::Clear() {
    // Moved out first, so a destructor that calls back into the table finds it empty.
    std::vector<Slot> slots = std::move(slots_);
    slots_.clear();
    free_.clear();
    byObject_.clear();
    // `slots` goes here, with the objects the host still held.
}

}  // namespace gamecore
