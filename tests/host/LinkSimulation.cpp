#include "host/LinkSimulation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "host/Fiber.h"
#include "linked/LinkedRun.h"
#include "linked/LinkedSessions.h"
#include "net/ArbitrationRelay.h"
#include "net/Datagrams.h"
#include "net/GameplayRecord.h"
#include "net/PeerLink.h"
#include "runtime/HostApp.h"
#include "server/GameServer.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace gchost::sim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr uint16_t kBasePort = 41001;
// The virtual clock's reading at the simulation's start, as a machine's steady clock that has
// run a while reads.
constexpr Nanos kEpoch = seconds(1000);
// A run that has not ended by then hangs.
constexpr Nanos kHorizon = seconds(600);
#ifdef GAMECORE_FIBER_ASAN
constexpr size_t kStack = size_t{4} << 20;
#else
constexpr size_t kStack = size_t{1} << 20;
#endif
constexpr int64_t kAwaitDone = std::numeric_limits<int64_t>::max();
// How much later than the bound a wait may end: the reading after the bound, and the network.
constexpr Nanos kWaitSlack = milliseconds(50);
// How long a host that lost a peer as silent still tells it so, and listens for its word, once
// it has run its frames: a second after the loss.
constexpr Nanos kListenAfterLoss = seconds(1);
// The offset of an 'F''s flags: the tag, frame, run, start, layout, the two counts, the patience,
// the event's session, key, laps and three digests.
constexpr size_t kFlagsAt = 1 + 8 + 8 + 8 + 4 + 8 * 9;
constexpr uint8_t kWaitsForAnother = 4;

uint16_t PortOf(size_t host) { return static_cast<uint16_t>(kBasePort + host); }
int64_t PersonaOf(size_t host) { return 4'294'967'301LL + static_cast<int64_t>(host); }
std::string NameOf(size_t host) { return std::string(1, static_cast<char>('A' + host)); }

double Seconds(Nanos time) { return std::chrono::duration<double>(time).count(); }
std::string SecondsText(Nanos time) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(4);
    text << Seconds(time) << " s";
    return text.str();
}

/// splitmix64: the same numbers on every platform.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
    bool Chance(double p) { return Unit() < p; }
    Nanos Between(Nanos from, Nanos to) { return from + Nanos(static_cast<int64_t>(Unit() * static_cast<double>((to - from).count()))); }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }
};

/// A host's process killed: not a std::exception, so that only its program's top catches it.
struct Killed {};

int64_t ReadFrame(std::span<const uint8_t> datagram) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(datagram[1 + i]) << (8 * i);
    return static_cast<int64_t>(bits);
}

class Simulation;

/// What one host's run is and has done.
struct HostRun {
    size_t index = 0;
    const HostPlan* plan = nullptr;
    std::unique_ptr<World> world;
    std::unique_ptr<Fiber> fiber;
    bool started = false, ended = false;
    Nanos wakeAt{0};
    bool wakeOnDatagram = false;
    std::deque<std::pair<uint16_t, std::vector<uint8_t>>> inbox;
    size_t nextStop = 0;
    uint32_t stopSkip = 0, killSkip = 0;
    bool killed = false, ending = false;
    Nanos stopped{0};  // the time it spent stopped so far
    Nanos startedAt{0};  // less the time it spent stopped before
    Nanos endedAt{Nanos::max()};
    Nanos lastReadAt{Nanos::max()};  // when it last read the link, before it wrote its account and exited

    // What it did, as the simulation saw it.
    PeerLink* link = nullptr;                   // while it has one
    int64_t announced = PeerState::kUnheard;    // the latest frame it announced ('F' or 'D' sent)
    std::vector<Nanos> ran;                     // when it had run each frame
    struct Gap {
        Nanos from{0}, to{0};
        int64_t announced = PeerState::kUnheard;  // the latest frame it had announced then
        std::vector<bool> linked;                 // each host linked with it then, as its link says
    };
    std::vector<Gap> gaps;  // the times it read nothing: stops and frames that ran long
    struct Loss {
        Nanos at{0};
        std::string reason;
        Millis patience{0};  // the lost host's patience, as its words told it here (0: untold)
    };
    std::vector<std::optional<Loss>> lost;       // each host it lost, by index
    std::vector<bool> heardGivenUp;              // each host whose word that it gave this one up came
    std::map<int64_t, HeldVerdict> verdicts;     // the verdict it holds of each session
    std::map<int64_t, Nanos> heldAt, enteredAt, overAt, recordAt;
    std::map<std::pair<size_t, int64_t>, Nanos> toldAt;  // each host's verdict of a session, when it came

    // Its waits, for the bound.
    std::optional<int64_t> awaiting;  // the frame a wait is for (-1: the start), or kAwaitDone
    Nanos stallFrom{0};
    std::vector<std::tuple<int64_t, bool, bool>> signature;
    bool stallSaid = false;

    HostOutcome outcome;
};

class SimDatagrams;

class Simulation {
public:
    explicit Simulation(const Schedule& schedule)
        : schedule_(schedule), random_{schedule.seed * 0x2545F4914F6CDD1Dull + 1}, trace_(std::getenv("GAMECORE_LINK_SIM_TRACE") != nullptr) {
        const size_t n = schedule.hosts.size();
        hosts_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            HostRun& host = hosts_[i];
            host.index = i;
            host.plan = &schedule.hosts[i];
            host.world = std::make_unique<World>();
            host.lost.resize(n);
            host.heardGivenUp.assign(n, false);
            if (!host.plan->stops.empty()) host.stopSkip = host.plan->stops.front().skip;
            if (host.plan->kill) host.killSkip = host.plan->kill->skip;
        }
        logs_.assign(n, std::vector<std::deque<std::vector<uint8_t>>>(n));
        givenUpArrived_.assign(n, std::vector<std::vector<Nanos>>(n));
        replaysAt_.reserve(schedule.replays.size());
        for (const Replay& replay : schedule.replays) replaysAt_.push_back(replay.from);
        for (const HostPlan& plan : schedule.hosts) maxPatience_ = std::max(maxPatience_, Nanos(plan.patience));
    }

    ~Simulation() {
        for (HostRun& host : hosts_) {
            // Worlds go with their objects; each while it is the world.
            World* outer = detail::g_world;
            detail::g_world = host.world.get();
            host.world.reset();
            detail::g_world = outer;
        }
    }

    Report Run();

    // From a host's fiber.
    void Act(size_t host);
    void Block(size_t host, Nanos until, bool onDatagram);
    void Send(size_t from, uint16_t port, std::span<const uint8_t> datagram);
    std::optional<Datagrams::Received> Take(size_t host, std::span<uint8_t> buffer);
    void Waiting(size_t host);
    [[nodiscard]] Nanos Now() const { return now_; }

