#include "activities/components/Pursuit.h"

#include <cmath>
#include <limits>

#include "activities/components/EntrantParts.h"
#include "activities/components/Records.h"
#include "core/Trace.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/Attribute.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Cops.h"
#include "engine/world/Facade.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"

namespace GameCore::Activities::Entrant::Components {

namespace {
/// The engine-side record of the entrant's driver when the driver is the local player;
/// null for any other driver, and for a player the engine does not hold (who keeps no heat).
std::shared_ptr<InternalLocalHumanOpponent> LocalPeerOf(const EntrantInfo& entrant) {
    const Opponents::LocalHumanOpponent* player = gamecore::components::LocalPlayerOf(entrant);
    return player == nullptr ? nullptr : player->get_InternalLocalHumanOpponent();
}

/// The heat level of a stored heat: truncated toward zero, within the 32-bit range (the
/// engine's value may be anything: out of range it saturates, and not a number gives 0).
int32_t HeatLevel(float heat) {
    if (std::isnan(heat)) return 0;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    const double level = std::trunc(static_cast<double>(heat));
    if (level <= kLowest) return std::numeric_limits<int32_t>::min();
    if (level >= kHighest) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(level);
}
}  // namespace

gamecore::LedgerKey PursuitLaunched() { return {gamecore::Taken::Pursuit}; }

void LaunchPursuitByOpponentHeat::Execute(const Workflow::ContextPtr&) {
    if (Cops::IsPursuitActive()) return;
    std::shared_ptr<InternalLocalHumanOpponent> peer = LocalPeerOf(*RequireEntrant());
    if (peer == nullptr) return;
    const int32_t level = HeatLevel(peer->GetHeat());
    if (!Took(PursuitLaunched(), [] { return GameCore::Activities::Components::KillPursuit::CreateDefault(); })) return;
    Cops::LaunchPursuit(level, true);
}

void RecordHeat::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<InternalLocalHumanOpponent> peer = LocalPeerOf(*RequireEntrant());
    if (peer == nullptr) return;
    peer->SetHeat(Cops::GetPursuitHeat());
}

void AssignPursuitEscalation::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<InternalLocalHumanOpponent> peer = LocalPeerOf(*RequireEntrant());
    if (peer == nullptr) return;
    Data::Collection& record = gamecore::components::AttributesOf(*RequireEvent());
    void* storage = gamecore::attrib::RecordOf(record.GetInternalCollection()).GetAttributePointer(kEscalation, 0);
    if (storage == nullptr) {
        gamecore::Trace("CS: event record 0x{0:x8} names no pursuit escalation; none is assigned", record.GetCollection());
        return;
    }
    peer->AssignPursuitExcalation(gamecore::Over<StringKey>(storage)->GetKey());
}

}  // namespace GameCore::Activities::Entrant::Components

namespace GameCore::Activities::Components {

void ReinitiatePursuit::Execute(const Workflow::ContextPtr&) {
    if (!Took(GameCore::Activities::Entrant::Components::PursuitLaunched(), [] { return KillPursuit::CreateDefault(); })) return;
    Cops::ReinitiatePursuit(false);
}

void KillPursuit::Execute(const Workflow::ContextPtr&) {
    GaveBack(GameCore::Activities::Entrant::Components::PursuitLaunched());
    ApplyOnce();
}

void KillPursuit::Apply() { Cops::KillPursuit(); }

}  // namespace GameCore::Activities::Components
