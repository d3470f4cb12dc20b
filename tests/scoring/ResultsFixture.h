/*
 * Supplies result tests with both ends of an exchange: callbacks and verdict XML to feed in, and
 * ways to read what came out. A verdict is built from the inside: Line makes the body of one
 * entrant, RouteVerdict or TeamEscapeVerdict wraps the bodies in a document, and Xml turns the
 * text into the engine's string type. Output is read from the shared test world, its packet store,
 * journal and console, so a reading reflects what the test has done up to that point.
 */
#pragma once
// Events of every mode with host callbacks to answer their requests, the order in which the
// packets receive their values, and verdict documents built line by line.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/events/XmlString.h"
#include "net/Callbacks.h"
#include "scoring/ScoringFixture.h"
#include "world/PacketStore.h"

namespace gamecore::testing {

struct ResultsTest : ScoringTestBase {
    // Holds the raw callbacks made by Callback until TearDown releases them; tests need not
    // release them themselves.
    std::vector<void*> callbacks;

    void TearDown() override {
        // Released before the base fixture is taken down, while what it set up is still there.
        for (void* callback : callbacks) gchost::ReleaseCallback(callback);
        ScoringTestBase::TearDown();
    }

    std::shared_ptr<Interop::ICallback> Callback() {
        callbacks.push_back(gchost::MakeCallback());
        return Interop::ICallback::FromPointer(callbacks.back());
    }
    /// The packet of the last answer.
    static gchost::RecordData Answer() {
        // With no response yet, or a last one that was never packed, the result is a default
        // RecordData, so a test should check for a value it expects and not just for absence.
        const auto& responses = World().packets.responses;
        if (responses.empty() || !responses.back().packed) return {};
        return *responses.back().Packet();
    }
    /// The members of the packet, line, power-up and vehicle functions the call reaches, in order.
    template <typename F>
    std::vector<std::string> Recorded(F&& call) {
        // Cleared before recording starts, so entries from the setup of the test do not mix with
        // those of the call.
        Journal().Clear();
        Journal().enabled = true;
        call();
        Journal().enabled = false;
        std::vector<std::string> out;
        for (const auto& entry : Journal().entries) {
            // The rfind from position 0 is a prefix test; the other two names may stand anywhere
            // in the entry.
            const bool packets = entry.name.rfind("Interop__", 0) == 0 || entry.name.find("Powerups__") != std::string::npos ||
                                 entry.name.find("Vehicle__Fill") != std::string::npos;
            if (!packets) continue;
            // Cuts out the part between the last two double underscores:
            // Interop__Packet__SetRank__1 gives SetRank. An entry therefore needs at least two of
            // them.
            const size_t end = entry.name.rfind("__");
            const size_t begin = entry.name.rfind("__", end - 1);
            out.push_back(entry.name.substr(begin + 2, end - begin - 2));
        }
        return out;
    }
    /// The members strictly between the first `from` and the first `to` after it.
    static std::vector<std::string> Between(const std::vector<std::string>& order, const std::string& from, const std::string& to) {
        auto begin = std::find(order.begin(), order.end(), from);
        if (begin == order.end()) return {};
        // The search starts behind `from`, so both names may be the same. In A, B, C, D the span
        // from A to D is B, C; if `to` never follows, the rest of the list is returned.
        auto end = std::find(begin + 1, order.end(), to);
        return {begin + 1, end};
    }
    static bool Traced(const std::string& line) {
        const auto& lines = Console().lines;
        // Matches a whole line, not a part of one.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static std::shared_ptr<GameCore::XmlString> Xml(const std::string& text) {
        return std::make_shared<GameCore::XmlString>(gamecore::NullableString(text));
    }
    static std::string Line(int64_t persona, int32_t reason, int32_t rank, uint32_t milliseconds) {
        // The elements stand in alphabetical order, the default for data contract members, which
        // differs from the order of the parameters.
        return "<EventDurationInMilliseconds>" + std::to_string(milliseconds) + "</EventDurationInMilliseconds><FinishReason>" +
               std::to_string(reason) + "</FinishReason><PersonaId>" + std::to_string(persona) + "</PersonaId><Ranking>" +
               std::to_string(rank) + "</Ranking>";
    }
    static constexpr const char kAccolades[] = "<Accolades><FinalRewards><Rep>10</Rep><Tokens>1</Tokens></FinalRewards></Accolades>";
    static std::string Verdict(const char* root, const char* item, int64_t session, const std::vector<std::string>& lines,
                               const std::string& accolades) {
        std::string xml = std::string("<") + root + " xmlns=\"http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer."
                          "Serialization.Event\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" + accolades +
                          "<EventSessionId>" + std::to_string(session) + "</EventSessionId><Entrants>";
        // The bodies go in unescaped and in the order given, so they must already be well-formed;
        // an empty list leaves an empty Entrants element.
        for (const std::string& line : lines) xml += std::string("<") + item + ">" + line + "</" + item + ">";
        return xml + "</Entrants></" + root + ">";
    }
    static std::string RouteVerdict(int64_t session, const std::vector<std::string>& lines, const std::string& accolades = kAccolades) {
        return Verdict("RouteEventResult", "RouteEntrantResult", session, lines, accolades);
    }
    static std::string TeamEscapeVerdict(int64_t session, const std::vector<std::string>& lines, const std::string& accolades = kAccolades) {
        return Verdict("TeamEscapeEventResult", "TeamEscapeEntrantResult", session, lines, accolades);
    }

    /// Counts the finish-reason announcements of a state while the returned handle lives.
    struct ReasonCounter : gamecore::Object {
        // Points at the caller's counter, which must outlive the subscription.
        int* heard = nullptr;
        void OnChanged(const std::shared_ptr<GameCore::ScoringState>&, const std::shared_ptr<gamecore::EventArgs>&) { ++*heard; }
    };
    static std::shared_ptr<ReasonCounter> Counter(GameCore::ScoringState& state, int& heard) {
        auto counter = std::make_shared<ReasonCounter>();
        // Set before subscribing, so no announcement can meet a null pointer. The count goes on
        // from the caller's value and is not reset.
        counter->heard = &heard;
        state.add_FinishReasonChanged<&ReasonCounter::OnChanged>(counter);
        return counter;
    }
};

}  // namespace gamecore::testing
