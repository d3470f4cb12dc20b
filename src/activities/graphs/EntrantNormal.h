#pragma once
// The entrant graph of races, one per entrant (the local player, local artificial drivers
// and the copies of other players alike): loading barrier, countdown, start barrier and
// launch; the race, with checkpoint routing, scoring ticks and the finish triggers; the
// car stopped at the finish; the local player's post-race screen; the clean-up. The local
// player's graph carries more: the HUD, the tutorial, the countdown blackboards, the pause
// that aborts the race, the wrong-way warning, the GPS, the arbitration with the game
// server, the post-race screen and the abort of every entrant still racing when it leaves
// that screen.
//
// The barrier names "Entrants.Loading" and "Entrants.Countdown" must be declared before the
// body is built (the race flow's runner declares them).

#include <memory>

#include "activities/graphs/Activity.h"

namespace GameCore::Activities::Entrant::Graphs {

class EntrantNormal : public GameCore::Activities::Entrant::Activity {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Graphs.EntrantNormal")
    static std::shared_ptr<EntrantNormal> CreateDefault() { return std::make_shared<EntrantNormal>(); }
    GameCore::Workflow::ElementPtr CreateBody() override;
};

}  // namespace GameCore::Activities::Entrant::Graphs