private:
    void Program(size_t host);
    void Play(size_t host);
    void Frame(size_t host, int64_t frame, PeerLink& link, LinkedSessions& sessions);
    void Wire(size_t host, PeerLink& link, LinkedSessions& sessions);
    void Resume(size_t host);
    void Observe(size_t host);
    void Deliver();
    void Transmit(size_t from, size_t to, std::vector<uint8_t> datagram, bool lossless);
    void ReplayDue();
    [[nodiscard]] Nanos NextReplay() const;
    void Violation(std::string text) {
        if (std::find(violations_.begin(), violations_.end(), text) == violations_.end()) violations_.push_back(std::move(text));
    }
    void Check();
    [[nodiscard]] bool Plays(size_t host, int64_t session) const;
    /// A time the host was away (after its first word) longer than the peer's patience, while the
    /// peer was there and linked with it, ended before `before`, after which the peer made no
    /// progress with it before `before`.
    [[nodiscard]] std::optional<HostRun::Gap> AwayFrom(size_t host, size_t peer, Nanos before) const;
    [[nodiscard]] std::optional<std::string> Unsettled(size_t host, size_t peer, Nanos at) const;
    [[nodiscard]] bool Clean(size_t host) const;
    /// Two hosts that lost each other as silent, neither of which heard the other's word that it
    /// gave it up, because the link between them lost every such word both ways for as long as
    /// each listened for it as the link documents: the link cannot tell a cut from a host gone.
    [[nodiscard]] bool CutApart(size_t host, size_t peer) const;
    [[nodiscard]] bool Quiet() const;

    const Schedule& schedule_;
    Random random_;
    std::vector<HostRun> hosts_;
    Nanos now_{0};
    uint64_t order_ = 0;
    std::map<std::pair<int64_t, uint64_t>, std::tuple<size_t, uint16_t, std::vector<uint8_t>>> flights_;  // by arrival
    std::vector<std::vector<std::deque<std::vector<uint8_t>>>> logs_;  // [from][to]: what was sent, the latest last
    std::vector<std::vector<std::vector<Nanos>>> givenUpArrived_;       // [from][to]: when each 'L' reached the other's socket
    std::vector<Nanos> replaysAt_;
    std::vector<std::string> violations_;
    Nanos maxPatience_{0};
    uint64_t datagrams_ = 0;
    bool aborting_ = false;
    World* outer_ = nullptr;
    bool trace_ = false;  // every datagram sent and every loss, on stderr
};

/// A host's end of the simulated network.
class SimDatagrams final : public Datagrams {
public:
    SimDatagrams(Simulation& simulation, size_t host) : simulation_(simulation), host_(host) {}
    [[nodiscard]] uint16_t Port() const override { return PortOf(host_); }
    bool SendTo(uint16_t port, std::span<const uint8_t> datagram) override {
        simulation_.Act(host_);
        simulation_.Send(host_, port, datagram);
        return true;
    }
    std::optional<Received> Receive(std::span<uint8_t> buffer) override {
        simulation_.Act(host_);
        return simulation_.Take(host_, buffer);
    }
    void Wait(std::chrono::milliseconds timeout) override {
        simulation_.Act(host_);
        simulation_.Waiting(host_);
        simulation_.Block(host_, simulation_.Now() + timeout, true);
    }

private:
    Simulation& simulation_;
    size_t host_;
};

void Simulation::Act(size_t i) {
    HostRun& host = hosts_[i];
    if (host.killed) return;
    if (aborting_ || (host.plan->kill && now_ >= host.plan->kill->at && host.killSkip-- == 0)) {
        host.killed = true;
        if (!host.ending) throw Killed{};
        return;
    }
    const std::vector<Stop>& stops = host.plan->stops;
    while (host.nextStop < stops.size() && now_ >= stops[host.nextStop].at) {
        if (host.stopSkip > 0) {
            --host.stopSkip;
            return;
        }
        const Stop& stop = stops[host.nextStop++];
        if (host.nextStop < stops.size()) host.stopSkip = stops[host.nextStop].skip;
        HostRun::Gap gap{now_, now_ + stop.length, host.announced, std::vector<bool>(hosts_.size(), false)};
        if (host.link != nullptr)
            for (const PeerState& peer : host.link->PeerStates()) gap.linked[peer.port - kBasePort] = peer.Linked();
        host.stopped += stop.length;
        Block(i, now_ + stop.length, false);
        gap.to = now_;
        host.gaps.push_back(gap);
    }
}

void Simulation::Block(size_t i, Nanos until, bool onDatagram) {
    HostRun& host = hosts_[i];
    if (aborting_) return;
    host.wakeAt = until;
    host.wakeOnDatagram = onDatagram;
    host.fiber->Yield();
}

void Simulation::Send(size_t from, uint16_t port, std::span<const uint8_t> datagram) {
    HostRun& host = hosts_[from];
    if (host.killed) return;
    ++datagrams_;
    if (!datagram.empty() && (datagram[0] == 'F' || datagram[0] == 'D') && datagram.size() >= 9)
        host.announced = std::max(host.announced, ReadFrame(datagram));
    const size_t to = static_cast<size_t>(port) - kBasePort;
    if (port < kBasePort || to >= hosts_.size() || to == from) return;
    std::deque<std::vector<uint8_t>>& log = logs_[from][to];
    log.emplace_back(datagram.begin(), datagram.end());
    if (log.size() > 256) log.pop_front();
    Transmit(from, to, std::vector<uint8_t>(datagram.begin(), datagram.end()), false);
}

void Simulation::Transmit(size_t from, size_t to, std::vector<uint8_t> datagram, bool lossless) {
    const LinkPlan& link = schedule_.links[from][to];
    if (trace_) {
        // An announcement by its frame, a record by its place in its sender's count.
        const bool announcement = datagram[0] == 'F' || datagram[0] == 'D' || datagram[0] == 'L';
        uint64_t place = 0;
        for (size_t b = 0; !announcement && b < 8 && 9 + b < datagram.size(); ++b) place |= static_cast<uint64_t>(datagram[9 + b]) << (8 * b);
        std::cerr << SecondsText(now_) << " " << NameOf(from) << "->" << NameOf(to) << " " << static_cast<char>(datagram[0]) << " "
                  << (announcement && datagram.size() >= 9 ? ReadFrame(datagram) : static_cast<int64_t>(place)) << ", " << datagram.size()
                  << " bytes\n";
    }
    if (!lossless) {
        double loss = link.loss;
        for (const Spell& spell : link.spells)
            if (now_ >= spell.from && now_ < spell.until && (spell.tags.empty() || spell.tags.find(static_cast<char>(datagram.front())) != std::string::npos))
                loss = std::max(loss, spell.loss);
        if (loss >= 1.0 || (loss > 0.0 && random_.Chance(loss))) return;
    }
    const int copies = !lossless && link.duplicate > 0.0 && random_.Chance(link.duplicate) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        const Nanos at = now_ + link.latency + (link.jitter.count() > 0 ? random_.Between(Nanos(0), link.jitter) : Nanos(0));
        flights_.emplace(std::make_pair(at.count(), order_++), std::make_tuple(to, PortOf(from), copy + 1 < copies ? datagram : std::move(datagram)));
    }
}

std::optional<Datagrams::Received> Simulation::Take(size_t i, std::span<uint8_t> buffer) {
    HostRun& host = hosts_[i];
    if (host.inbox.empty()) return std::nullopt;
    auto [from, datagram] = std::move(host.inbox.front());
    host.inbox.pop_front();
    std::memcpy(buffer.data(), datagram.data(), std::min(buffer.size(), datagram.size()));
    return Datagrams::Received{datagram.size(), from};
}

