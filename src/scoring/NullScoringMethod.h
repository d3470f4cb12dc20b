#pragma once
// GameCore.Scoring.NullScoringMethod: the scoring of events that score nothing. Its events
// record no times, rank their entrants in the order of the entrant list, send no record to
// the server and take no verdict: it names no result document, so no arbitration listener
// is registered for its events. The operations that need a verdict or final results throw
// the not-implemented error at once, touching nothing.

#include <memory>

#include "core/Object.h"
#include "gameplay/IScoringMethod.h"

namespace GameCore::Scoring {

class NullScoringMethod : public gamecore::Object, public IScoringMethod {
public:
    GC_CLASS_NAME("GameCore.Scoring.NullScoringMethod")

    std::shared_ptr<ScoringState> Prepare(const std::shared_ptr<EntrantInfo>& entrant) override;
    void Launch(const std::shared_ptr<ScoringState>&) override {}
    void Conclude(const std::shared_ptr<ScoringState>&) override {}
    void OnUpdate(const std::shared_ptr<EntrantInfo>&, const std::shared_ptr<Event>&, float) override {}
    void OnRoutingFinished(const std::shared_ptr<EntrantInfo>&) override {}
    void Sort(EntrantList&) override {}

    std::shared_ptr<Interop::LivePacket> CreateLivePacket() override;
    void Fill(const std::shared_ptr<Interop::LivePacket>&, const std::shared_ptr<Event>&) override {}
    /// The entrant's common line (name, persona id, finish reason, rank, whether it is the
    /// local player), when the packet is a null live packet and the state a null state.
    void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) override;
    std::shared_ptr<Interop::ArbitratedPacket> CreateArbitratedPacket() override;
    void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<Event>& event) override;
    void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) override;
    gamecore::NullableString get_ArbitratedPacketName() override { return std::nullopt; }

    std::shared_ptr<Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<EntrantInfo>&) override { return nullptr; }
    std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> Arbitrated(
        const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) override;

    bool IsDriverSkillActive(DriverSkill, const std::shared_ptr<EntrantInfo>&, const std::shared_ptr<Event>&) override {
        return false;
    }
    bool IsPowerupRestricted(PowerUps::Restriction, const std::shared_ptr<EntrantInfo>&, const std::shared_ptr<Event>&) override {
        return false;
    }
};

}  // namespace GameCore::Scoring
