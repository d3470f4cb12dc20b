#include "world/Objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gchost {

namespace {

std::vector<const char*>& KindNames() {  // by kind number; number 0 names no kind
    static std::vector<const char*> names{""};
    return names;
}

}  // namespace

uint16_t KindNumber(const char* name) {
    std::vector<const char*>& names = KindNames();
    for (size_t i = 1; i < names.size(); ++i)
        if (std::strcmp(names[i], name) == 0) return static_cast<uint16_t>(i);
    if (names.size() >= kMaxKinds) {
        std::fprintf(stderr, "gamecore-host: more than %zu kinds of engine object\n", kMaxKinds - 1);
        std::abort();
    }
    names.push_back(name);
    return static_cast<uint16_t>(names.size() - 1);
}

uint16_t FindKindNumber(std::string_view name) {
    const std::vector<const char*>& names = KindNames();
    for (size_t i = 1; i < names.size(); ++i)
        if (name == names[i]) return static_cast<uint16_t>(i);
    return 0;
}

#if GCHOST_OBJECT_POOL
namespace {

// Free blocks by size class (16 bytes a class). The store is one thread's (the world is),
// and so are its lists. A list holds at most kKeep blocks: a burst of objects does not stay
// reserved. The lists have no destructor, so that objects destroyed late in the process's
// exit still find them.
//
// A released block is not handed out again at once: it waits in a quarantine until
// kQuarantine later blocks (of any size) have been released. A module that releases an
// object a second time then finds no live object at the address, and the store counts a bad
// release, as it does in the sanitizer builds, instead of destroying the next object made
// there. Blocks of every size go through it, also those the C library then gets back.
constexpr size_t kGrain = 16;
constexpr size_t kClasses = 16;  // blocks up to 256 bytes
constexpr size_t kKeep = 1024;
constexpr size_t kQuarantine = 64;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    FreeBlock* head[kClasses];
    size_t count[kClasses];
};

struct Quarantine {
    struct Held {
        void* block;
        size_t size;  // as the object's delete was given it
    };
    Held held[kQuarantine];
    size_t next;   // the slot the next release takes: the oldest block once all are taken
    size_t count;
};

constinit FreeLists g_free{};
constinit Quarantine g_quarantine{};

/// Gives a block whose quarantine is over to its size class's list, or to the C library.
void Recycle(void* pointer, size_t size) {
    const size_t c = (size - 1) / kGrain;
    if (c >= kClasses) {
        ::operator delete(pointer, size);
        return;
    }
    if (g_free.count[c] >= kKeep) {
        ::operator delete(pointer, (c + 1) * kGrain);
        return;
    }
    auto* block = static_cast<FreeBlock*>(pointer);
    block->next = g_free.head[c];
    g_free.head[c] = block;
    ++g_free.count[c];
}

}  // namespace

void* HostObject::operator new(size_t size) {
    const size_t c = (size - 1) / kGrain;
    if (c >= kClasses) return ::operator new(size);
    if (FreeBlock* block = g_free.head[c]) {
        g_free.head[c] = block->next;
        --g_free.count[c];
        return block;
    }
    return ::operator new((c + 1) * kGrain);
}

void HostObject::operator delete(void* pointer, size_t size) {
    if (pointer == nullptr) return;
    Quarantine::Held& slot = g_quarantine.held[g_quarantine.next];
    if (g_quarantine.count == kQuarantine) Recycle(slot.block, slot.size);
    else ++g_quarantine.count;
    slot = {pointer, size};
    g_quarantine.next = (g_quarantine.next + 1) % kQuarantine;
}
#endif

size_t Objects::Live(std::string_view kind) const {
    size_t n = 0;
    ForEach([&](const HostObject& object) { n += kind == object.Kind(); });
    return n;
}

void Objects::Insert(const void* key, HostObject* object) {
    if ((count_ + 1) * 4 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = Home(key);
    while (slots_[i].object != nullptr) i = (i + 1) & mask;
    slots_[i] = {key, object};
    ++count_;
}

void Objects::EraseSlot(size_t slot) {
    // Linear probing without tombstones: the entries after the hole that could have lived
    // in it move back, so that every entry stays reachable from its home slot.
    const size_t mask = slots_.size() - 1;
    size_t hole = slot;
    for (size_t i = (slot + 1) & mask; slots_[i].object != nullptr; i = (i + 1) & mask) {
        const size_t home = Home(slots_[i].key);
        // The entry at i may fill the hole when its home is not in (hole, i], cyclically.
        const bool between = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!between) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{};
    --count_;
}

void Objects::Grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    slots_.assign(size, Slot{});
    unsigned bits = 0;
    while ((size_t{1} << bits) < size) ++bits;
    shift_ = 64 - bits;
    count_ = 0;
    for (const Slot& slot : old)
        if (slot.object != nullptr) Insert(slot.key, slot.object);
}

void Objects::Clear() {
    std::vector<Slot> slots = std::move(slots_);
    slots_.clear();
    shift_ = 64;
    count_ = 0;
    for (const Slot& slot : slots) delete slot.object;
    made_.fill(0);
    released_.fill(0);
    badReleases_ = 0;
}

}  // namespace gchost
