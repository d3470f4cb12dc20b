#pragma once
// The link between this host and the other players' hosts on the same machine: UDP
// datagrams over 127.0.0.1, one gameplay record per datagram.
//
// Every record the module sends goes to every peer, never back to this host. Records from
// the peers are queued in NetState::incoming for the module's next fetch. The socket is
// non-blocking and polled on the host's thread.
//
// Linked hosts keep frame pace with each other, so that no record is lost to a host that
// is not yet listening or has already finished: a host announces to every peer when it is
// ready and when it has finished a frame, and before the next frame waits until every peer
// has announced the same (AwaitFrame). A host that has run its frames says it is done and
// keeps receiving until every peer has said the same (Finish). A peer's announcement of a
// frame counts only once the records it sent by then are queued here (below).
//
// A datagram is one byte saying what it holds (its tag), then its body, integers
// little-endian. The announcements begin alike: the tag, a frame (int64_t), the sender's run
// (its number, uint64_t, and its start, uint64_t; below) and the datagram layout's number
// (uint32_t, kLayout). 'F': the frame the sender has finished (-1: ready to start), its run and
// layout, the count of records it has sent (uint64_t: its 'R's, 'A's, 'V's and 'S's, every
// peer the same), the count of this host's it has taken (uint64_t), its patience (uint64_t
// milliseconds, SetPatience), then the event it plays
// (PlayedEvent): its session (int64_t, 0: none), key (uint64_t), laps as raced (int64_t), the
// digests of its route, of its records and of the game server's script for it (uint64_t each),
// its flags (uint64_t: bit 0, its entrants were taken; bit 1, it has ended; bit 2, the sender
// waits for another peer than the one it tells), the counts of its entrants, of those
// that left and of the players lost (uint64_t each), then those persona ids (int64_t each, each
// list in ascending order); then, once it has a local player, that player's persona id
// (int64_t). 'D': the sender is done; the last frame it finished, its run
// and layout, the two counts as in 'F', why it is done (uint64_t, DoneReason) and the port of
// the peer it gave up waiting for (uint64_t, 0: none). 'L': the last frame the sender had
// finished when it gave that run up, its run and layout, and the run of this host's port it
// gives up (uint64_t; Lose). 'R', 'A', 'V' and 'S': the sender's run number, the record's place in the sender's count (uint64_t,
// from 1), then a gameplay record, an arbitration record relayed for the game server, the
// verdict the sender's game server holds for a session (net/ArbitrationRelay.h), or sessions
// its run plays (int64_t each; linked/LinkedSessions.h); the last three handed to
// NetState::onRelayed, onVerdict and onSessions as they are taken. An 'F' is 133 bytes long and
// 8 more for each player it names and for the persona, a 'D' 61 and an 'L' 37. The hosts of the
// layouts before the fifth carried no layout number: they sent 'F's of 9, 17, 25, 57 or 65
// bytes, or of 73 and 81 bytes and 8 more for each player, 'D's of 1, 41 or 57 and 'L's of 9, 17
// or 33 bytes, all lengths that no announcement of a numbered layout has; such an announcement,
// and one of a numbered layout's lengths that names another layout than this one (the fifth's
// 'F's of 85 bytes and 8 more for each player, the seventh's of 125), is dropped as another layout's
// (PeerState::otherLayout) rather than read.
//
// No record is lost in silence: records are taken from a peer in the order it counted them,
// each once; a peer's frame and its done count only once every record it had sent by then is
// here; and while it waits, this host sends again the records a peer has not said it took (the
// count in its 'F' and 'D'), the oldest first. Finish waits until every peer is done and has
// taken every record. A record can then be missing only with a peer that is lost, and that is
// said (Lose).
//
// Each run of a link is named by a random 64-bit number and its start on the machine's steady
// clock (Run, Started), which every announcement carries: runs on one port are ordered by their
// starts. The peer's run is the latest it announced: a late, repeated or replayed copy of an
// announcement of an earlier run is dropped, and so is anything naming run 0 or this host's own
// run (a port that echoes this host's datagrams). A later run on a peer's port replaces the
// peer's run as long as nothing of that run was shared (the peer has finished no frame and this
// host no frame past 0): the new run is the peer, awaited afresh, and is sent every record
// again. Once a frame was shared, a later run's start (-1), whatever player it names, is a new
// run there (PeerState::restarted): the run the peer was in is over, and it is no longer
// awaited; the host decides what becomes of its player, and losing it tells the new run it
// cannot join. Any other frame of a later run is dropped. An 'L' names the run it gives up,
// the latest the sender heard on this host's port: one meant for an earlier run here, or sent
// by an earlier run of the peer (another number or start than the peer's run), is dropped.
//
// A peer's run that says it is done before any frame of it was shared (its host failed its
// start, was stopped, or gave up waiting for a peer: its 'D' says which) is gone, not ready
// (PeerState::doneBeforeStart): it is awaited until a new run on its port takes its place.
//
// A peer is alive while it makes progress: a new frame, done. One whose 'F's of the frame it
// finished last say that it waits for another peer than this host is not silent by its own
// doing: its silence counts from its latest such word, for it runs out of patience with that
// other peer itself. Whatever it says, it is lost once it made no progress for longer than a
// chain of hosts each waiting for the next can last: this host's patience and, for each peer,
// the longest patience a peer told (Await). Other repeats and records keep no peer alive. A
// patience a peer tells is read between kMinPatience, the shortest the link keeps, and
// kMaxPatience, and the first its run tells is kept. Once every peer is done and has taken every record, Finish still says this host is
// done for kLinger, so that a peer that missed each earlier word of it does not wait for it. A
// peer that stops making progress for the patience while it is awaited, or leaves while this
// host still needs it, may be declared lost (Lose). The patience is counted on the time this
// host listened: a wait reads the link many times in each kRepeat, so of a longer gap between
// two readings (this host stopped, or too busy) the rest is none of a peer's silence. Of what
// came meanwhile the socket kept what it could; what was lost on the way comes again only as
// the peer repeats it, and a host back from a stop hears a peer that only waited for it (or
// was stopped with it) before it could call it silent. A peer declared lost is waited for no
// more, nothing more is sent to it but the word that it is lost (then, on each announcement it
// still makes, and when this host ends), and what it still sends is dropped. A peer that
// says it has given this host's run up (PeerState::gaveUp) is no longer awaited either. A peer
// that announces this host's own local persona plays this machine's player: it is refused
// (PeerState::refused) as a lost one is, and the host decides what then becomes of the run. A
// peer with no run of its own from which another layout's announcements came over
// kOtherLayoutPatience (a steady stream: no gap of more than kOtherLayoutGap), or whose port
// sent this host's own datagrams back, is named by a wait at once, as if it were silent
// (PeerState::NoPeer). A refused peer, and a peer that announces the persona another peer
// announced (two hosts of one player: PeerLink::SharedPersona), end a wait at once, whoever
// else it still waits for: the run cannot go on. A wait given a deadline (SetDeadline) ends by
// then whatever the peers do.
//
// Outside data is checked: a record longer than 1024 bytes or an empty one is dropped
// (the empty record would read as "nothing waits" to the module), so is a datagram from
// an address that is not one of the peers, a malformed datagram (a frame below -1 among
// them), an announcement of a frame further ahead of this host's than the pacing allows (a
// peer waits for this host after every frame, so it is at most one frame ahead of this
// host's last announcement), an announcement naming another persona than the first one the
// peer announced (a peer speaks for one player), an earlier run's datagram, a later run's that
// neither replaces the peer's nor starts anew, a record out of its sender's order or taken
// already, and anything beyond the bounded queue. Each drop is counted, and a dropped datagram
// changes nothing the link keeps of its peer.
//
// A waiting host repeats its word to each peer every kRepeat, and once it has waited
// kQuickRepeats every kSlowRepeat or a kUnheardRepeats-th of that peer's patience, if shorter.
// A peer that reads nothing (its host stopped) keeps in its socket's buffer what comes
// meanwhile, up to what the buffer holds, and loses what comes later. So that the word that it
// was given up (Lose) is never among what it loses, a peer this host has not heard from since
// its last repeats (announcements and records sent again) of its share is sent at most as many
// more in each patience of the wait (a peer awaited so long is lost after one) until it is heard
// again: the peers share kUnheardRepeats less one (31 with one peer, 15 each with two), so that
// a stopped host, whose peers all do the same, is sent at most 62 of them in all before each
// peer's 'L'. The first word of each frame, each record once, and every word that the peer is
// given up still go out. The wait's repeats are paced by its whole patience from its start. A
// peer heard again after that is answered at once: one that only missed this host's words, a
// link cut both ways and then whole, hears this host within a share-th of its own patience of
// its own repeat. A record a peer has not taken goes out again before the announcement that
// counts it.
//
// A peer lost as silent may have lost this host as silent too (the network cut both ways): it
// is told that it is given up at the pace of a wait's repeats, counted from the loss, and a host
// that has run its frames still does so, and listens for the peer's own word that it gave this
// host up, for kListenAfterLoss after the loss (Finish), unless that word came before.
//
// This host knows when it was away itself: the link is read (Poll) in every wait and at the
// start of every frame, so a longer gap between two readings (or between its first
// announcement and its first reading, or its last reading and a wait's finding a peer silent)
// than a peer's patience is a stop or a frame that ran that long, in which the peer may have
// given this host up (PeerState::awayFor), whether or not its word of it arrives. A gap before
// the peer told its patience is held against that patience once told. The peer did not give
// this host up once it finishes a frame that it could only have run after hearing this host's
// frames since.
//
// The link trusts a datagram's source address: whatever comes from a peer's port is that
// peer's. A real game server authenticates its players; this link does not.
//
// Every wait ends early once the stop test (SetStop) answers true: a host that is told to
// stop says so to its peers but waits for none of them.

