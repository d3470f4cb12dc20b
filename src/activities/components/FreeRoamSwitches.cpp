/*
 * Most of these steps forward a single call to the engine and keep nothing afterwards. ResetHeat
 * first has to find the local player's engine-side object, and leaves the pursuit heat alone when
 * there is none. EnablePointsOfInterest is the one with bookkeeping: Execute consults the ledger
 * and may stop there, while Apply makes the switch without looking at it.
 */
#include "activities/components/FreeRoamSwitches.h"

#include "activities/components/Records.h"
#include "bus/Net.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/Marshal.h"
#include "engine/world/Cops.h"
#include "engine/world/WorldServices.h"
#include "gameplay/EventRepository.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"

namespace GameCore::Activities::Components {

void ResetProps::Execute(const Workflow::ContextPtr&) { GameCore::World::ResetProps(); }

void RefreshEvents::Execute(const Workflow::ContextPtr&) {
    gamecore::components::EngineCatalogue().RefreshEvents();
}

void ConnectToRoaming::Execute(const Workflow::ContextPtr&) { Net::ConnectToRoaming(); }

void DisconnectFromRoaming::Execute(const Workflow::ContextPtr&) { Net::DisconnectFromRoaming(); }

void RechargeAllPowerups::Execute(const Workflow::ContextPtr&) { Powerups::RechargeAllPowerups(); }

void ResetHeat::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<Opponents::LocalHumanOpponent> player = gamecore::components::EngineOpponents()->GetLocalHumanOpponent();
    if (!player) return;
    std::shared_ptr<InternalLocalHumanOpponent> peer = player->get_InternalLocalHumanOpponent();
    if (!peer) return;  // a driver the engine does not hold as its local player keeps no heat
    Cops::SetPursuitHeat(peer->GetHeat());
}

void AssignPowerupConfiguration::Execute(const Workflow::ContextPtr&) {
    Powerups::AssignPowerupConfiguration(static_cast<PowerupConfiguration>(Configuration));
}

void EnablePointsOfInterest::Execute(const Workflow::ContextPtr&) {
    // Recorded before the engine hears of it: a failed switch is undone too.
    const gamecore::LedgerKey points{gamecore::Taken::PointsOfInterest, nullptr, Key};
    // The ledger entry is identified by Key, so the enabling and disabling steps must be given the
    // same key to pair up. The step handed to Took is the exact opposite of this one: same key,
    // Enable false. A false answer from either ledger call leaves the points as they are.
    if (!Enable) {
        if (!GivesBack(points)) return;
    } else if (!Took(points, [this] { return std::make_shared<EnablePointsOfInterest>(Key, false); })) return;
    ApplyOnce();
}

void EnablePointsOfInterest::Apply() {
    PoiManager& points = gamecore::components::EnginePointsOfInterest();
    if (Enable) points.EnableAll(Key);
    else points.DisableAll(Key);
}

}  // namespace GameCore::Activities::Components
