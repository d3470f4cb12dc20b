#pragma once
// GameCore.Scoring.RouteScoringMethod: the scoring of point-to-point and lapped races. It
// holds no data: each entrant's figures live in its RouteScoringState.
//
// Lifecycle: Launch starts the event timer and the lap timer, Conclude stops both; the
// end of an entrant's route gives an entrant driven on this machine kReason_CrossedFinish.
// Each update refreshes the fraction of the race completed, the squared distance from the
// start and the records of speed, jump and collisions, and tells the engine the fraction;
// each lap that circuit routing completes stops, records and restarts the lap timer.
//
// Ranking: finished entrants first (those that crossed the finish by duration, the others
// by fraction), then the entrants still racing by fraction (at the start by distance from
// the start line), then those out of the race, then the disconnected; ties go to the lower
// grid index.

#include <memory>

#include "core/Object.h"
#include "gameplay/IScoringMethod.h"

namespace GameCore::Scoring {

class RouteScoringState;

class RouteScoringMethod : public gamecore::Object, public IScoringMethod {
public:
    GC_CLASS_NAME("GameCore.Scoring.RouteScoringMethod")

    std::shared_ptr<ScoringState> Prepare(const std::shared_ptr<EntrantInfo>& entrant) override;
    void Launch(const std::shared_ptr<ScoringState>& state) override;
    void Conclude(const std::shared_ptr<ScoringState>& state) override;
    /// Nothing for a state of another mode; an entrant without a car is skipped with a trace.
    void OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event, float elapsed) override;
    void OnRoutingFinished(const std::shared_ptr<EntrantInfo>& entrant) override;
    void Sort(EntrantList& entrants) override;

    std::shared_ptr<Interop::LivePacket> CreateLivePacket() override;
    void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<Event>& event) override;
    void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) override;
    std::shared_ptr<Interop::ArbitratedPacket> CreateArbitratedPacket() override;
    void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<Event>& event) override;
    void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) override;
    gamecore::NullableString get_ArbitratedPacketName() override;
    std::shared_ptr<Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<EntrantInfo>& entrant) override;
    std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> Arbitrated(
        const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) override;

    /// Jump start in its window; scout on a lapped course; no other skill.
    bool IsDriverSkillActive(DriverSkill skill, const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event) override;
    /// Restricted for anyone but the local player and during the start lock; the last-lap
    /// kind also off the last lap and once any route entrant is past 0.95 of the course.
    bool IsPowerupRestricted(PowerUps::Restriction restriction, const std::shared_ptr<EntrantInfo>& entrant,
                             const std::shared_ptr<Event>& event) override;

    /// How far along the whole race (every lap) the car is, in [0, 0.99999]: the fraction
    /// never reaches 1.0, however far the car drives; whether it finished is told by its
    /// finish reason alone.
    virtual float GetFractionCompleted(const std::shared_ptr<RouteScoringState>& state, const std::shared_ptr<EntrantInfo>& entrant,
                                       const std::shared_ptr<Event>& event);
    /// One lap completed (laps counts the laps completed, the final one included): the
    /// lap's time, the best lap, the count, the local player's lap-time flasher, and the lap
    /// timer restarted for the next lap. Nothing for a state of another mode.
    void OnLapCompleted(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event, int32_t laps);

    /// The best lap in seconds (single precision); 0 while no lap is completed.
    static float GetBestLapSeconds(const std::shared_ptr<RouteScoringState>& state);

    /// Negative puts x ahead, positive behind, 0 no preference; 0 when either has no route state.
    static int32_t CompareEntrants(const std::shared_ptr<EntrantInfo>& x, const std::shared_ptr<EntrantInfo>& y);
};

}  // namespace GameCore::Scoring
