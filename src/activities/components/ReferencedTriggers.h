#pragma once
// The trigger markers an event's world instance references, directly or through other
// instances, made live for the event: each becomes an enabled point of interest with the
// marker's behaviours, recorded on the event; the tear-down step removes them all again.

#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"

namespace GameCore::Activities::Event::Components {

/// Walks the references of the event's world instance depth first, references in index
/// order, each instance at most once (so a cycle in the world data ends the walk). A
/// referenced instance of the trigger type with flag 0x80 is a marker: unless a point of
/// the event already matches it (then it is skipped, not descended into), it becomes a
/// point of interest placed on the instance its record names, at its stored position and
/// heading, loaded with its behaviours, appended to the event's list and enabled. Every
/// other instance, and every marker not skipped, is descended into.
class ActivateReferencedTriggers : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.ActivateReferencedTriggers")
    static constexpr uint32_t kMarkerFlag = 0x80;
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Removes every point of the event's list from the points-of-interest manager (which
/// disposes it), in list order, then empties the list.
class DeactivateReferencedTriggers : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.DeactivateReferencedTriggers")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
};

}  // namespace GameCore::Activities::Event::Components
