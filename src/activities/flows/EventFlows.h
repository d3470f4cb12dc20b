#pragma once
// The event flows of races and meeting places: a sequence that sets the event up, runs one
// entrant graph per entrant side by side until all have ended, and takes the set-up down.
// The event in progress creates its flow by the class name its record gives (through the
// activator) and runs it as the root of its own workflow instance; the body is built when
// that instance starts, with every step's constructor run then (the runner declares its
// barrier names at that moment). A flow object runs once.

#include <initializer_list>
#include <memory>
#include <vector>

#include "activities/graphs/Activity.h"
#include "workflow/Sequence.h"
#include "workflow/WorkflowElement.h"

namespace GameCore {
class Event;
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

/// Races: 17 set-up steps (loading screen, blackboards, triggers, route, traffic, opponents,
/// grid padding and order, barriers, track layout, grid, assets, collisions, power-ups),
/// the entrants' race graphs, 9 tear-down steps.
class BasicEventFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Modes.BasicEventFlow")
    GameCore::Workflow::ElementPtr CreateBody() override;
};

/// Meeting places: loading screen, blackboards, opponents, barriers, assets, placement at
/// the layout's locators, collisions, camera bounds, power-ups, the entrants' meeting
/// graphs, then barriers, collisions, flagged opponents, camera bounds and the event's
/// clean-up. The loading screen is hidden by the graphs once every entrant has loaded.
class BasicMeetingPlaceFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow")
    GameCore::Workflow::ElementPtr CreateBody() override;
};

}  // namespace GameCore::Activities::Event::Modes
