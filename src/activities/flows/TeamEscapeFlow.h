#pragma once
// The event flow of team escapes: a state graph "TeamEscapeFlow" of two states. "running"
// sets the event up (the race's set-up steps) and then runs, side by side, the event's
// script-trigger listener, the final-strike blackboard and the entrants' team-escape
// graphs; when the last graph has ended it moves to "done", the final state, which takes
// the set-up down (the race's tear-down steps; a faulted run takes it down as well).
//
// The flow owns the signal "TeamEscape.AllBusted" from its construction to its close: the
// entrant graphs look it up while they are built, count into it while an entrant is
// busted, spectating or finished, and wait on it to finish everyone as busted once the
// whole team is. Constructing a second flow while one still holds the name fails.

#include <memory>

#include "activities/flows/EventFlows.h"
#include "workflow/Signal.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Event::Modes {

class TeamEscapeFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Modes.TeamEscapeFlow")
    static constexpr const char* kAllBusted = "TeamEscape.AllBusted";

    /// Declares "TeamEscape.AllBusted" (the argument error when it is still declared).
    TeamEscapeFlow();
    /// A flow that never closed (its event failed or was stopped) gives the name back.
    ~TeamEscapeFlow() override;

    GameCore::Workflow::ElementPtr CreateBody() override;
    /// Undeclares the signal (once: a second close leaves the table alone), then the mode's close.
    void Close() override;
    /// The flow's run faulted: the name is given back all the same, so that the next event
    /// can declare it, and the event's set-up is taken down (the tear-down steps not run yet).
    void Abandon() override;
    /// The event was disposed while the flow ran: the set-up is taken down the same way (the
    /// name went back when the stop closed the flow).
    void Stopped() override { TearDown_.ApplyRemaining(*this, "stopped"); }

    [[nodiscard]] const std::shared_ptr<GameCore::Workflow::Signal>& get_AllBustedSignal() const { return AllBustedSignal; }

private:
    void UndeclareSignal();

    std::shared_ptr<GameCore::Workflow::Signal> AllBustedSignal;
    bool Declared = false;
    TearDown TearDown_;
};

}  // namespace GameCore::Activities::Event::Modes