void Simulation::Deliver() {
    while (!flights_.empty() && Nanos(flights_.begin()->first.first) <= now_) {
        auto [to, from, datagram] = std::move(flights_.begin()->second);
        flights_.erase(flights_.begin());
        HostRun& host = hosts_[to];
        // A host that has not started or has ended has no socket: the datagram is lost.
        if (!host.started || host.ended || host.killed || host.inbox.size() >= host.plan->socketDatagrams) continue;
        if (datagram[0] == 'L' && from >= kBasePort && from - kBasePort < hosts_.size()) givenUpArrived_[from - kBasePort][to].push_back(now_);
        host.inbox.emplace_back(from, std::move(datagram));
    }
}

Nanos Simulation::NextReplay() const {
    Nanos next = Nanos::max();
    for (size_t r = 0; r < schedule_.replays.size(); ++r)
        if (replaysAt_[r] <= schedule_.replays[r].until) next = std::min(next, replaysAt_[r]);
    return next;
}

void Simulation::ReplayDue() {
    for (size_t r = 0; r < schedule_.replays.size(); ++r) {
        const Replay& replay = schedule_.replays[r];
        while (replaysAt_[r] <= now_ && replaysAt_[r] <= replay.until) {
            replaysAt_[r] += replay.every;
            const std::deque<std::vector<uint8_t>>& log = logs_[replay.of][replay.to];
            std::vector<uint8_t> datagram;
            if (replay.latest) {
                for (auto it = log.rbegin(); it != log.rend() && datagram.empty(); ++it)
                    if (!it->empty() && (*it)[0] == 'F') datagram = *it;
            } else if (!log.empty()) {
                datagram = log[random_.Below(log.size())];
            }
            if (datagram.empty()) continue;
            if (replay.waits && datagram[0] == 'F' && datagram.size() > kFlagsAt) datagram[kFlagsAt] |= kWaitsForAnother;
            Transmit(replay.of, replay.to, std::move(datagram), true);
        }
    }
}

void Simulation::Waiting(size_t i) {
    HostRun& host = hosts_[i];
    if (!host.awaiting || host.link == nullptr) return;
    const int64_t awaiting = *host.awaiting;
    if (awaiting == -1) {
        // Its deadline passes on the clock; back from a stop, it ends at once.
        if (!host.stallSaid && now_ - host.stopped - host.startedAt > Nanos(host.plan->startTimeout) + kWaitSlack) {
            host.stallSaid = true;
            Violation(NameOf(i) + "'s start wait lasted past its --start-timeout of " + SecondsText(host.plan->startTimeout));
        }
        return;
    }
    std::vector<std::tuple<int64_t, bool, bool>> signature;
    bool awaited = false;
    for (const PeerState& peer : host.link->PeerStates()) {
        signature.emplace_back(peer.finished, peer.done, peer.Linked());
        awaited = awaited || (peer.Linked() && !peer.done && (awaiting == kAwaitDone || peer.finished < awaiting));
    }
    const Nanos listened = now_ - host.stopped;
    if (!awaited || signature != host.signature) {
        host.signature = std::move(signature);
        host.stallFrom = listened;
        return;
    }
    const Nanos bound = Nanos(host.plan->patience) + maxPatience_ * static_cast<int64_t>(hosts_.size() - 1) + kWaitSlack;
    if (!host.stallSaid && listened - host.stallFrom > bound) {
        host.stallSaid = true;
        Violation(NameOf(i) + " waited " + SecondsText(listened - host.stallFrom) + " (of the time it listened, from " +
                  SecondsText(now_ - (listened - host.stallFrom)) + ") " +
                  (awaiting == kAwaitDone ? std::string("to finish") : "for frame " + std::to_string(awaiting)) +
                  " without a peer it awaits making progress or being lost: longer than the bound of " + SecondsText(bound - kWaitSlack) +
                  " (its patience, and the longest one for each peer)");
    }
}

bool Simulation::Plays(size_t host, int64_t session) const {
    const HostPlan& plan = schedule_.hosts[host];
    return std::any_of(plan.sessions.begin(), plan.sessions.end(), [&](const SessionPlan& s) { return s.session == session && s.enter < plan.frames; });
}

void Simulation::Program(size_t i) {
    try {
        Play(i);
    } catch (const Killed&) {
    }
    HostRun& host = hosts_[i];
    host.link = nullptr;
    if (host.killed) {
        host.outcome.exitCode = -9;
        host.outcome.error = "killed";
    }
}

void Simulation::Wire(size_t i, PeerLink& link, LinkedSessions& sessions) {
    World& world = *hosts_[i].world;
    GameServer& server = world.server;
    // As the game server's frame driver wires them for a linked run.
    server.relay = [&link, &world](int64_t session, const RecordData& record) {
        const uint32_t key = world.server.EventOf(session).value_or(0);
        if (auto body = EncodeArbitration(session, record, key)) link.SendArbitration(*body);
    };
    server.tellVerdict = [this, i, &link, &sessions](const HeldVerdict& verdict) {
        if (auto body = EncodeVerdict(verdict)) link.SendVerdict(*body);
        hosts_[i].verdicts[verdict.eventSessionId] = verdict;
        hosts_[i].heldAt[verdict.eventSessionId] = now_;
        sessions.Held(verdict);
    };
    server.playedBefore = [&sessions](int64_t session) { return sessions.KeyOf(session); };
    server.linkedPeers = [&link] {
        std::vector<uint16_t> linked;
        for (const PeerState& peer : link.PeerStates())
            if (!peer.lost && !peer.done) linked.push_back(peer.port);
        return linked;
    };
    server.peerPersona = [&link](uint16_t port) -> std::optional<int64_t> {
        for (const PeerState& peer : link.PeerStates())
            if (peer.port == port) return peer.persona;
        return std::nullopt;
    };
    server.localPersona = [persona = PersonaOf(i)]() -> std::optional<int64_t> { return persona; };
    server.runsSession = [&world](int64_t session) {
        const std::optional<GameServer::Entered>& current = world.server.Current();
        return current && current->eventSessionId == session && !current->over;
    };
    world.net.onRelayed = [&world](uint16_t peer, std::span<const uint8_t> body) { world.server.ReceiveRelayed(peer, body); };
    world.net.onVerdict = [this, i, &sessions](uint16_t peer, std::span<const uint8_t> body) {
        if (const std::optional<HeldVerdict> told = DecodeVerdict(body))
            hosts_[i].toldAt.emplace(std::make_pair(static_cast<size_t>(peer - kBasePort), told->eventSessionId), now_);
        sessions.Told(peer, body);
    };
    world.net.onSessions = [&sessions](uint16_t peer, std::span<const uint8_t> body) { sessions.Plays(peer, body); };
}

