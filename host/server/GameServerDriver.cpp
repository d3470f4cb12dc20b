#include "server/GameServerDriver.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "linked/LinkedSessions.h"
#include "net/ArbitrationRelay.h"
#include "net/PeerLink.h"
#include "runtime/Module.h"
#include "runtime/PrintableText.h"
#include "world/World.h"

namespace gchost {

namespace {

static_assert(kMaxRelayedRecord <= PeerLink::kMaxArbitration, "a relayed record fits the link's datagram");

/// Hands a document to the module's entry that takes it, as the engine does: an objective
/// announcement to the objective monitor the engine holds, a time-out notice to the event
/// each engine-side event holds, a verdict to the event of each engine-side event that has a
/// listener of the verdict's name registered. Whether it reached an entry is noted.
void Deliver(Module& module, ServerDocument& document) {
    using Take = void (*)(void*, void*);
    const GameplayState& gameplay = TheWorld().gameplay;
    std::vector<std::pair<void*, Take>> receivers;
    if (document.root == "AnnounceIncrement") {
        if (gameplay.objectiveMonitor != nullptr && gameplay.objectiveMonitor->monitor != nullptr)
            receivers.emplace_back(gameplay.objectiveMonitor->monitor,
                                   module.Entry<Take>("GameCore.ObjectiveMonitor", "OnAnnounceIncrement(GameCore.XmlString)"));
    } else if (document.root == "EventTimingOut" || document.root == "EventTimedOut") {
        const std::string signature = "On" + document.root + "(GameCore.XmlString)";
        for (const HostInternalEvent* event : gameplay.events)
            if (event->event != nullptr) receivers.emplace_back(event->event, module.Entry<Take>("GameCore.Event", signature));
    } else {
        for (const HostInternalEvent* event : gameplay.events) {
            const auto& names = event->listeners;
            if (event->event != nullptr && std::find(names.begin(), names.end(), document.root) != names.end())
                receivers.emplace_back(event->event, module.Entry<Take>("GameCore.Event", "OnArbitrated(GameCore.XmlString)"));
        }
    }
    if (receivers.empty()) return;
    void* text = module.Entry<void* (*)(const char*)>("GameCore.XmlString", ".ctor(String)")(document.xml.c_str());
    for (const auto& [receiver, take] : receivers) take(receiver, text);
    if (text != nullptr) module.Release(text);
    document.delivered = true;
}

class GameServerDriver final : public FrameDriver {
public:
    void Begin(HostContext& context) override {
        Module* module = context.module;
        if (module == nullptr) return;
        GameServer& server = TheWorld().server;
        server.deliver = [module](ServerDocument& document) { Deliver(*module, document); };
        if (PeerLink* link = context.link) {
            // Linked hosts arbitrate together: this host's records go to the peers, theirs
            // join this host's verdicts.
            server.relay = [link](int64_t eventSessionId, const RecordData& record) {
                const uint32_t key = TheWorld().server.EventOf(eventSessionId).value_or(0);
                if (auto body = EncodeArbitration(eventSessionId, record, key)) link->SendArbitration(*body);
            };
            // The verdicts this stand-in holds go to the peers, and each is compared with theirs
            // as soon as both are here.
            LinkedSessions* sessions = context.sessions;
            sessions_ = sessions;
            server.tellVerdict = [link, sessions](const HeldVerdict& verdict) {
                if (auto body = EncodeVerdict(verdict)) link->SendVerdict(*body);
                if (sessions != nullptr) sessions->Held(verdict);
            };
            server.playedBefore = [sessions](int64_t eventSessionId) -> std::optional<uint32_t> {
                return sessions != nullptr ? sessions->KeyOf(eventSessionId) : std::nullopt;
            };
            server.linkedPeers = [link] {
                std::vector<uint16_t> linked;
                for (const PeerState& peer : link->PeerStates())
                    if (!peer.lost && !peer.done) linked.push_back(peer.port);
                return linked;
            };
            server.peerPersona = [link](uint16_t port) -> std::optional<int64_t> {
                for (const PeerState& peer : link->PeerStates())
                    if (peer.port == port) return peer.persona;
                return std::nullopt;
            };
            server.localPersona = []() -> std::optional<int64_t> {
                if (const HostOpponent* local = TheWorld().gameplay.LocalHuman()) return local->personaId;
                return std::nullopt;
            };
            server.runsSession = [](int64_t eventSessionId) {
                const std::vector<HostInternalEvent*>& events = TheWorld().gameplay.events;
                return std::any_of(events.begin(), events.end(), [eventSessionId](const HostInternalEvent* event) {
                    return !event->disposed && std::find(event->launches.begin(), event->launches.end(), eventSessionId) != event->launches.end();
                });
            };
            // Each relayed record is judged as it arrives, so that no other datagram can
            // take the place of a peer's own.
            TheWorld().net.onRelayed = [](uint16_t peer, std::span<const uint8_t> body) { TheWorld().server.ReceiveRelayed(peer, body); };
            TheWorld().net.onVerdict = [sessions](uint16_t peer, std::span<const uint8_t> body) {
                if (sessions != nullptr) sessions->Told(peer, body);
            };
            // Each host tells its peers, before its start, the sessions its run plays: a
            // peer's start counts only once they are here.
            if (sessions != nullptr) {
                for (const std::vector<uint8_t>& body : sessions->SessionsToTell()) link->SendSessions(body);
                TheWorld().net.onSessions = [sessions](uint16_t peer, std::span<const uint8_t> body) { sessions->Plays(peer, body); };
            }
            // Whether the event played has ended is told to the peers alone.
            sessionOf_ = module->Entry<int64_t (*)(void*)>("GameCore.Event", "get_EventSessionId()");
        }
    }

