#pragma once
// The game-server stand-in. It receives the arbitration record of an event (copied when
// the module hands it to the engine-side event) and, a configurable number of frames
// later, answers with the verdict document of the record's mode ("RouteEventResult",
// "PursuitEventResult" or "TeamEscapeEventResult"), built from every record received for
// that event session and from the scenario's reward settings. It can also send the
// time-out notices and objective announcements on a scenario's script.
//
// Scenario section "server" (every member optional):
//   { "replyAfterFrames": 30,
//     "rewards": { "rankRep": [300, 200], "rankTokens": [30, 20], "originalRep": 1000,
//                  "originalTokens": 50, "hasLeveledUp": false,
//                  "luckyDraw": { "cardSet": "gold", "cardCount": 5, "drawsAllowed": 1 },
//                  "parts": [ { "type": "TimeBonus", "category": "Bonus", "rep": 50, "tokens": 0 } ] },
//     "script": [ { "frame": 10, "notice": "EventTimingOut", "eventSessionId": 7, "timeInMilliseconds": 90000 },
//                 { "frame": 20, "notice": "EventTimedOut", "eventSessionId": 7 },
//                 { "frame": 5, "notice": "AnnounceIncrement", "eventSessionId": 7, "announcementId": 1,
//                   "increment": 1, "personaId": 42 } ] }

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "net/ArbitrationRelay.h"
#include "net/PeerLink.h"
#include "world/PacketStore.h"

namespace gchost {

/// The data-contract namespaces of the server's documents.
inline constexpr const char kEventNamespace[] = "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.Event";
inline constexpr const char kLuckyDrawNamespace[] =
    "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.LuckyDraw";

struct ServerRewardPart {
    std::string type;      // a reward type name, "TimeBonus"
    std::string category;  // a reward category name, "Bonus"
    int32_t rep = 0;
    int32_t tokens = 0;
};

struct ServerRewards {
    std::vector<int32_t> rankRep;     // reputation by final rank, first place first
    std::vector<int32_t> rankTokens;  // tokens by final rank
    int32_t originalRep = 0;
    int32_t originalTokens = 0;
    bool hasLeveledUp = false;
    struct LuckyDraw {
        std::string cardSet;
        int32_t cardCount = 0;
        int32_t drawsAllowed = 0;
    };
    std::optional<LuckyDraw> luckyDraw;
    std::vector<ServerRewardPart> parts;  // given in every verdict after the rank part
};

struct ServerNotice {
    int64_t frame = 0;
    std::string root;  // "EventTimingOut", "EventTimedOut" or "AnnounceIncrement"
    int64_t eventSessionId = 0;
    int64_t timeInMilliseconds = 0;
    int32_t announcementId = 0;
    int32_t increment = 0;
    int64_t personaId = 0;
};

/// One document the server sent.
struct ServerDocument {
    std::string root;
    int64_t eventSessionId = 0;
    int64_t frame = 0;
    std::string xml;
    bool delivered = false;  // handed to an entry of the module
};

class GameServer {
public:
    int64_t replyAfterFrames = 30;
    ServerRewards rewards;
    std::vector<ServerNotice> script;
    /// Hands a document to the module (its notice and verdict entries); unset, the documents
    /// are only kept in `sent`.
    std::function<void(ServerDocument&)> deliver;
    std::vector<ServerDocument> sent;

    // Linked hosts arbitrate a session together, as the one game server of a session does
    // for every player's machine: each record this stand-in receives is also relayed to the
    // peers (`relay`), and the records the peers relay (ReceiveRelayed) join the verdict of
    // their session. A route or team-escape verdict waits until every peer still linked
    // (`linkedPeers`) has relayed its record, or kPeerWaitFrames have passed since this host's
    // own, and then the reply delay. Unset, nothing is relayed or awaited.
    std::function<void(int64_t eventSessionId, const RecordData& record)> relay;
    std::function<std::vector<uint16_t>()> linkedPeers;
    static constexpr int64_t kPeerWaitFrames = 600;

