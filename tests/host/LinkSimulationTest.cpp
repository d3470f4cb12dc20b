// Linked hosts played on virtual time over a simulated network (host/LinkSimulation.h): random
// schedules drawn from seeds, each checked against the linked hosts' promises, and the
// schedules of the faults found before, each of which broke one of them.
//
// GAMECORE_LINK_SIM_SEED=N plays schedule N alone and prints what became of it;
// GAMECORE_LINK_SIM_SCHEDULES=N sets how many schedules the sweep plays; GAMECORE_LINK_SIM_TRACE=1
// prints every datagram sent and every peer lost; GAMECORE_LINK_SIM_SHOW=1 prints what became of
// each fixed schedule.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/LinkSimulation.h"

namespace gchost::sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kSchedules = 400;
#else
constexpr uint64_t kSchedules = 4000;
#endif
constexpr uint64_t kShards = 4;

std::optional<uint64_t> FromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::strtoull(text, nullptr, 10);
}

/// The report of a schedule that broke a promise, with how to play it again.
std::string Failed(const Schedule& schedule, const Report& report) {
    return report.Text(schedule) + "play it again: GAMECORE_LINK_SIM_SEED=" + std::to_string(schedule.seed) +
           " build/dev/tests/gamecore_tests --gtest_filter='LinkSimulation*Sweep*'\n";
}

struct LinkSimulationSweep : ::testing::TestWithParam<uint64_t> {};

