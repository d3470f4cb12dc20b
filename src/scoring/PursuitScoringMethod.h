#pragma once
// GameCore.Scoring.PursuitScoringMethod: the scoring of single-player police pursuits. The
// engine counts what happens in the pursuit; each update copies its counts for the local
// player into the entrant's PursuitScoringState, with the records of top speed and longest
// jump that the module keeps for every entrant. The local player's duration is the
// engine's pursuit duration, stored on the state. Pursuits have no live standings, keep
// the entrant list in its order and decide no skill or power-up.

#include <memory>

#include "core/Object.h"
#include "gameplay/IScoringMethod.h"

namespace GameCore::Scoring {

class PursuitScoringMethod : public gamecore::Object, public IScoringMethod {
public:
    GC_CLASS_NAME("GameCore.Scoring.PursuitScoringMethod")

    std::shared_ptr<ScoringState> Prepare(const std::shared_ptr<EntrantInfo>& entrant) override;
    void Launch(const std::shared_ptr<ScoringState>& state) override;
    void Conclude(const std::shared_ptr<ScoringState>& state) override;
    /// Nothing for a state of another mode. An entrant without a car is skipped, and the
    /// local player's counts when the engine gives no pursuit record, each with a trace.
    void OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event, float elapsed) override;
    void OnRoutingFinished(const std::shared_ptr<EntrantInfo>&) override {}
    void Sort(EntrantList&) override {}

    /// None: a pursuit has no live standings.
    std::shared_ptr<Interop::LivePacket> CreateLivePacket() override { return nullptr; }
    void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<Event>& event) override;
    void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) override;
    std::shared_ptr<Interop::ArbitratedPacket> CreateArbitratedPacket() override;
    void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<Event>& event) override;
    void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) override;
    gamecore::NullableString get_ArbitratedPacketName() override;
    std::shared_ptr<Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<EntrantInfo>& entrant) override;
    std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> Arbitrated(
        const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) override;

    bool IsDriverSkillActive(DriverSkill, const std::shared_ptr<EntrantInfo>&, const std::shared_ptr<Event>&) override { return false; }
    bool IsPowerupRestricted(PowerUps::Restriction, const std::shared_ptr<EntrantInfo>&, const std::shared_ptr<Event>&) override {
        return false;
    }
};

}  // namespace GameCore::Scoring
