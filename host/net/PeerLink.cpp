#include "net/PeerLink.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>

#include "world/World.h"

namespace gchost {

namespace {

constexpr uint8_t kRecordTag = 'R';
constexpr uint8_t kFrameTag = 'F';
constexpr uint8_t kDoneTag = 'D';
constexpr uint8_t kArbitrationTag = 'A';
constexpr uint8_t kLostTag = 'L';
constexpr uint8_t kVerdictTag = 'V';
constexpr uint8_t kSessionsTag = 'S';

// The lengths of this layout's announcements: the tag, a frame, the run (number, start) and
// the layout's number...
constexpr size_t kLayoutAt = 1 + 8 + 8 + 8;
constexpr size_t kHead = kLayoutAt + 4;
// ... the counts; the sender's patience; the event's session, key, laps, route, records and
// script; the flags; the counts of its entrants, of those that left and of the players lost
constexpr size_t kFrameLength = kHead + 8 * 13;
constexpr size_t kFramePlayer = 8;   // ... each of those players
constexpr size_t kFramePersona = 8;  // ... and the persona
constexpr size_t kDoneLength = kHead + 8 + 8 + 8 + 8;               // ... the counts, why, the peer awaited
constexpr size_t kLostLength = kHead + 8;                            // ... the run given up
// A record's head: the tag, the sender's run number and the record's place in its count.
constexpr size_t kRecordHead = 1 + 8 + 8;
// Every announcement of the earlier layouts, which carried no layout number, is 1 byte longer
// than a multiple of 8; every one of this layout is 5 longer.
static_assert(kFrameLength % 8 == 5 && kFramePlayer % 8 == 0 && kFramePersona % 8 == 0 && kDoneLength % 8 == 5 && kLostLength % 8 == 5,
              "no announcement of this layout has the length of an earlier layout's");

// The most players an 'F' of the last layout without a number named.
constexpr uint64_t kEarlierLayoutPlayers = 64;
static_assert(PeerLink::kMaxEventPlayers == (PeerLink::kMaxDatagram - kFrameLength - kFramePersona) / kFramePlayer,
              "the most players an 'F' names are those the longest datagram holds");

// The bits of an 'F''s flags: the event has taken its entrants; it has ended; the sender waits
// for another peer than the one it tells.
constexpr uint64_t kEntrantsTaken = 1, kEventOver = 2, kWaitsForAnother = 4;

// What a wait is for: a frame, or (Finish) every peer done.
constexpr int64_t kAwaitDone = INT64_MAX;

using Clock = std::chrono::steady_clock;

int64_t ReadInt64(const uint8_t* bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(bits);
}
uint64_t ReadUint64(const uint8_t* bytes) { return static_cast<uint64_t>(ReadInt64(bytes)); }

void AppendInt64(std::vector<uint8_t>& datagram, int64_t value) {
    for (int i = 0; i < 8; ++i) datagram.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}
void AppendUint64(std::vector<uint8_t>& datagram, uint64_t value) { AppendInt64(datagram, static_cast<int64_t>(value)); }

/// A run's number: 64 random bits, mixed with the clock and the process id in case the random
/// source is a fixed sequence, so that two runs started on one port, one after the other or
/// at once, differ. Never 0 (an 'L' names run 0 when its sender heard none).
uint64_t NewRun() {
    std::random_device source;
    uint64_t run = (static_cast<uint64_t>(source()) << 32) ^ source();
    run ^= static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    run ^= static_cast<uint64_t>(::getpid()) << 40;
    return run != 0 ? run : 1;
}

/// A run's start: the machine's steady clock, which every process on it shares, in nanoseconds.
uint64_t StartAt(Clock::time_point at) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return now > 0 ? static_cast<uint64_t>(now) : 1;
}

/// A frame as stored, for comparisons: "unheard" before every frame, even -1.
int64_t Comparable(int64_t frame) { return frame == PeerState::kUnheard ? -2 : frame; }

/// What an announcement says, read from a datagram of this layout.
struct Word {
    uint8_t tag = 0;
    int64_t frame = 0;
    uint64_t run = 0, started = 0;
    uint64_t sent = 0, acked = 0;           // 'F', 'D'
    uint64_t patience = 0;                  // 'F': milliseconds
    bool waitsForAnother = false;           // 'F'
    PlayedEvent event;                      // 'F'
    std::optional<int64_t> persona;         // 'F'
    uint64_t reason = 0, awaited = 0;       // 'D'
    uint64_t givenUp = 0;                   // 'L'
};

}  // namespace

struct PeerLink::Socket {
    /// A record this host sent, kept until every peer has taken it.
    struct Sent {
        uint64_t place = 0;
        std::vector<uint8_t> datagram;
        Clock::time_point at;  // when it last went out
    };

    std::unique_ptr<Datagrams> datagrams;
    uint16_t port = 0;
    std::vector<uint16_t> ports;
    std::vector<PeerState> peers;       // parallel to ports
    std::vector<Clock::time_point> progressed;  // when each peer last made progress, on the time listened (Listened)
    std::vector<Clock::time_point> toldLost;    // when each lost peer was last told so
    std::vector<Clock::time_point> lostAt;      // and when it was lost
    std::vector<bool> lostSilent;               // it was lost for its silence: it may have lost this host too (Linger listens for it)
    std::vector<int64_t> lostAfter;             // and the frame this host had finished when it lost it, which each telling says
    std::vector<uint64_t> heardRun;             // the run last heard on each peer's port (0: none), which an 'L' gives up
    std::vector<std::optional<Clock::time_point>> otherLayoutSince;  // when each began its stream of another layout
    std::vector<Clock::time_point> otherLayoutLast;                  // and its latest datagram of it
    std::vector<std::optional<Clock::time_point>> waitsForAnother;  // when each last said, of the frame it finished last, that it waits for another peer than this host, on the time listened
    std::vector<size_t> unheardRepeats;              // the repeats each was sent since this host last heard from it
    std::vector<Clock::time_point> repeatedAt;       // and when it was last sent one
    std::vector<Clock::time_point> repeatDue;        // when each is due this host's announcement again in a wait
    std::vector<std::chrono::milliseconds> awayUntold;  // the longest time this host was away before each told its patience
    std::vector<int64_t> awayUntoldAfter;               // and the latest frame it had announced at such a time
    std::vector<bool> waitingFor;                    // the peers the current wait awaits (told as kWaitsForAnother)
    PeerLinkCounts counts;
    int64_t finished = PeerState::kUnheard;  // this host's last announcement
    uint64_t run = 0;                        // this host's run
    uint64_t started = 0;                    // and its start
    uint64_t count = 0;                      // the records ('R', 'A', 'V', 'S') this host has sent
    std::deque<Sent> kept;                   // those some peer has not taken yet
    std::vector<uint8_t> received = std::vector<uint8_t>(kMaxDatagram + 1);  // what Poll reads into: any datagram, and one byte more
    std::optional<int64_t> persona;          // this host's local player, once known
    PlayedEvent event;                       // the event it plays
    bool done = false;
    std::optional<DoneReason> doneReason;    // why this host is done, when told (SetDone)
    uint16_t doneAwaiting = 0;
    std::optional<Clock::time_point> deadline;  // by which every wait ends
    std::function<bool()> stop;              // ends every wait early when it answers true
    std::function<Clock::time_point()> clock;  // the waits' clock; steady_clock when unset
    int64_t awaiting = PeerState::kUnheard;    // what the current wait is for (a frame, kAwaitDone)
    Clock::time_point awaitingSince;           // and since when
    Clock::time_point awaitingListened;        // and since when on the time listened
    std::chrono::milliseconds patience{0};     // this host's patience, told in each 'F'
    std::chrono::milliseconds waitPatience{0};  // the current wait's
    std::optional<Clock::time_point> polled;   // when the link was last read (or first announced)
    std::optional<Clock::time_point> listenedAt;  // when this host last listened (Listen)
    Clock::duration unheard{};                 // the time it did not: of each gap between two times it listened, what is past kRepeat
    int64_t announced = PeerState::kUnheard;   // the frame last announced
    bool announcedDone = false;                // and whether as done
    bool closing = false;                      // the link is being destroyed: its last words go out, the clock unread

