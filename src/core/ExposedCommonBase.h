#pragma once
// Base of every facade: a module object whose only state is the pointer to its engine
// object and whether it owns it. An owned facade releases its engine object exactly once,
// when its last reference goes: the most-derived class's release function receives the
// pointer, the releases of its base facade classes then receive null.

#include <cstdint>
#include <memory>

#include "core/EngineBinding.h"
#include "core/Object.h"
#include "core/Trace.h"

namespace Vornic {

struct ExposeTag_InitUnowned {};   // wraps an engine object the engine keeps
struct ExposeTag_InitOwned {};     // adopts an engine object returned by copy
struct ExposeTag_NoInitOwned {};   // owned; the pointer comes from the class's engine constructor

class ExposedCommonBase : public gamecore::Object {
public:
    GC_CLASS_NAME("Vornic.ExposedCommonBase")

    ExposedCommonBase(ExposeTag_InitUnowned, void* pointer) : pointer_(pointer), owned_(false) {}
    ExposedCommonBase(ExposeTag_InitOwned, void* pointer) : pointer_(pointer), owned_(true) {}
    /// Owned from the moment the engine constructor's result is adopted: a constructor that
    /// fails before that (a null text argument, an unresolvable engine constructor) leaves
    /// nothing to release, and its facade makes no engine call at all.
    explicit ExposedCommonBase(ExposeTag_NoInitOwned) : owned_(false) {}

    [[nodiscard]] void* Pointer() const { return pointer_; }
    [[nodiscard]] bool Owned() const { return owned_; }

    /// `==`: two nulls are equal, a null and a facade are not, two facades are equal when
    /// their engine pointers are, whatever their classes.
    static bool Same(const ExposedCommonBase* a, const ExposedCommonBase* b) {
        if (a == nullptr || b == nullptr) return a == b;
        return a->pointer_ == b->pointer_;
    }
    /// `Equals`: false for null and for another run-time class; otherwise `==`.
    [[nodiscard]] bool Equals(const gamecore::Object* other) const;
    /// The engine pointer's low 32 bits.
    [[nodiscard]] int32_t GetHashCode() const { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(pointer_)); }

protected:
    /// Stores the engine constructor's result (no-init construction); from now on the
    /// facade owns it, a null result included.
    void AdoptPointer(void* pointer) {
        pointer_ = pointer;
        owned_ = true;
    }

    /// Called by each facade class's destructor with its release function: an owned
    /// facade hands the current pointer to it (null once a derived class has released),
    /// then forgets the pointer. Never throws.
    template <typename Slot>
    void ReleaseWith(Slot& release) noexcept {
        if (owned_) {
            gamecore::EnterProtectedRegion();
            try {
                release(pointer_);
            } catch (const std::exception& error) {
                gamecore::Trace("{0}: release failed: {1}", FullTypeName(), gamecore::DescribeError(error));
            }
        }
        pointer_ = nullptr;
    }

private:
    void* pointer_ = nullptr;
    bool owned_;
};

template <typename A, typename B>
    requires std::is_base_of_v<ExposedCommonBase, A> && std::is_base_of_v<ExposedCommonBase, B>
bool operator==(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) {
    return ExposedCommonBase::Same(a.get(), b.get());
}

}  // namespace Vornic

/// Declares the two wrapping constructors every facade has, and `FromPointer`.
#define GC_FACADE_WRAPPERS(Class, Base)                                                      \
    Class(::Vornic::ExposeTag_InitUnowned tag, void* pointer) : Base(tag, pointer) {}        \
    Class(::Vornic::ExposeTag_InitOwned tag, void* pointer) : Base(tag, pointer) {}          \
    explicit Class(::Vornic::ExposeTag_NoInitOwned tag) : Base(tag) {}                       \
    /** Null for a null pointer, else a new unowned facade. */                               \
    static std::shared_ptr<Class> FromPointer(void* pointer) {                               \
        if (pointer == nullptr) return nullptr;                                              \
        return std::make_shared<Class>(::Vornic::ExposeTag_InitUnowned{}, pointer);          \
    }
