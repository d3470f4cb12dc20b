#pragma once
// The respawn of a busted team-escape player at a team mate's place: the player's own
// machine names the team mate to the other machines (whose copies of the player wait for
// that name), the player takes over the team mate's route progress, its car is warped,
// ghosted and repaired, and the last checkpoint it passed is kept as the fallback place.
//
// The graphs share the respawn position, direction, speed and target persona through
// variables that these components read through input arguments and write through output
// arguments.

#include <cstdint>
#include <memory>

#include "activities/components/Component.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/TriggerMessages.h"
#include "workflow/Arguments.h"
#include "workflow/MessageHandlerActivity.h"

namespace UMath {
class Vector3;
}

namespace GameCore::Activities::Entrant::Components {

using VectorInArgument = GameCore::Workflow::InArgument<std::shared_ptr<UMath::Vector3>>;
using VectorOutArgument = GameCore::Workflow::OutArgument<std::shared_ptr<UMath::Vector3>>;

/// On the local player's machine, tells the other players that the player respawns at the
/// entrant with the target persona (the message is never delivered here). For any other
/// entrant nothing is sent. One-shot.
class SendRespawnMessage : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.SendRespawnMessage")
    SendRespawnMessage(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                       std::shared_ptr<GameCore::Workflow::InArgument<int64_t>> respawnPoint)
        : Component(event, entrant), RespawnPoint(std::move(respawnPoint)) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::shared_ptr<GameCore::Workflow::InArgument<int64_t>> RespawnPoint;  // the target's persona id
};

/// Waits for the respawn message of its entrant's persona (sent by that player's machine),
/// writes the target persona it carries into the output and ends; messages of other
/// personas leave it waiting.
class WaitForRespawnMessage : public MessageHandler<GameCore::Messages::OnRespawn> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.WaitForRespawnMessage")
    WaitForRespawnMessage(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                          uint32_t port, std::shared_ptr<GameCore::Workflow::OutArgument<int64_t>> respawnPoint)
        : MessageHandler(event, entrant, port), RespawnPoint(std::move(respawnPoint)) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnRespawn>& message) override;

private:
    std::shared_ptr<GameCore::Workflow::OutArgument<int64_t>> RespawnPoint;
};

/// Gives its entrant the route progress of the first entrant (in the event's order) with
/// the persona id. When no entrant has it (no team mate was recorded before the respawn),
/// or either entrant has no routing state yet, one trace line says so and the entrant keeps
/// its own progress: a respawn never stops the event. One-shot.
class CopyRoutingState : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.CopyRoutingState")
    CopyRoutingState(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                     std::shared_ptr<GameCore::Workflow::InArgument<int64_t>> personaId)
        : Component(event, entrant), PersonaId(std::move(personaId)) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::shared_ptr<GameCore::Workflow::InArgument<int64_t>> PersonaId;
};

/// Ghosting on or off: for the local player the engine's ghosting with the duration; for
/// every entrant the driver's collisions the other way. One-shot. Turning it on records
/// turning it off in the entrant graph's ledger; turning it off settles that, and turns off
/// only what the ledger held.
class EnableGhosting : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EnableGhosting")
    EnableGhosting(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, bool on,
                   float duration = 0.0f)
        : Component(event, entrant), On(on), Duration(duration) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    bool On;
    float Duration;
};

/// Puts the entrant's car at the position, facing the direction, at the speed, read in that
/// order when it runs. A position or direction without a vector (none recorded yet) leaves
/// the car where it is, with one trace line. One-shot.
class WarpTo : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.WarpTo")
    using Component::Component;
    void set_Position(std::shared_ptr<VectorInArgument> position) { Position = std::move(position); }
    void set_Direction(std::shared_ptr<VectorInArgument> direction) { Direction = std::move(direction); }
    void set_Speed(std::shared_ptr<GameCore::Workflow::InArgument<float>> speed) { Speed = std::move(speed); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    /// "WarpTo: {entrant} - {position} {direction} {speed}" with the values the three inputs
    /// give now, each in its own text form (a vector as "(x, y, z)").
    [[nodiscard]] std::string ToString() const override;
    /// Not kept: the values change from one run to the next.
    [[nodiscard]] std::string_view KeptText() const override { return {}; }

private:
    std::shared_ptr<VectorInArgument> Position;
    std::shared_ptr<VectorInArgument> Direction;
    std::shared_ptr<GameCore::Workflow::InArgument<float>> Speed;
};

/// Repairs the tyres of the entrant's car. One-shot.
class RepairTires : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.RepairTires")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Keeps the last respawn checkpoint (the event record's list) that the entrant's car has
/// entered as the fallback respawn place: each run writes that checkpoint's position,
/// direction and speed 0.0 into the outputs (checkpoint 0 until a later one is entered),
/// and each entry of a checkpoint further down the list writes them again; only later
/// checkpoints count, and a key listed twice after the last one takes the later place.
/// The last checkpoint is kept for the life of the component. An event without respawn
/// checkpoints writes nothing. Never ends by itself.
class RespawnCheckpointSelector : public MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.RespawnCheckpointSelector")
    static constexpr uint32_t kCheckpoints = 0x18c1a5e6;  // event record: array of keys

    using MessageHandler::MessageHandler;
    void set_Position(std::shared_ptr<VectorOutArgument> position) { Position = std::move(position); }
    void set_Direction(std::shared_ptr<VectorOutArgument> direction) { Direction = std::move(direction); }
    void set_Speed(std::shared_ptr<GameCore::Workflow::OutArgument<float>> speed) { Speed = std::move(speed); }
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;

    [[nodiscard]] int32_t get_LastIndex() const { return LastIndex; }

private:
    /// Writes the place of the checkpoint at LastIndex into the outputs.
    void SelectCheckpoint();

    std::shared_ptr<VectorOutArgument> Position;
    std::shared_ptr<VectorOutArgument> Direction;
    std::shared_ptr<GameCore::Workflow::OutArgument<float>> Speed;
    int32_t LastIndex = 0;
};

}  // namespace GameCore::Activities::Entrant::Components
