#pragma once
// Engine objects the host hands to the module, by address. The store knows every live
// object and its kind, so a released, foreign or mistyped pointer is refused instead of
// dereferenced, and tests can count live objects and releases per kind.
//
// Every engine call that takes an object asks the store first, so the store is built for
// that question: an open-addressed table from address to object (no node per object), a
// kind number in each object compared instead of a dynamic cast, and counters indexed by
// kind number. Small objects come from per-size free lists, as most are made and
// released within a frame (sanitizer builds use the plain heap, so that a use after
// release is still caught). A released address is not handed out again before many more
// releases, in every build, so that a second release of an object is refused (a bad
// release) rather than taken for the next object made.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GCHOST_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GCHOST_OBJECT_POOL 0
#endif
#endif
#ifndef GCHOST_OBJECT_POOL
#define GCHOST_OBJECT_POOL 1
#endif

namespace gchost {

/// Kinds of object there can be, at most (a kind beyond them is a programming error).
inline constexpr size_t kMaxKinds = 256;
/// The number of the kind with this name: the same name always gets the same number,
/// numbers count up from 1 in the order kinds are first asked for.
uint16_t KindNumber(const char* name);
/// The number of a kind name asked for before, or 0.
uint16_t FindKindNumber(std::string_view name);

/// The kind number of an object type (one that declares GCHOST_OBJECT_KIND).
template <typename T>
uint16_t KindOf() {
    static const uint16_t number = KindNumber(T::kKind);
    return number;
}

/// Families: bases that more than one kind derives from, and that engine functions accept
/// for any of their kinds. A family is one bit; a non-final object type names its own.
enum HostFamily : uint16_t { kRecordViewFamily = 1u << 0 };

struct HostObject {
    virtual ~HostObject() = default;
    [[nodiscard]] virtual const char* Kind() const = 0;

    /// The kind number, set by the store when the object is made.
    [[nodiscard]] uint16_t KindNumberOf() const { return kind_; }
    /// True when the object is of kind T (or, for a family base, derives from it).
    template <typename T>
    [[nodiscard]] bool Is() const {
        if constexpr (std::is_same_v<T, HostObject>) return true;
        else if constexpr (std::is_final_v<T>) return kind_ == KindOf<T>();
        else return (families_ & T::kFamily) != 0;
    }
    template <typename T>
    [[nodiscard]] T* As() {
        return Is<T>() ? static_cast<T*>(this) : nullptr;
    }

#if GCHOST_OBJECT_POOL
    static void* operator new(size_t size);
    static void operator delete(void* pointer, size_t size);
#endif

protected:
    uint16_t families_ = 0;  // set by a family base's constructor

private:
    friend class Objects;
    uint16_t kind_ = 0;
    bool permanent_ = false;
};

/// Declares a host object kind.
#define GCHOST_OBJECT_KIND(name) \
    static constexpr const char kKind[] = name; \
    [[nodiscard]] const char* Kind() const override { return kKind; }

class Objects {
public:
    Objects() = default;
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    ~Objects() { Clear(); }

    template <typename T, typename... A>
    T* Make(A&&... args) {
        T* raw = new T(std::forward<A>(args)...);
        const uint16_t kind = KindOf<T>();
        raw->kind_ = kind;
        Insert(raw, raw);
        Bump(made_, kind);
        return raw;
    }

    /// The live object of kind T at the address, or null.
    template <typename T>
    T* Get(void* pointer) const {
        HostObject* object = Find(pointer);
        return object != nullptr ? object->As<T>() : nullptr;
    }

    /// Destroys a live object of kind T. A null pointer is ignored; anything else that is
    /// not a live T is counted as a bad release and left alone.
    template <typename T>
    bool Release(void* pointer) {
        if (pointer == nullptr) return false;
        return ReleaseAt<T>(SlotOf(pointer));
    }

    /// Release, but a permanent object is left alone (and not counted as a bad release).
    template <typename T>
    bool ReleaseUnlessPermanent(void* pointer) {
        if (pointer == nullptr) return false;
        const size_t slot = SlotOf(pointer);
        if (slot != kNone && slots_[slot].object->permanent_) return false;
        return ReleaseAt<T>(slot);
    }

    /// Keeps an object for the whole run (engine singletons, constants): never released.
    template <typename T, typename... A>
    T* MakePermanent(A&&... args) {
        T* object = Make<T>(std::forward<A>(args)...);
        object->permanent_ = true;
        return object;
    }

    [[nodiscard]] size_t Live(std::string_view kind) const;
    [[nodiscard]] size_t LiveCount() const { return count_; }
    /// Visits every live object.
    template <typename F>
    void ForEach(F&& visit) const {
        for (const Slot& slot : slots_)
            if (slot.object != nullptr) visit(static_cast<const HostObject&>(*slot.object));
    }
    [[nodiscard]] size_t Made(std::string_view kind) const { return Lookup(made_, kind); }
    [[nodiscard]] size_t Released(std::string_view kind) const { return Lookup(released_, kind); }
    [[nodiscard]] size_t BadReleases() const { return badReleases_; }
    [[nodiscard]] bool IsPermanent(void* pointer) const {
        HostObject* object = Find(pointer);
        return object != nullptr && object->permanent_;
    }
    /// Destroys every object and zeroes the counts.
    void Clear();

private:
    using Counts = std::array<size_t, kMaxKinds>;
    struct Slot {
        const void* key = nullptr;  // the address handed out
        HostObject* object = nullptr;
    };
    static constexpr size_t kNone = ~size_t{0};

    [[nodiscard]] size_t Home(const void* pointer) const {
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits >> shift_);
    }
    [[nodiscard]] size_t SlotOf(const void* pointer) const {
        if (slots_.empty() || pointer == nullptr) return kNone;
        const size_t mask = slots_.size() - 1;
        for (size_t i = Home(pointer);; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.key == pointer) return i;
            if (slot.object == nullptr) return kNone;
        }
    }
    [[nodiscard]] HostObject* Find(const void* pointer) const {
        const size_t slot = SlotOf(pointer);
        return slot == kNone ? nullptr : slots_[slot].object;
    }
    template <typename T>
    bool ReleaseAt(size_t slot) {
        HostObject* object = slot == kNone ? nullptr : slots_[slot].object;
        if (object == nullptr || !object->Is<T>()) {
            ++badReleases_;
            return false;
        }
        Bump(released_, object->kind_);
        EraseSlot(slot);
        delete object;
        return true;
    }
    void Insert(const void* key, HostObject* object);
    void EraseSlot(size_t slot);
    void Grow();
    static void Bump(Counts& counts, uint16_t kind) { ++counts[kind]; }
    static size_t Lookup(const Counts& counts, std::string_view kind) { return counts[FindKindNumber(kind)]; }

    std::vector<Slot> slots_;  // a power of two in size, at most a quarter full
    unsigned shift_ = 64;      // 64 - log2(slots_.size())
    size_t count_ = 0;
    Counts made_{};      // by kind number
    Counts released_{};  // by kind number
    size_t badReleases_ = 0;
};

}  // namespace gchost
