#pragma once
// GameCore.ScoringState: what one entrant has scored, the base of the four mode states
// (scoring/ScoringStates.h). The event's scoring method makes it when the entrant is
// prepared; the entrant record holds it and disposes it at the entrant's clean-up.
//
// Every assignment of the finish reason raises FinishReasonChanged at once, on the
// caller's stack, also when the value is unchanged; the handlers present when the raise
// begins are the ones it calls.

#include <cstdint>
#include <memory>

#include "core/EventArgs.h"
#include "core/Object.h"
#include "types/FinishReason.h"
#include "core/Delegate.h"
#include "workflow/Timer.h"

namespace GameCore {

class ScoringState : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.ScoringState")

    using FinishReasonHandlers =
        gamecore::Handlers<const std::shared_ptr<ScoringState>&, const std::shared_ptr<gamecore::EventArgs>&>;

    [[nodiscard]] virtual FinishReason get_FinishReason() const { return FinishReason_; }
    /// Stores the reason, then OnFinishReasonChanged; nothing else changes.
    virtual void set_FinishReason(FinishReason reason);
    /// Raises FinishReasonChanged with this state and the empty arguments, when it has handlers.
    virtual void OnFinishReasonChanged();

    /// A handler the state keeps alive until it is removed: a raise reaches every handler
    /// present when it began, also one that an earlier handler of the same raise removed.
    template <auto Method, typename C>
    void add_FinishReasonChanged(std::shared_ptr<C> subscriber) {
        FinishReasonChanged.Add<Method>(std::move(subscriber));
    }
    template <auto Method, typename C>
    void remove_FinishReasonChanged(const C* subscriber) {
        FinishReasonChanged.Remove<Method>(subscriber);
    }

    /// Whether every bit of the mask is set in the finish reason (true for the mask 0).
    [[nodiscard]] virtual bool IsFinishReason(FinishReason mask) const;
    /// Whether the finish reason carries the finished bit 0x2.
    [[nodiscard]] virtual bool get_HasFinishReason() const;

    [[nodiscard]] virtual uint32_t get_Rank() const { return Rank; }
    virtual void set_Rank(uint32_t rank) { Rank = rank; }
    [[nodiscard]] virtual uint32_t get_Level() const { return Level; }
    virtual void set_Level(uint32_t level) { Level = level; }
    [[nodiscard]] virtual bool get_HasArbitrated() const { return HasArbitrated; }
    virtual void set_HasArbitrated(bool value) { HasArbitrated = value; }
    [[nodiscard]] virtual const std::shared_ptr<Timers::StopWatch>& get_EventTimer() const { return EventTimer; }

    /// The stored duration when one is stored (not 0), else the event timer's milliseconds now.
    [[nodiscard]] virtual uint32_t get_EventDurationInMilliseconds() const;
    /// Stores a duration; 0 hands the duration back to the event timer.
    virtual void set_EventDurationInMilliseconds(uint32_t milliseconds) { StoredDuration = milliseconds; }
    [[nodiscard]] virtual float get_EventDurationInSeconds() const;

    /// The state after construction: the event timer reset and no finish reason, stored
    /// without raising FinishReasonChanged. Each mode adds its own fields.
    virtual void Reset();

    void Dispose() { Dispose(true); }
    /// Marks the state disposed once; the base releases nothing.
    virtual void Dispose(bool disposing);
    [[nodiscard]] bool get_IsDisposed() const { return IsDisposed; }

protected:
    /// Makes the event timer; the most-derived constructor then runs its own Reset.
    ScoringState();

private:
    bool IsDisposed = false;
    std::shared_ptr<Timers::StopWatch> EventTimer;  // owned
    FinishReason FinishReason_ = FinishReason::kReason_Unknown;
    uint32_t Level = 0;
    uint32_t Rank = 0;
    uint32_t StoredDuration = 0;  // milliseconds; 0: the event timer counts
    bool HasArbitrated = false;
    FinishReasonHandlers FinishReasonChanged{gamecore::RemovedDuringRaise::StillCalled};
};

}  // namespace GameCore
