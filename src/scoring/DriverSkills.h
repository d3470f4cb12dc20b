#pragma once
// The rules of driver skills and power-up restrictions that route and team-escape scoring
// share. Both answer for the local player alone: an entrant passes the local human test
// when its driver is the local player and its scoring state is the mode's own state.
//
// Start lock: during the first seconds of the event, up to the event's start lock time
// (0 when the record has none), power-ups are locked unless the engine reports the
// jump-start skill in effect. The jump-start skill itself is in effect during the last
// seconds of that window, as many as its engine slot's first value, while the car is not
// staging.

#include <memory>

#include "core/Object.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"

namespace GameCore {
class Event;
}

namespace GameCore::Scoring::DriverSkills {

/// The entrant's driver as the local player when it passes the local human test with a
/// state of class State; null otherwise (a null entrant included).
template <typename State>
std::shared_ptr<Opponents::LocalHumanOpponent> LocalPlayer(const std::shared_ptr<EntrantInfo>& entrant) {
    if (entrant == nullptr || gamecore::As<State>(entrant->get_ScoringState()) == nullptr) return nullptr;
    return gamecore::As<Opponents::LocalHumanOpponent>(entrant->get_Opponent());
}

/// Whether the jump-start skill is in effect now: the car is not staging and the event
/// duration t lies in (L - v, L], L the start lock time and v the skill's first value. No
/// car or no skill slot from the engine: not in effect.
bool JumpStartInEffect(Opponents::LocalHumanOpponent& player, ScoringState& state, Event& event);

/// Whether the start lock restricts power-ups now: t below L and the engine does not
/// report the jump-start skill active (a driver the engine does not give as its local
/// player has no skill active).
bool StartLockApplies(Opponents::LocalHumanOpponent& player, ScoringState& state, Event& event);

}  // namespace GameCore::Scoring::DriverSkills
