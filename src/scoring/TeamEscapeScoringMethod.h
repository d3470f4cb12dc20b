#pragma once
// GameCore.Scoring.TeamEscapeScoringMethod: the scoring of team escapes, in which every
// entrant drives the same course towards a finish against a time limit while the police
// hunt them. It holds no data: each entrant's figures live in its TeamEscapeScoringState.
//
// Prepare puts a marker labelled with the driver's name over every entrant's car but the
// local player's own. Launch and Conclude start and stop the event timer; the end of an
// entrant's route gives an entrant driven on this machine kReason_CrossedFinish. Each
// update refreshes the fraction of the course covered (laps are not counted; at most 1.0),
// the distances from the start and to the finish, the time left of the time limit and
// whether it is urgent, and the records of speed, jump and collisions, and tells the
// engine the fraction.
//
// Ranking: finished entrants first (those that crossed the finish by duration, the others
// by fraction), then the entrants still racing, then those out (disconnected ones among
// them); fractions compare to 1/10000 and distances from the start to whole units, so
// nearer values compare equal.

#include <memory>

#include "core/Object.h"
#include "gameplay/IScoringMethod.h"

namespace GameCore::Scoring {

class TeamEscapeScoringState;

class TeamEscapeScoringMethod : public gamecore::Object, public IScoringMethod {
public:
    GC_CLASS_NAME("GameCore.Scoring.TeamEscapeScoringMethod")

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

    /// Jump start in its window; no other skill.
    bool IsDriverSkillActive(DriverSkill skill, const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event) override;
    /// Restricted for anyone but the local player and during the start lock; free otherwise.
    bool IsPowerupRestricted(PowerUps::Restriction restriction, const std::shared_ptr<EntrantInfo>& entrant,
                             const std::shared_ptr<Event>& event) override;

    /// The share of the course covered, in [0, 1]; completed laps are not added.
    virtual float GetFractionCompleted(const std::shared_ptr<TeamEscapeScoringState>& state, const std::shared_ptr<EntrantInfo>& entrant,
                                       const std::shared_ptr<Event>& event);
    /// The course distance still to drive; behind the start line the course length plus
    /// the squared distance from the start.
    virtual float GetDistanceToFinish(const std::shared_ptr<TeamEscapeScoringState>& state, const std::shared_ptr<EntrantInfo>& entrant,
                                      const std::shared_ptr<Event>& event);

    /// The distance as the live line shows it: metres or feet, as the engine's units say,
    /// in the localized distance format.
    static gamecore::NullableString FormatDistance(float meters);
    /// Metres times 3.2808, in single precision.
    static float MetersToFeet(float meters);

    /// Negative puts x ahead, positive behind, 0 no preference; 0 when either has no
    /// team-escape state.
    static int32_t CompareEntrants(const std::shared_ptr<EntrantInfo>& x, const std::shared_ptr<EntrantInfo>& y);
};

}  // namespace GameCore::Scoring
