#pragma once
// The entrant graph of police pursuits, one per entrant, built alike for every entrant (the
// local player, local artificial drivers and the copies of other players): the pursuit
// behaviour loaded, the HUD and scoring prepared and the entrant launched; then the chase,
// back and forth between pursuit and cool-down as the police lose and find the car, until
// the car is busted (from either) or evades (from cool-down only); then the car stopped,
// the heat recorded, the result handed to the game server and the post-race screen kept up
// until the resume message; last the car given back and the entrant cleaned up. A finish
// reason of completed, did-not-finish or aborted ends the graph at once during the chase.
//
// What only the local player sees or does (HUD, tutorial, launch notice, the engine's
// pursuit, heat, arbitration, post-race screen) the components decide when they run; the
// graph uses no barrier signal and forwards no message.

#include <memory>

#include "activities/graphs/Activity.h"

namespace GameCore::Activities::Entrant::Graphs {

class EntrantPursuit : public GameCore::Activities::Entrant::Activity {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Graphs.EntrantPursuit")
    static std::shared_ptr<EntrantPursuit> CreateDefault() { return std::make_shared<EntrantPursuit>(); }
    GameCore::Workflow::ElementPtr CreateBody() override;
};

}  // namespace GameCore::Activities::Entrant::Graphs