void Simulation::Play(size_t i) {
    HostRun& host = hosts_[i];
    const HostPlan& plan = *host.plan;
    World& world = TheWorld();
    for (size_t j = 0; j < hosts_.size(); ++j)
        world.gameplay.AddOpponent(j == i ? OpponentKind::LocalHuman : OpponentKind::RemoteHuman, PersonaOf(j), NameOf(j));
    for (const SessionPlan& session : plan.sessions)
        if (session.enter < plan.frames) world.server.sessionsToPlay.push_back(session.session);
    world.server.replyAfterFrames = plan.replyAfterFrames;

    HostOptions options;
    options.listenPort = PortOf(i);
    for (size_t j = 0; j < hosts_.size(); ++j)
        if (j != i) options.peerPorts.push_back(PortOf(j));
    options.peerTimeout = plan.patience;
    options.startTimeout = plan.startTimeout;
    options.frames = plan.frames;
    std::ostringstream out, err;
    HostContext context{options, out, err, nullptr, nullptr, {}};
    auto link = std::make_unique<PeerLink>(
        std::make_unique<SimDatagrams>(*this, i),
        [this, i] {
            Act(i);
            return Clock::time_point(std::chrono::duration_cast<Clock::duration>(kEpoch + now_));
        },
        random_.Next() | 1);
    host.startedAt = now_ - host.stopped;
    const Clock::time_point started = Clock::time_point(std::chrono::duration_cast<Clock::duration>(kEpoch + now_));
    link->SetPeers(options.peerPorts);
    link->SetPatience(plan.told.value_or(plan.patience));
    host.link = link.get();
    context.link = link.get();
    auto sessions = std::make_unique<LinkedSessions>(*link, world.server.sessionsToPlay);
    context.sessions = sessions.get();
    Wire(i, *link, *sessions);
    // The run, as a host runs it (runtime/HostApp.cpp), its drivers played by Frame.
    int64_t framesRun = 0;
    std::string failure;
    try {
        for (const std::vector<uint8_t>& body : sessions->SessionsToTell()) link->SendSessions(body);
        host.awaiting = -1;
        StartLinkedRun(context, started);
        for (int64_t frame = 0; frame < plan.frames; ++frame) {
            host.awaiting.reset();
            link->Poll(world.net);
            Frame(i, frame, *link, *sessions);
            framesRun = frame + 1;
            Nanos took = plan.frameTime + random_.Between(Nanos(0), plan.frameTime);
            for (const auto& [at, length] : plan.longFrames)
                if (at == frame) took = length;
            Act(i);
            const Nanos from = now_;
            HostRun::Gap gap{from, from + took, host.announced, std::vector<bool>(hosts_.size(), false)};
            for (const PeerState& peer : link->PeerStates()) gap.linked[peer.port - kBasePort] = peer.Linked();
            Block(i, now_ + took, false);
            if (took > milliseconds(50)) host.gaps.push_back(gap);
            host.ran.push_back(now_);
            host.awaiting = frame;
            AwaitLinkedFrame(context, frame, framesRun, plan.frames);
        }
        host.awaiting = kAwaitDone;
        FinishLinkedRun(context, framesRun);
        host.awaiting.reset();
    } catch (const std::exception& error) {
        host.awaiting.reset();
        failure = error.what();
        if (!link->DoneTold()) link->SetDone(DoneReason::Failed);
    }
    // What ends the run, as a host ends it: a failure, then the differences its peers and it saw,
    // then what the run lacks at its end.
    host.ending = true;
    host.lastReadAt = now_;
    std::vector<std::string> lines;
    if (!failure.empty()) lines.push_back(failure);
    else
        for (std::string& mistake : sessions->AtEnd()) lines.push_back(std::move(mistake));
    for (const std::string& difference : sessions->Differences()) lines.push_back(difference);
    for (const std::string& line : lines) host.outcome.error += (host.outcome.error.empty() ? "" : "; ") + line;
    host.outcome.exitCode = lines.empty() ? kExitOk : kExitFailure;
    host.outcome.log = err.str();
    world.server = GameServer();  // its hooks hold the link and the sessions
    world.net.onRelayed = nullptr;
    world.net.onVerdict = nullptr;
    world.net.onSessions = nullptr;
    context.sessions = nullptr;
    sessions.reset();
    // It writes its account before it exits: its last words go out a while after its last reading.
    Random exit{schedule_.seed * 0x9E3779B97F4A7C15ull + i + 1};
    Block(i, now_ + exit.Between(milliseconds(1), milliseconds(30)), false);
    host.link = nullptr;
    link.reset();  // its last words
}