    // What a relayed record is checked against. A peer speaks for its own machine's player
    // only: its record is taken when it names the persona that peer announced (`peerPersona`,
    // nothing before it has said) and not this machine's player (`localPersona`). Unset, no
    // peer has announced a persona and no relayed record is taken.
    std::function<std::optional<int64_t>(uint16_t peer)> peerPersona;
    std::function<std::optional<int64_t>()> localPersona;
    // Whether this machine runs an event session (its event was launched with it and not
    // yet disposed). The peers' records of a session that this machine neither runs nor has
    // a record of are kept for kMaxForeignSessions sessions at most, the oldest given up
    // first, so that datagrams naming ever new sessions cannot grow memory without bound nor
    // push out the record of a session this machine runs. Unset, no session counts as run.
    std::function<bool(int64_t eventSessionId)> runsSession;
    static constexpr size_t kMaxForeignSessions = 16;

    // The event this machine plays under each session (PlaysEvent: the scenario's script
    // entered it). A linked pair plays one event under a session: a relayed record naming
    // another event, or a peer that says it plays another (PeerPlays), is refused, and the
    // first such mismatch is kept in `otherEvent` (the run fails on it, with that text). What
    // the race depends on as the event races it (PlayedEvent: its laps as raced, its route, the
    // players it races) is compared too, between what this machine and the peer said of one
    // frame, once both play the session.
    std::optional<std::string> otherEvent;
    /// One event this machine entered: its session and key, the laps the script added that the
    /// event took and those it is still to add, and its route's digest as it was entered.
    struct Entered {
        int64_t eventSessionId = 0;
        uint32_t eventKey = 0;
        int64_t addedLaps = 0;
        int64_t lapsToAdd = 0;
        uint64_t route = 0;
    };

    // Linked hosts compare the verdicts they hold: each verdict this stand-in sends (a route's
    // or a team escape's) is told to the peers (`tellVerdict`), and the verdicts the peers tell
    // (ReceiveVerdict) are kept beside this host's (HeldVerdictOf, ToldVerdictOf).
    std::function<void(const HeldVerdict& verdict)> tellVerdict;

    /// What became of the records the peers relayed.
    struct RelayCounts {
        uint64_t taken = 0;               // held for a verdict (a later one of the same peer and session in its place)
        uint64_t droppedNotARecord = 0;   // no arbitration record, or a body that does not read as one
        uint64_t droppedPersona = 0;      // naming another persona than the one its peer announced
        uint64_t droppedLocalPlayer = 0;  // naming this machine's own player
        uint64_t droppedForeign = 0;      // kept for a session this machine does not run, and given up for a newer one
        uint64_t droppedOtherEvent = 0;   // naming another event than this machine plays under that session
        uint64_t verdicts = 0;            // verdicts a peer told it holds, kept
        uint64_t droppedNotAVerdict = 0;  // told verdicts whose body does not read as one
    };
    RelayCounts relayCounts;

