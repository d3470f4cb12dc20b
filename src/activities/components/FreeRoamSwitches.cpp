#include "activities/components/FreeRoamSwitches.h"

#include "bus/Net.h"
#include "core/Errors.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/Marshal.h"
#include "engine/world/Cops.h"
#include "engine/world/WorldServices.h"
#include "gameplay/Engine.h"
#include "gameplay/EventRepository.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"

namespace GameCore::Activities::Components {

namespace {
GameCore::Engine& TheEngine(const char* step) {
    std::shared_ptr<GameCore::Engine> engine = GameCore::Engine::get_Instance();
    return gamecore::Deref(engine.get(), step);  // the engine object keeps itself for the run
}
}  // namespace

void ResetProps::Execute(const Workflow::ContextPtr&) { GameCore::World::ResetProps(); }

void RefreshEvents::Execute(const Workflow::ContextPtr&) {
    gamecore::Deref(TheEngine(kFullName).get_EventRepository().get(), "the event catalogue").RefreshEvents();
}

void ConnectToRoaming::Execute(const Workflow::ContextPtr&) { Net::ConnectToRoaming(); }

void DisconnectFromRoaming::Execute(const Workflow::ContextPtr&) { Net::DisconnectFromRoaming(); }

void RechargeAllPowerups::Execute(const Workflow::ContextPtr&) { Powerups::RechargeAllPowerups(); }

void ResetHeat::Execute(const Workflow::ContextPtr&) {
    OpponentManager& drivers = gamecore::Deref(TheEngine(kFullName).get_OpponentManager().get(), "the opponent registry");
    std::shared_ptr<Opponents::LocalHumanOpponent> player = drivers.GetLocalHumanOpponent();
    if (!player) return;
    std::shared_ptr<InternalLocalHumanOpponent> peer = player->get_InternalLocalHumanOpponent();
    if (!peer) return;  // a driver the engine does not hold as its local player keeps no heat
    Cops::SetPursuitHeat(peer->GetHeat());
}

void AssignPowerupConfiguration::Execute(const Workflow::ContextPtr&) {
    Powerups::AssignPowerupConfiguration(static_cast<PowerupConfiguration>(Configuration));
}

void EnablePointsOfInterest::Execute(const Workflow::ContextPtr&) {
    PoiManager& points = gamecore::Deref(TheEngine(kFullName).get_PoiManager().get(), "the points-of-interest manager");
    if (Enable) points.EnableAll(Key);
    else points.DisableAll(Key);
}

}  // namespace GameCore::Activities::Components
