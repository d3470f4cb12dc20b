#pragma once
// One binding slot per engine function, bound by name through the host's resolver on the
// first call. Every call is counted, also one whose binding fails; all but the plain
// release functions are bracketed with the leave and return notices. A name the host cannot resolve raises the
// invalid-operation error and is tried again on the next call.

#include <cstdint>
#include <type_traits>

#include "core/Errors.h"
#include "core/Runtime.h"

namespace gamecore {

/// Bumped whenever a fresh module state is made, so that every slot binds again.
extern uint64_t g_bindingGeneration;

/// Resolves a name in a library through the runtime services; null when unresolved.
void* ResolveFunction(const char* library, const char* function);

template <typename Signature>
class EngineSlot;

template <typename R, typename... A>
class EngineSlot<R(A...)> {
public:
    using Function = R (*)(A...);

    constexpr EngineSlot(const char* name, bool bracketed) : name_(name), bracketed_(bracketed) {}
    EngineSlot(const EngineSlot&) = delete;
    EngineSlot& operator=(const EngineSlot&) = delete;

    R operator()(A... args) {
        if (HostGone()) [[unlikely]]
            return R();  // abandoned: the host may be gone
        // Counted before binding: a call whose name the host cannot resolve still counts.
        Count(Counter::Interop_PlatformInvokeCalls);
        Function fn = Bind();
        if (bracketed_) {
            EngineCallScope scope;
            return fn(args...);
        }
        return fn(args...);
    }

    [[nodiscard]] const char* Name() const { return name_; }
    [[nodiscard]] bool IsBound() const { return fn_ != nullptr && generation_ == g_bindingGeneration; }

private:
    Function Bind() {
        if (IsBound()) return fn_;
        fn_ = reinterpret_cast<Function>(ResolveFunction(GC_LIBRARY_ENGINE, name_));
        if (fn_ == nullptr)
            Throw<InvalidOperationError>("engine function {0} not found in library {1}", name_, GC_LIBRARY_ENGINE);
        generation_ = g_bindingGeneration;
        return fn_;
    }

    const char* name_;
    bool bracketed_;
    Function fn_ = nullptr;
    uint64_t generation_ = 0;
};

/// An engine Boolean answer: its low byte, nonzero meaning true, whatever the width of the
/// answer. The one rule for every Boolean that comes back from the engine.
template <typename T>
constexpr bool EngineBool(T answer) {
    static_assert(std::is_integral_v<T>, "an engine Boolean is an integer answer");
    return static_cast<uint8_t>(answer) != 0;
}

/// The slots, named after their engine functions without the "_Vornic_expose___" prefix:
/// engine::GameCore__Hash__Hash32__78(text).
namespace engine {
#define GC_ENGINE_FUNCTION(number, cls, member, ret, params) \
    inline EngineSlot<ret params> cls##__##member##__##number{"_Vornic_expose___" #cls "__" #member "__" #number, true};
#define GC_ENGINE_RELEASE(number, cls) \
    inline EngineSlot<void(void*)> cls##__##number{"_Vornic_expose___" #cls "__" #number, false};
#include "gamecore/engine_functions.def"
}  // namespace engine

}  // namespace gamecore