    /// Reads the scenario's "server" section; bad content is a ScenarioError.
    void Configure(const nlohmann::json& section);
    /// Receives a copied arbitration record of an event session. False, and nothing kept,
    /// for a record that is not an arbitration record.
    bool Receive(int64_t eventSessionId, const RecordData& record);
    /// Receives an arbitration record a peer relayed (its body, net/ArbitrationRelay.h); a
    /// later one of the same peer for the same session replaces it. False, and nothing kept,
    /// for a body that is no arbitration record or a record that is not the peer's to send;
    /// each is counted in relayCounts.
    bool ReceiveRelayed(uint16_t peer, std::span<const uint8_t> body);
    bool ReceiveRelayed(uint16_t peer, int64_t eventSessionId, const RecordData& record, uint32_t eventKey = 0);
    /// This machine plays the event of that key under the session: it enters it now, and the
    /// scenario's script is to add `lapsToAdd` laps to it later.
    void PlaysEvent(int64_t eventSessionId, uint32_t eventKey, int64_t lapsToAdd = 0);
    /// An addLaps of the scenario's script ran: the laps it was to add to the event of the
    /// session `meantFor` are no longer to come (0: none), and the event of the session
    /// `takenBy` took them (nothing: no event took them).
    void AddsLaps(int64_t meantFor, std::optional<int64_t> takenBy, int32_t laps);
    /// The event this machine plays now (the one it entered last) as it races it now: its laps
    /// as raced, its route, and the human players queued for it that are in the session and not
    /// disconnected (at most PeerLink::kMaxEventPlayers, the lowest persona ids). Session 0 when
    /// it has entered none.
    [[nodiscard]] PlayedEvent Playing() const;
    /// The key of the event this machine plays under a session; nothing when it plays none.
    [[nodiscard]] std::optional<uint32_t> EventOf(int64_t eventSessionId) const;
    /// The events this machine entered (PlaysEvent), the latest last.
    [[nodiscard]] const std::vector<Entered>& Events() const { return events_; }
    /// The laps an event this machine entered races: its record's, those the script added that it
    /// took and those the script is still to add, as the module counts them (32 bits).
    [[nodiscard]] static int64_t LapsAsRaced(const Entered& event);
    /// The verdicts still to come: the session and root of each that has this host's own
    /// record and was not sent yet.
    [[nodiscard]] std::vector<std::pair<int64_t, std::string>> AwaitedVerdicts() const;
    /// The peers whose records the verdicts of a session still to come hold.
    [[nodiscard]] std::vector<uint16_t> RelayedFor(int64_t eventSessionId) const;
    /// A peer says it plays an event (`theirs`: its latest word, noted for PeerPlayed; or,
    /// given `ours`, its word of the frame of which this machine said `ours`): another event
    /// under a session this machine plays one under, or, once both play one session, other
    /// terms than `ours`, is a mismatch kept in `otherEvent`. False for a mismatch.
    bool PeerPlays(uint16_t peer, const PlayedEvent& theirs, const PlayedEvent* ours = nullptr);
    /// What a peer last said of each session it played, the latest last (at most kMaxEvents a peer).
    [[nodiscard]] std::vector<PlayedEvent> PeerPlayed(uint16_t peer) const;
    /// Takes a verdict a peer told it holds (its body): kept, for that peer and session, in
    /// place of an earlier one. False, counted, for a body that is not one.
    bool ReceiveVerdict(uint16_t peer, std::span<const uint8_t> body);
    /// The latest verdict this stand-in sent for a session (a route's or a team escape's) while
    /// `tellVerdict` was set.
    [[nodiscard]] std::optional<HeldVerdict> HeldVerdictOf(int64_t eventSessionId) const;
    /// The latest verdict a peer told it holds for a session.
    [[nodiscard]] std::optional<HeldVerdict> ToldVerdictOf(uint16_t peer, int64_t eventSessionId) const;
    /// The sessions this machine played that a peer played too: it said it played the same
    /// event there, or it told a verdict of it.
    [[nodiscard]] std::vector<int64_t> SessionsPlayedWith(uint16_t peer) const;
    /// When this stand-in gave up waiting for a peer's record of a session (its frame), and
    /// when that record came, if it did.
    struct GaveUpWaiting {
        int64_t eventSessionId = 0;
        uint16_t peer = 0;
        int64_t frame = 0;
        std::optional<int64_t> cameAt;
    };
    [[nodiscard]] std::optional<GaveUpWaiting> GaveUpWaitingFor(uint16_t peer, int64_t eventSessionId) const;
    /// Copies the record at the address and receives it; false for a null or unknown one.
    bool Arbitrate(int64_t eventSessionId, void* record);
    /// An increment the engine handed over for the server: confirmed with an
    /// "AnnounceIncrement" document after the reply delay.
    void Announce(int64_t personaId, int64_t eventSessionId, int32_t announcementId, int32_t increment);
    /// Once per frame: sends the verdicts that are due and the notices of this frame.
    void Frame(int64_t frame);

