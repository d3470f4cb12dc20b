#pragma once
// Spectating in a team escape: a busted player watches the team mate that the event's
// spectate method chooses, with the spectate camera, and on respawning takes that team
// mate's place, heading and speed and tells the others whom it watched.

#include <cstdint>
#include <memory>
#include <string>

#include "activities/components/Component.h"
#include "workflow/Arguments.h"

namespace UMath {
class Vector3;
}

namespace GameCore::Activities::Event::Components {

/// Writes the persona id of the spectate method's current target, then the position and
/// direction of its car, then the car's speed times the event record's speed factor (0.0
/// when absent). Writes nothing when the event has no spectate method, the method no
/// target, the target is the local player itself, or the target's driver has no car.
/// One-shot.
class GetSpectateTargetPosition : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.GetSpectateTargetPosition")
    static constexpr uint32_t kSpeedFactor = 0x8585a652;  // event record: float

    using Component::Component;
    void set_Position(std::shared_ptr<GameCore::Workflow::OutArgument<std::shared_ptr<UMath::Vector3>>> position) {
        Position = std::move(position);
    }
    void set_Direction(std::shared_ptr<GameCore::Workflow::OutArgument<std::shared_ptr<UMath::Vector3>>> direction) {
        Direction = std::move(direction);
    }
    void set_PersonaId(std::shared_ptr<GameCore::Workflow::OutArgument<int64_t>> personaId) { PersonaId = std::move(personaId); }
    void set_Speed(std::shared_ptr<GameCore::Workflow::OutArgument<float>> speed) { Speed = std::move(speed); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::shared_ptr<GameCore::Workflow::OutArgument<std::shared_ptr<UMath::Vector3>>> Position;
    std::shared_ptr<GameCore::Workflow::OutArgument<std::shared_ptr<UMath::Vector3>>> Direction;
    std::shared_ptr<GameCore::Workflow::OutArgument<int64_t>> PersonaId;
    std::shared_ptr<GameCore::Workflow::OutArgument<float>> Speed;
};

}  // namespace GameCore::Activities::Event::Components

namespace GameCore::Activities::Entrant::Components {

/// For the local player only: makes the event's spectate method (if any) forget its
/// target, so that it chooses afresh, then switches the camera to the named preset.
/// One-shot. A preset other than the player's own driving camera records going back to it
/// in the entrant graph's ledger; going back to it settles that, and goes back only from what
/// the ledger held.
class SetCamera : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.SetCamera")
    static constexpr const char kDriving[] = "QyActionDrive";  // the player's own camera
    SetCamera(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, std::string preset)
        : Component(event, entrant), Preset(std::move(preset)) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::string Preset;
};

}  // namespace GameCore::Activities::Entrant::Components