    [[nodiscard]] Clock::time_point Now() const { return clock ? clock() : Clock::now(); }

    /// Notes that this host listens to its peers now: it reads the link (each datagram in turn),
    /// or begins a wait. A wait reads it many times in each kRepeat; of a longer gap since it
    /// last listened (it was stopped, or too busy to run), all but kRepeat is time it did not
    /// listen, which is none of a peer's silence: of what came meanwhile the socket kept what it
    /// could, and what was lost on the way comes again only as the peer repeats it.
    void Listen() {
        const Clock::time_point now = Now();
        if (listenedAt && now - *listenedAt > kRepeat) unheard += now - *listenedAt - kRepeat;
        listenedAt = now;
    }
    /// The time this host has listened, as of the last time it did: the clock, less the time it
    /// did not. A peer's silence is counted on it.
    [[nodiscard]] Clock::time_point Listened() const { return listenedAt.value_or(Clock::time_point{}) - unheard; }

    /// Sends a datagram to one peer; false when the socket refused it.
    bool SendTo(size_t peer, std::span<const uint8_t> datagram) { return datagrams->SendTo(ports[peer], datagram); }

    /// Counts a record, keeps it until every peer has taken it, and sends it to every peer
    /// still in the link.
    void SendCounted(uint8_t tag, std::span<const uint8_t> body, bool isRecord) {
        std::vector<uint8_t> datagram{tag};
        AppendUint64(datagram, run);
        AppendUint64(datagram, ++count);
        datagram.insert(datagram.end(), body.begin(), body.end());
        for (size_t i = 0; i < ports.size(); ++i) {
            if (Out(i)) continue;
            if (SendTo(i, datagram)) peers[i].sent += isRecord;
            else ++counts.sendFailures;
        }
        kept.push_back({count, std::move(datagram), Now()});
    }

    void Send(std::span<const uint8_t> record) {
        if (record.size() > kMaxRecord) {
            ++counts.droppedOversize;
            return;
        }
        if (record.empty()) {
            ++counts.droppedEmpty;
            return;
        }
        ++counts.sent;
        SendCounted(kRecordTag, record, true);
    }

    /// Sends a relayed arbitration record ('A'), a verdict held ('V') or the sessions played ('S').
    void SendBody(uint8_t tag, std::span<const uint8_t> body) {
        if (body.size() > kMaxArbitration) {
            ++counts.droppedOversize;
            return;
        }
        if (body.empty()) {
            ++counts.droppedEmpty;
            return;
        }
        SendCounted(tag, body, false);
    }

    /// Whether a peer is out of the link: lost, refused, started again or gone.
    [[nodiscard]] bool Out(size_t peer) const { return !peers[peer].Linked(); }

    /// Whether nothing of a peer's run was shared yet: it has finished no frame, and this
    /// host no frame past 0 (which it may have run while the peer was ready).
    [[nodiscard]] bool NothingShared(size_t peer) const { return peers[peer].finished < 0 && finished <= 0; }

    /// The repeats each peer may be sent unheard, and then as many in each patience of a wait:
    /// the peers share kUnheardRepeats less one, so that a host that reads nothing, sent as many by
    /// each of its peers (linked hosts each have the others for peers), keeps room in twice
    /// kUnheardRepeats datagrams for each peer's first word of a frame and its 'L'.
    [[nodiscard]] size_t UnheardShare() const { return std::max<size_t>(1, (kUnheardRepeats - 1) / std::max<size_t>(1, ports.size())); }

    /// Whether a repeat may go to a peer now: once it was sent its share (UnheardShare) since
    /// this host last heard from it, only one every share-th of the wait's patience (at least
    /// kRepeat apart), so that a peer that reads nothing keeps room in its buffer for the word that
    /// it was given up. A peer that only missed this host's words (a link cut both ways, then
    /// whole again) is answered as soon as its own repeat is heard (Poll). Counts the repeat.
    bool Repeat(size_t peer) {
        const Clock::time_point now = Now();
        const size_t share = UnheardShare();
        if (unheardRepeats[peer] >= share && now - repeatedAt[peer] < std::max<Clock::duration>(kRepeat, waitPatience / share))
            return false;
        ++unheardRepeats[peer];
        repeatedAt[peer] = now;
        return true;
    }

    /// Sends again, the oldest first, to the peers marked (still in the link), the records each
    /// has not said it took and that went out at least kRepeat ago; at most kResendBurst of them.
    void Resend(const std::vector<bool>& to, Clock::time_point now) {
        size_t burst = 0;
        for (Sent& sent : kept) {
            if (burst >= kResendBurst) break;
            if (now - sent.at < kRepeat) continue;  // it went out a moment ago
            bool again = false;
            for (size_t i = 0; i < ports.size(); ++i) {
                if (!to[i] || Out(i) || peers[i].acked >= sent.place || !Repeat(i)) continue;
                again = true;
                if (SendTo(i, sent.datagram)) ++counts.resent;
                else ++counts.sendFailures;
            }
            if (!again) continue;
            sent.at = now;
            ++burst;
        }
    }