#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "net/Datagrams.h"
#include "net/GameplayRecord.h"

namespace gchost {

struct NetState;

struct PeerLinkCounts {
    uint64_t sent = 0;              // records handed to the peers
    uint64_t received = 0;          // records queued for the module
    uint64_t droppedOversize = 0;   // longer than 1024 bytes, sent or received
    uint64_t droppedEmpty = 0;      // zero-length records, sent or received
    uint64_t droppedStranger = 0;   // datagrams from an address that is not a peer
    uint64_t droppedMalformed = 0;  // datagrams that are no record and no announcement
    uint64_t droppedQueueFull = 0;  // received while the incoming queue was full
    uint64_t droppedFrameLeap = 0;  // announcements of a frame further ahead than the pacing allows
    uint64_t droppedOwnPersona = 0; // announcements naming this host's own local persona
    uint64_t droppedOtherPersona = 0;  // announcements naming another persona than the peer's first
    uint64_t droppedOtherRun = 0;   // a later run's frames past its start, its records before it is the peer; 'L's of another run
    uint64_t droppedUnheardRun = 0; // records of a peer whose run has not been heard yet (they come again)
    uint64_t droppedEarlierRun = 0; // datagrams of a run that started before the peer's
    uint64_t droppedOwnRun = 0;     // datagrams naming run 0 or this host's own run
    uint64_t droppedOtherLayout = 0;  // announcements of another datagram layout
    uint64_t droppedRepeat = 0;     // records taken already, or ahead of the next in the sender's order
    uint64_t resent = 0;            // records sent again to a peer that had not said it took them
    uint64_t sendFailures = 0;      // datagrams the socket refused (one per peer)
};

/// Why a host is done, told in its 'D'.
enum class DoneReason : uint8_t {
    Ran = 0,            // it ran its frames
    Stopped = 1,        // a stop signal ended its run
    Failed = 2,         // its run failed (at the start: it failed its start)
    GaveUpWaiting = 3,  // it waited for a peer (DoneAwaiting) longer than its patience
    Count
};

/// What a host says, in each 'F', of the event it plays now: its session (0: none) and key,
/// and the event as the module reads it on that machine: its laps as raced (its record's laps,
/// those the scenario's script added that the event took and those it is still to add); a
/// digest of its route (the layout record and every record reached from it, each with what it
/// inherits, and the gameplay triggers of those records) and one of its records (the event's
/// own record, its laps aside, and every record reached from it, alike); a digest of what the
/// game-server stand-in is scripted to do in its session; and its players: the human players
/// among the entrants it took, whatever its kind (none told before it took them all), those of
/// them that left the session since but with their host, and the players of the peers this
/// host lost (persona ids, each list ascending); and whether it has ended there.
struct PlayedEvent {
    int64_t session = 0;
    uint32_t key = 0;
    int64_t laps = 0;
    uint64_t route = 0;
    uint64_t records = 0;
    uint64_t script = 0;
    std::optional<std::vector<int64_t>> entrants;
    std::vector<int64_t> left;
    std::vector<int64_t> lost;
    bool over = false;  // the event has ended on that machine
    bool operator==(const PlayedEvent&) const = default;
    /// Each list in ascending order.
    void Sort();
    /// How many persona ids it names.
    [[nodiscard]] size_t Players() const;
};

/// What one peer has sent and received, and how far it is.
struct PeerState {
    static constexpr int64_t kUnheard = INT64_MIN;
    uint16_t port = 0;
    uint64_t sent = 0;      // records this host sent it
    uint64_t received = 0;  // records queued from it
    int64_t finished = kUnheard;  // the last frame it announced (-1: ready to start)
    bool done = false;            // it has run all its frames
    bool lost = false;            // declared lost (Lose)
    bool refused = false;         // it announced this host's own local persona
    bool restarted = false;       // another run announced its start on its port: a new run
    bool gaveUp = false;          // it said it has given this host up
    int64_t gaveUpAfter = kUnheard;  // the last frame it had finished then
    bool gaveUpOnceLost = false;     // and it said so once this host had lost it: each lost the other
    std::optional<int64_t> persona;  // the persona id of its local player: the first it announced
    std::optional<uint64_t> run;     // its run: the latest it announced (see the ordering above)
    uint64_t started = 0;            // and that run's start
    bool otherLayout = false;        // it kept sending announcements of another datagram layout for kOtherLayoutPatience
    bool echoes = false;             // its port sent this host's own datagrams back
    bool doneBeforeStart = false;    // its run was done before any frame of it was shared: gone, not ready
    uint64_t taken = 0;              // its records ('R', 'A', 'V', 'S') taken, in its order
    uint64_t acked = 0;              // this host's records it said it took
    PlayedEvent event;               // the event its latest 'F' says it plays
    int64_t eventFrame = kUnheard;   // and that 'F''s frame
    PlayedEvent earlierEvent;        // what the 'F' of an earlier frame said, the latest before it
    int64_t earlierEventFrame = kUnheard;
    uint64_t malformed = 0;          // datagrams from its port dropped as malformed
    uint64_t otherLayouts = 0;       // and as another layout's announcements
    DoneReason doneReason = DoneReason::Ran;  // why it is done, once `done`
    uint16_t doneAwaiting = 0;       // the peer it gave up waiting for (DoneReason::GaveUpWaiting)
    uint32_t runs = 0;               // the runs heard on its port
    uint64_t counted = 0;            // the records it says it has sent (its latest announcements' count)
    std::chrono::milliseconds patience{0};  // how long it waits for a peer that makes no progress, as its run's first 'F' says (0: untold)
    /// This host was away (the link not read: stopped, or a frame that ran that long) for this
    /// long, longer than that peer's patience, and the peer has finished no frame since that it
    /// could only have run after hearing this host again: it may have given this host up. 0:
    /// not so.
    std::chrono::milliseconds awayFor{0};
    int64_t awayAfter = kUnheard;    // the frame this host had announced by then; the peer's frame two past it clears awayFor

