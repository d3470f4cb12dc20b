#pragma once
// Linked hosts on virtual time over a simulated datagram network, each host its own peer link
// (net/PeerLink.h) and the linked run's own waits and rules (linked/LinkedRun.h,
// linked/LinkedSessions.h) beside a world and game-server stand-in of its own, in one process.
//
// Each host runs on a fiber of its own (Fiber.h); a host's fiber hands over whenever it waits
// (a wait of the link, the time its frame takes, a stop), and the simulation moves the clock to
// the next thing that happens: a datagram arriving, a wait running out, a host starting. The
// network carries each datagram from one host's port to another's after a delay, and may lose,
// duplicate or reorder it, or drop everything one way or both ways for a while (a cut), or only
// the words of one kind (its 'L's, say); a host's
// socket keeps only so many datagrams while it reads none. A host may be stopped (as by SIGSTOP,
// then SIGCONT) or killed at any of its points of action: each reading of its clock, each
// datagram it sends or takes, each wait. A host's words may be replayed from its port later, as
// they were or saying that it waits for another peer, and a host may tell a patience under the
// shortest the link keeps. A host that has run its frames writes its account before it exits:
// its last words go out a while after its last reading of the link. Everything follows from a
// schedule, which
// a seed draws: a run is the same every time.
//
// What each host plays stands in for a scenario's script and the module's events: it enters an
// event under a session on a frame (the engine asks it of its human drivers whether they are
// queued), hands its own player's arbitration record to its game-server stand-in on another (the
// race's end), and the event ends on a third. The stand-ins relay their records to each other
// and tell each other their verdicts, as linked hosts do.
//
// Each run is checked against the linked hosts' promises:
// - no two hosts end 0 holding different verdicts of one session (but where both lost the other
//   as silent, neither was away, and the network lost every word that it was given up both ways
//   for as long as each should have listened for it: until its last reading of the link, and at
//   least a second after it lost the other, less the pace of those words; the link cannot
//   tell a cut from a host that has gone);
// - a host that was away (stopped, or a frame that ran that long) longer than a peer's patience,
//   and then lost that peer as silent before the peer made progress with it, never ends 0 while
//   a session both runs play was not settled between them;
// - every wait ends within the bound the link documents: a host's patience after the latest
//   progress of a peer it awaits (or the wait's start), plus the longest patience of the linked
//   hosts while that peer says it waits for another; the start by its --start-timeout;
// - a host that only waited for a stalled peer (never stopped nor slow itself, every datagram to
//   and from it delivered, in order) is never lost as silent;
// - in a schedule without any fault, every host ends 0 with one verdict of each session, alike.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gchost::sim {

using Nanos = std::chrono::nanoseconds;
using Millis = std::chrono::milliseconds;

/// A host stopped for `length` from the first of its points of action at or after `at`, once it
/// has passed `skip` more of them.
struct Stop {
    Nanos at{0};
    Nanos length{0};
    uint32_t skip = 0;
};

/// A host killed at the first of its points of action at or after `at`, once it has passed
/// `skip` more of them.
struct Kill {
    Nanos at{0};
    uint32_t skip = 0;
};

/// One event a host plays: the frame its script enters it on (the same on every host that plays
/// it), the frame its own player's race ends on (its record handed to the game server), and the
/// frame the event ends on.
struct SessionPlan {
    int64_t session = 0;
    uint32_t key = 0;
    int64_t enter = 0;
    int64_t finish = 0;
    int64_t end = 0;
};

struct HostPlan {
    Nanos startAt{0};  // when its process starts
    Millis patience{1000};
    std::optional<Millis> told;  // the patience its announcements tell, when they lie about it
    Millis startTimeout{5000};
    int64_t frames = 100;
    std::vector<SessionPlan> sessions;  // in the order played
    Nanos frameTime{500'000};           // each frame takes between this and twice this
    std::vector<std::pair<int64_t, Nanos>> longFrames;  // frames that take that long instead
    std::vector<Stop> stops;                            // in order of `at`
    std::optional<Kill> kill;
    size_t socketDatagrams = 512;  // what its socket keeps while it reads nothing
    int64_t recordEvery = 0;       // a gameplay record every that many frames (0: none)
    int64_t replyAfterFrames = 2;  // its game server's reply delay
};

/// A spell of the network one way between two hosts: from `from` to `until`, each datagram is
/// lost with that probability (1: a cut); only those of the tags named, when some are.
struct Spell {
    Nanos from{0};
    Nanos until{0};
    double loss = 1.0;
    std::string tags;
};

/// The network one way, from one host to another.
struct LinkPlan {
    Nanos latency{100'000};
    Nanos jitter{0};     // more delay, up to this much, drawn for each datagram (reorders them)
    double loss = 0.0;   // each datagram, outside every spell
    double duplicate = 0.0;
    std::vector<Spell> spells;
};

/// Words of host `of` sent again toward host `to` from its port, every `every` from `from` to
/// `until`: its latest announcement to that host (`latest`) or any earlier datagram it sent
/// there; as it was, or (`waits`) an 'F' saying that it waits for another peer.
struct Replay {
    size_t of = 0, to = 0;
    Nanos from{0}, until{0}, every{20'000'000};
    bool latest = true;
    bool waits = false;
};

struct Schedule {
    uint64_t seed = 0;
    std::vector<HostPlan> hosts;
    std::vector<std::vector<LinkPlan>> links;  // [from][to]
    std::vector<Replay> replays;
    /// What the schedule holds, a line each, for a failing run's report.
    [[nodiscard]] std::string Describe() const;
};

/// A schedule drawn from the seed: two or three hosts, their patiences, their events, and what
/// goes wrong with them and between them.
Schedule RandomSchedule(uint64_t seed);

/// What became of one host.
struct HostOutcome {
    int exitCode = -1;   // -9: killed
    std::string error;   // its error line, if any
    std::string log;     // what it wrote on stderr
    std::vector<Nanos> ran;  // when it had run each frame
};

struct Report {
    std::vector<HostOutcome> hosts;
    std::vector<std::string> violations;  // the promises broken, one line each
    Nanos lasted{0};                      // the virtual time the run took
    uint64_t datagrams = 0;               // sent in all
    /// The schedule, every host's outcome and the violations.
    [[nodiscard]] std::string Text(const Schedule& schedule) const;
};

/// Plays the schedule to its end.
Report Simulate(const Schedule& schedule);

}  // namespace gchost::sim
