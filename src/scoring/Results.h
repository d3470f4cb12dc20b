#pragma once
// What the route, pursuit and team-escape scoring methods share in their standings lines,
// result lines, arbitration records and verdicts.

#include <cstdint>
#include <memory>

#include "core/Object.h"
#include "core/Trace.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/ScoringState.h"
#include "net/ArbitratedPacket.h"
#include "net/EntrantLivePacket.h"
#include "net/Verdicts.h"

namespace GameCore::Scoring::Results {

/// The not-implemented error of an operation a mode does not support, announced on the
/// console as the error is made.
[[noreturn]] void ThrowNotImplemented(const char* method, const char* operation);

/// The shared values of an entrant's live line: name, persona id, finish reason, rank, local flag.
Interop::EntrantLivePacket::Values LiveValues(EntrantInfo& entrant, const ScoringState& state);

/// A line the packet made, or null with a trace naming the operation when it made none.
template <typename Line>
std::shared_ptr<Line> NewLine(std::shared_ptr<Line> line, const char* operation) {
    if (line == nullptr) gamecore::Trace("{0}: the packet gives no new line; the entrant gets none", operation);
    return line;
}

/// The shared part of an entrant's result line, in the line's order: the values, the
/// power-ups the engine writes, then the vehicle record the driver fills.
void WriteResultLine(const std::shared_ptr<Interop::EntrantArbitratedPacket>& line, EntrantInfo& entrant, const ScoringState& state);

/// The finish reason of a server line as a named reason; false, with a trace, for a value
/// that names none (the entrant's line is then not applied).
bool VerdictReason(const Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::EntrantResult& line, FinishReason& reason);

/// Applies the server's verdict lines in order to the entrants with their persona ids:
/// entrants whose state is a State are marked arbitrated and take the line's finish reason,
/// duration and rank, then `more` (state, line) for the mode's own values. False when a line
/// names no entrant of the event: the lines before it stay applied, the rest are not.
template <typename State, typename Line, typename More>
bool ApplyVerdictLines(Event& event, const xsd2cpp::List<Line>& lines, More more) {
    for (const std::shared_ptr<Line>& line : lines) {
        if (line == nullptr) continue;
        std::shared_ptr<EntrantInfo> entrant = event.FindEntrantByPersonaId(line->PersonaId);
        if (entrant == nullptr) return false;
        auto state = gamecore::As<State>(entrant->get_ScoringState());
        if (state == nullptr) continue;
        FinishReason reason{};
        if (!VerdictReason(*line, reason)) continue;
        state->set_HasArbitrated(true);
        state->set_FinishReason(reason);
        state->set_EventDurationInMilliseconds(line->EventDurationInMilliseconds);
        state->set_Rank(static_cast<uint32_t>(line->Ranking));
        more(*state, *line);
    }
    return true;
}

/// Whether the verdict was read and is about this event.
template <typename Root>
bool VerdictOfEvent(bool read, const std::shared_ptr<Root>& document, const Event& event) {
    return read && document != nullptr && document->EventSessionId == event.get_EventSessionId();
}

/// A verdict with a list of entrant lines (route, team escape): its accolades once every line
/// is applied; null for a verdict not read, of another event, or naming an unknown persona.
/// A verdict without the list has no lines to apply.
template <typename State, typename Root, typename More>
std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> ApplyVerdict(Event& event, bool read,
                                                                                                const std::shared_ptr<Root>& document,
                                                                                                More more) {
    if (!VerdictOfEvent(read, document, event)) return nullptr;
    if (document->Entrants != nullptr && !ApplyVerdictLines<State>(event, *document->Entrants, more)) return nullptr;
    return document->Accolades;
}

/// The entrant's scoring state as a State; null for another mode's state or a null entrant.
template <typename State>
std::shared_ptr<State> StateOf(const std::shared_ptr<EntrantInfo>& entrant) {
    return entrant != nullptr ? gamecore::As<State>(entrant->get_ScoringState()) : nullptr;
}

/// A new arbitration record of the mode with the values every record carries.
template <typename Record>
std::shared_ptr<Record> NewRecord(EntrantInfo& entrant, const ScoringState& state) {
    auto record = std::make_shared<Record>();
    record->WriteCommon(entrant.get_PersonaId(), state.get_Rank(), state.get_EventDurationInMilliseconds(), state.get_FinishReason());
    return record;
}

}  // namespace GameCore::Scoring::Results