void Simulation::Frame(size_t i, int64_t frame, PeerLink& link, LinkedSessions& sessions) {
    HostRun& host = hosts_[i];
    World& world = TheWorld();
    GameServer& server = world.server;
    world.net.incoming.clear();  // the module's fetch
    for (const SessionPlan& session : host.plan->sessions) {
        if (frame == session.enter) {
            server.PlaysEvent(session.session, session.key);
            host.enteredAt[session.session] = now_;
            // The engine answers the module, as the event sets up, which human drivers are queued.
            for (size_t j = 0; j < hosts_.size(); ++j) {
                if (!Plays(j, session.session)) continue;
                for (HostOpponent* driver : world.gameplay.opponents) {
                    if (driver->personaId != PersonaOf(j)) continue;
                    ++driver->prepares;
                    server.AskedQueued(*driver, (driver->status & 0x400u) == 0);
                }
            }
        }
        if (frame == session.finish) {
            RecordData record;
            record.className = "GameCore.Arbitration.RoutePacket";
            record.fields["PersonaId"] = PersonaOf(i);
            record.fields["FinishReason"] = int64_t{6};  // crossed the finish line
            record.fields["EventDurationInMilliseconds"] = int64_t{50'000 + 700 * static_cast<int64_t>(i) + session.finish};
            server.Receive(session.session, record);
            host.recordAt[session.session] = now_;
        }
        if (frame == session.end) {
            server.EventEnded(session.session);
            host.overAt[session.session] = now_;
            for (size_t j = 0; j < hosts_.size(); ++j)
                if (Plays(j, session.session))
                    for (HostOpponent* driver : world.gameplay.opponents)
                        if (driver->personaId == PersonaOf(j)) ++driver->cleanups;
        }
    }
    if (host.plan->recordEvery > 0 && frame % host.plan->recordEvery == 0) {
        std::vector<uint8_t> payload(8);
        for (int b = 0; b < 8; ++b) payload[b] = static_cast<uint8_t>(static_cast<uint64_t>(frame) >> (8 * b));
        link.Send(MakeGameplayRecord(world.gameplayPort, 0x51A7E000u + static_cast<uint32_t>(i), payload));
    }
    // The game server's part of the frame (server/GameServerDriver.cpp).
    for (const PeerState& peer : link.PeerStates()) server.PeerPlays(peer.port, peer.event);
    if (server.otherEvent) throw std::runtime_error("peer link: " + *server.otherEvent);
    for (const PeerState& peer : link.PeerStates())
        if (const std::optional<PlayedEvent> said = peer.EventAt(frame - 1); said && peer.Linked()) sessions.Compare(peer.port, *said, link.Event());
    sessions.Take();
    server.Frame(frame);
}

void Simulation::Resume(size_t i) {
    HostRun& host = hosts_[i];
    if (!host.started) {
        host.started = true;
        host.fiber = std::make_unique<Fiber>([this, i] { Program(i); }, kStack);
    }
    detail::g_world = host.world.get();
    host.fiber->Resume();
    Observe(i);
    detail::g_world = outer_;
    if (host.fiber->Done()) {
        host.ended = true;
        host.endedAt = now_;
        host.inbox.clear();
    }
}

void Simulation::Observe(size_t i) {
    HostRun& host = hosts_[i];
    if (host.link == nullptr) return;
    for (const PeerState& peer : host.link->PeerStates()) {
        const size_t j = peer.port - kBasePort;
        if (peer.gaveUp) host.heardGivenUp[j] = true;
        if (!peer.lost || host.lost[j]) continue;
        std::string reason = "?";
        for (const LostPeer& lost : host.world->net.lostPeers)
            if (lost.port == peer.port) reason = lost.reason;
        host.lost[j] = HostRun::Loss{now_, reason, peer.patience};
        if (trace_)
            std::cerr << SecondsText(now_) << " " << NameOf(i) << " lost " << NameOf(j) << " (" << reason << "): its frame " << peer.finished
                      << (peer.done ? ", done" : "") << ", records counted " << peer.counted << ", taken " << peer.taken << "\n";
    }
}

Report Simulation::Run() {
    outer_ = detail::g_world;
    for (;;) {
        Nanos next = flights_.empty() ? Nanos::max() : Nanos(flights_.begin()->first.first);
        next = std::min(next, NextReplay());
        size_t runnable = hosts_.size();
        Nanos hostNext = Nanos::max();
        bool live = false;
        for (size_t i = 0; i < hosts_.size(); ++i) {
            const HostRun& host = hosts_[i];
            if (host.ended) continue;
            live = true;
            const Nanos at = !host.started ? host.plan->startAt : host.wakeOnDatagram && !host.inbox.empty() ? now_ : host.wakeAt;
            if (at < hostNext) {
                hostNext = at;
                runnable = i;
            }
        }
        if (!live) break;
        if (!aborting_ && std::min(next, hostNext) > kHorizon) {
            aborting_ = true;  // every host still running is killed at its next point of action
            Violation("the run had not ended after " + SecondsText(kHorizon) + ": a host hangs");
        }
        if (aborting_) {
            for (size_t i = 0; i < hosts_.size(); ++i)
                if (!hosts_[i].ended && hosts_[i].started) Resume(i);
                else if (!hosts_[i].started) hosts_[i].ended = true;
            continue;
        }
        if (next <= hostNext) {
            now_ = std::max(now_, next);
            ReplayDue();
            Deliver();
            continue;
        }
        now_ = std::max(now_, hostNext);
        Resume(runnable);
    }
    detail::g_world = outer_;
    Check();
    Report report;
    for (const HostRun& host : hosts_) {
        report.hosts.push_back(host.outcome);
        report.hosts.back().ran = host.ran;
    }
    report.violations = violations_;
    report.lasted = now_;
    report.datagrams = datagrams_;
    return report;
}

std::optional<HostRun::Gap> Simulation::AwayFrom(size_t h, size_t p, Nanos before) const {
    const HostRun& host = hosts_[h];
    const HostRun& peer = hosts_[p];
    for (const HostRun::Gap& gap : host.gaps) {
        // Before its first word no peer awaits it; and the peer must have been there meanwhile.
        if (gap.to > before || gap.announced == PeerState::kUnheard || gap.to - gap.from <= Nanos(peer.plan->patience) + milliseconds(1)) continue;
        if (!gap.linked[p] || !peer.started || peer.plan->startAt >= gap.to || peer.endedAt <= gap.from) continue;
        // The peer made progress with it since: it ran the second frame after the one this host had
        // announced, while this host was linked with it there.
        const int64_t second = std::max<int64_t>(gap.announced, -2) + 2;
        const Nanos peerLost = peer.lost[h] ? peer.lost[h]->at : Nanos::max();
        if (second >= 0 && static_cast<size_t>(second) < peer.ran.size() && peer.ran[second] < std::min(before, peerLost)) continue;
        return gap;
    }
    return std::nullopt;
}

std::optional<std::string> Simulation::Unsettled(size_t h, size_t p, Nanos at) const {
    const HostRun& host = hosts_[h];
    for (const SessionPlan& session : host.plan->sessions) {
        const int64_t id = session.session;
        if (!Plays(h, id) || !Plays(p, id)) continue;
        const auto entered = host.enteredAt.find(id);
        if (entered == host.enteredAt.end() || entered->second >= at) return "session " + std::to_string(id) + " was still to come there";
        const auto over = host.overAt.find(id);
        if (over == host.overAt.end() || over->second >= at) return "session " + std::to_string(id) + " was under way there";
        if (host.recordAt.count(id) == 0) continue;
        const auto held = host.heldAt.find(id);
        const auto told = host.toldAt.find({p, id});
        if (held == host.heldAt.end() || held->second >= at || told == host.toldAt.end() || told->second >= at)
            return "the verdicts of session " + std::to_string(id) + " were not compared there";
    }
    return std::nullopt;
}

bool Simulation::Clean(size_t h) const {
    const HostPlan& plan = schedule_.hosts[h];
    if (!plan.stops.empty() || plan.kill || !plan.longFrames.empty() || plan.frameTime > milliseconds(20)) return false;
    for (size_t j = 0; j < hosts_.size(); ++j) {
        if (j == h) continue;
        // Records are taken in their sender's order, so a network that reorders them delays a
        // peer's frames (loopback never does).
        for (const LinkPlan* link : {&schedule_.links[h][j], &schedule_.links[j][h]})
            if (link->loss > 0.0 || !link->spells.empty() || link->jitter.count() > 0) return false;
    }
    return std::none_of(schedule_.replays.begin(), schedule_.replays.end(), [&](const Replay& r) { return r.of == h || r.to == h; });
}

bool Simulation::Quiet() const {
    Nanos lastStart{0};
    for (const HostPlan& plan : schedule_.hosts) lastStart = std::max(lastStart, plan.startAt);
    for (size_t h = 0; h < hosts_.size(); ++h) {
        const HostPlan& plan = schedule_.hosts[h];
        if (!plan.stops.empty() || plan.kill || !plan.longFrames.empty() || plan.frames != schedule_.hosts[0].frames) return false;
        for (size_t j = 0; j < hosts_.size(); ++j) {
            if (j == h) continue;
            const LinkPlan& link = schedule_.links[h][j];
            if (link.loss > 0.0) return false;
            // A cut healed within the patience of both hosts, less the margin the link documents:
            // the last share-th of it, the repeats a peer is sent unheard shared among a host's peers.
            const Nanos patience = std::min(Nanos(plan.patience), Nanos(schedule_.hosts[j].patience));
            const int64_t share = std::max<int64_t>(1, (static_cast<int64_t>(PeerLink::kUnheardRepeats) - 1) / static_cast<int64_t>(hosts_.size() - 1));
            const Nanos margin = std::max(Nanos(patience / share), Nanos(milliseconds(20))) + milliseconds(30);
            for (const Spell& spell : link.spells)
                if (spell.loss < 1.0 || !spell.tags.empty() || spell.until - spell.from > patience - margin || spell.from < lastStart + milliseconds(100)) return false;
        }
    }
    return schedule_.replays.empty();
}

bool Simulation::CutApart(size_t h, size_t p) const {
    const HostRun& host = hosts_[h];
    const HostRun& peer = hosts_[p];
    if (!host.lost[p] || !peer.lost[h] || host.lost[p]->reason != "silent" || peer.lost[h]->reason != "silent" || host.heardGivenUp[p] ||
        peer.heardGivenUp[h] || AwayFrom(h, p, host.lost[p]->at) || AwayFrom(p, h, peer.lost[h]->at))
        return false;
    // Each tells the other that it is given up, and listens for the other's word, until its last
    // reading of the link, and at least for the time the link gives that after it lost it.
    auto listensUntil = [&](size_t x, size_t y) { return std::max(hosts_[x].lastReadAt, hosts_[x].lost[y]->at + kListenAfterLoss); };
    const Nanos from = std::max(host.lost[p]->at, peer.lost[h]->at);
    const Nanos listened = std::min(listensUntil(h, p), listensUntil(p, h));
    for (auto [x, y] : {std::pair<size_t, size_t>{h, p}, {p, h}}) {
        // The word goes out at the pace of a wait's repeats from the loss, between frames.
        const HostRun::Loss& loss = *hosts_[x].lost[y];
        const Nanos pace = listened - loss.at <= Nanos(PeerLink::kQuickRepeats)
                               ? Nanos(PeerLink::kRepeat)
                               : std::clamp(Nanos(loss.patience) / static_cast<int64_t>(PeerLink::kUnheardRepeats), Nanos(PeerLink::kRepeat),
                                            Nanos(PeerLink::kSlowRepeat));
        const Nanos until = listened - pace - milliseconds(50);
        if (until <= from) continue;
        // A word of x's reached y while y listened for it: y should have heard it.
        for (const Nanos arrived : givenUpArrived_[x][y])
            if (arrived >= from && arrived < until) return false;
        // The link from x to y lost each datagram meanwhile, or might have.
        const LinkPlan& link = schedule_.links[x][y];
        const bool lossy = link.loss > 0.0 || std::any_of(link.spells.begin(), link.spells.end(), [&](const Spell& spell) {
                               return spell.loss > 0.0 && (spell.tags.empty() || spell.tags.find('L') != std::string::npos) && spell.from <= from &&
                                      spell.until >= until;
                           });
        if (!lossy) return false;
    }
    return true;
}

void Simulation::Check() {
    const size_t n = hosts_.size();
    auto verdictText = [](const HeldVerdict& verdict) {
        std::string text;
        for (const HeldVerdict::Entrant& entrant : verdict.entrants)
            text += (text.empty() ? "" : ", ") + std::to_string(entrant.personaId - PersonaOf(0)) + ":" + std::to_string(entrant.ranking);
        return "[" + text + "]";
    };
    for (size_t h = 0; h < n; ++h)
        for (size_t p = 0; p < n; ++p) {
            if (h == p) continue;
            const HostRun& host = hosts_[h];
            const HostRun& peer = hosts_[p];
            // No two hosts end 0 holding different verdicts of one session.
            if (h < p && host.outcome.exitCode == 0 && peer.outcome.exitCode == 0) {
                const bool cutApart = CutApart(h, p);
                for (const auto& [session, verdict] : host.verdicts) {
                    const auto theirs = peer.verdicts.find(session);
                    if (theirs == peer.verdicts.end() || theirs->second == verdict || cutApart) continue;
                    Violation(NameOf(h) + " and " + NameOf(p) + " both ended 0 with different verdicts of session " + std::to_string(session) + ": " +
                              verdictText(verdict) + " and " + verdictText(theirs->second));
                }
            }
            // A host away longer than a peer's patience never ends 0 as the host that stayed.
            if (host.outcome.exitCode == 0 && host.lost[p] && host.lost[p]->reason == "silent") {
                const Nanos lostAt = host.lost[p]->at;
                if (const std::optional<HostRun::Gap> gap = AwayFrom(h, p, lostAt))
                    if (const std::optional<std::string> unsettled = Unsettled(h, p, lostAt))
                        Violation(NameOf(h) + " was away " + SecondsText(gap->to - gap->from) + " from " + SecondsText(gap->from) + ", longer than " +
                                  NameOf(p) + "'s patience, lost it as silent at " + SecondsText(lostAt) + " while " + *unsettled +
                                  ", and ended 0 as the host that stayed");
            }
            // A host that only waited for a stalled peer is never lost: once every peer's start is
            // behind it (frame 0's wait may await a new run on a port whose run failed its start).
            if (host.lost[p] && host.lost[p]->reason == "silent" && Clean(p) && peer.ran.size() > 1 && peer.ran[1] < host.lost[p]->at)
                Violation(NameOf(h) + " lost " + NameOf(p) + " as silent at " + SecondsText(host.lost[p]->at) + ", though " + NameOf(p) +
                          " was never stopped nor slow and every datagram to and from it arrived");
        }
    // Without a fault, or with cuts healed in time, every host ends 0 with one verdict of each session.
    if (Quiet()) {
        for (size_t h = 0; h < n; ++h) {
            const HostRun& host = hosts_[h];
            if (host.outcome.exitCode != 0) Violation(NameOf(h) + " failed (" + host.outcome.error + ") in a run that loses no host");
            for (size_t p = 0; p < n; ++p)
                if (host.lost[p]) Violation(NameOf(h) + " lost " + NameOf(p) + " (" + host.lost[p]->reason + ") in a run that loses no host");
            for (const SessionPlan& session : host.plan->sessions) {
                const auto held = host.verdicts.find(session.session);
                if (held == host.verdicts.end()) {
                    Violation(NameOf(h) + " holds no verdict of session " + std::to_string(session.session) + " in a run that loses no host");
                    continue;
                }
                for (size_t p = 0; p < n; ++p) {
                    const auto theirs = hosts_[p].verdicts.find(session.session);
                    if (theirs != hosts_[p].verdicts.end() && !(theirs->second == held->second))
                        Violation(NameOf(h) + " and " + NameOf(p) + " hold different verdicts of session " + std::to_string(session.session) +
                                  " in a run that loses no host");
                }
            }
        }
    }
    // Two hosts, the only fault one killed after the other had started: the other ends 0.
    if (n == 2 && schedule_.replays.empty()) {
        for (size_t k = 0; k < 2; ++k) {
            const size_t s = 1 - k;
            const HostPlan& killed = schedule_.hosts[k];
            const HostPlan& survivor = schedule_.hosts[s];
            const bool onlyKilled = killed.kill && killed.stops.empty() && survivor.stops.empty() && !survivor.kill && killed.longFrames.empty() &&
                                    survivor.longFrames.empty() && survivor.frameTime <= milliseconds(20) && killed.frames == survivor.frames &&
                                    schedule_.links[0][1].loss == 0.0 && schedule_.links[1][0].loss == 0.0 && schedule_.links[0][1].spells.empty() &&
                                    schedule_.links[1][0].spells.empty();
            if (onlyKilled && hosts_[k].killed && !hosts_[s].ran.empty() && hosts_[s].outcome.exitCode != 0)
                Violation(NameOf(s) + " failed (" + hosts_[s].outcome.error + ") though its only peer was killed, nothing else going wrong");
        }
    }
}

}  // namespace

