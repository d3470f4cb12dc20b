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

struct HostOpponent;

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
    // yet disposed). The peers' records of a session this machine has still to play (its
    // script enters it on a frame of the run, `sessionsToPlay`, and the event entered under it has not
    // ended here as many times) are kept until it is played, however many, as are those of
    // a session it runs. The peers' records of any other session that this machine has no
    // record of are kept for kMaxForeignSessions sessions at most, the oldest given up first,
    // so that datagrams naming ever new sessions cannot grow memory without bound nor push
    // out the record of a session this machine plays. Unset, no session counts as run.
    std::function<bool(int64_t eventSessionId)> runsSession;
    static constexpr size_t kMaxForeignSessions = 16;

    // The event this machine plays under each session (PlaysEvent: the scenario's script
    // entered it). A linked pair plays one event under a session: a relayed record naming
    // another event, or a peer that says it plays another (PeerPlays), is refused, and the
    // first such mismatch is kept in `otherEvent` (the run fails on it, with that text). What
    // else the two must have alike, as each plays the event (PlayedEvent), linked hosts compare
    // themselves (linked/LinkedSessions.h).
    std::optional<std::string> otherEvent;
    /// The event this machine entered last: its session and key, the laps the script added that
    /// the event took and those it is still to add, its digests as it was entered, and the human
    /// players among its entrants once it has taken them all (each by the persona id its driver
    /// had then, with that driver: the engine keeps every driver for the run).
    struct Entered {
        int64_t eventSessionId = 0;
        uint32_t eventKey = 0;
        int64_t addedLaps = 0;
        int64_t lapsToAdd = 0;
        uint64_t route = 0;
        uint64_t records = 0;
        uint64_t script = 0;
        using Players = std::vector<std::pair<int64_t, const HostOpponent*>>;
        Players taking;                   // those it took so far, in the frame it takes them
        int64_t takingFrame = -1;         // that frame (-1: it has asked of no driver yet)
        std::optional<Players> entrants;  // all of them, from the end of that frame on
        bool over = false;  // its event has ended (EventEnded)
    };
    /// The sessions the scenario's script enters on the frames of the run, each once (read
    /// with the scenario): one entered on a later frame is none this machine plays.
    std::vector<int64_t> sessionsToPlay;
    /// The key of the event this machine played under an earlier session than the one it
    /// plays now, when the run still keeps it (a linked run does); unset, none is known.
    std::function<std::optional<uint32_t>(int64_t eventSessionId)> playedBefore;
    /// The persona ids of the players whose hosts this host lost (the link): they left with
    /// their host, which the other hosts may hear of at other times or not at all.
    std::vector<int64_t> lostPlayers;

    // Linked hosts compare the verdicts they hold: each verdict this stand-in sends (a route's
    // or a team escape's) is told to the peers and held beside theirs (`tellVerdict`).
    std::function<void(const HeldVerdict& verdict)> tellVerdict;

    /// What became of the records the peers relayed.
    struct RelayCounts {
        uint64_t taken = 0;               // held for a verdict (a later one of the same peer and session in its place)
        uint64_t droppedNotARecord = 0;   // no arbitration record, or a body that does not read as one
        uint64_t droppedPersona = 0;      // naming another persona than the one its peer announced
        uint64_t droppedLocalPlayer = 0;  // naming this machine's own player
        uint64_t droppedForeign = 0;      // kept for a session this machine neither runs nor has still to play, and given up for a newer one
        uint64_t droppedOtherEvent = 0;   // naming another event than this machine plays under that session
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
    /// scenario's script is to add `lapsToAdd` laps to it later. Its digests, which only linked
    /// peers compare, are taken now when linked (`linkedPeers`); else they stay 0.
    void PlaysEvent(int64_t eventSessionId, uint32_t eventKey, int64_t lapsToAdd = 0);
    /// An addLaps of the scenario's script ran: the laps it was to add to the event of the
    /// session `meantFor` are no longer to come (0: none), and the event of the session
    /// `takenBy` took them (nothing: no event took them).
    void AddsLaps(int64_t meantFor, std::optional<int64_t> takenBy, int32_t laps);
    /// The module asked the engine whether that driver is queued for the coming event, and
    /// `queued` is the answer. An event takes as its entrants the drivers queued then, asking of
    /// each driver in its registry as it sets up, all in one step, whatever its kind (a race, a
    /// team escape, a meeting place, a pursuit): those the event this machine plays now takes in
    /// the frame it first asks are its entrants, all of them once that frame has ended (the next
    /// Frame). The human players among them are those linked hosts compare (an artificial driver
    /// is each machine's own).
    void AskedQueued(const HostOpponent& driver, bool queued);
    /// The event of that session, the one this machine plays now, has ended here: its engine
    /// side has let the module's event go.
    void EventEnded(int64_t eventSessionId);
    /// The event this machine plays now (the one it entered last) as it races it now: its laps
    /// as raced, its digests, its entrants once all were taken and those of them that left the session
    /// since but with their host, the players lost with their host, and whether it has ended.
    /// Session 0 when it has entered none.
    [[nodiscard]] PlayedEvent Playing() const;
    /// The key of the event this machine plays under a session; nothing when it plays none (or
    /// none that the run still keeps: playedBefore).
    [[nodiscard]] std::optional<uint32_t> EventOf(int64_t eventSessionId) const;
    /// The event this machine entered last, if any.
    [[nodiscard]] const std::optional<Entered>& Current() const { return current_; }
    /// The laps an event this machine entered races: those of the record the module reads under
    /// its key (RecordTheModuleReads), those the script added that it took and those the script
    /// is still to add, as the module counts them (32 bits).
    [[nodiscard]] static int64_t LapsAsRaced(const Entered& event);
    /// The verdicts still to come: the session and root of each that has this host's own
    /// record and was not sent yet.
    [[nodiscard]] std::vector<std::pair<int64_t, std::string>> AwaitedVerdicts() const;
    /// The peers whose records the verdicts of a session still to come hold.
    [[nodiscard]] std::vector<uint16_t> RelayedFor(int64_t eventSessionId) const;
    /// A peer says it plays an event (its latest word): another event under a session this
    /// machine plays one under is a mismatch kept in `otherEvent`. False for a mismatch.
    bool PeerPlays(uint16_t peer, const PlayedEvent& theirs);
    /// When this stand-in gave up waiting for a peer's record of a session (its frame), and
    /// when that record came, if it did. One is kept for each session and peer it gave up on
    /// (never in a run whose peers relay their records in time).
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
        bool toPlay = false;  // this machine has its session still to play (StillToPlay), as of its last change
    };
    Pending& PendingFor(int64_t eventSessionId, const std::string& root);
    /// Gives up the oldest sessions kept only for the peers' records beyond kMaxForeignSessions:
    /// those this machine has no record of, neither runs nor has still to play.
    void BoundForeignSessions();
    /// Whether the run enters the session (sessionsToPlay) more times than the events entered
    /// under it have ended here.
    [[nodiscard]] bool StillToPlay(int64_t eventSessionId) const;
    void Send(ServerDocument document);
    /// Keeps the first mismatch of events with a peer; false.
    bool OtherEvent(uint16_t peer, int64_t eventSessionId, uint32_t theirs, uint32_t ours);
    /// Whether a peer's event under a session is the one this machine plays there (or either
    /// names none); else the mismatch is kept (OtherEvent).
    bool SameEvent(uint16_t peer, int64_t eventSessionId, uint32_t eventKey);
    std::vector<Pending> pending_;
    std::optional<Entered> current_;     // the event entered last
    std::vector<GaveUpWaiting> gaveUp_;  // one a session and peer given up on
    std::vector<uint8_t> played_;        // for each of sessionsToPlay, whether the event entered under it has ended here
    int64_t frame_ = 0;                  // the latest frame (Frame)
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