    /// Whether it is still in this host's run: not lost, refused, started again or gone.
    [[nodiscard]] bool Linked() const { return !lost && !refused && !restarted && !gaveUp; }
    /// Whether its port holds no host of this build: it has announced no run of its own, and
    /// speaks another layout or sends this host's own datagrams back. A wait names it at once.
    [[nodiscard]] bool NoPeer() const { return !run && (otherLayout || echoes); }
    /// What its 'F' of that frame said it plays, when that 'F' is one of its latest two.
    [[nodiscard]] std::optional<PlayedEvent> EventAt(int64_t frame) const {
        if (frame == eventFrame && frame != kUnheard) return event;
        if (frame == earlierEventFrame && frame != kUnheard) return earlierEvent;
        return std::nullopt;
    }
};

class PeerLink {
public:
    static constexpr size_t kMaxRecord = kMaxGameplayRecord;
    /// The shortest patience the link keeps (a wait repeats its word to a peer at least every
    /// kRepeat, and reads the link every kPollEvery), and the longest: a peer's told patience is
    /// read between the two, and a host's command line takes none outside them.
    static constexpr std::chrono::milliseconds kMinPatience{100};
    static constexpr std::chrono::milliseconds kMaxPatience{86'400'000};
    /// How often a waiting host repeats its announcement to a peer: every kRepeat, and once the
    /// wait has lasted kQuickRepeats every kSlowRepeat or a kUnheardRepeats-th of that peer's
    /// patience, if shorter (never more often than every kRepeat).
    static constexpr std::chrono::milliseconds kRepeat{20};
    static constexpr std::chrono::milliseconds kSlowRepeat{250};
    static constexpr std::chrono::milliseconds kQuickRepeats{1000};
    /// The repeats (announcements and records sent again) that the peers share, less one, which
    /// each is sent after this host last heard from it, and then in each patience of a wait: a
    /// peer that reads nothing (stopped) keeps room in its socket's buffer for the word that it
    /// was given up, however long the patience.
    static constexpr size_t kUnheardRepeats = 32;
    /// Records that may wait for the module's fetch; more are dropped.
    static constexpr size_t kMaxWaiting = 4096;
    /// How far a peer's frame may run ahead of this host's last announcement: a peer waits
    /// for this host after every frame, so it can have finished at most the next frame.
    static constexpr int64_t kMaxFramesAhead = 1;
    /// The longest body of a relayed arbitration record, a verdict told or sessions told.
    static constexpr size_t kMaxArbitration = 4096;
    /// The most records sent again to the peers at each repeat of a wait.
    static constexpr size_t kResendBurst = 64;
    /// How long a peer that speaks only another datagram layout is waited for, and the longest
    /// gap in its stream of such datagrams (a host repeats its announcement at least every
    /// kSlowRepeat): after a longer one the patience starts again.
    static constexpr std::chrono::milliseconds kOtherLayoutPatience{2000};
    static constexpr std::chrono::milliseconds kOtherLayoutGap{1000};
    /// The longest datagram: what one UDP datagram over IPv4 holds.
    static constexpr size_t kMaxDatagram = 65507;
    /// The most persona ids one 'F' names (entrants, those that left and those lost, and the
    /// persona): what the longest datagram holds. An event of more cannot be played linked.
    static constexpr size_t kMaxEventPlayers = (kMaxDatagram - 133 - 8) / 8;
    /// This datagram layout's number, in every announcement after the run; the layouts
    /// before the fifth carried none.
    static constexpr uint32_t kLayout = 8;
    /// How long a host that is done and was told every peer is done still says so (Finish).
    static constexpr std::chrono::milliseconds kLinger{400};
    /// How long after it lost a peer as silent a host that is done still tells it so and listens
    /// for its word that it gave this host up in turn (Finish): a network cut both ways between
    /// them that is whole again by then, less the pace of those words, leaves one of the two
    /// hearing the other.
    static constexpr std::chrono::milliseconds kListenAfterLoss{1000};

