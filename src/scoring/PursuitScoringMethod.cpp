#include "scoring/PursuitScoringMethod.h"

#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/Cops.h"
#include "engine/world/Pursuit.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "net/ArbitratedPacket.h"
#include "scoring/Pending.h"
#include "scoring/Progress.h"
#include "scoring/ScoringStates.h"

namespace GameCore::Scoring {

std::shared_ptr<ScoringState> PursuitScoringMethod::Prepare(const std::shared_ptr<EntrantInfo>&) {
    return std::make_shared<PursuitScoringState>();
}

void PursuitScoringMethod::Launch(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Start();
}

void PursuitScoringMethod::Conclude(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Stop();
}

void PursuitScoringMethod::OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>&, float) {
    auto state = gamecore::As<PursuitScoringState>(gamecore::Deref(entrant.get(), "entrant").get_ScoringState());
    if (state == nullptr) return;
    Progress::Car car;
    if (!Progress::ReadCar(*entrant, "GameCore.Scoring.PursuitScoringMethod.OnUpdate", car)) return;
    Progress::KeepSpeedAndJump(*state, *car.vehicle);
    auto player = gamecore::As<Opponents::LocalHumanOpponent>(car.opponent);
    if (player == nullptr) return;
    std::shared_ptr<Pursuit> pursuit = player->GetPursuitData();
    if (pursuit == nullptr) {
        gamecore::Trace("GameCore.Scoring.PursuitScoringMethod.OnUpdate: the engine gives no pursuit record for {0}; its counts are not updated",
                        entrant->ToString());
        return;
    }
    // Mirrors of the engine's running counts: they fall when the engine's do.
    state->set_Heat(Cops::GetPursuitHeat());
    state->set_CopsDisabled(pursuit->GetNumCopsDisabled());
    state->set_CopsRammed(pursuit->GetNumCopsRammed());
    state->set_CopsDeployed(pursuit->GetNumCopsDeployed());
    state->set_CostToState(pursuit->GetCostToState());
    state->set_SpikeStripsDodged(pursuit->GetSpikeStripsDodged());
    state->set_RoadBlocksDodged(pursuit->GetRoadBlocksDodged());
    state->set_Infractions(pursuit->GetInfractions());
    state->set_EventDurationInMilliseconds(pursuit->GetPursuitDuration());
}

std::shared_ptr<Interop::ArbitratedPacket> PursuitScoringMethod::CreateArbitratedPacket() {
    return std::make_shared<Interop::PursuitArbitratedPacket>();
}
gamecore::NullableString PursuitScoringMethod::get_ArbitratedPacketName() { return std::string("PursuitEventResult"); }

GC_SCORING_RESULTS_PENDING(PursuitScoringMethod)

}  // namespace GameCore::Scoring