    /// The verdict document for records of one session; the first record is the local
    /// player's and earns the accolades. The server ranks the entrants itself, whatever rank
    /// their records carry, as the module ranks its entrants: the finished first, then those
    /// still racing, then those out of the race, then (in a route event) the disconnected;
    /// within a class by time (two who crossed the finish line) or by fraction of the course
    /// completed, ties by grid order. A record carries no grid place and no distance to the
    /// start: the lower persona id stands for the earlier grid place, and the distances count
    /// as equal. A pursuit's one entrant keeps its record's rank and is paid as the first.
    /// Nothing for no records or an unknown record class.
    static std::optional<std::string> BuildVerdict(int64_t eventSessionId, const std::vector<RecordData>& records,
                                                   const ServerRewards& rewards);
    static std::string BuildNotice(const ServerNotice& notice);
    /// "RouteEventResult" for a route record and so on; empty for any other class.
    static std::string VerdictRoot(const std::string& recordClass);

private:
    struct Pending {
        int64_t eventSessionId = 0;
        std::string root;
        std::vector<RecordData> records;  // this host's own
        int64_t framesLeft = 0;
        std::vector<std::pair<uint16_t, RecordData>> relayed;  // each peer's latest, in order of first arrival
        int64_t peerWaitLeft = kPeerWaitFrames;
        bool gaveUp = false;  // the wait for the peers' records ran out
    };
    Pending& PendingFor(int64_t eventSessionId, const std::string& root);
    /// Gives up the oldest sessions kept only for the peers' records beyond kMaxForeignSessions.
    void BoundForeignSessions();
    void Send(ServerDocument document);
    /// Keeps the first mismatch of events with a peer; false.
    bool OtherEvent(uint16_t peer, int64_t eventSessionId, uint32_t theirs, uint32_t ours);
    /// Whether a peer's event under a session is the one this machine plays there (or either
    /// names none); else the mismatch is kept (OtherEvent).
    bool SameEvent(uint16_t peer, int64_t eventSessionId, uint32_t eventKey);
    std::vector<Pending> pending_;
    std::vector<Entered> events_;  // latest last; bounded
    /// The events kept (this host's, and what each peer said of its sessions), and the verdicts
    /// kept for the comparison (this host's and each peer's): those of the latest so many sessions.
    static constexpr size_t kMaxEvents = 16;
    std::vector<std::pair<uint16_t, PlayedEvent>> peerEvents_;     // each peer's word of each session, latest last; bounded
    std::vector<HeldVerdict> held_;                                // this stand-in's latest verdict of each session; bounded
    std::vector<std::pair<uint16_t, HeldVerdict>> told_;           // each peer's of each session; bounded
    std::vector<GaveUpWaiting> gaveUp_;                            // bounded
    int64_t frame_ = 0;                                            // the latest frame (Frame)
    struct PendingNotice {
        ServerNotice notice;
        int64_t framesLeft = 0;
    };
    std::vector<PendingNotice> confirmations_;
};

/// The verdict as the host reads it back with pugixml (prefixes ignored).
struct ParsedEntrantResult {
    int64_t personaId = 0;
    int32_t ranking = 0;
    uint32_t eventDurationInMilliseconds = 0;
    int32_t finishReason = 0;
    uint32_t bestLapDurationInMilliseconds = 0;
    float topSpeed = 0;
};
struct ParsedVerdict {
    std::string root;
    int64_t eventSessionId = 0;
    std::vector<ParsedEntrantResult> entrants;  // the pursuit's one Entrant included
    float heat = 0;                             // a pursuit's
    bool hasAccolades = false;
    int32_t finalRep = 0;
    int32_t finalTokens = 0;
    size_t rewardParts = 0;
};
/// Nothing for text that is not a well-formed verdict of the three kinds.
std::optional<ParsedVerdict> ReadVerdict(const std::string& xml);

}  // namespace gchost
