#pragma once
// A host that acts from inside an engine call, before the engine's own work: inside a
// chosen hash (ActInHash), inside the Nth engine call the journal sees (ActInCall), or
// inside the first call of one engine function (ActInFunction).

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/Journal.h"
#include "runtime/Runtime.h"
#include "support/EngineOverride.h"

namespace gamecore::testing {

/// While it lives, the first hash the engine is asked for that `when` picks runs `action`
/// first, then the hash is answered as the host answers it. The hash is the engine call that
/// message subscriptions, signal names and many element texts make, so it is where a test
/// closes what is being set up.
class ActInHash {
public:
    using When = std::function<bool(const char* text)>;

    ActInHash(When when, std::function<void()> action) {
        when_ = std::move(when);
        action_ = std::move(action);
        acted_ = false;
        override_.Answer(engine::GameCore__Hash__Hash32__78, &Hash32);
    }
    /// Acts inside the first hash of the text.
    ActInHash(const char* text, std::function<void()> action)
        : ActInHash([text](const char* asked) { return std::strcmp(asked, text) == 0; }, std::move(action)) {}
    ~ActInHash() {
        when_ = nullptr;
        action_ = nullptr;
    }
    ActInHash(const ActInHash&) = delete;
    ActInHash& operator=(const ActInHash&) = delete;

    /// Whether the action has run.
    [[nodiscard]] static bool Acted() { return acted_; }

private:
    static uint32_t Hash32(const char* text) {
        const char* asked = text == nullptr ? "" : text;
        if (!acted_ && when_ && when_(asked)) {
            acted_ = true;
            std::function<void()> action = std::move(action_);
            action();
        }
        return gchost::Hash32(asked);
    }

    EngineOverride override_;
    static inline When when_;
    static inline std::function<void()> action_;
    static inline bool acted_ = false;
};

/// While it lives, the journal is on and the Nth engine call from its making runs `action`
/// first.
class ActInCall {
public:
    ActInCall(size_t at, std::function<void()> action) {
        calls_ = 0;
        at_ = at;
        action_ = std::move(action);
        gchost::TheJournal().enabled = true;
        gchost::TheJournal().onCall = &OnCall;
    }
    ~ActInCall() {
        gchost::TheJournal().onCall = nullptr;
        gchost::TheJournal().enabled = false;
        action_ = nullptr;
    }
    ActInCall(const ActInCall&) = delete;
    ActInCall& operator=(const ActInCall&) = delete;

    /// The engine calls made so far.
    [[nodiscard]] static size_t Calls() { return calls_; }

private:
    static void OnCall() {
        if (++calls_ != at_ || !action_) return;
        std::function<void()> action = std::move(action_);
        action();
    }

    static inline size_t calls_ = 0, at_ = 0;
    static inline std::function<void()> action_;
};

/// While it lives, the first call of the slot's engine function runs `action` first, then
/// the host answers it as it always does.
template <auto& Slot, typename F = typename std::remove_cvref_t<decltype(Slot)>::Function>
class ActInFunction;
template <auto& Slot, typename R, typename... A>
class ActInFunction<Slot, R (*)(A...)> {
public:
    explicit ActInFunction(std::function<void()> action) {
        auto resolve = reinterpret_cast<GcResolveFn>(ModuleRecord().runtimeServices[GC_SERVICE_RESOLVE]);
        host_ = reinterpret_cast<R (*)(A...)>(resolve(GC_LIBRARY_ENGINE, Slot.Name()));
        action_ = std::move(action);
        acted_ = false;
        override_.Answer(Slot, &Call);
    }
    ~ActInFunction() { action_ = nullptr; }
    ActInFunction(const ActInFunction&) = delete;
    ActInFunction& operator=(const ActInFunction&) = delete;

    /// Whether the action has run.
    [[nodiscard]] static bool Acted() { return acted_; }

private:
    static R Call(A... args) {
        if (!acted_ && action_) {
            acted_ = true;
            std::function<void()> action = std::move(action_);
            action();
        }
        return host_(args...);
    }

    EngineOverride override_;
    static inline R (*host_)(A...) = nullptr;
    static inline std::function<void()> action_;
    static inline bool acted_ = false;
};

}  // namespace gamecore::testing
