#pragma once
// The event flow of police pursuits: the blackboards flagged for running, the queued
// opponents made entrants, their driving parameters and the traffic density, the assets
// committed, the cars made collidable and the power-ups configured; then one pursuit graph
// per entrant, side by side with no barrier between them, until every entrant has been
// busted or has evaded and left the post-race screen (or ended at once with a reason of
// completed, did-not-finish or aborted); then the collisions taken back and the event's
// clean-up. No car is moved and no loading screen shown: the entrants start where they are.

#include "activities/flows/EventFlows.h"

namespace GameCore::Activities::Event::Modes {

class BasicPursuitFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Modes.BasicPursuitFlow")
    GameCore::Workflow::ElementPtr CreateBody() override;
    /// A fault ends the event, and so does a dispose: its tear-down still runs.
    void Abandon() override { TearDown_.ApplyRemaining(*this, "faulted"); }
    void Stopped() override { TearDown_.ApplyRemaining(*this, "stopped"); }

private:
    TearDown TearDown_;
};

}  // namespace GameCore::Activities::Event::Modes