    void Frame(HostContext& context, int64_t frame, double) override {
        GameServer& server = TheWorld().server;
        NoteEventEnded(server);
        if (PeerLink* link = context.link) {
            // A peer that said it plays another event under a session this machine plays one
            // under ends the run, as a record of it would, also once it is lost (it may have
            // left on seeing the mismatch first).
            for (const PeerState& peer : link->PeerStates()) server.PeerPlays(peer.port, peer.event);
            if (server.otherEvent) throw std::runtime_error("peer link: " + *server.otherEvent);
            // The terms are compared with the peers still linked, never with a lost one's last
            // word, as both said them of the last frame this host finished; the sessions'
            // entrants and players who left as each word comes, every word a peer said before it
            // was lost included.
            if (LinkedSessions* sessions = context.sessions) {
                for (const PeerState& peer : link->PeerStates())
                    if (const std::optional<PlayedEvent> said = peer.EventAt(frame - 1); said && peer.Linked())
                        sessions->Compare(peer.port, *said, link->Event());
                sessions->Take();
            }
        }
        server.Frame(frame);
    }

    void End(HostContext& context) override {
        GameServer& server = TheWorld().server;
        server.deliver = nullptr;  // the module may be gone after the run
        server.relay = nullptr;    // and the link with it
        server.linkedPeers = nullptr;
        server.tellVerdict = nullptr;
        server.playedBefore = nullptr;
        server.peerPersona = nullptr;
        server.localPersona = nullptr;
        server.runsSession = nullptr;
        TheWorld().net.onRelayed = nullptr;
        TheWorld().net.onVerdict = nullptr;
        TheWorld().net.onSessions = nullptr;
        if (context.options.json) return;
        for (const PacketResponse& response : TheWorld().packets.responses) {
            WriteLine(context.out, "Packet handed over to " + Latin1ToUtf8(response.callbackClass) + ":");
            context.out << (response.packed ? ToText(*response.Packet()) : std::string("  (none)\n"));  // its lines printable text
        }
        for (const ServerDocument& document : TheWorld().server.sent) {
            WriteLine(context.out, "Server sent " + document.root + " for session " + std::to_string(document.eventSessionId) + " at frame " +
                                       std::to_string(document.frame) + ":");
            WriteLine(context.out, "  " + document.xml);
        }
    }

    /// The event this machine plays now has ended once the engine side has let go of the
    /// module's event of its session (held it, then none holds it).
    void NoteEventEnded(GameServer& server) {
        const std::optional<GameServer::Entered>& current = server.Current();
        if (!current || current->over || sessionOf_ == nullptr) return;
        bool held = false;
        for (const HostInternalEvent* event : TheWorld().gameplay.events)
            held = held || (event->event != nullptr && sessionOf_(event->event) == current->eventSessionId);
        if (held) {
            heldSession_ = current->eventSessionId;
        } else if (heldSession_ == current->eventSessionId) {
            server.EventEnded(current->eventSessionId);
        }
    }

    void ReportLists(std::vector<ReportedList>& lists) const override {
        lists.push_back({"packets", TheWorld().packets.responses.size(), [](size_t i) {
                             const PacketResponse& response = TheWorld().packets.responses[i];
                             std::optional<RecordData> packet = response.Packet();
                             return nlohmann::json{{"callback", response.callbackClass}, {"packet", packet ? ToJson(*packet) : nlohmann::json()}};
                         }});
    }

    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        if (wanted.Wants("net") && document.contains("net") && document["net"].contains("link")) {
            const GameServer::RelayCounts& counts = TheWorld().server.relayCounts;
            const LinkedSessions::Counts told = sessions_ != nullptr ? sessions_->VerdictCounts() : LinkedSessions::Counts{};
            document["net"]["link"]["relayedRecords"] = {{"taken", counts.taken},
                                                         {"droppedNotARecord", counts.droppedNotARecord},
                                                         {"droppedPersona", counts.droppedPersona},
                                                         {"droppedLocalPlayer", counts.droppedLocalPlayer},
                                                         {"droppedForeign", counts.droppedForeign},
                                                         {"droppedOtherEvent", counts.droppedOtherEvent},
                                                         {"verdicts", told.verdicts},
                                                         {"droppedNotAVerdict", told.droppedNotAVerdict},
                                                         {"droppedUnplayedVerdict", told.droppedUnplayed},
                                                         {"droppedComparedVerdict", told.droppedCompared}};
        }
        if (!wanted.Wants("server")) return;
        auto& server = document["server"] = nlohmann::json::array();
        for (const ServerDocument& sent : TheWorld().server.sent)
            server.push_back({{"root", sent.root},
                             {"eventSessionId", sent.eventSessionId},
                             {"frame", sent.frame},
                             {"delivered", sent.delivered},
                             {"xml", sent.xml}});
    }

private:
    LinkedSessions* sessions_ = nullptr;     // the run's, while it is linked
    int64_t (*sessionOf_)(void*) = nullptr;  // the module's GameCore.Event get_EventSessionId(), while linked
    int64_t heldSession_ = 0;                // the session of the module's event the engine side held last
};

}  // namespace

std::unique_ptr<FrameDriver> MakeGameServerDriver() { return std::make_unique<GameServerDriver>(); }

}  // namespace gchost