    /// How long a wait sleeps at most between two readings of the link.
    static constexpr std::chrono::milliseconds kPollEvery{5};

    /// Binds 127.0.0.1 at the port (0 picks a free one). Throws std::runtime_error when the
    /// port cannot be bound.
    explicit PeerLink(uint16_t listenPort);
    /// A link over other datagrams than a UDP socket's (a simulated network), with the clock
    /// its waits and its run's start read (unset: std::chrono::steady_clock) and its run's
    /// number (0: a random one).
    explicit PeerLink(std::unique_ptr<Datagrams> datagrams, std::function<std::chrono::steady_clock::time_point()> clock = {},
                      uint64_t run = 0);
    PeerLink(uint16_t listenPort, const std::vector<uint16_t>& peerPorts);
    /// Tells the peers this host is done, so that none waits for it.
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    /// The port this host listens on.
    [[nodiscard]] uint16_t Port() const;
    /// This link's run: a random number, never 0, drawn when the link is made; and its start,
    /// the steady clock's nanoseconds then (never 0).
    [[nodiscard]] uint64_t Run() const;
    [[nodiscard]] uint64_t Started() const;
    /// The peers' ports: duplicates and this host's own port are left out. Port 0 is the
    /// std::invalid_argument error. Their states start afresh.
    void SetPeers(const std::vector<uint16_t>& peerPorts);
    [[nodiscard]] const std::vector<uint16_t>& Peers() const;

