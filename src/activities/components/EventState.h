#pragma once
// One-shot steps that every event flow runs on the event's entrants and the engine-side
// event: collisions between entrants on or off, the event's power-up configuration, and
// the engine-side event's clean-up as the flow's last step.

#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"

namespace GameCore::Activities::Event::Components {

/// Sets (on) or clears (off) the collidable status of every entrant's opponent, in entrant
/// order, whatever the kind of driver.
class EnableCollisions : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.EnableCollisions")
    EnableCollisions(const std::shared_ptr<GameCore::Event>& event, bool enable) : Component(event), Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Enable; }

private:
    bool Enable;
};

/// Hands the engine the power-up configuration that the event's record names (0 when it
/// names none). The game flow's world-level step of the same name takes its configuration
/// from its constructor instead.
class AssignPowerupConfiguration : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.AssignPowerupConfiguration")
    static constexpr uint32_t kConfiguration = 0x68fa001f;  // event record: 32-bit key
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// The engine-side event's clean-up; the event itself is disposed once its flow completes.
class CleanupEvent : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.CleanupEvent")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;
};

}  // namespace GameCore::Activities::Event::Components
