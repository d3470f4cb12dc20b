#pragma once
// The event's route and the world's traffic around the entrants' part of an event: the
// route is placed from the layout in set-up and cleared in tear-down; ambient traffic is
// flushed before the race.

#include <memory>

#include "activities/components/Component.h"

namespace GameCore::Activities::Event::Components {

/// Removes all ambient traffic from the world.
class FlushTraffic : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.FlushTraffic")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Empties the event's route; its points are dropped.
class CleanupRoute : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.CleanupRoute")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

}  // namespace GameCore::Activities::Event::Components