    /// Forgets the records every peer still in the link has taken, once no peer's run can be
    /// replaced any more (a new run there is sent every record again).
    void Forget() {
        uint64_t taken = count;
        for (size_t i = 0; i < ports.size(); ++i) {
            if (Out(i)) continue;
            if (NothingShared(i)) return;
            taken = std::min(taken, peers[i].acked);
        }
        while (!kept.empty() && kept.front().place <= taken) kept.pop_front();
    }

    /// The other linked peer that announced the persona this one did, if any.
    [[nodiscard]] std::optional<size_t> SharedPersona(size_t peer) const {
        if (!peers[peer].persona || !peers[peer].Linked()) return std::nullopt;
        for (size_t i = 0; i < peers.size(); ++i)
            if (i != peer && peers[i].Linked() && peers[i].persona == peers[peer].persona) return i;
        return std::nullopt;
    }

    /// Refuses a peer that plays this machine's own player.
    void Refuse(PeerState& peer) {
        peer.refused = true;
        peer.persona.reset();
    }

    /// The head every announcement begins with: the tag, a frame, this host's run and the
    /// layout's number.
    std::vector<uint8_t> Head(uint8_t tag) const { return Head(tag, finished); }
    std::vector<uint8_t> Head(uint8_t tag, int64_t frame) const {
        std::vector<uint8_t> datagram{tag};
        AppendInt64(datagram, std::max<int64_t>(frame, -1));
        AppendUint64(datagram, run);
        AppendUint64(datagram, started);
        AppendLittleEndian32(datagram, kLayout);
        return datagram;
    }

    /// How much longer than this host's patience a peer that says it waits for another may go
    /// without progress: each host of a chain of hosts, each waiting for the next, runs out of
    /// patience with the next within its own patience of that one's latest word, so the chain
    /// ends within the patiences of all its hosts. That is at most the longest patience a peer
    /// told, for each peer.
    [[nodiscard]] Clock::duration WaitsForAnotherAtMost() const {
        std::chrono::milliseconds longest{0};
        for (const PeerState& peer : peers) longest = std::max(longest, peer.patience);
        return longest * static_cast<int64_t>(peers.size());
    }

    /// Whether the current wait awaits a peer other than this one.
    [[nodiscard]] bool WaitsForAnother(size_t peer) const {
        for (size_t i = 0; i < waitingFor.size(); ++i)
            if (i != peer && waitingFor[i]) return true;
        return false;
    }

    /// How long after a repeat to a peer the next is due in a wait: kRepeat in its first
    /// kQuickRepeats, then kSlowRepeat, or a 32nd of the peer's patience if that is shorter (at
    /// least kRepeat), so that a peer hears this host many times within its patience.
    [[nodiscard]] Clock::duration RepeatEvery(size_t peer, Clock::time_point now) const {
        if (now - awaitingSince < kQuickRepeats) return kRepeat;
        const std::chrono::milliseconds told = peers[peer].patience;
        if (told.count() == 0) return kSlowRepeat;
        return std::clamp<Clock::duration>(told / kUnheardRepeats, kRepeat, kSlowRepeat);
    }

    /// This host's latest announcement, to every peer still in its run (`all`, or when it
    /// announces something new); a repeat of the last one only to the peers it is due to
    /// (RepeatEvery) and may still go to (Repeat). Then, in a wait, to each peer it went to, the
    /// records it has not taken.
    void Announce(bool all = false, bool resend = false) {
        const bool repeat = announced == finished && announcedDone == done && !all && !closing;
        announced = finished;
        announcedDone = done;
        const Clock::time_point now = closing ? Clock::time_point{} : Now();
        // The gaps in this host's reading of the link count from its first word on.
        if (!polled && !closing) polled = now;
        // A refused peer still hears the announcements: it learns the persona it clashes with.
        std::vector<bool> told(ports.size(), false);
        for (size_t i = 0; i < ports.size(); ++i) {
            if (peers[i].lost || peers[i].restarted || peers[i].gaveUp) continue;
            if (repeat && (now < repeatDue[i] || !Repeat(i))) continue;
            told[i] = true;
            if (!closing) repeatDue[i] = now + RepeatEvery(i, now);
        }
        // The records a peer has not taken go before the announcement that counts them: a peer
        // takes an announcement's frame only once they are here, so one that came after it would
        // cost another repeat.
        if (resend) Resend(told, now);
        for (size_t i = 0; i < ports.size(); ++i) {
            if (!told[i]) continue;
            std::vector<uint8_t> datagram = Head(done ? kDoneTag : kFrameTag);
            AppendUint64(datagram, count);
            AppendUint64(datagram, peers[i].taken);
            if (done) {
                const DoneReason why = doneReason.value_or(stop && stop() ? DoneReason::Stopped : DoneReason::Ran);
                AppendUint64(datagram, static_cast<uint64_t>(why));
                AppendUint64(datagram, why == DoneReason::GaveUpWaiting ? doneAwaiting : 0);
            } else {
                AppendUint64(datagram, static_cast<uint64_t>(patience.count()));
                AppendInt64(datagram, event.session);
                AppendUint64(datagram, event.key);
                AppendInt64(datagram, event.laps);
                AppendUint64(datagram, event.route);
                AppendUint64(datagram, event.records);
                AppendUint64(datagram, event.script);
                AppendUint64(datagram, (event.entrants ? kEntrantsTaken : 0) | (event.over ? kEventOver : 0) |
                                           (WaitsForAnother(i) ? kWaitsForAnother : 0));
                const std::vector<int64_t> none;
                const std::vector<int64_t>* lists[] = {event.entrants ? &*event.entrants : &none, &event.left, &event.lost};
                for (const std::vector<int64_t>* list : lists) AppendUint64(datagram, list->size());
                for (const std::vector<int64_t>* list : lists)
                    for (int64_t player : *list) AppendInt64(datagram, player);
                if (persona) AppendInt64(datagram, *persona);
            }
            if (!SendTo(i, datagram)) ++counts.sendFailures;
        }
    }

    /// Tells a lost (or restarted) peer that this host has given up the run last heard on its
    /// port, so that it waits for this host no more; not one that gave this host up first.
    void TellLost(size_t peer) {
        if (peers[peer].gaveUp) return;
        std::vector<uint8_t> datagram = Head(kLostTag, peers[peer].lost ? lostAfter[peer] : finished);
        AppendUint64(datagram, heardRun[peer]);
        if (!SendTo(peer, datagram)) ++counts.sendFailures;
    }

    /// Tells each peer this host lost again that it is given up, at the pace of a wait's repeats
    /// counted from the loss (LostRepeatEvery), until it says it gave this host up in turn: a peer
    /// lost while the network between them was cut hears it soon once the network is whole
    /// again, though neither announces to the other any more.
    void TellLostAgain() {
        for (size_t i = 0; i < peers.size(); ++i) {
            if (!peers[i].lost || peers[i].gaveUp) continue;
            const Clock::time_point now = Now();
            if (now - toldLost[i] < LostRepeatEvery(i, now)) continue;
            toldLost[i] = now;
            TellLost(i);
        }
    }

