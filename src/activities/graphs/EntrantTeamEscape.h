#pragma once
// The entrant graph of team escapes, one per entrant (the local player, local artificial
// drivers and the copies of other players alike): the local player's pursuit escalation;
// loading barrier, countdown, start barrier and launch; the race, in which the entrant's
// pursuit phase runs beside the routing, scoring and finishing listeners until the entrant
// has a finish reason; then, by that reason, sudden death after a crossing of the line,
// the local player's post-race screen, and the clean-up.
//
// The local player's graph carries more: the HUD, the running blackboards, the forwarding
// of its pursuit and trigger messages to the other players, script triggers, the choice of
// its respawn checkpoint, the time warning, the wrong-way warning, the GPS, cop regions,
// the arbitration with the game server, the end of the police pursuit and the abort of
// every entrant still racing when it leaves the post-race screen.
//
// "Entrants.Loading", "Entrants.Countdown" (the runner's) and "TeamEscape.AllBusted" (the
// flow's) must be declared before the body is built.

#include <memory>

#include "activities/graphs/Activity.h"

namespace GameCore::Activities::Entrant::Graphs {

class EntrantTeamEscape : public GameCore::Activities::Entrant::Activity {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Graphs.EntrantTeamEscape")
    static std::shared_ptr<EntrantTeamEscape> CreateDefault() { return std::make_shared<EntrantTeamEscape>(); }
    GameCore::Workflow::ElementPtr CreateBody() override;

    /// Seconds from the start of the race to the time warning: the event's time limit minus
    /// its urgent time, unclamped (absent attributes count as 0).
    float GetTimeUntilUrgent();
};

}  // namespace GameCore::Activities::Entrant::Graphs