std::string Schedule::Describe() const {
    std::ostringstream text;
    text << "schedule " << seed << ": " << hosts.size() << " hosts\n";
    for (size_t i = 0; i < hosts.size(); ++i) {
        const HostPlan& h = hosts[i];
        text << "  " << NameOf(i) << ": port " << PortOf(i) << ", starts at " << SecondsText(h.startAt) << ", patience " << SecondsText(h.patience)
             << (h.told ? " (it tells " + SecondsText(*h.told) + ")" : "") << ", start timeout " << SecondsText(h.startTimeout) << ", " << h.frames << " frames of " << SecondsText(h.frameTime) << " to "
             << SecondsText(2 * h.frameTime) << ", socket " << h.socketDatagrams << " datagrams, a record every " << h.recordEvery
             << " frames, reply after " << h.replyAfterFrames << "\n";
        for (const SessionPlan& s : h.sessions)
            text << "    session " << s.session << ": enters at frame " << s.enter << ", finishes at " << s.finish << ", ends at " << s.end << "\n";
        for (const auto& [frame, length] : h.longFrames) text << "    frame " << frame << " takes " << SecondsText(length) << "\n";
        for (const Stop& s : h.stops) text << "    stopped at " << SecondsText(s.at) << " (+" << s.skip << " acts) for " << SecondsText(s.length) << "\n";
        if (h.kill) text << "    killed at " << SecondsText(h.kill->at) << " (+" << h.kill->skip << " acts)\n";
    }
    for (size_t a = 0; a < links.size(); ++a)
        for (size_t b = 0; b < links[a].size(); ++b) {
            if (a == b) continue;
            const LinkPlan& l = links[a][b];
            text << "  " << NameOf(a) << "->" << NameOf(b) << ": latency " << SecondsText(l.latency) << " + up to " << SecondsText(l.jitter) << ", loss "
                 << l.loss << ", duplicates " << l.duplicate << "\n";
            for (const Spell& s : l.spells)
                text << "    loss " << s.loss << (s.tags.empty() ? "" : " of '" + s.tags + "'") << " from " << SecondsText(s.from) << " to "
                     << SecondsText(s.until) << "\n";
        }
    for (const Replay& r : replays)
        text << "  " << NameOf(r.of) << "'s " << (r.latest ? "latest announcement" : "earlier datagrams") << " replayed to " << NameOf(r.to)
             << (r.waits ? ", saying it waits for another peer," : "") << " every " << SecondsText(r.every) << " from " << SecondsText(r.from)
             << " to " << SecondsText(r.until) << "\n";
    return text.str();
}