    /// How long after telling a lost peer that it is given up this host tells it again: kRepeat
    /// in the first kQuickRepeats after the loss, then kSlowRepeat or a kUnheardRepeats-th of the
    /// peer's patience if that is shorter (at least kRepeat), as a wait repeats its word.
    [[nodiscard]] Clock::duration LostRepeatEvery(size_t peer, Clock::time_point now) const {
        if (now - lostAt[peer] < kQuickRepeats) return kRepeat;
        const std::chrono::milliseconds told = peers[peer].patience;
        if (told.count() == 0) return kSlowRepeat;
        return std::clamp<Clock::duration>(told / kUnheardRepeats, kRepeat, kSlowRepeat);
    }

    /// Whether this host still listens for a peer it lost as silent (kListenAfterLoss): its word
    /// that it gave this host up in turn has not come, and the time since the loss is not over.
    [[nodiscard]] bool ListensFor(size_t peer, Clock::time_point now) const {
        return peers[peer].lost && lostSilent[peer] && !peers[peer].gaveUp && now - lostAt[peer] < kListenAfterLoss;
    }

    /// Takes a lost peer's word that it gave this host's run up (an 'L' of the run this host
    /// lost there): each host then lost the other, and neither is the one that stayed.
    void TakeGivenUpOnceLost(PeerState& state, const Word& word) {
        if (word.tag != kLostTag || !state.lost || state.gaveUp || !state.run || word.run != *state.run || word.started != state.started ||
            word.givenUp != run)
            return;
        state.gaveUp = state.gaveUpOnceLost = true;
        state.gaveUpAfter = word.frame;
    }

    /// The peer a datagram came from (its port on 127.0.0.1), or nothing for a stranger.
    std::optional<size_t> PeerOf(std::optional<uint16_t> from) const {
        if (!from || *from == port) return std::nullopt;
        auto it = std::find(ports.begin(), ports.end(), *from);
        if (it == ports.end()) return std::nullopt;
        return static_cast<size_t>(it - ports.begin());
    }

    /// Notes a gap since the link was last read (or first announced) that is longer than a
    /// peer's patience: this host was away (stopped, or a frame ran that long), and the peer may
    /// have given it up. A gap before the peer told its patience is held against it once told
    /// (TellsPatience).
    void NoteAway() {
        const Clock::time_point now = Now();
        if (polled) {
            const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(now - *polled);
            for (size_t i = 0; i < peers.size(); ++i) {
                PeerState& peer = peers[i];
                if (!peer.Linked() || peer.done || away <= kMinPatience) continue;
                if (peer.patience.count() == 0) {
                    awayUntold[i] = std::max(awayUntold[i], away);
                    awayUntoldAfter[i] = std::max(Comparable(awayUntoldAfter[i]), finished);
                } else if (away > peer.patience) {
                    peer.awayFor = std::max(peer.awayFor, away);
                    peer.awayAfter = std::max(Comparable(peer.awayAfter), finished);
                }
            }
        }
        polled = now;
    }

    /// A peer's patience, as its first 'F' of its run tells it (a run's patience does not change):
    /// read between kMinPatience, the shortest the link keeps, and kMaxPatience. Each gap this host
    /// was away before then is held against it now.
    void TellsPatience(size_t peer, uint64_t milliseconds) {
        PeerState& state = peers[peer];
        if (state.patience.count() != 0) return;
        state.patience = std::chrono::milliseconds(
            static_cast<int64_t>(std::clamp<uint64_t>(milliseconds, kMinPatience.count(), kMaxPatience.count())));
        if (awayUntold[peer] > state.patience) {
            state.awayFor = std::max(state.awayFor, awayUntold[peer]);
            state.awayAfter = std::max(Comparable(state.awayAfter), awayUntoldAfter[peer]);
        }
    }

    /// A peer's progress to `frame`: it heard this host again after it was away, once that
    /// frame is two past the one this host had announced then (a peer finishes the frame after
    /// this host's last without hearing more of it, and no later one).
    static void Progressed(PeerState& state, int64_t frame) {
        if (state.awayFor.count() > 0 && frame >= Comparable(state.awayAfter) + 2) {
            state.awayFor = std::chrono::milliseconds(0);
            state.awayAfter = PeerState::kUnheard;
        }
    }

    size_t Poll(NetState& net) {
        NoteAway();
        Listen();
        // Room for the longest datagram and one byte more: a record or a relayed arbitration
        // record longer than its kind allows is seen whole, and dropped.
        std::vector<uint8_t>& buffer = received;
        size_t queued = 0;
        // Bounded per poll, so that a flooding peer cannot hold the frame.
        for (size_t attempt = 0; attempt < kMaxWaiting; ++attempt) {
            const std::optional<Datagrams::Received> taken = datagrams->Receive(buffer);
            Listen();  // reading is listening, however long a burst takes
            if (!taken) break;  // nothing more waits
            // A longer datagram than the buffer was cut short, and is still too long for its kind.
            const size_t length = std::min(taken->length, buffer.size());
            const std::span<const uint8_t> datagram(buffer.data(), length);
            const std::optional<size_t> peer = PeerOf(taken->from);
            if (peer) {
                // It reads again, or its port holds another run that does; one that had heard
                // nothing of this host for a while (a link cut both ways, now whole) is answered at once.
                if (unheardRepeats[*peer] >= UnheardShare()) repeatDue[*peer] = Clock::time_point{};
                unheardRepeats[*peer] = 0;
            }
            if (!peer || Out(*peer)) {
                ++counts.droppedStranger;
                // A peer given up that still announces frames has not heard, or is a new run
                // on its port: the run that announces is told (the announcements come every
                // kRepeat).
                const std::optional<Word> word = ReadWord(datagram);
                if (peer && word) TakeGivenUpOnceLost(peers[*peer], *word);
                if (peer && word && word->tag == kFrameTag && word->run != 0 && word->run != run &&
                    (peers[*peer].lost || peers[*peer].restarted) && Now() - toldLost[*peer] >= kRepeat) {
                    heardRun[*peer] = word->run;
                    toldLost[*peer] = Now();
                    TellLost(*peer);
                }
                continue;
            }
            const uint64_t received = counts.received;
            if (Take(*peer, datagram, net)) progressed[*peer] = Listened();
            queued += counts.received - received;
        }
        return queued;
    }

