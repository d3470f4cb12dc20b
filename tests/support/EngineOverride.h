#pragma once
// Answers chosen engine functions with a test's own functions in place of the host's, for
// the life of one object: the resolver of the module record is swapped and every slot binds
// again, both on the way in and on the way out. It can also fail engine calls as the binding
// fails a function the engine lacks: a slot the resolver answers with null raises the
// invalid-operation error in the module and is tried again on its next call.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/EngineBinding.h"
#include "core/Runtime.h"
#include "gamecore/abi.h"

namespace gamecore::testing {

/// An engine function of a given C type that answers `answer` (converted to its result
/// type) and counts its calls: `Fake<decltype(slot)::Function>::Call`.
template <typename F>
struct Fake;
template <typename R, typename... A>
struct Fake<R (*)(A...)> {
    static inline long long answer = 0;
    static inline int calls = 0;
    static R Call(A...) {
        ++calls;
        if constexpr (std::is_pointer_v<R>) return reinterpret_cast<R>(static_cast<intptr_t>(answer));
        else if constexpr (!std::is_void_v<R>) return static_cast<R>(answer);
    }
};

/// The fake of a slot's engine function type.
template <typename SlotType>
using FakeOf = Fake<typename std::remove_reference_t<SlotType>::Function>;

class EngineOverride {
public:
    EngineOverride() : previous_(reinterpret_cast<GcResolveFn>(Slot())) {
        active_ = this;
        Slot() = reinterpret_cast<void*>(&Resolve);
        ++g_bindingGeneration;
    }
    ~EngineOverride() {
        Slot() = reinterpret_cast<void*>(previous_);
        active_ = nullptr;
        ++g_bindingGeneration;
    }
    EngineOverride(const EngineOverride&) = delete;
    EngineOverride& operator=(const EngineOverride&) = delete;

    /// Answers each slot's engine function with its fake from now on (FakeOf<decltype(slot)>).
    template <typename... SlotTypes>
    void AnswerWithFakes(const SlotTypes&... slots) {
        (Answer(slots, &FakeOf<SlotTypes>::Call), ...);
    }
    /// Answers the slot's engine function with `function` from now on.
    template <typename SlotType>
    void Answer(const SlotType& slot, typename SlotType::Function function) {
        answers_[slot.Name()] = reinterpret_cast<void*>(function);
        ++g_bindingGeneration;
    }

    /// Fails the next `times` calls of the slot's engine function, then answers it again.
    template <typename SlotType>
    void FailNext(const SlotType& slot, int times = 1) {
        failures_[slot.Name()] = times;
        ++g_bindingGeneration;
    }
    /// Fails every engine function while on (the console stays), as in a frame the engine
    /// answers nothing.
    void FailEverything(bool on) {
        failEverything_ = on;
        ++g_bindingGeneration;
    }

private:
    static void*& Slot() { return ModuleRecord().runtimeServices[GC_SERVICE_RESOLVE]; }
    static void* Resolve(const char* library, const char* function) {
        EngineOverride& self = *active_;
        if (library != nullptr && std::string_view(library) == GC_LIBRARY_ENGINE) {
            if (self.failEverything_) return nullptr;
            if (function != nullptr) {
                auto failing = self.failures_.find(function);
                if (failing != self.failures_.end() && failing->second > 0) {
                    if (--failing->second == 0) self.failures_.erase(failing);
                    return nullptr;
                }
            }
        }
        if (function != nullptr) {
            auto it = active_->answers_.find(function);
            if (it != active_->answers_.end()) return it->second;
        }
        return active_->previous_ ? active_->previous_(library, function) : nullptr;
    }

    GcResolveFn previous_;
    std::map<std::string, void*> answers_;
    std::map<std::string, int, std::less<>> failures_;
    bool failEverything_ = false;
    static inline EngineOverride* active_ = nullptr;
};

}  // namespace gamecore::testing