    /// Sends one record to every peer now.
    void Send(std::span<const uint8_t> record);
    /// Relays an arbitration record (its encoded body) to every peer now.
    void SendArbitration(std::span<const uint8_t> body);
    /// Tells every peer now the verdict this host's game server holds for a session (its
    /// encoded body).
    void SendVerdict(std::span<const uint8_t> body);
    /// Tells every peer now sessions this host's run plays (an encoded body, at most
    /// kMaxArbitration bytes).
    void SendSessions(std::span<const uint8_t> body);
    /// Takes in every waiting datagram: records into net.incoming, announcements into the
    /// peers' states. Returns the number of records queued.
    size_t Poll(NetState& net);
    /// Routes net.onSend to this link. The route goes quiet once the link is destroyed.
    void Attach(NetState& net);
    /// The persona id of this host's local player, told to the peers with every announcement.
    /// A peer that announced this persona (before or after) is refused.
    void SetLocalPersona(int64_t persona);
    /// The event this host plays now and its terms, told to the peers with every announcement
    /// from now on (its lists sorted). An event that names more than kMaxEventPlayers players
    /// is the std::length_error error, naming the count: no announcement could carry them all.
    void SetEvent(PlayedEvent event);
    /// The event this host announces: what its latest 'F' said (or its next says, once set).
    [[nodiscard]] const PlayedEvent& Event() const;
    /// How long this host waits for a peer that makes no progress (its --peer-timeout), told
    /// in each 'F' so that a peer knows when it may have been given up (PeerState::awayFor).
    void SetPatience(std::chrono::milliseconds patience);
    /// Why this host is done, told in each 'D' from now on (and the peer it gave up waiting
    /// for). Unset, a host is done because it ran its frames, or stopped when the stop test
    /// answers true.
    void SetDone(DoneReason why, uint16_t awaited = 0);
    /// Whether SetDone was called.
    [[nodiscard]] bool DoneTold() const;
    /// The time by which every wait ends, returning the peers still awaited, whatever they
    /// do; none (the default) lets only the patience end a wait.
    void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
    /// The linked peer, other than the one at `port`, that announced the same persona as it
    /// did: two hosts of one player.
    [[nodiscard]] std::optional<uint16_t> SharedPersona(uint16_t port) const;
    /// The test that ends every wait early (a stop signal); none by default.
    void SetStop(std::function<bool()> stop);
    /// What the stop test answers now (false without one).
    [[nodiscard]] bool Stopped() const;
    /// The clock the waits measure the patience by (read by the waits, the polls and Lose,
    /// never once the link is being destroyed); std::chrono::steady_clock by default.
    void SetClock(std::function<std::chrono::steady_clock::time_point()> now);
    /// Declares a peer lost: it is waited for no more, and what it still sends is dropped as
    /// if from a stranger, but its word that it gave this host up in turn (gaveUpOnceLost). It
    /// is told so now, again whenever it announces a frame (at most every kRepeat), in the waits
    /// at their repeats' pace counted from the loss until it says it gave this host up, and when
    /// this link ends,
    /// each time with the run last heard on its port (0 when none was); it is sent nothing
    /// else. A peer lost as `silent` may have lost this host too, the network between them cut
    /// both ways: Finish still tells it and listens for its word that it gave this host up in
    /// turn until kListenAfterLoss after the loss. The time since the link was last
    /// read counts against the peer's patience first (PeerState::awayFor). False for a port that
    /// is not a peer.
    bool Lose(uint16_t port, bool silent = false);

