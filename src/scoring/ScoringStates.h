#pragma once
// The four scoring states, one per kind of scoring: plain data that the scoring methods and
// components write and the ranking, packets and arbitration record read. No accessor
// validates or clamps. Each state ends its construction in the state its own Reset gives.

#include <cstdint>
#include <memory>

#include "gameplay/Trackers.h"
#include "gameplay/ScoringState.h"
#include "types/PerfectStart.h"
#include "workflow/Timer.h"

namespace GameCore::Scoring {

/// The states that record a perfect-start attempt (route and team escape).
class IPerfectStart {
public:
    GC_INTERFACE_NAME("GameCore.Scoring.IPerfectStart")
    virtual ~IPerfectStart() = default;
    virtual void set_PerfectStart(Skills::PerfectStart value) = 0;
};

/// No attempt recorded yet: all 32 bits set.
inline constexpr Skills::PerfectStart kNoPerfectStart = static_cast<Skills::PerfectStart>(0xFFFFFFFFu);

// A mode field: a plain read accessor and a plain write accessor.
#define GC_SCORING_FIELD(Type, Name, Initial)                      \
public:                                                            \
    [[nodiscard]] Type get_##Name() const { return Name##_; }      \
    void set_##Name(Type value) { Name##_ = value; }               \
                                                                   \
private:                                                           \
    Type Name##_ = Initial;

class NullScoringState final : public ScoringState {
public:
    GC_CLASS_NAME("GameCore.Scoring.NullScoringState")
    NullScoringState() { Reset(); }
};

class RouteScoringState final : public ScoringState, public IPerfectStart {
public:
    GC_CLASS_NAME("GameCore.Scoring.RouteScoringState")
    RouteScoringState();
    void Reset() override;

    [[nodiscard]] const std::shared_ptr<Timers::StopWatch>& get_LapTimer() const { return LapTimer; }
    [[nodiscard]] Skills::PerfectStart get_PerfectStart() const { return PerfectStart_; }
    void set_PerfectStart(Skills::PerfectStart value) override { PerfectStart_ = value; }

private:
    std::shared_ptr<Timers::StopWatch> LapTimer;  // owned
    Skills::PerfectStart PerfectStart_ = kNoPerfectStart;

    GC_SCORING_FIELD(int32_t, Lap, 0)
    GC_SCORING_FIELD(int32_t, NumberOfCollisions, 0)
    GC_SCORING_FIELD(float, FractionCompleted, 0.0f)
    GC_SCORING_FIELD(float, TopSpeed, 0.0f)
    GC_SCORING_FIELD(float, DistanceToStart, 0.0f)
    GC_SCORING_FIELD(float, LongestJumpDuration, 0.0f)
    GC_SCORING_FIELD(uint32_t, BestLapInMilliseconds, 0xFFFFFFFFu)
};

class PursuitScoringState final : public ScoringState {
public:
    GC_CLASS_NAME("GameCore.Scoring.PursuitScoringState")
    PursuitScoringState() { Reset(); }
    void Reset() override;

    GC_SCORING_FIELD(float, TopSpeed, 0.0f)
    GC_SCORING_FIELD(float, LongestJumpDuration, 0.0f)
    GC_SCORING_FIELD(float, Heat, 0.0f)
    GC_SCORING_FIELD(int32_t, CopsDisabled, 0)
    GC_SCORING_FIELD(int32_t, CopsRammed, 0)
    GC_SCORING_FIELD(int32_t, CopsDeployed, 0)
    GC_SCORING_FIELD(int32_t, CostToState, 0)
    GC_SCORING_FIELD(int32_t, SpikeStripsDodged, 0)
    GC_SCORING_FIELD(int32_t, RoadBlocksDodged, 0)
    GC_SCORING_FIELD(int32_t, Infractions, 0)
};

class TeamEscapeScoringState final : public ScoringState, public IPerfectStart {
public:
    GC_CLASS_NAME("GameCore.Scoring.TeamEscapeScoringState")
    TeamEscapeScoringState() { Reset(); }
    void Reset() override;
    using ScoringState::Dispose;
    /// A first disposal that disposes (not a finalisation) takes the team mate's marker off
    /// the screen and lets go of it.
    void Dispose(bool disposing) override;

    [[nodiscard]] Skills::PerfectStart get_PerfectStart() const { return PerfectStart_; }
    void set_PerfectStart(Skills::PerfectStart value) override { PerfectStart_ = value; }

private:
    Skills::PerfectStart PerfectStart_ = kNoPerfectStart;

    GC_SCORING_FIELD(int32_t, Strikes, 0)
    GC_SCORING_FIELD(int32_t, NumberOfCollisions, 0)
    GC_SCORING_FIELD(float, FractionCompleted, 0.0f)
    GC_SCORING_FIELD(float, TopSpeed, 0.0f)
    GC_SCORING_FIELD(float, DistanceToStart, 0.0f)
    GC_SCORING_FIELD(float, LongestJumpDuration, 0.0f)
    GC_SCORING_FIELD(float, DistanceToFinish, 0.0f)
    GC_SCORING_FIELD(float, TimeRemaining, 0.0f)
    GC_SCORING_FIELD(bool, IsTimerUrgent, false)
    /// The marker that follows this entrant's car for the local player, shared with the
    /// tracker manager while it is shown; null until the team-escape scoring method's
    /// Prepare sets it (never for the local player's own entrant).
    GC_SCORING_FIELD(std::shared_ptr<TrackerEntity>, TeamMateTracker, nullptr)
};

#undef GC_SCORING_FIELD

}  // namespace GameCore::Scoring
