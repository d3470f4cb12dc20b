#pragma once
// The event flows of races and meeting places: a sequence that sets the event up, runs one
// entrant graph per entrant side by side until all have ended, and takes the set-up down.
// The event in progress creates its flow by the class name its record gives (through the
// activator) and runs it as the root of its own workflow instance; the body is built when
// that instance starts, with every step's constructor run then (the runner declares its
// barrier names at that moment). A flow object runs once. A flow whose run faults ends its
// event, and still takes the event's set-up down (TearDown); so does a flow whose event is
// disposed while it runs.

#include <initializer_list>
#include <memory>
#include <vector>

#include "activities/graphs/Activity.h"
#include "workflow/Sequence.h"
#include "workflow/WorkflowElement.h"

namespace GameCore {
class Event;
}
namespace GameCore::Activities::Event::Components {
class TearDownStep;
}

namespace GameCore::Activities::Event::Modes {

/// A flow's body: the steps in the order they run.
using GameCore::Activities::Entrant::SequenceOf;
/// The flow's event; a flow built without one fails here, before any step is made.
std::shared_ptr<GameCore::Event> EventOf(GameCore::Workflow::Mode& flow);

/// The race's set-up, in run order: loading screen, loading blackboards, referenced
/// triggers, route, traffic, opponents, grid padding and order, barriers, track layout,
/// minimap, grid preparation and placement, assets, collisions, power-ups. Team escapes
/// run the same steps.
std::vector<GameCore::Workflow::ElementPtr> RaceSetUpSteps(const std::shared_ptr<GameCore::Event>& event);
/// The race's tear-down, in run order: collisions, referenced triggers, route, barriers,
/// minimap, track layout, flagged opponents, the event's clean-up.
std::vector<GameCore::Workflow::ElementPtr> RaceTearDownSteps(const std::shared_ptr<GameCore::Event>& event);

/// What a flow's set-up takes and its run gives back, kept by the flow so that a flow whose
/// run ends early still takes its event's set-up down: at a fault, or when its event is
/// disposed while it runs, what the event's own ledger still holds (the loading screen and
/// the drivers the set-up took, which no entrant's graph took over; see Event::get_Ledger) is
/// given back, newest first, and then each kept tear-down step that has not run yet is
/// applied in order, all outside the workflow and each on its own, so that one that fails
/// (traced, and tried again at each frame's end) does not keep the others from running. Those
/// that ran before (the run ended inside the tear-down) are not run again.
class TearDown {
public:
    /// Keeps the event, whose ledger the flow's body records in as it is built, and the
    /// tear-down steps of the list, in order; other elements are passed over.
    void Keep(const std::shared_ptr<GameCore::Event>& event, const std::vector<GameCore::Workflow::ElementPtr>& steps);
    /// The flow's run ended early, `how` ("faulted", "stopped"): gives back what the event's
    /// ledger holds, then applies the steps not yet run, once.
    void ApplyRemaining(const GameCore::Workflow::WorkflowElement& flow, const char* how);

private:
    std::weak_ptr<GameCore::Event> Event_;  // the flow's: the event owns the flow
    std::vector<std::shared_ptr<GameCore::Activities::Event::Components::TearDownStep>> Steps;
};

/// Races: 17 set-up steps (loading screen, blackboards, triggers, route, traffic, opponents,
/// grid padding and order, barriers, track layout, grid, assets, collisions, power-ups),
/// the entrants' race graphs, 9 tear-down steps.
class BasicEventFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Modes.BasicEventFlow")
    GameCore::Workflow::ElementPtr CreateBody() override;
    /// A fault ends the event, and so does a dispose: its tear-down still runs.
    void Abandon() override { TearDown_.ApplyRemaining(*this, "faulted"); }
    void Stopped() override { TearDown_.ApplyRemaining(*this, "stopped"); }

private:
    TearDown TearDown_;
};

/// Meeting places: loading screen, blackboards, opponents, barriers, assets, placement at
/// the layout's locators, collisions, camera bounds, power-ups, the entrants' meeting
/// graphs, then barriers, collisions, flagged opponents, camera bounds and the event's
/// clean-up. The loading screen is hidden by the graphs once every entrant has loaded.
class BasicMeetingPlaceFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow")
    GameCore::Workflow::ElementPtr CreateBody() override;
    /// A fault ends the event, and so does a dispose: its tear-down still runs.
    void Abandon() override { TearDown_.ApplyRemaining(*this, "faulted"); }
    void Stopped() override { TearDown_.ApplyRemaining(*this, "stopped"); }

private:
    TearDown TearDown_;
};

}  // namespace GameCore::Activities::Event::Modes
