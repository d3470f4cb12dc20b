#pragma once
// The steps between the event and the opponent registry: the drivers queued for the event
// become its entrants (in the registry's order), and at the end of the event the engine
// drops the drivers it has flagged for removal.

#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"

namespace GameCore::Activities::Event::Components {

/// Each opponent of the registry with kOpponent_Queued, in list order, is traced ("CS:
/// Adding opponent {0} to event") and appended to the event's entrants. No other test is
/// made: neither the connection kind nor whether it is an entrant already.
class AddOpponents : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.AddOpponents")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// The engine's opponent manager drops the opponents it flagged for removal; the registry
/// and the event's entrants are left as they are.
class RemoveFlaggedOpponents : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.RemoveFlaggedOpponents")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
};

}  // namespace GameCore::Activities::Event::Components