    /// An announcement of this layout ('F', 'D', 'L' of their lengths), or nothing.
    static std::optional<Word> ReadWord(std::span<const uint8_t> datagram) {
        const size_t length = datagram.size();
        if (length == 0) return std::nullopt;
        Word word;
        word.tag = datagram[0];
        // An 'F' names the counts of its players before them: it is shaped when its length fits
        // them (each count is checked against the length first, so that no sum overflows).
        uint64_t counts[3] = {0, 0, 0};
        uint64_t players = 0;
        bool counted = word.tag == kFrameTag && length >= kFrameLength;
        for (size_t i = 0; counted && i < 3; ++i) {
            counts[i] = ReadUint64(datagram.data() + kFrameLength - 24 + 8 * i);
            counted = counts[i] <= (length - kFrameLength) / kFramePlayer - players;
            if (counted) players += counts[i];
        }
        const bool framed = counted && (length == kFrameLength + players * kFramePlayer || length == kFrameLength + players * kFramePlayer + kFramePersona);
        const bool shaped = framed || (word.tag == kDoneTag && length == kDoneLength) || (word.tag == kLostTag && length == kLostLength);
        if (!shaped || ReadLittleEndian32(datagram, kLayoutAt) != kLayout) return std::nullopt;
        const uint8_t* at = datagram.data() + 1;
        word.frame = ReadInt64(at);
        word.run = ReadUint64(at + 8);
        word.started = ReadUint64(at + 16);
        at = datagram.data() + kHead;
        if (word.tag == kLostTag) {
            word.givenUp = ReadUint64(at);
            return word;
        }
        word.sent = ReadUint64(at);
        word.acked = ReadUint64(at + 8);
        if (word.tag == kDoneTag) {
            word.reason = ReadUint64(at + 16);
            word.awaited = ReadUint64(at + 24);
            return word;
        }
        word.patience = ReadUint64(at + 16);
        word.event.session = ReadInt64(at + 24);
        word.event.key = static_cast<uint32_t>(ReadUint64(at + 32));
        word.event.laps = ReadInt64(at + 40);
        word.event.route = ReadUint64(at + 48);
        word.event.records = ReadUint64(at + 56);
        word.event.script = ReadUint64(at + 64);
        const uint64_t flags = ReadUint64(at + 72);
        at = datagram.data() + kFrameLength;
        std::vector<int64_t> entrants;
        std::vector<int64_t>* lists[3] = {&entrants, &word.event.left, &word.event.lost};
        for (size_t i = 0; i < 3; ++i)
            for (uint64_t n = 0; n < counts[i]; ++n, at += kFramePlayer) lists[i]->push_back(ReadInt64(at));
        if ((flags & kEntrantsTaken) != 0) word.event.entrants = std::move(entrants);
        word.event.over = (flags & kEventOver) != 0;
        word.waitsForAnother = (flags & kWaitsForAnother) != 0;
        if (length == kFrameLength + players * kFramePlayer + kFramePersona) word.persona = ReadInt64(at);
        return word;
    }

    /// Whether a datagram is an announcement of another layout: of an earlier layout, which
    /// carried no layout number (an 'F' of 9, 17, 25, 57 or 65 bytes, or of 73 or 81 and 8 more
    /// for each of at most kEarlierLayoutPlayers players; a 'D' of 1, 41 or 57; an 'L' of 9, 17 or 33),
    /// or one of this layout's lengths that names another layout.
    static bool OtherLayout(std::span<const uint8_t> datagram) {
        const size_t length = datagram.size();
        if (length == 0) return false;
        bool earlier = false;
        switch (datagram[0]) {
        case kFrameTag:
            earlier = length == 9 || length == 17 || length == 25 || length == 57 || length == 65 ||
                      (length >= 73 && length <= 81 + kEarlierLayoutPlayers * 8 && length % 8 == 1);
            break;
        case kDoneTag: earlier = length == 1 || length == 41 || length == 57; break;
        case kLostTag: earlier = length == 9 || length == 17 || length == 33; break;
        default: return false;
        }
        return earlier || (length % 8 == kHead % 8 && length >= kHead && ReadLittleEndian32(datagram, kLayoutAt) != kLayout);
    }

    /// Whether run `a` (number, start) started later than run `b`: by their starts, then by
    /// their numbers.
    static bool Later(uint64_t aRun, uint64_t aStarted, uint64_t bRun, uint64_t bStarted) {
        return aStarted != bStarted ? aStarted > bStarted : aRun > bRun;
    }

    /// A later run on a peer's port takes the place of the peer's run, of which nothing was
    /// shared: it is awaited afresh and sent every record again.
    void Replace(size_t peer, uint64_t newRun, uint64_t newStarted) {
        PeerState& state = peers[peer];
        PeerState fresh;
        fresh.port = state.port;
        fresh.sent = state.sent;
        fresh.received = state.received;
        fresh.runs = state.runs + 1;
        fresh.run = newRun;
        fresh.started = newStarted;
        state = fresh;
        heardRun[peer] = newRun;
        waitsForAnother[peer].reset();
        for (Sent& sent : kept) sent.at = Clock::time_point{};  // due again at once
        repeatDue[peer] = Clock::time_point{};
    }

    /// Sorts a datagram of a run out by its run: true when it is the peer's run (or, `adopt`,
    /// a run that becomes the peer's); else it is counted as dropped, or a start that ends the
    /// peer's run (PeerState::restarted).
    bool OfPeersRun(size_t peer, uint64_t named, uint64_t namedStarted, bool adopt, bool start) {
        PeerState& state = peers[peer];
        if (named == 0 || named == run) return DropOwnRun(peer, named);
        if (!state.run) {
            if (!adopt) {
                ++counts.droppedOtherRun;
                return false;
            }
            state.run = named;
            state.started = namedStarted;
            ++state.runs;
            heardRun[peer] = named;
            return true;
        }
        if (named == *state.run) {
            if (namedStarted == state.started) return true;
            ++counts.droppedMalformed;  // the peer's run number with another start
            return false;
        }
        if (!Later(named, namedStarted, *state.run, state.started)) {
            ++counts.droppedEarlierRun;
            return false;
        }
        if (adopt && NothingShared(peer)) {
            Replace(peer, named, namedStarted);
            return true;
        }
        if (adopt && start) {
            state.restarted = true;
            heardRun[peer] = named;
            return false;
        }
        ++counts.droppedOtherRun;
        return false;
    }

