#pragma once
// The event's route and the world's traffic around the entrants' part of an event: the
// route is placed from the layout in set-up and cleared in tear-down; ambient traffic is
// flushed before the race.

#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"

namespace GameCore::Activities::Event::Components {

/// Appends the layout's checkpoints, in array order, then its finish line to the event's
/// route (nothing is cleared first); the finish line is the route's last point even when
/// the layout has no checkpoint.
class PlaceRoute : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.PlaceRoute")
    static constexpr uint32_t kCheckpoints = 0x18c1a5e6;  // layout: array of keys
    static constexpr uint32_t kFinishLine = 0x9bcabfef;   // layout: key
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Removes all ambient traffic from the world.
class FlushTraffic : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.FlushTraffic")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Empties the event's route; its points are dropped.
class CleanupRoute : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.CleanupRoute")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
};

}  // namespace GameCore::Activities::Event::Components