std::string Report::Text(const Schedule& schedule) const {
    std::ostringstream text;
    text << schedule.Describe();
    text << "ran " << SecondsText(lasted) << " of virtual time, " << datagrams << " datagrams\n";
    for (size_t i = 0; i < hosts.size(); ++i) {
        text << "  " << NameOf(i) << " ended " << hosts[i].exitCode << (hosts[i].error.empty() ? "" : ": " + hosts[i].error) << "\n";
        if (!hosts[i].ran.empty())
            text << "    ran " << hosts[i].ran.size() << " frames, from " << SecondsText(hosts[i].ran.front()) << " to " << SecondsText(hosts[i].ran.back())
                 << "\n";
        std::istringstream log(hosts[i].log);
        for (std::string line; std::getline(log, line);) text << "    " << line << "\n";
    }
    for (const std::string& violation : violations) text << "VIOLATION: " << violation << "\n";
    return text.str();
}

Report Simulate(const Schedule& schedule) {
    Simulation simulation(schedule);
    return simulation.Run();
}

Schedule RandomSchedule(uint64_t seed) {
    Random r{seed};
    Schedule s;
    s.seed = seed;
    const size_t n = r.Chance(0.5) ? 2 : 3;
    const std::vector<int64_t> patiences = {100, 200, 250, 300, 500, 1000, 1000, 2000};
    const bool samePatience = r.Chance(0.4);
    const int64_t shared = r.Pick(patiences);
    const bool paced = r.Chance(0.3);
    const Nanos frameTime = paced ? Nanos(16'666'667) : r.Between(Nanos(50'000), Nanos(1'000'000));
    // One scenario for every host: its events on the same frames, each player's race its own.
    const int64_t sessionCount = 1 + static_cast<int64_t>(r.Below(2));
    std::vector<SessionPlan> sessions;
    int64_t frame = 1 + static_cast<int64_t>(r.Below(8));
    std::vector<std::vector<int64_t>> finishes(n);
    for (int64_t k = 0; k < sessionCount; ++k) {
        SessionPlan plan;
        plan.session = 900 + k;
        plan.key = 0xda25ae8e + static_cast<uint32_t>(k);
        plan.enter = frame;
        int64_t last = frame;
        for (size_t h = 0; h < n; ++h) {
            finishes[h].push_back(frame + 3 + static_cast<int64_t>(r.Below(15)));
            last = std::max(last, finishes[h].back());
        }
        plan.end = last + 8 + static_cast<int64_t>(r.Below(10));
        sessions.push_back(plan);
        frame = plan.end + 1 + static_cast<int64_t>(r.Below(5));
    }
    const int64_t frames = frame + 2 + static_cast<int64_t>(r.Below(10));
    for (size_t h = 0; h < n; ++h) {
        HostPlan plan;
        plan.startAt = r.Between(Nanos(0), milliseconds(300));
        plan.patience = milliseconds(samePatience ? shared : r.Pick(patiences));
        plan.startTimeout = milliseconds(2000 + 1000 * static_cast<int64_t>(r.Below(4)));
        plan.frames = frames;
        plan.frameTime = frameTime;
        plan.socketDatagrams = 64 + r.Below(600);
        plan.recordEvery = r.Chance(0.5) ? 0 : 2 + static_cast<int64_t>(r.Below(10));
        plan.replyAfterFrames = 1 + static_cast<int64_t>(r.Below(4));
        for (size_t k = 0; k < sessions.size(); ++k) {
            SessionPlan mine = sessions[k];
            mine.finish = finishes[h][k];
            plan.sessions.push_back(mine);
        }
        s.hosts.push_back(plan);
    }
    s.links.assign(n, std::vector<LinkPlan>(n));
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b) {
            LinkPlan& link = s.links[a][b];
            link.latency = r.Between(Nanos(20'000), Nanos(500'000));
            if (r.Chance(0.3)) link.jitter = r.Between(Nanos(0), milliseconds(2));
            if (r.Chance(0.2)) link.duplicate = 0.1;
        }
    // About how long the run lasts when nothing goes wrong, and a patience to measure faults by.
    const Nanos length = milliseconds(300) + frames * (frameTime * 3 / 2 + Nanos(300'000));
    auto somePatience = [&] { return Nanos(s.hosts[r.Below(n)].patience); };
    auto faultLength = [&] { return Nanos(static_cast<int64_t>(static_cast<double>(somePatience().count()) * (0.3 + 2.2 * r.Unit()))); };
    auto stop = [&](size_t h) {
        Stop st{r.Between(Nanos(0), length * 6 / 5), faultLength(), static_cast<uint32_t>(r.Below(300))};
        s.hosts[h].stops.push_back(st);
        std::sort(s.hosts[h].stops.begin(), s.hosts[h].stops.end(), [](const Stop& x, const Stop& y) { return x.at < y.at; });
    };
    auto kill = [&](size_t h) {
        s.hosts[h].kill = Kill{r.Between(Nanos(0), length * 6 / 5), static_cast<uint32_t>(r.Below(300))};
        if (r.Chance(0.5)) {
            Replay replay;
            replay.of = h;
            replay.to = (h + 1 + r.Below(n - 1)) % n;
            replay.from = s.hosts[h].kill->at;
            replay.until = replay.from + r.Between(milliseconds(500), seconds(8));
            replay.latest = r.Chance(0.8);
            replay.waits = r.Chance(0.6);
            s.replays.push_back(replay);
        }
    };
    auto spells = [&](double loss, bool cut) {
        const size_t a = r.Below(n);
        const size_t b = (a + 1 + r.Below(n - 1)) % n;
        const Nanos from = r.Between(Nanos(0), length);
        const Nanos until = cut && r.Chance(0.2) ? seconds(10000) : from + (cut ? faultLength() : r.Between(milliseconds(100), seconds(3)));
        s.links[a][b].spells.push_back({from, until, loss, ""});
        if (cut ? r.Chance(0.5) : r.Chance(0.3)) s.links[b][a].spells.push_back({from, until, loss, ""});
    };
    const uint64_t kind = r.Below(14);
    std::vector<uint64_t> kinds;
    if (kind == 8) {
        for (uint64_t k = 0, count = 2 + r.Below(2); k < count; ++k) kinds.push_back(r.Pick(std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}));
    } else {
        kinds.push_back(kind);
    }
    for (const uint64_t k : kinds) switch (k) {
        case 0: break;  // nothing goes wrong
        case 1:         // a host stopped, once or twice
            for (uint64_t i = 0, count = 1 + r.Below(2); i < count; ++i) stop(r.Below(n));
            break;
        case 2: kill(r.Below(n)); break;
        case 3:  // loss, duplicates, reordering
            for (uint64_t i = 0, count = 1 + r.Below(3); i < count; ++i) spells(r.Pick(std::vector<double>{0.3, 0.6, 0.9}), false);
            for (auto& row : s.links)
                for (LinkPlan& link : row) {
                    link.duplicate = std::max(link.duplicate, r.Chance(0.5) ? 0.2 : 0.0);
                    if (r.Chance(0.5)) link.jitter = r.Between(Nanos(0), milliseconds(5));
                }
            break;
        case 4: spells(1.0, true); break;  // a cut, one way or both, healed or not
        case 5: {                          // every host stopped together
            const Nanos at = r.Between(Nanos(0), length);
            const Nanos stopLength = faultLength();
            for (size_t h = 0; h < n; ++h) {
                s.hosts[h].stops.push_back({at, stopLength, static_cast<uint32_t>(r.Below(3))});
                std::sort(s.hosts[h].stops.begin(), s.hosts[h].stops.end(), [](const Stop& x, const Stop& y) { return x.at < y.at; });
            }
            break;
        }
        case 6: {  // a frame that runs long
            const size_t h = r.Below(n);
            s.hosts[h].longFrames.emplace_back(static_cast<int64_t>(r.Below(static_cast<uint64_t>(frames))), faultLength());
            break;
        }
        case 7: {  // a host's words replayed to another, or a run cut short by --frames
            if (r.Chance(0.5)) {
                Replay replay;
                replay.of = r.Below(n);
                replay.to = (replay.of + 1 + r.Below(n - 1)) % n;
                replay.from = r.Between(Nanos(0), length);
                replay.until = replay.from + r.Between(milliseconds(100), seconds(3));
                replay.latest = r.Chance(0.5);
                replay.waits = r.Chance(0.5);
                s.replays.push_back(replay);
            } else {
                s.hosts[r.Below(n)].frames = 1 + static_cast<int64_t>(r.Below(static_cast<uint64_t>(frames)));
            }
            break;
        }
        case 9: {  // a host stopped in its start, and words of one kind lost one way, for good or a while
            s.hosts[r.Below(n)].stops.push_back({r.Between(Nanos(0), milliseconds(400)), faultLength(), static_cast<uint32_t>(r.Below(40))});
            const size_t a = r.Below(n), b = (a + 1 + r.Below(n - 1)) % n;
            const Nanos until = r.Chance(0.5) ? seconds(10000) : r.Between(Nanos(0), length);
            s.links[a][b].spells.push_back({Nanos(0), until, r.Chance(0.5) ? 0.5 : 1.0, r.Pick(std::vector<std::string>{"L", "D", "F", "LD", "V", "S"})});
            break;
        }
        case 10:  // hosts that tell a patience under the shortest the link keeps (and keep that one), one stopped or killed
            for (HostPlan& host : s.hosts)
                if (r.Chance(0.5)) {
                    host.patience = milliseconds(100);
                    host.told = milliseconds(r.Pick(std::vector<int64_t>{0, 1, 50, 99}));
                }
            if (r.Chance(0.5)) stop(r.Below(n));
            else kill(r.Below(n));
            break;
        case 11:  // words of one kind lost one way for a while, twice, and a host stopped
            for (int i = 0; i < 2; ++i) {
                const size_t a = r.Below(n), b = (a + 1 + r.Below(n - 1)) % n;
                const Nanos from = r.Between(Nanos(0), length);
                s.links[a][b].spells.push_back({from, from + faultLength(), r.Chance(0.5) ? 0.5 : 1.0, r.Pick(std::vector<std::string>{"L", "D", "F", "LD", "R", "V"})});
            }
            stop(r.Below(n));
            break;
        case 12: {  // a host's words saying it waits for another replayed toward every other host, often, the host mostly killed
            const size_t h = r.Below(n);
            for (size_t to = 0; to < n; ++to) {
                if (to == h) continue;
                Replay replay;
                replay.of = h;
                replay.to = to;
                replay.from = r.Between(Nanos(0), length);
                replay.until = replay.from + seconds(20);
                replay.every = milliseconds(1 + static_cast<int64_t>(r.Below(30)));
                replay.latest = r.Chance(0.5);
                replay.waits = true;
                s.replays.push_back(replay);
            }
            if (r.Chance(0.7)) s.hosts[h].kill = Kill{r.Between(Nanos(0), length), static_cast<uint32_t>(r.Below(300))};
            break;
        }
        case 13:  // every host stopped near the start, each at a moment of its own, over a lossy network
            for (HostPlan& host : s.hosts) host.stops.push_back({r.Between(Nanos(0), milliseconds(500)), faultLength(), static_cast<uint32_t>(r.Below(20))});
            for (auto& row : s.links)
                for (LinkPlan& link : row) link.loss = r.Chance(0.5) ? 0.3 : 0.0;
            break;
        default: break;
    }
    for (HostPlan& host : s.hosts)
        std::sort(host.stops.begin(), host.stops.end(), [](const Stop& x, const Stop& y) { return x.at < y.at; });
    return s;
}

}  // namespace gchost::sim
