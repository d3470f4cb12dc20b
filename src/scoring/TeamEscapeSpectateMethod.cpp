/*
 * Picks the entrant a spectating player watches and answers the world id of its vehicle.
 * UpdateTarget keeps the stored target while it may be watched; otherwise one pass over the
 * entrants finds the closest by fraction on either side, and the choice is stored for later calls.
 */
#include "scoring/TeamEscapeSpectateMethod.h"

#include <limits>

#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "scoring/ScoringStates.h"

namespace GameCore::Spectate {

namespace {

bool Spectatable(EntrantInfo& entrant) {
    return !gamecore::Deref(entrant.get_Opponent().get(), "entrant's opponent").IsStatus(OpponentStatus::kOpponent_NotSpectatable);
}

/// The entrant's fraction of the course; NaN (compares with nothing) without a team-escape state.
float FractionOf(EntrantInfo& entrant) {
    auto state = gamecore::As<Scoring::TeamEscapeScoringState>(entrant.get_ScoringState());
    return state != nullptr ? state->get_FractionCompleted() : std::numeric_limits<float>::quiet_NaN();
}

uint32_t WorldIdOf(EntrantInfo& entrant) {
    Opponent& opponent = gamecore::Deref(entrant.get_Opponent().get(), "entrant's opponent");
    std::shared_ptr<Vehicle> vehicle = opponent.get_InternalOpponent()->GetWrappedVehicle();
    if (vehicle == nullptr) {
        gamecore::Trace("GameCore.Spectate.TeamEscapeSpectateMethod.UpdateTarget: {0} has no vehicle to show", entrant.ToString());
        return 0;
    }
    return static_cast<uint32_t>(vehicle->GetWorldID());
}

}  // namespace

uint32_t TeamEscapeSpectateMethod::UpdateTarget(const std::shared_ptr<Event>& event) {
    if (target != nullptr && Spectatable(*target)) return WorldIdOf(*target);
    Event& running = gamecore::Deref(event.get(), "event");
    std::shared_ptr<EntrantInfo> self = running.LocalEntrant();
    if (self == nullptr) {
        gamecore::Trace("GameCore.Spectate.TeamEscapeSpectateMethod.UpdateTarget: the event has no local entrant");
        return 0;
    }
    const float own = FractionOf(*self);
    const int64_t persona = self->get_PersonaId();
    target = self;
    std::shared_ptr<EntrantInfo> ahead = self, behind = self;
    // The widest finite bounds, so the first candidate on either side is accepted.
    float aheadFraction = std::numeric_limits<float>::max(), behindFraction = -std::numeric_limits<float>::max();
    // Each entrant held, and the list read again at every step: the reads reach the engine,
    // where a host may dispose the event, which empties the list.
    for (size_t i = 0; i < running.get_EntrantCount(); ++i) {
        const std::shared_ptr<EntrantInfo> entrant = running.EntrantAt(i);
        if (entrant->get_PersonaId() == persona || !Spectatable(*entrant)) continue;
        const float f = FractionOf(*entrant);
        // With the player at 0.40 and others at 0.55, 0.45 and 0.30, ahead moves from 0.55 to 0.45
        // and behind becomes 0.30. A fraction equal to the player's is taken as ahead while it is
        // within the bound. NaN fails both tests, so if the player has no fraction nobody is
        // chosen.
        if (own <= f && f <= aheadFraction) {
            ahead = entrant;
            aheadFraction = f;
        } else if (f <= own && behindFraction <= f) {
            behind = entrant;
            behindFraction = f;
        }
    }
    if (behind != self) target = behind;
    // Assigned last so that a team mate ahead wins over one behind.
    if (ahead != self) target = ahead;
    return WorldIdOf(*target);
}

}  // namespace GameCore::Spectate
