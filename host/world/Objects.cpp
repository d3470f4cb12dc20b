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

// Free blocks by size class (16 bytes a class), each class a ring taken in the order its
// blocks were released. The store is one thread's (the world is), and so are its rings. A
// ring holds at most kKeep blocks: a burst of objects does not stay reserved. The rings have
// no destructor, so that objects destroyed late in the process's exit still find them.
//
// A released block is not handed out again at once: a class's ring hands out a block only
// while it holds more than kReserve, so a block waits for at least kReserve later releases
// of its class. Larger blocks wait for kReserve later releases of large blocks before the C
// library gets them back. A module that releases an object a second time then finds no live
// object at the address, and the store counts a bad release, as it does in the sanitizer
// builds, instead of destroying the next object made there.
constexpr size_t kGrain = 16;
constexpr size_t kClasses = 16;  // blocks up to 256 bytes
constexpr size_t kKeep = 1024;
constexpr size_t kReserve = 32;

template <size_t N>
struct Ring {
    void* block[N];
    size_t head;   // the block released longest ago
    size_t count;

    void* Oldest() {
        void* oldest = block[head];
        head = (head + 1) % N;
        --count;
        return oldest;
    }
    void Add(void* pointer) {
        block[(head + count) % N] = pointer;
        ++count;
    }
};

constinit Ring<kKeep> g_free[kClasses]{};
struct Large {
    Ring<kReserve + 1> blocks;
    size_t size[kReserve + 1];
};
constinit Large g_large{};

}  // namespace

void* HostObject::operator new(size_t size) {
    const size_t c = (size - 1) / kGrain;
    if (c >= kClasses) return ::operator new(size);
    Ring<kKeep>& ring = g_free[c];
    if (ring.count > kReserve) return ring.Oldest();
    return ::operator new((c + 1) * kGrain);
}

void HostObject::operator delete(void* pointer, size_t size) {
    if (pointer == nullptr) return;
    const size_t c = (size - 1) / kGrain;
    if (c >= kClasses) {
        if (g_large.blocks.count > kReserve) {
            const size_t held = g_large.size[g_large.blocks.head];
            ::operator delete(g_large.blocks.Oldest(), held);
        }
        g_large.size[(g_large.blocks.head + g_large.blocks.count) % (kReserve + 1)] = size;
        g_large.blocks.Add(pointer);
        return;
    }
    Ring<kKeep>& ring = g_free[c];
    if (ring.count == kKeep) ::operator delete(ring.Oldest(), (c + 1) * kGrain);
    ring.Add(pointer);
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
