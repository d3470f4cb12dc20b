/*
 * Answers two timing questions for the local player by comparing the scoring state's event
 * duration with the lock time read from the event's attributes on every call. The two functions do
 * not call each other: one works out the jump-start window from the skill slot's value, the other
 * asks the engine whether the skill is active.
 */
#include "scoring/DriverSkills.h"

#include "core/Errors.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/Gameplay.h"
#include "engine/world/Vehicle.h"
#include "gameplay/Event.h"

namespace GameCore::Scoring::DriverSkills {

namespace {
float StartLockTime(Event& event) { return gamecore::Deref(event.get_Attributes().get(), "the event's record").get_StartLockTime(); }
}  // namespace

bool JumpStartInEffect(Opponents::LocalHumanOpponent& player, ScoringState& state, Event& event) {
    std::shared_ptr<Vehicle> vehicle = player.get_Vehicle();
    if (vehicle == nullptr || vehicle->IsStaging()) return false;
    const float t = state.get_EventDurationInSeconds();
    const float lock = StartLockTime(event);
    // Written as a negated test so that a NaN duration or lock time also answers false.
    if (!(t <= lock)) return false;
    std::shared_ptr<InternalLocalHumanOpponent> peer = player.get_InternalLocalHumanOpponent();
    std::shared_ptr<DriverSkillSlot> slot = peer != nullptr ? peer->GetDriverSkill(DriverSkill::kDriverSkill_JumpStart) : nullptr;
    if (slot == nullptr) return false;
    // The lower bound is exclusive: with a lock of 3 s and a slot value of 0.5, t = 2.5 gives
    // false, while 2.6 and 3.0 give true.
    return t > lock - slot->get_value1();
}

bool StartLockApplies(Opponents::LocalHumanOpponent& player, ScoringState& state, Event& event) {
    // Strict, unlike the test in JumpStartInEffect: at t equal to the lock time the lock has
    // already ended.
    if (!(state.get_EventDurationInSeconds() < StartLockTime(event))) return false;
    std::shared_ptr<InternalLocalHumanOpponent> peer = player.get_InternalLocalHumanOpponent();
    return peer == nullptr || !peer->IsDriverSkillActive(DriverSkill::kDriverSkill_JumpStart);
}

}  // namespace GameCore::Scoring::DriverSkills