// Every schedule keeps every promise; each shard plays its share of the seeds.
TEST_P(LinkSimulationSweep, EveryScheduleKeepsTheLinkedHostsPromises) {
    if (const std::optional<uint64_t> seed = FromEnvironment("GAMECORE_LINK_SIM_SEED")) {
        if (GetParam() != 0) GTEST_SKIP() << "the seed plays in shard 0";
        const Schedule schedule = RandomSchedule(*seed);
        const Report report = Simulate(schedule);
        std::cout << report.Text(schedule);
        EXPECT_TRUE(report.violations.empty()) << Failed(schedule, report);
        return;
    }
    const uint64_t count = FromEnvironment("GAMECORE_LINK_SIM_SCHEDULES").value_or(kSchedules);
    const auto began = std::chrono::steady_clock::now();
    uint64_t played = 0, failures = 0, exits0 = 0, hosts = 0;
    for (uint64_t seed = GetParam(); seed < count; seed += kShards) {
        const Schedule schedule = RandomSchedule(seed);
        const Report report = Simulate(schedule);
        ++played;
        for (const HostOutcome& host : report.hosts) {
            ++hosts;
            exits0 += host.exitCode == 0;
        }
        if (!report.violations.empty()) {
            ADD_FAILURE() << Failed(schedule, report);
            if (++failures == 3) break;
        }
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "played " << played << " schedules in " << took << " s (" << static_cast<double>(played) / took << " a second); " << exits0
              << " of " << hosts << " hosts ended 0\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, LinkSimulationSweep, ::testing::Range<uint64_t>(0, kShards));

/// Hosts that play sessions 900 and 901 over a network that loses nothing, each a frame every
/// `frameTime` to twice that, their races ending a frame apart.
Schedule Linked(size_t hosts, Nanos frameTime, std::vector<Millis> patiences, int64_t frames = 60) {
    Schedule schedule;
    schedule.seed = 0;
    for (size_t i = 0; i < hosts; ++i) {
        HostPlan host;
        host.patience = patiences[i];
        host.frames = frames;
        host.frameTime = frameTime;
        host.sessions = {{900, 0xda25ae8e, 3, 10 + static_cast<int64_t>(i), 20}, {901, 0xda25ae8f, 25, 32 + static_cast<int64_t>(i), 45}};
        schedule.hosts.push_back(host);
    }
    schedule.links.assign(hosts, std::vector<LinkPlan>(hosts));
    return schedule;
}

constexpr Nanos kFast{500'000};        // frames as fast as the pace allows
constexpr Nanos kPaced{16'666'667};    // --realtime at 60 frames a second

/// Plays the schedule: it keeps every promise (GAMECORE_LINK_SIM_SHOW=1 prints what became of it).
void ExpectKept(const Schedule& schedule) {
    const Report report = Simulate(schedule);
    if (std::getenv("GAMECORE_LINK_SIM_SHOW") != nullptr) std::cout << report.Text(schedule);
    EXPECT_TRUE(report.violations.empty()) << report.Text(schedule);
}

// B starts first, and is stopped (SIGSTOP) for 4 s in its start wait, after A heard its start and
// before any word of A reached it. A (patience 1 s) runs its frame 0, whose words wait in B's
// socket, and loses B; its words that it gave B up are lost. B, back, takes A's start and frame 0
// from its socket, and then hears nothing more: it was away for longer than A's patience before
// it knew that patience, and must not end as the host that stayed, holding verdicts of its own
// beside A's.
TEST(LinkSimulation, AHostAwayBeforeItKnewItsPeersPatienceNeverEndsAsTheHostThatStayed) {
    Schedule schedule = Linked(2, kFast, {Millis(1000), Millis(2000)});
    schedule.hosts[0].startAt = milliseconds(30);
    schedule.hosts[1].stops.push_back({Nanos(60'500'000), seconds(4), 0});
    schedule.links[0][1].spells = {{Nanos(0), Nanos(60'200'000), 1.0, ""}, {Nanos(60'200'000), seconds(10000), 1.0, "L"}};
    ExpectKept(schedule);
}

// A is killed mid-run; from then on B receives from A's port, every 20 ms for a minute, A's last
// announcement saying that it waits for another peer. No word keeps a wait open: B loses A within
// the bound, and ends 0 as the host that stayed.
TEST(LinkSimulation, AWordRepeatedFromADeadPeersPortKeepsNoWaitOpen) {
    for (const Millis patience : {Millis(1000), Millis(2000)}) {
        SCOPED_TRACE(patience.count());
        Schedule schedule = Linked(2, kPaced, {patience, patience});
        schedule.hosts[0].kill = Kill{milliseconds(400), 0};
        schedule.replays.push_back({0, 1, milliseconds(400), seconds(70), milliseconds(20), true, true});
        ExpectKept(schedule);
    }
}

// Three hosts at 60 frames a second, C stopped for 3 s mid-run; A's patience is 0.2 s or 0.24 s,
// B's 2 s. A loses C, and B, which only waits for C, is not lost by A however long it waits:
// A's patience is kept.
TEST(LinkSimulation, AShortPatienceLosesNoHostThatOnlyWaitsForAStalledOne) {
    for (const Millis patience : {Millis(200), Millis(240)}) {
        SCOPED_TRACE(patience.count());
        Schedule schedule = Linked(3, kPaced, {patience, Millis(2000), Millis(2000)});
        schedule.hosts[2].stops.push_back({milliseconds(600), seconds(3), 0});
        ExpectKept(schedule);
    }
}

// Two hosts, the link between them cut both ways mid-run and whole again within their patience
// (all but its last 32nd): neither loses the other, and both end 0 with one verdict.
TEST(LinkSimulation, ACutHealedWithinThePatienceLosesNoHost) {
    const struct {
        Millis patience;
        Nanos cut;
    } cases[] = {{Millis(2000), milliseconds(1800)}, {Millis(2000), milliseconds(1850)}, {Millis(5000), milliseconds(4800)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cut.count()) + " ns at " + std::to_string(c.patience.count()) + " ms");
        Schedule schedule = Linked(2, kPaced, {c.patience, c.patience});
        for (auto [a, b] : {std::pair<size_t, size_t>{0, 1}, {1, 0}}) schedule.links[a][b].spells.push_back({milliseconds(400), milliseconds(400) + c.cut, 1.0, ""});
        ExpectKept(schedule);
    }
}

// B tells a patience of 1 ms and is then killed: A's frames (at 60 a second) are no absence
// longer than any patience the link can keep, and A ends 0 as the host that stayed.
TEST(LinkSimulation, APatienceTooShortToKeepIsReadAsTheFloor) {
    Schedule schedule = Linked(2, kPaced, {Millis(1000), Millis(1000)});
    schedule.hosts[1].told = Millis(1);
    schedule.hosts[1].kill = Kill{milliseconds(400), 0};
    ExpectKept(schedule);
}

// Schedules of the sweep's own generator that once broke a promise: a host stopped between
// finding its peer silent and losing it; hosts whose two peers both waited for a stopped one with
// a small socket, which had to hold each peer's word that it was given up.
TEST(LinkSimulation, SweepSchedulesThatOnceBrokeAPromiseKeepThemAll) {
    for (const uint64_t seed : {2030484u, 39899u, 2000242u, 2004401u}) {
        SCOPED_TRACE(seed);
        ExpectKept(RandomSchedule(seed));
    }
}

/// Two hosts at full speed, each one event under session 900 from frame 3 to frame 446 of 450,
/// their races ending on frames 440 and 441, the link cut both ways for `cut` from `at` (about
/// frame 430).
Schedule CutApart(Millis patience, Nanos at, Nanos cut) {
    Schedule schedule = Linked(2, kFast, {patience, patience}, 450);
    for (size_t i = 0; i < 2; ++i) schedule.hosts[i].sessions = {{900, 0xda25ae8e, 3, 440 + static_cast<int64_t>(i), 446}};
    for (auto [a, b] : {std::pair<size_t, size_t>{0, 1}, {1, 0}}) schedule.links[a][b].spells.push_back({at, at + cut, 1.0, ""});
    return schedule;
}

// The link cut both ways a little longer than the patience while an event is under way, then
// whole again before either host could end: each lost the other as silent, and the hosts, which
// would run their last frames alone within a moment, still tell the other and listen for it for
// its patience after the loss. The first to hear the other's word that it was given up fails (both,
// when their words cross), and only the other may end 0 as the host that stayed: never both.
TEST(LinkSimulation, ACutHealedSoonAfterBothHostsLostEachOtherLeavesNoTwoThatStayed) {
    const struct {
        Millis patience;
        Nanos cut;
    } cases[] = {{Millis(100), milliseconds(115)}, {Millis(1000), milliseconds(1050)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.patience.count()) + " ms");
        const Schedule schedule = CutApart(c.patience, milliseconds(400), c.cut);
        const Report report = Simulate(schedule);
        EXPECT_TRUE(report.violations.empty()) << report.Text(schedule);
        ASSERT_EQ(report.hosts.size(), 2u);
        EXPECT_FALSE(report.hosts[0].exitCode == 0 && report.hosts[1].exitCode == 0) << report.Text(schedule);
    }
}

// A host whose run was done before any frame was shared (it had no frame to run) gives up the
// host that waits for it sooner than that host gives it up: the host that waited fails all the
// same, saying so, rather than race alone; and, failing at that word, it says that the peer gave
// it up, not that it waited out its own patience for a new run there.
TEST(LinkSimulation, AHostWhosePeerRanNoFrameFailsWhicheverGivesUpFirst) {
    for (const bool peerFirst : {true, false}) {
        SCOPED_TRACE(peerFirst);
        Schedule schedule = Linked(2, kFast, {Millis(2000), Millis(2000)});
        schedule.hosts[1].frames = 0;
        schedule.hosts[1].sessions.clear();
        schedule.hosts[peerFirst ? 1 : 0].patience = Millis(1000);
        const Report report = Simulate(schedule);
        EXPECT_TRUE(report.violations.empty()) << report.Text(schedule);
        EXPECT_EQ(report.hosts[0].exitCode, 1) << report.Text(schedule);
        EXPECT_NE(report.hosts[0].error.find("was done before any frame was shared"), std::string::npos) << report.Text(schedule);
        // Its own patience (1 s) ran out first, or the peer's word that it gave this host up came first.
        const std::string said = peerFirst ? "it ran its frames, and then gave this host up; start" : "no new run came on its port for 1 s";
        EXPECT_NE(report.hosts[0].error.find(said), std::string::npos) << report.Text(schedule);
    }
}

// A host stopped mid-race for longer than its peer's long patience, its socket holding 64
// datagrams: the peer's repeats, paced by that whole patience from its wait's start, leave room
// for its word that it gave the host up, which the host finds when it is continued.
TEST(LinkSimulation, AHostStoppedForALongPatienceFindsTheWordThatItWasGivenUp) {
    Schedule schedule = Linked(2, kPaced, {Millis(20000), Millis(20000)});
    schedule.hosts[1].socketDatagrams = 64;
    schedule.hosts[1].stops.push_back({milliseconds(600), seconds(21), 0});
    const Report report = Simulate(schedule);
    EXPECT_TRUE(report.violations.empty()) << report.Text(schedule);
    EXPECT_EQ(report.hosts[0].exitCode, 0) << report.Text(schedule);
    EXPECT_NE(report.hosts[1].error.find("gave this host up after its frame"), std::string::npos) << report.Text(schedule);
}

// B's announcements never reach A, the only run ever on its port: B, which heard A's start, runs
// its frame 0 and gives A up. A fails its start saying that B gave this very host up, not that
// B is in a run under way with an earlier host of its port.
TEST(LinkSimulation, AHostGivenUpBeforeItHeardItsPeerIsToldThatThePeerGaveItUp) {
    Schedule schedule = Linked(2, kFast, {Millis(1000), Millis(1000)});
    schedule.links[1][0].spells.push_back({Nanos(0), seconds(10000), 1.0, "F"});
    const Report report = Simulate(schedule);
    EXPECT_TRUE(report.violations.empty()) << report.Text(schedule);
    EXPECT_EQ(report.hosts[0].exitCode, 1) << report.Text(schedule);
    EXPECT_NE(report.hosts[0].error.find("gave this host up after its frame 1, before this host's first frame"), std::string::npos)
        << report.Text(schedule);
}

}  // namespace
}  // namespace gchost::sim
