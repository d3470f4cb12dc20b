/*
 * Copies the watched driver's identity and motion into workflow arguments, and switches the local
 * player's camera while keeping a way back. The first step follows a chain from the event's
 * spectate method to its target, that target's driver and the car. The second works against a
 * ledger: leaving the driving camera records an undo step, and that undo step is the same class
 * run with the driving preset.
 */
#include "activities/components/WatchCamera.h"

#include "activities/components/TearDownStep.h"
#include "activities/components/EntrantParts.h"
#include "activities/components/Records.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Cameras.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/IScoringMethod.h"
#include "gameplay/Opponent.h"
#include "types/Vectors.h"

namespace GameCore::Activities::Event::Components {

void GetSpectateTargetPosition::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<ISpectateMethod>& method = event->get_SpectateMethod();
    if (method == nullptr) return;
    std::shared_ptr<EntrantInfo> target = method->get_Target();
    if (target == nullptr || gamecore::components::LocalPlayerOf(*target) != nullptr) return;
    std::shared_ptr<Opponent> driver = target->get_Opponent();
    std::shared_ptr<Vehicle> car = driver == nullptr ? nullptr : driver->get_Vehicle();
    // The early returns all stand before the first Set, so a target that can't be used leaves the
    // four arguments as they were.
    if (car == nullptr) {
        gamecore::Trace("CS: {0}: the spectated {1} has no car; the respawn place stays as it was", this, target);
        return;
    }
    const float factor = gamecore::attrib::ReadSingle(gamecore::components::AttributesOf(*event).GetInternalCollection(), kSpeedFactor);
    gamecore::Deref(PersonaId.get(), "GetSpectateTargetPosition: persona id").Set(target->get_PersonaId());
    gamecore::Deref(Position.get(), "GetSpectateTargetPosition: position").Set(car->GetPosition());
    gamecore::Deref(Direction.get(), "GetSpectateTargetPosition: direction").Set(car->GetDirection());
    // A factor of 0.5 with a car at 40 writes 20; without a factor in the record the result is 0.
    gamecore::Deref(Speed.get(), "GetSpectateTargetPosition: speed").Set(factor * car->GetSpeed());
}

}  // namespace GameCore::Activities::Event::Components

namespace GameCore::Activities::Entrant::Components {

void SetCamera::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    if (gamecore::components::LocalPlayerOf(*entrant) == nullptr) return;
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const gamecore::LedgerKey camera{gamecore::Taken::Camera};
    auto setCamera = [&] {
        if (const std::shared_ptr<ISpectateMethod> method = event->get_SpectateMethod())
            gamecore::GiveBackCall("ISpectateMethod.ClearTarget", 0, [&] { method->ClearTarget(); });
        gamecore::GiveBackCall("Cameras.Set", 0, [&] { Cameras::Set(Preset); });
    };
    // The undo carries kDriving, so when it runs it takes the branch below and records no undo of
    // its own.
    auto undo = [&] {
        return std::make_shared<GameCore::Activities::Event::Components::RunOutside>(std::make_shared<SetCamera>(event, entrant, kDriving),
                                                                                     gamecore::EngineThing{gamecore::Taken::Camera});
    };
    if (Preset == kDriving) {
        if (GivesBack(camera)) GameCore::Activities::Event::Components::GiveBackOrLater(*this, setCamera, undo, {event, entrant});
        return;
    }
    // Recording comes before the switch, so the way back is already known if a call in setCamera
    // fails. When Took refuses, camera and spectate target stay untouched.
    if (!Took(camera, undo)) return;
    setCamera();
}

}  // namespace GameCore::Activities::Entrant::Components
