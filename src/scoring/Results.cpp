/*
 * Builds the parts of standings and result lines that do not depend on the scoring mode, taking
 * identity from the entrant and its driver and the figures from the scoring state. The verdict
 * templates of the header call VerdictReason for a server line before they write to a state, so a
 * refused line leaves that state unchanged. The functions keep no data between calls.
 */
#include "scoring/Results.h"

#include "core/EnumName.h"
#include "core/Errors.h"
#include "engine/events/Marshal.h"
#include "gameplay/Opponent.h"

namespace GameCore::Scoring::Results {

void ThrowNotImplemented(const char* method, const char* operation) {
    gamecore::WriteLine("Throwing a NotImplementedException.  Please check the callstack to determine what method threw this exception.");
    gamecore::Throw<gamecore::NotImplementedError>("{0}.{1}", method, operation);
}

Interop::EntrantLivePacket::Values LiveValues(EntrantInfo& entrant, const ScoringState& state) {
    Opponent& opponent = gamecore::Deref(entrant.get_Opponent().get(), "the entrant's driver");
    Interop::EntrantLivePacket::Values values;
    values.personaName = opponent.get_OpponentName();
    values.personaId = entrant.get_PersonaId();
    values.finishReason = state.get_FinishReason();
    values.rank = state.get_Rank();
    // The flag comes from the driver's runtime class, so a class derived from LocalHumanOpponent
    // counts as local too.
    values.isLocal = dynamic_cast<Opponents::LocalHumanOpponent*>(&opponent) != nullptr;
    return values;
}

void WriteResultLine(const std::shared_ptr<Interop::EntrantArbitratedPacket>& line, EntrantInfo& entrant, const ScoringState& state) {
    Opponent& opponent = gamecore::Deref(entrant.get_Opponent().get(), "the entrant's driver");
    Interop::EntrantArbitratedPacket::Values values;
    values.personaId = entrant.get_PersonaId();
    values.personaName = opponent.get_OpponentName();
    values.motto = opponent.get_Motto();
    values.hasArbitrated = state.get_HasArbitrated();
    values.finishReason = state.get_FinishReason();
    values.rank = state.get_Rank();
    values.level = state.get_Level();
    values.iconIndex = opponent.get_IconIndex();
    values.isLocal = dynamic_cast<Opponents::LocalHumanOpponent*>(&opponent) != nullptr;
    values.eventDurationSeconds = state.get_EventDurationInSeconds();
    line->WriteCommon(values);
    Powerups::FillEntrantArbitratedPacket(line);
    opponent.FillVehicleInfo(line->GetVehicleInfo());
}

bool VerdictReason(const Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::EntrantResult& line, FinishReason& reason) {
    const auto value = static_cast<FinishReason>(line.FinishReason);
    // The cast above accepts any number the server sends, so the value is looked up among the
    // enum's member names; an empty result means that it has none.
    if (gamecore::FindEnumName(gamecore::EnumNames<FinishReason>::kMembers, gamecore::EnumBits(value)).empty()) {
        gamecore::Trace("The server's verdict gives persona {0} the finish reason {1}, which is no finish reason; its line is not applied",
                        line.PersonaId, line.FinishReason);
        return false;
    }
    // The caller's variable is written only on success, so after a refusal it still holds its
    // earlier value.
    reason = value;
    return true;
}

}  // namespace GameCore::Scoring::Results