    /// Takes in one datagram of a peer still in the link. True when it is progress: a new
    /// frame, done.
    bool Take(size_t peer, std::span<const uint8_t> datagram, NetState& net) {
        PeerState& state = peers[peer];
        const size_t length = datagram.size();
        const uint8_t tag = length > 0 ? datagram[0] : 0;
        if (tag == kRecordTag || tag == kArbitrationTag || tag == kVerdictTag || tag == kSessionsTag) return TakeRecord(peer, datagram, net);
        if (OtherLayout(datagram)) {
            // One stray datagram of another layout says little; a peer that keeps speaking it
            // for kOtherLayoutPatience, with no gap longer than kOtherLayoutGap, is a host of
            // another build.
            ++counts.droppedOtherLayout;
            ++state.otherLayouts;
            const Clock::time_point now = Now();
            if (!otherLayoutSince[peer] || now - otherLayoutLast[peer] > kOtherLayoutGap) otherLayoutSince[peer] = now;
            otherLayoutLast[peer] = now;
            if (now - *otherLayoutSince[peer] >= kOtherLayoutPatience) state.otherLayout = true;
            return false;
        }
        const std::optional<Word> word = ReadWord(datagram);
        // The frames: a peer's first word is -1 (ready); from then on it counts up one frame
        // at a time, waiting for this host after each. No frame is below -1.
        if (!word || word->frame < -1 || word->reason >= static_cast<uint64_t>(DoneReason::Count) || word->awaited > UINT16_MAX) {
            ++counts.droppedMalformed;
            ++state.malformed;
            return false;
        }
        if (word->tag == kLostTag) {
            // One sent by an earlier run of the peer, or meant for an earlier run on this host's port.
            if (word->run == 0 || word->run == run) return DropOwnRun(peer, word->run);
            if ((state.run && (word->run != *state.run || word->started != state.started)) || word->givenUp != run) {
                ++counts.droppedOtherRun;
                return false;
            }
            state.gaveUp = true;
            state.gaveUpAfter = word->frame;
            return false;
        }
        // An 'F' or a 'D' of an earlier run is dropped; a later run's replaces the peer's run
        // when nothing of it was shared, and its start is a new run there once something was.
        const PeerState before = state;
        const uint64_t heardBefore = heardRun[peer];
        if (!OfPeersRun(peer, word->run, word->started, true, word->tag == kFrameTag && word->frame == -1)) return false;
        // Undoes what sorting the run out changed, for a datagram dropped below.
        auto drop = [&](uint64_t& counter) {
            ++counter;
            state = before;
            heardRun[peer] = heardBefore;
            return false;
        };
        // An older frame is a repeat (the start of the peer's own run among them); one further
        // ahead of this host's last announcement than the pacing allows cannot be true (once
        // this host is done, no peer waits for it any more).
        if (!done && word->frame > Comparable(finished) + kMaxFramesAhead) return drop(counts.droppedFrameLeap);
        if (word->acked > count) return drop(counts.droppedMalformed);  // it took records this host never sent
        if (word->persona && word->persona == persona) {
            ++counts.droppedOwnPersona;
            Refuse(state);
            return false;
        }
        if (word->persona && state.persona && word->persona != state.persona) return drop(counts.droppedOtherPersona);
        if (word->persona) state.persona = word->persona;
        if (word->tag == kFrameTag) {
            KeepEvent(state, word->frame, std::move(word->event));
            TellsPatience(peer, word->patience);
            // That it waits for another peer counts only as said of its latest frame (one whose
            // records are still on their way among them), until its next progress: a word of an
            // earlier frame says nothing of it (Await).
            if (word->waitsForAnother && word->frame >= Comparable(state.finished)) waitsForAnother[peer] = Listened();
        }
        state.acked = std::max(state.acked, word->acked);
        state.counted = std::max(state.counted, word->sent);
        // Its frame, or its done, once every record it had sent by then is here.
        if (state.taken < word->sent) return false;
        if (word->tag == kDoneTag) {
            const bool news = !state.done;
            // Done before any frame of its run was shared, the peer's run is gone rather than
            // ready: a new run on its port may still take its place.
            if (news && word->frame < 0 && NothingShared(peer)) state.doneBeforeStart = true;
            if (news) {
                state.doneReason = static_cast<DoneReason>(word->reason);
                state.doneAwaiting = static_cast<uint16_t>(word->awaited);
                waitsForAnother[peer].reset();
                Progressed(state, word->frame);
            }
            state.done = true;
            return news;
        }
        if (word->frame <= Comparable(state.finished)) return false;
        state.finished = word->frame;
        waitsForAnother[peer] = word->waitsForAnother ? std::optional<Clock::time_point>(Listened()) : std::nullopt;
        Progressed(state, word->frame);
        return true;
    }

    /// Keeps what a peer's 'F' of a frame says it plays: the latest two frames' (an 'F' repeats
    /// its frame's word; one of a frame older than both is a late copy).
    static void KeepEvent(PeerState& state, int64_t frame, PlayedEvent event) {
        event.Sort();
        if (frame == state.eventFrame) {
            state.event = std::move(event);
        } else if (frame > Comparable(state.eventFrame)) {
            state.earlierEvent = std::move(state.event);
            state.earlierEventFrame = state.eventFrame;
            state.event = std::move(event);
            state.eventFrame = frame;
        } else if (frame >= Comparable(state.earlierEventFrame)) {
            state.earlierEvent = std::move(event);
            state.earlierEventFrame = frame;
        }
    }

    /// Takes a record ('R'), a relayed arbitration record ('A') or a verdict held ('V') in its
    /// sender's order. False: a record is no progress of its own (a peer's frame or done that
    /// waited for it is).
    bool TakeRecord(size_t peer, std::span<const uint8_t> datagram, NetState& net) {
        PeerState& state = peers[peer];
        const size_t length = datagram.size();
        if (length < kRecordHead) {
            ++counts.droppedMalformed;
            ++state.malformed;
            return false;
        }
        const uint8_t tag = datagram[0];
        const std::span<const uint8_t> body = datagram.subspan(kRecordHead);
        if (body.empty()) {
            ++counts.droppedEmpty;
            return false;
        }
        if (body.size() > (tag == kRecordTag ? kMaxRecord : kMaxArbitration)) {
            ++counts.droppedOversize;
            return false;
        }
        // A record of a run that is not (yet) the peer's is dropped; it comes again once it is.
        const uint64_t named = ReadUint64(datagram.data() + 1);
        if (named == 0 || named == run) return DropOwnRun(peer, named);
        if (!state.run) {
            ++counts.droppedUnheardRun;
            return false;
        }
        if (named != *state.run) {
            ++counts.droppedOtherRun;
            return false;
        }
        const uint64_t place = ReadUint64(datagram.data() + 9);
        if (place != state.taken + 1) {
            ++counts.droppedRepeat;
            return false;
        }
        if (tag == kRecordTag && net.incoming.size() >= kMaxWaiting) {
            ++counts.droppedQueueFull;
            return false;  // not taken: it comes again
        }
        ++state.taken;
        if (tag == kArbitrationTag) {
            if (net.onRelayed) net.onRelayed(ports[peer], body);
            return false;
        }
        if (tag == kVerdictTag) {
            if (net.onVerdict) net.onVerdict(ports[peer], body);
            return false;
        }
        if (tag == kSessionsTag) {
            if (net.onSessions) net.onSessions(ports[peer], body);
            return false;
        }
        net.incoming.emplace_back(body.begin(), body.end());
        ++counts.received;
        ++state.received;
        return false;
    }