    /// Announces that this host has finished `frame` (-1: it is ready to start), then waits
    /// until every peer has announced `frame` or is done, taking in what arrives meanwhile
    /// and repeating the announcement now and then. Returns at once the peers that have made
    /// no progress for `patience` (counted from its last progress, from its latest word of its
    /// latest frame that it waits for another peer, or from when this host began to wait for
    /// `frame`, whichever is latest, on the time this host listened: a second call for the same
    /// frame goes on with the same wait; and, whatever it says, for `patience` and, for each
    /// peer, the longest patience a peer told, from its last progress or the wait's start), the
    /// others still awaited; every peer still awaited when the
    /// deadline passes, a peer clashes (refused, or two of one persona) or the stop test
    /// answers true, or, given `noteAfter` (shorter than the patience), once a peer has made no
    /// progress for that long: a second call for the frame goes on with the same wait, its repeats
    /// paced by the whole patience from its start; empty when none is awaited. Only linked peers
    /// (PeerState::Linked) are awaited.
    std::vector<uint16_t> AwaitFrame(int64_t frame, NetState& net, std::chrono::milliseconds patience,
                                     std::optional<std::chrono::milliseconds> noteAfter = std::nullopt);
    /// Says that this host is done, then waits as AwaitFrame does until every peer is done and
    /// has taken every record this host sent; then lingers (kLinger) and listens for the peers
    /// lost as silent (Lose).
    std::vector<uint16_t> Finish(NetState& net, std::chrono::milliseconds patience,
                                 std::optional<std::chrono::milliseconds> noteAfter = std::nullopt);

    [[nodiscard]] const PeerLinkCounts& Counts() const;
    /// Each peer's counts and progress, in the order of Peers().
    [[nodiscard]] const std::vector<PeerState>& PeerStates() const;

private:
    struct Socket;
    std::shared_ptr<Socket> socket_;
};

}  // namespace gchost
