#pragma once
// The timer activity: waits for a duration of simulation time on one game timer. Closing it,
// whichever way, stops the game timer: a closed step is never called by its timer. In an
// entrant graph the started timer is an entry of the graph's ledger, so that a graph ended
// while the step waits (its run stopped without closing it) leaves no timer queued.

#include <memory>

#include "core/Ledger.h"
#include "workflow/Arguments.h"
#include "workflow/Timer.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Components {

class Timer : public GameCore::Workflow::WorkflowElement, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.Timer")

    /// Reads the duration once for the timer's first interval.
    explicit Timer(std::shared_ptr<GameCore::Workflow::InArgument<float>> duration);
    ~Timer() override;

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Close() override;
    void Abandon() override;
    void OnElapsed(const std::shared_ptr<GameCore::Timers::Timer>& sender,
                   const std::shared_ptr<GameCore::Timers::ElapsedEventArgs>& args);

    [[nodiscard]] const std::shared_ptr<GameCore::Timers::Timer>& get_Timer() const { return Timer_; }
    /// The multi-resume bookmark of the wait; null before Execute and after Close.
    [[nodiscard]] const std::shared_ptr<GameCore::Workflow::Bookmark>& get_Bookmark() const { return Bookmark_; }

private:
    /// The ledger's entry of the started game timer.
    [[nodiscard]] gamecore::LedgerKey Started() const;
    /// Stops the game timer and, when the graph's ledger holds it, takes it out of the queue.
    void StopGameTimer();

    std::shared_ptr<GameCore::Workflow::Bookmark> Bookmark_;
    std::shared_ptr<GameCore::Timers::Timer> Timer_;
    std::shared_ptr<GameCore::Workflow::InArgument<float>> Duration;
};

}  // namespace GameCore::Activities::Components
