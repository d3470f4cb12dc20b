#include "gameplay/EntrantInfo.h"

#include "core/Errors.h"
#include "engine/events/InternalOpponent.h"
#include "gameplay/Event.h"
#include "gameplay/IScoringMethod.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"

namespace GameCore {

EntrantInfo::EntrantInfo(std::shared_ptr<Opponent> opponent) : opponent(std::move(opponent)) {}

Opponent& EntrantInfo::TheOpponent() const { return gamecore::Deref(opponent.get(), "GameCore.EntrantInfo: opponent"); }
ScoringState& EntrantInfo::State() const {
    return gamecore::Deref(scoringState.get(), "GameCore.EntrantInfo: scoring state (not prepared)");
}

int64_t EntrantInfo::get_PersonaId() { return TheOpponent().get_PersonaId(); }
uint32_t EntrantInfo::get_Id() { return TheOpponent().get_Id(); }
std::string EntrantInfo::ToString() const { return TheOpponent().ToString(); }

void EntrantInfo::PrepareScoring(const std::shared_ptr<IScoringMethod>& method) {
    scoringState = gamecore::Deref(method.get(), "scoring method").Prepare(SharedAs<EntrantInfo>());
    State().set_Level(TheOpponent().get_Level());
}

void EntrantInfo::Launch(const std::shared_ptr<IScoringMethod>& method) { gamecore::Deref(method.get(), "scoring method").Launch(scoringState); }

void EntrantInfo::Conclude(const std::shared_ptr<IScoringMethod>& method) {
    gamecore::Deref(method.get(), "scoring method").Conclude(scoringState);
}

void EntrantInfo::Update(const std::shared_ptr<Event>& event, float elapsed) {
    if (State().get_HasFinishReason()) return;
    Event& running = gamecore::Deref(event.get(), "event");
    gamecore::Deref(running.get_ScoringMethod().get(), "scoring method (event disposed)").OnUpdate(SharedAs<EntrantInfo>(), event, elapsed);
    gamecore::Deref(TheOpponent().get_InternalOpponent().get(), "engine opponent").SetRank(State().get_Rank());
}

void EntrantInfo::Cleanup() {
    State().Dispose();
    TheOpponent().Cleanup();
}

}  // namespace GameCore
