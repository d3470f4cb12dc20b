#pragma once
// The pursuit phase of one team-escape entrant, nested in the team-escape entrant graph as
// the trigger of the transition out of its running state. It follows the entrant's own
// pursuit messages through the chase ("inpursuit", "cooldown", "eluded"); a bust takes one
// strike from the event's shared pool and sends the entrant through watching a team-mate
// ("spectate") and respawning at that car as a ghost ("ghost") back into the chase, or,
// with no strike left, finishes it as busted. Any finish reason, whoever sets it, ends the
// phase ("post", then "done"), which is the only way the subgraph completes.
//
// The local player's subgraph drives the engine (pursuit launch, camera, HUD gadget,
// messages, warp, ghosting) and tells the other machines where it respawned; the copies of
// other players follow their pursuit messages and that respawn message.
//
// "TeamEscape.AllBusted" must be declared before the body is built (the team-escape flow
// declares it): the entrant counts once in it while busted, watching or finished.

#include <cstdint>
#include <memory>

#include "activities/graphs/Activity.h"
#include "workflow/Arguments.h"

namespace UMath {
class Vector3;
}

namespace GameCore {
class TeamEscapeBustedFlasher;
}
namespace GameCore::Activities::Entrant::Components {
class ReleaseBehavior;
}

namespace GameCore::Activities::Entrant::Graphs {

class EntrantPursuitSubgraph : public GameCore::Activities::Entrant::Activity {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Graphs.EntrantPursuitSubgraph")

    EntrantPursuitSubgraph(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant);
    ~EntrantPursuitSubgraph() override;

    GameCore::Workflow::ElementPtr CreateBody() override;

    // Held for the subgraph's whole life and shared by every body it builds. The enclosing
    // graph writes the respawn point of the last checkpoint passed into the first three.
    /// Where the entrant comes back after a bust (null until written).
    const std::shared_ptr<GameCore::Workflow::Variable<std::shared_ptr<UMath::Vector3>>> RespawnPosition;
    /// The heading it comes back with (null until written).
    const std::shared_ptr<GameCore::Workflow::Variable<std::shared_ptr<UMath::Vector3>>> RespawnDirection;
    /// The persona id of the team-mate watched while busted, at whose car it respawns.
    const std::shared_ptr<GameCore::Workflow::Variable<int64_t>> SpectatePersona;
    /// The speed it comes back with.
    const std::shared_ptr<GameCore::Workflow::Variable<float>> RespawnSpeed;
    /// The local player's message after a bust.
    const std::shared_ptr<GameCore::TeamEscapeBustedFlasher> BustedFlasher;
    /// The release of the pursuit behaviour, in "post" (the local player's subgraph loads
    /// it). The subgraph records into the enclosing graph's ledger, which it is built with.
    const std::shared_ptr<GameCore::Activities::Entrant::Components::ReleaseBehavior> FreeBehavior;
};

}  // namespace GameCore::Activities::Entrant::Graphs