    /// Drops a datagram naming run 0 or this host's own run; the latter comes from a port that
    /// sends this host's datagrams back (PeerState::echoes).
    bool DropOwnRun(size_t peer, uint64_t named) {
        ++counts.droppedOwnRun;
        if (named != 0) peers[peer].echoes = true;
        return false;
    }

    /// Says for kLinger more that this host is done, every kRepeat: a peer whose wait missed
    /// every earlier word of it would otherwise wait out its patience for this host. And, for each
    /// peer it lost as silent, tells it that it is given up and listens for its word that it gave
    /// this host up in turn until that word comes or the time after the loss is over
    /// (kListenAfterLoss): where the network between them was cut both ways and is whole again by
    /// then, one of the two hears the other.
    void Linger(NetState& net) {
        const bool linked = std::any_of(peers.begin(), peers.end(), [](const PeerState& peer) { return peer.Linked(); });
        auto listens = [this](Clock::time_point now) {
            for (size_t i = 0; i < peers.size(); ++i)
                if (ListensFor(i, now)) return true;
            return false;
        };
        Clock::time_point now = Now();
        if (!linked && !listens(now)) return;
        const Clock::time_point until = now + kLinger;
        Clock::time_point repeatAt = now;
        while (!(stop && stop())) {
            now = Now();
            const bool lingers = linked && now < until;
            if (!lingers && !listens(now)) break;
            if (lingers && now >= repeatAt) {
                Announce(true);
                repeatAt = Now() + kRepeat;
            }
            TellLostAgain();
            Poll(net);
            datagrams->Wait(kPollEvery);
        }
        // What came while this host was away at the end (stopped, or too busy) is read too.
        Poll(net);
    }

    /// Waits until `ready` holds for every peer; see AwaitFrame.
    template <typename Ready>
    std::vector<uint16_t> Await(int64_t target, NetState& net, std::chrono::milliseconds patience, std::chrono::milliseconds noteAfter,
                                Ready ready) {
        if (target != awaiting) {
            Listen();  // a gap before the wait (this host stopped in its frame) is none of its listening
            awaiting = target;
            awaitingSince = Now();
            awaitingListened = Listened();
        }
        waitPatience = patience;
        // Each call of a wait announces at once, what it says having changed or not.
        std::fill(repeatDue.begin(), repeatDue.end(), Clock::time_point{});
        for (;;) {
            // Each peer hears whether this host waits for another peer than it.
            for (size_t i = 0; i < peers.size(); ++i) waitingFor[i] = !Out(i) && !ready(peers[i]);
            Announce(false, true);
            TellLostAgain();
            Poll(net);
            Announce(false, true);  // at once to a peer heard again after it had heard nothing of this host for a while
            Forget();
            // A stop since the reading, however short the time, is held against the peers'
            // patience before any of them is found silent (LinkedRun's rules read it then).
            NoteAway();
            const Clock::time_point now = Now();
            // Silence is counted on the time this host listened, up to the reading just done.
            const Clock::time_point listened = Listened();
            const Clock::duration atMost = patience + WaitsForAnotherAtMost();
            std::vector<uint16_t> awaited, silent, quiet;
            for (size_t i = 0; i < peers.size(); ++i) {
                if (Out(i) || ready(peers[i])) continue;
                awaited.push_back(ports[i]);
                // A peer that says, of the frame it finished last, that it waits for another peer
                // than this host makes no progress by its own doing meanwhile: its silence counts
                // from its latest such word. Whatever it says, it is lost once no progress of it
                // came for longer than a chain of waiting hosts can last (WaitsForAnotherAtMost).
                const Clock::time_point since = std::max(progressed[i], awaitingListened);
                const Clock::time_point heard = waitsForAnother[i] ? std::max(since, *waitsForAnother[i]) : since;
                if (listened - heard > patience || listened - since > atMost || peers[i].NoPeer()) silent.push_back(ports[i]);
                else if (listened - heard > noteAfter) quiet.push_back(ports[i]);
            }
            // A peer that plays this machine's own player, or two that play one player, fail
            // the run whoever else is still awaited: it ends the wait at once.
            bool clash = false;
            for (size_t i = 0; i < peers.size(); ++i) clash = clash || peers[i].refused || SharedPersona(i).has_value();
            std::optional<std::vector<uint16_t>> end;
            if (awaited.empty() || clash || (deadline && now >= *deadline)) end = std::move(awaited);
            else if (!silent.empty()) end = std::move(silent);
            else if (stop && stop()) end = std::move(awaited);
            else if (!quiet.empty()) end = std::move(quiet);
            if (end) {
                waitingFor.assign(peers.size(), false);
                return std::move(*end);
            }
            datagrams->Wait(kPollEvery);
        }
    }
};

PeerLink::PeerLink(uint16_t listenPort) : PeerLink(OpenUdp(listenPort)) {}

PeerLink::PeerLink(std::unique_ptr<Datagrams> datagrams, std::function<std::chrono::steady_clock::time_point()> clock, uint64_t run)
    : socket_(std::make_shared<Socket>()) {
    Socket& s = *socket_;
    s.datagrams = std::move(datagrams);
    s.port = s.datagrams->Port();
    s.clock = std::move(clock);
    s.run = run != 0 ? run : NewRun();
    s.started = StartAt(s.Now());
}

PeerLink::PeerLink(uint16_t listenPort, const std::vector<uint16_t>& peerPorts) : PeerLink(listenPort) {
    SetPeers(peerPorts);
}

PeerLink::~PeerLink() {
    // A refused peer may have missed every announcement that named this host's player (sent
    // before it listened): it hears one more before the word that this host is done, so that it
    // refuses this host in turn rather than take it for a peer that left.
    socket_->closing = true;
    if (std::any_of(socket_->peers.begin(), socket_->peers.end(), [](const PeerState& peer) { return peer.refused; }))
        socket_->Announce();
    socket_->done = true;
    // Said more than once: a peer that misses it waits out its patience for this host.
    for (int i = 0; i < 3; ++i) socket_->Announce();
    for (size_t i = 0; i < socket_->peers.size(); ++i)
        if (socket_->peers[i].lost || socket_->peers[i].restarted) socket_->TellLost(i);
}

uint16_t PeerLink::Port() const { return socket_->port; }

uint64_t PeerLink::Run() const { return socket_->run; }

uint64_t PeerLink::Started() const { return socket_->started; }

