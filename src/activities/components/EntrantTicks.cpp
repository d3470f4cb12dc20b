/*
 * Does an entrant's periodic work in Tick, at the period each class hands to SimulationTick; the
 * OnExecute bodies are empty. The scoring and disconnect steps keep no state of their own and act
 * on the entrant. The wrong-way step remembers its flasher between ticks, with the sign of
 * ShownTime telling whether one is up.
 */
#include "activities/components/EntrantTicks.h"

#include <cmath>

#include "activities/components/EntrantParts.h"
#include "core/Errors.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"

namespace GameCore::Activities::Entrant::Components {

using gamecore::components::LocalPlayerOf;

void OnUpdateTick::OnExecute(const Workflow::ContextPtr&) {}

void OnUpdateTick::Tick(float elapsed) { RequireEntrant()->Update(RequireEvent(), elapsed); }

void EntrantDisconnected::OnExecute(const Workflow::ContextPtr&) {}

void EntrantDisconnected::Tick(float) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    // The scoring state is looked up only once the driver has left, so an unprepared entrant
    // raises the error only then.
    if (entrant->get_Opponent()->IsStatus(OpponentStatus::kOpponent_Disconnected))
        gamecore::components::StateOf(*entrant).set_FinishReason(FinishReason::kReason_Disconnected);
}

void WrongWayNotification::OnExecute(const Workflow::ContextPtr&) {}

void WrongWayNotification::Tick(float elapsed) {
    Opponents::LocalHumanOpponent* player = LocalPlayerOf(*RequireEntrant());
    if (player == nullptr) return;
    std::shared_ptr<Vehicle> vehicle = player->get_Vehicle();
    Vehicle& car = gamecore::Deref(vehicle.get(), "the player's car");
    if (car.IsFacingWrongWay() && std::fabs(car.GetSpeed()) > kSpeedThreshold) {  // not a number: not faster
        if (ShownTime < 0.0f) {
            FlasherId = FlasherManager::get_Instance()->Add(std::make_shared<FlasherBase>(kFlasher));
            // Starting from 0 keeps the -1 marker out of the sum: ticks of 1.0 give 1.0, then 2.0,
            // and the second queues nothing.
            ShownTime = 0.0f;
        }
        ShownTime += elapsed;
        return;
    }
    // Up since a tick of no time is up all the same.
    if (ShownTime >= 0.0f) {
        FlasherManager::get_Instance()->RemoveFlasher(FlasherId);
        FlasherId = -1;
        ShownTime = -1.0f;
    }
}

void WrongWayNotification::Close() {
    std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    // Uses get_Entrant with a null test, so closing still reaches the base class when the entrant
    // is gone.
    if (entrant != nullptr && LocalPlayerOf(*entrant) != nullptr) FlasherManager::get_Instance()->RemoveFlasher(FlasherId);
    ShownTime = -1.0f;
    SimulationTick::Close();
}

}  // namespace GameCore::Activities::Entrant::Components
