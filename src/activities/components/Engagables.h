#pragma once
// Free roam's listeners for the world triggers that start events (engagables), and the
// teleport of the local player's car that the host asks for.
//
// The event of a trigger: the world instance of the message's trigger key; a trigger
// instance with flag 0x40 names its event record (attribute 0x277566f3), an event instance
// is its own; the definition of that record in the engine's event catalogue gives the
// event id. Only the local player's car counts. A trigger key that no world instance has,
// a persona id that no driver has, and a record that the catalogue does not define are
// ignored with one trace line; other drivers and other instances are ignored silently.

#include <cstdint>
#include <memory>

#include "bus/messages/OnTeleportTo.h"
#include "bus/messages/TriggerMessages.h"
#include "workflow/Arguments.h"
#include "workflow/MessageHandlerActivity.h"

namespace UMath {
class Vector3;
}
namespace GameCore {
class Manager;
}

namespace GameCore::Activities::Components {

/// The local player's car enters an engagable while no pursuit runs: the HUD shows the
/// event's id and new pursuits are blocked (kPursuitBlockingFlag_OnEngageTrigger). Never
/// ends by itself.
class EnterEngagableTriggered : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnterEngagableTriggered")
    EnterEngagableTriggered(const std::shared_ptr<GameCore::Manager>& manager, uint32_t port) : MessageHandler(port), Manager_(manager) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;

private:
    std::weak_ptr<GameCore::Manager> Manager_;  // the engine's
};

/// The local player's car leaves an engagable: the HUD withdraws the event and the pursuit
/// block is cleared, also during a pursuit. Never ends by itself.
class ExitEngagableTriggered : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnTriggerExit> {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.ExitEngagableTriggered")
    ExitEngagableTriggered(const std::shared_ptr<GameCore::Manager>& manager, uint32_t port) : MessageHandler(port), Manager_(manager) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerExit>& message) override;

private:
    std::weak_ptr<GameCore::Manager> Manager_;  // the engine's
};

/// Waits for the host's teleport message and writes its position, then its direction, into
/// the outputs (the message's vectors themselves), then ends. Both outputs must be set
/// before it runs (the null-reference error when one is not).
class TeleportToTriggered : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnTeleportTo> {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.TeleportToTriggered")
    using Vector = std::shared_ptr<UMath::Vector3>;
    using MessageHandler::MessageHandler;

    void set_Position(std::shared_ptr<GameCore::Workflow::OutArgument<Vector>> value) { Position = std::move(value); }
    void set_Direction(std::shared_ptr<GameCore::Workflow::OutArgument<Vector>> value) { Direction = std::move(value); }
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTeleportTo>& message) override;

private:
    std::shared_ptr<GameCore::Workflow::OutArgument<Vector>> Position;
    std::shared_ptr<GameCore::Workflow::OutArgument<Vector>> Direction;
};

/// Teleports the local player's car (through its engine driver) to the position and
/// direction the inputs hold when it runs; nothing without a local player.
class TeleportTo : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.TeleportTo")
    using Vector = std::shared_ptr<UMath::Vector3>;
    static std::shared_ptr<TeleportTo> CreateDefault() { return std::make_shared<TeleportTo>(); }

    void set_Position(std::shared_ptr<GameCore::Workflow::InArgument<Vector>> value) { Position = std::move(value); }
    void set_Direction(std::shared_ptr<GameCore::Workflow::InArgument<Vector>> value) { Direction = std::move(value); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::shared_ptr<GameCore::Workflow::InArgument<Vector>> Position;
    std::shared_ptr<GameCore::Workflow::InArgument<Vector>> Direction;
};

}  // namespace GameCore::Activities::Components
