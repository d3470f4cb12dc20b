/*
 * Implements scoring for events without results: it prepares an empty kind of state, can report
 * entrants in live packets, and refuses whatever concerns arbitration. Prepare and
 * CreateLivePacket supply the two classes that the entrant Fill later looks for, so a packet or
 * state from another mode passes through it without effect. The arbitration operations all end in
 * one helper that throws.
 */
#include "scoring/NullScoringMethod.h"

#include "core/Errors.h"
#include "core/Trace.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "net/ArbitratedPacket.h"
#include "net/LivePacket.h"
#include "scoring/Results.h"
#include "scoring/ScoringStates.h"

namespace GameCore::Scoring {

namespace {
// Adds this class's name to the error. Being noreturn, it lets the callers that declare a return
// value end without a return statement.
[[noreturn]] void ThrowNotImplemented(const char* operation) { Results::ThrowNotImplemented(NullScoringMethod::kFullName, operation); }
}  // namespace

std::shared_ptr<ScoringState> NullScoringMethod::Prepare(const std::shared_ptr<EntrantInfo>&) {
    return std::make_shared<NullScoringState>();
}

std::shared_ptr<Interop::LivePacket> NullScoringMethod::CreateLivePacket() { return std::make_shared<Interop::NullLivePacket>(); }

void NullScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) {
    auto nullPacket = gamecore::As<Interop::NullLivePacket>(packet);
    if (nullPacket == nullptr || entrant == nullptr) return;
    // Tested before a line is requested, so an entrant prepared by another scoring method never
    // causes one to be created in the packet.
    if (gamecore::As<NullScoringState>(entrant->get_ScoringState()) == nullptr) return;
    std::shared_ptr<Interop::NullEntrantLivePacket> line = nullPacket->CreateEntrantLivePacket();
    if (line == nullptr) return;
    const std::shared_ptr<Opponent>& opponent = entrant->get_Opponent();
    const std::shared_ptr<ScoringState>& state = entrant->get_ScoringState();
    // Only figures common to all modes are written. Whether the entrant is local is decided by the
    // class of its opponent object, not by comparing persona ids.
    line->WriteCommon({.personaName = opponent->get_OpponentName(),
                       .personaId = opponent->get_PersonaId(),
                       .finishReason = state->get_FinishReason(),
                       .rank = state->get_Rank(),
                       .isLocal = gamecore::As<Opponents::LocalHumanOpponent>(opponent) != nullptr});
}

// Throws instead of returning null, so a caller cannot mistake the refusal for an absent packet.
std::shared_ptr<Interop::ArbitratedPacket> NullScoringMethod::CreateArbitratedPacket() { ThrowNotImplemented("CreateArbitratedPacket"); }

void NullScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>&, const std::shared_ptr<Event>&) {
    ThrowNotImplemented("Fill(Interop.ArbitratedPacket,GameCore.Event)");
}

void NullScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>&, const std::shared_ptr<EntrantInfo>&) {
    ThrowNotImplemented("Fill(Interop.ArbitratedPacket,GameCore.EntrantInfo)");
}

std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> NullScoringMethod::Arbitrated(
    const std::shared_ptr<Event>&, const std::shared_ptr<XmlString>&) {
    ThrowNotImplemented("Arbitrated");
}

}  // namespace GameCore::Scoring
