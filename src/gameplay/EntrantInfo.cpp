#include "gameplay/EntrantInfo.h"

#include "core/Errors.h"
#include "core/Ledger.h"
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

// Every stage below may reach the engine, and a host may dispose the event from inside such
// a call: the event then lets go of its scoring method and of its entrant records. Each stage
// therefore holds the method and this record (and so its states) until it returns: the
// method it is given may be the event's own reference, which the disposal empties.

void EntrantInfo::PrepareScoring(const std::shared_ptr<IScoringMethod>& method) {
    const std::shared_ptr<IScoringMethod> held = method;
    const std::shared_ptr<EntrantInfo> self = SharedAs<EntrantInfo>();
    scoringState = gamecore::Deref(held.get(), "scoring method").Prepare(self);
    State().set_Level(TheOpponent().get_Level());
}

void EntrantInfo::Launch(const std::shared_ptr<IScoringMethod>& method) {
    const std::shared_ptr<IScoringMethod> held = method;
    const std::shared_ptr<EntrantInfo> self = SharedAs<EntrantInfo>();
    gamecore::Deref(held.get(), "scoring method").Launch(scoringState);
}

void EntrantInfo::Conclude(const std::shared_ptr<IScoringMethod>& method) {
    const std::shared_ptr<IScoringMethod> held = method;
    const std::shared_ptr<EntrantInfo> self = SharedAs<EntrantInfo>();
    gamecore::Deref(held.get(), "scoring method").Conclude(scoringState);
}

void EntrantInfo::Update(const std::shared_ptr<Event>& event, float elapsed) {
    if (State().get_HasFinishReason()) return;
    // Every tick: one reference, no allocation. The caller holds the event and this record
    // (the per-entrant tick, through the references it reads for the call).
    const std::shared_ptr<IScoringMethod> method = gamecore::Deref(event.get(), "event").get_ScoringMethod();
    gamecore::Deref(method.get(), "scoring method (event disposed)").OnUpdate(SharedAs<EntrantInfo>(), event, elapsed);
    gamecore::Deref(TheOpponent().get_InternalOpponent().get(), "engine opponent").SetRank(State().get_Rank());
}

void EntrantInfo::Cleanup() {
    const std::shared_ptr<EntrantInfo> self = SharedAs<EntrantInfo>();
    // Two calls of a give-back (with the driver's own): each made once, whatever becomes of the other.
    gamecore::GiveBackCall("ScoringState.Dispose", reinterpret_cast<uintptr_t>(this), [this] { State().Dispose(); });
    TheOpponent().Cleanup();
}

}  // namespace GameCore