void PeerLink::SetEvent(PlayedEvent event) {
    const size_t players = event.Players();
    if (players > kMaxEventPlayers)
        throw std::length_error("peer link: the event of session " + std::to_string(event.session) + " names " + std::to_string(players) +
                                " players (its entrants, those that left and those lost), more than the " +
                                std::to_string(kMaxEventPlayers) + " an announcement can carry: such an event cannot be played linked");
    event.Sort();
    socket_->event = std::move(event);
}

void PlayedEvent::Sort() {
    if (entrants) std::sort(entrants->begin(), entrants->end());
    std::sort(left.begin(), left.end());
    std::sort(lost.begin(), lost.end());
}

size_t PlayedEvent::Players() const { return (entrants ? entrants->size() : 0) + left.size() + lost.size(); }

const PlayedEvent& PeerLink::Event() const { return socket_->event; }

void PeerLink::SetPatience(std::chrono::milliseconds patience) { socket_->patience = std::max(patience, std::chrono::milliseconds(0)); }

void PeerLink::SetDone(DoneReason why, uint16_t awaited) {
    socket_->doneReason = why;
    socket_->doneAwaiting = awaited;
}

bool PeerLink::DoneTold() const { return socket_->doneReason.has_value(); }

void PeerLink::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) { socket_->deadline = deadline; }

std::optional<uint16_t> PeerLink::SharedPersona(uint16_t port) const {
    const auto it = std::find(socket_->ports.begin(), socket_->ports.end(), port);
    if (it == socket_->ports.end()) return std::nullopt;
    const std::optional<size_t> other = socket_->SharedPersona(static_cast<size_t>(it - socket_->ports.begin()));
    if (!other) return std::nullopt;
    return socket_->ports[*other];
}

void PeerLink::SetPeers(const std::vector<uint16_t>& peerPorts) {
    std::vector<uint16_t> peers;
    for (uint16_t peer : peerPorts) {
        if (peer == 0) throw std::invalid_argument("peer link: peer port 0");
        if (peer != socket_->port && std::find(peers.begin(), peers.end(), peer) == peers.end()) peers.push_back(peer);
    }
    socket_->ports = std::move(peers);
    socket_->peers.assign(socket_->ports.size(), PeerState{});
    for (size_t i = 0; i < socket_->ports.size(); ++i) socket_->peers[i].port = socket_->ports[i];
    socket_->progressed.assign(socket_->ports.size(), Clock::time_point{});
    socket_->toldLost.assign(socket_->ports.size(), Clock::time_point{});
    socket_->lostAt.assign(socket_->ports.size(), Clock::time_point{});
    socket_->lostSilent.assign(socket_->ports.size(), false);
    socket_->lostAfter.assign(socket_->ports.size(), PeerState::kUnheard);
    socket_->heardRun.assign(socket_->ports.size(), 0);
    socket_->otherLayoutSince.assign(socket_->ports.size(), std::nullopt);
    socket_->otherLayoutLast.assign(socket_->ports.size(), Clock::time_point{});
    socket_->waitsForAnother.assign(socket_->ports.size(), std::nullopt);
    socket_->unheardRepeats.assign(socket_->ports.size(), 0);
    socket_->repeatedAt.assign(socket_->ports.size(), Clock::time_point{});
    socket_->repeatDue.assign(socket_->ports.size(), Clock::time_point{});
    socket_->awayUntold.assign(socket_->ports.size(), std::chrono::milliseconds(0));
    socket_->awayUntoldAfter.assign(socket_->ports.size(), PeerState::kUnheard);
    socket_->waitingFor.assign(socket_->ports.size(), false);
}

const std::vector<uint16_t>& PeerLink::Peers() const { return socket_->ports; }

void PeerLink::Send(std::span<const uint8_t> record) { socket_->Send(record); }

void PeerLink::SendArbitration(std::span<const uint8_t> body) { socket_->SendBody(kArbitrationTag, body); }

void PeerLink::SendVerdict(std::span<const uint8_t> body) { socket_->SendBody(kVerdictTag, body); }

void PeerLink::SendSessions(std::span<const uint8_t> body) { socket_->SendBody(kSessionsTag, body); }

size_t PeerLink::Poll(NetState& net) { return socket_->Poll(net); }

void PeerLink::Attach(NetState& net) {
    std::weak_ptr<Socket> weak = socket_;
    net.onSend = [weak](const std::vector<uint8_t>& record) {
        if (auto socket = weak.lock()) socket->Send(record);
    };
}

void PeerLink::SetLocalPersona(int64_t persona) {
    socket_->persona = persona;
    for (PeerState& peer : socket_->peers)
        if (peer.persona == persona) socket_->Refuse(peer);
}

void PeerLink::SetStop(std::function<bool()> stop) { socket_->stop = std::move(stop); }

bool PeerLink::Stopped() const { return socket_->stop && socket_->stop(); }

void PeerLink::SetClock(std::function<std::chrono::steady_clock::time_point()> now) { socket_->clock = std::move(now); }

bool PeerLink::Lose(uint16_t port, bool silent) {
    const auto it = std::find(socket_->ports.begin(), socket_->ports.end(), port);
    if (it == socket_->ports.end()) return false;
    const size_t peer = static_cast<size_t>(it - socket_->ports.begin());
    // The time since the link was last read, up to the loss, counts against the peer's patience
    // while it is still linked (a stop after the wait found it silent among them).
    socket_->NoteAway();
    socket_->peers[peer].lost = true;
    socket_->lostSilent[peer] = silent;
    socket_->lostAt[peer] = socket_->toldLost[peer] = socket_->Now();
    socket_->lostAfter[peer] = socket_->finished;
    socket_->TellLost(peer);
    return true;
}

std::vector<uint16_t> PeerLink::AwaitFrame(int64_t frame, NetState& net, std::chrono::milliseconds patience,
                                           std::optional<std::chrono::milliseconds> noteAfter) {
    socket_->finished = std::max(socket_->finished, frame);
    return socket_->Await(frame, net, patience, std::min(noteAfter.value_or(patience), patience),
                          [frame](const PeerState& peer) { return !peer.doneBeforeStart && (peer.done || peer.finished >= frame); });
}

std::vector<uint16_t> PeerLink::Finish(NetState& net, std::chrono::milliseconds patience, std::optional<std::chrono::milliseconds> noteAfter) {
    socket_->done = true;
    std::vector<uint16_t> awaited =
        socket_->Await(kAwaitDone, net, patience, std::min(noteAfter.value_or(patience), patience), [count = &socket_->count](const PeerState& peer) { return peer.done && peer.acked >= *count; });
    if (awaited.empty()) socket_->Linger(net);
    return awaited;
}

const PeerLinkCounts& PeerLink::Counts() const { return socket_->counts; }

const std::vector<PeerState>& PeerLink::PeerStates() const { return socket_->peers; }

}  // namespace gchost
