/*
 * Puts the scoring states back to their starting values and lets go of the team mate's marker on
 * disposal. Each Reset runs the base one before setting its own fields, and the constructors run
 * it too.
 */
#include "scoring/ScoringStates.h"

namespace GameCore::Scoring {

// The stopwatch must exist before Reset runs, which uses it without a null test.
RouteScoringState::RouteScoringState() : LapTimer(std::make_shared<Timers::StopWatch>()) { Reset(); }

void RouteScoringState::Reset() {
    ScoringState::Reset();
    LapTimer->Reset();
    set_Lap(0);
    set_LongestJumpDuration(0.0f);
    set_DistanceToStart(0.0f);
    set_FractionCompleted(0.0f);
    set_TopSpeed(0.0f);
    // The largest 32-bit value, so no lap time can compare as slower.
    set_BestLapInMilliseconds(0xFFFFFFFFu);
    PerfectStart_ = kNoPerfectStart;
}

void PursuitScoringState::Reset() {
    ScoringState::Reset();
    set_TopSpeed(0.0f);
    set_LongestJumpDuration(0.0f);
    set_Heat(0.0f);
    set_CopsDisabled(0);
    set_CopsRammed(0);
    set_CopsDeployed(0);
    set_CostToState(0);
    set_SpikeStripsDodged(0);
    set_RoadBlocksDodged(0);
    set_Infractions(0);
}

void TeamEscapeScoringState::Reset() {
    ScoringState::Reset();
    set_DistanceToStart(0.0f);
    set_FractionCompleted(0.0f);
    set_TopSpeed(0.0f);
    PerfectStart_ = kNoPerfectStart;
    set_DistanceToFinish(0.0f);
    set_Strikes(0);
    set_IsTimerUrgent(false);
}

void TeamEscapeScoringState::Dispose(bool disposing) {
    if (!get_IsDisposed() && disposing) {
        // Taken off the state first: the marker's removal and its release call the engine,
        // and the host may dispose this state again from inside those calls.
        if (std::shared_ptr<TrackerEntity> tracker = get_TeamMateTracker()) {
            // The local pointer keeps the marker alive through the removal below, while a nested
            // disposal finds null and skips it.
            set_TeamMateTracker(nullptr);
            if (std::shared_ptr<TrackerManager> trackers = TrackerManager::get_Instance()) trackers->RemoveEntity(tracker);
        }
    }
    ScoringState::Dispose(disposing);
}

}  // namespace GameCore::Scoring
