#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>

#include "net/GameplayRecord.h"
#include "net/PeerLink.h"
#include "runtime/HostApp.h"
#include "runtime/MovingWorldDriver.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gchost {
namespace {

using Args = std::vector<std::string>;

TEST(HostArguments, AcceptedForms) {
    std::string error;
    auto options = ParseHostArguments(Args{"--module", "m.so", "--scenario", "s.json", "--frames", "12", "--step", "0.05",
                                           "--json", "--journal", "--realtime", "--listen", "4000", "--peer", "4001",
                                           "--peer", "4002", "--net-probe", "--peer-timeout", "0.25", "--start-timeout", "90"},
                                      error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->modulePath, "m.so");
    EXPECT_EQ(options->scenarioPath, "s.json");
    EXPECT_EQ(options->frames, 12);
    EXPECT_DOUBLE_EQ(options->step, 0.05);
    EXPECT_TRUE(options->json && options->journal && options->realtime && options->netProbe);
    EXPECT_EQ(options->listenPort, 4000);
    EXPECT_EQ(options->peerPorts, (std::vector<uint16_t>{4001, 4002}));
    EXPECT_EQ(options->peerTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(options->startTimeout, std::chrono::seconds(90));

    options = ParseHostArguments(Args{"--module", "m.so", "--frames", "5184000"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->frames, 5184000) << "a day of frames at 60 a second";

    options = ParseHostArguments(Args{"--module", "m.so", "--step", "86400"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_DOUBLE_EQ(options->step, 86400.0) << "a day a frame";

    options = ParseHostArguments(Args{"--module", "m.so"}, error);
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->frames) << "the scenario's, or none";
    EXPECT_DOUBLE_EQ(options->step, 1.0 / 60.0);
    EXPECT_EQ(options->peerTimeout, kPeerPatience);
    EXPECT_EQ(options->startTimeout, kPeerPatience);
    EXPECT_FALSE(options->scenarioPath || options->listenPort || options->json || options->journal);
}

// "--option=value" gives an option its value as "--option value" does, as GNU tools take it;
// an option that takes no value refuses one so given, naming it.
TEST(HostArguments, AValueMayFollowItsOptionAfterAnEqualsSign) {
    std::string error;
    auto options = ParseHostArguments(Args{"--module=m.so", "--scenario=s=1.json", "--frames=12", "--step=0.05", "--listen=4000",
                                           "--peer=4001", "--peer", "4002", "--peer-timeout=0.25", "--start-timeout=90"},
                                      error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->modulePath, "m.so");
    EXPECT_EQ(options->scenarioPath, "s=1.json") << "only the first '=' parts the option from its value";
    EXPECT_EQ(options->frames, 12);
    EXPECT_DOUBLE_EQ(options->step, 0.05);
    EXPECT_EQ(options->listenPort, 4000);
    EXPECT_EQ(options->peerPorts, (std::vector<uint16_t>{4001, 4002}));
    EXPECT_EQ(options->peerTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(options->startTimeout, std::chrono::seconds(90));

    const struct {
        Args args;
        const char* error;
    } refused[] = {
        {{"--module=m", "--json=yes"}, "--json takes no value, not 'yes'"},
        {{"--module=m", "--realtime="}, "--realtime takes no value, not ''"},
        {{"--module=m", "--help=1"}, "--help takes no value, not '1'"},
        {{"--module=m", "--frames="}, "--frames needs a whole number from 0 to 5184000 (a day at 60 frames a second), not ''"},
        {{"--module=m", "--frames=3", "--frames", "4"}, "--frames is given twice"},
        {{"--module=m", "--bogus=1"}, "unknown argument '--bogus=1'"},
        {{"--module="}, "--module needs a path"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        bool help = false;
        EXPECT_FALSE(ParseHostArguments(c.args, error, &help));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(help);
        error.clear();
    }
}

TEST(HostArguments, UsageErrors) {
    const std::vector<Args> cases = {
        {},
        {"--frames", "3"},
        {"--module"},
        {"--module", ""},
        {"--module", "a", "--module", "b"},
        {"--module", "m", "--bogus"},
        {"--module", "m", "extra"},
        {"--module", "m", "--frames"},
        {"--module", "m", "--frames", "-1"},
        {"--module", "m", "--frames", "3x"},
        {"--module", "m", "--frames", "99999999999999999999"},
        {"--module", "m", "--frames", "5184001"},  // more than a day of frames
        {"--module", "m", "--frames", "2000000000"},
        {"--module", "m", "--step", "0"},
        {"--module", "m", "--step", "-0.1"},
        {"--module", "m", "--step", "nan"},
        {"--module", "m", "--step", "inf"},
        {"--module", "m", "--step", "1e999"},
        {"--module", "m", "--step", "1e300"},   // would overflow the clock within the frames allowed
        {"--module", "m", "--step", "86400.5"},  // more than a day a frame
        {"--module", "m", "--scenario", "a", "--scenario", "b"},
        {"--module", "m", "--listen", "0"},
        {"--module", "m", "--listen", "65536"},
        {"--module", "m", "--listen", "4000", "--listen", "4001"},
        {"--module", "m", "--peer", "4001"},
        {"--module", "m", "--net-probe"},
        {"--module", "m", "--peer-timeout", "1"},
        {"--module", "m", "--listen", "4000", "--peer-timeout", "0"},
        {"--module", "m", "--listen", "4000", "--peer-timeout", "0.099"},  // shorter than the link keeps
        {"--module", "m", "--listen", "4000", "--peer-timeout", "nan"},
        {"--module", "m", "--listen", "4000", "--peer-timeout", "1e30"},
        {"--module", "m", "--listen", "4000", "--peer-timeout", "1", "--peer-timeout", "2"},
        {"--module", "m", "--start-timeout", "1"},
        {"--module", "m", "--listen", "4000", "--start-timeout", "0"},
        {"--module", "m", "--listen", "4000", "--start-timeout", "86401"},
        {"--module", "m", "--listen", "4000", "--start-timeout", "1", "--start-timeout", "1"},
        {"--module", "m", "--listen", "4000", "--peer", "4000"},
        {"--module", "m", "--listen", "4000", "--peer", " 4001"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += "[" + a + "]";
        std::string error;
        EXPECT_FALSE(ParseHostArguments(args, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;

        std::ostringstream out, err;
        EXPECT_EQ(RunHost(args, out, err), kExitUsage) << joined;
        EXPECT_EQ(out.str(), "") << joined;
        EXPECT_NE(err.str().find("usage:"), std::string::npos) << joined;
    }
    std::string error;
    ParseHostArguments(Args{"--module", "m", "--step", "1e300"}, error);
    EXPECT_EQ(error, "--step needs a positive number of seconds up to 86400 (a day), not '1e300'");
    // A patience shorter than the peer link keeps is refused, naming the option.
    std::string tooShort, shortest;
    ParseHostArguments(Args{"--module", "m", "--listen", "4000", "--peer-timeout", "0.05"}, tooShort);
    EXPECT_EQ(tooShort, "--peer-timeout needs at least 0.1 s (the shortest patience the peer link keeps), not '0.05'");
    EXPECT_TRUE(ParseHostArguments(Args{"--module", "m", "--listen", "4000", "--peer-timeout", "0.1"}, shortest)) << shortest;
}

/// Notes what the loop does, in order.
struct RecordingDriver final : FrameDriver {
    std::vector<std::string>* calls;
    bool failAtFrame1 = false;
    int signalAtFrame1 = 0;  // raised in frame 1, when not 0
    std::function<void(int64_t)> atFrame;  // called in every frame, when set
    bool* reported = nullptr;  // set when it made its member of the run's document
    explicit RecordingDriver(std::vector<std::string>* c) : calls(c) {}
    void Begin(HostContext& context) override { calls->push_back(context.module ? "begin" : "begin without module"); }
    void Frame(HostContext&, int64_t frame, double step) override {
        calls->push_back("frame " + std::to_string(frame) + " step " + std::to_string(step) + " waiting " +
                         std::to_string(TheWorld().net.incoming.size()));
        if (failAtFrame1 && frame == 1) throw std::runtime_error("driver gave up");
        if (signalAtFrame1 != 0 && frame == 1) std::raise(signalAtFrame1);
        if (atFrame) atFrame(frame);
    }
    void End(HostContext&) override { calls->push_back("end"); }
    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        if (!wanted.Wants("recording")) return;
        document["recording"] = calls->size();
        if (reported != nullptr) *reported = true;
    }
};

struct HostRun : ::testing::Test {
    std::vector<std::string> calls;
    HostHooks hooks;
    std::ostringstream out, err;
    bool failDriver = false;
    int signalDriver = 0;
    std::function<void(int64_t)> atFrame;
    bool reported = false;

    void SetUp() override {
        ResetWorld();
        hooks.loadScenario = [this](const std::string& path, HostContext& context) {
            calls.push_back("scenario " + path + (context.module ? " after" : " before") + " module");
        };
        hooks.makeEngineDriver = [this](HostContext&) {
            auto driver = std::make_unique<RecordingDriver>(&calls);
            driver->failAtFrame1 = failDriver;
            driver->signalAtFrame1 = signalDriver;
            driver->atFrame = atFrame;
            driver->reported = &reported;
            return driver;
        };
    }
    void TearDown() override { ResetWorld(); }

    int Run(Args args) {
        args.insert(args.begin(), {"--module", GAMECORE_MODULE_PATH});
        return RunHost(args, out, err, hooks);
    }
};

TEST_F(HostRun, ScenarioThenModuleThenFramesWithTheStep) {
    ASSERT_EQ(Run({"--scenario", "x.json", "--frames", "3", "--step", "0.25"}), kExitOk) << err.str();
    EXPECT_EQ(calls, (std::vector<std::string>{"scenario x.json before module", "begin", "frame 0 step 0.250000 waiting 0",
                                               "frame 1 step 0.250000 waiting 0", "frame 2 step 0.250000 waiting 0",
                                               "end"}));
    EXPECT_EQ(out.str().rfind("Scripting Initialized!\nRun: 3 frames of 0.2500 s, 0.750 s simulated\n", 0), 0u) << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(HostRun, PeerLinkIsPolledBeforeEachFrame) {
    PeerLink peer{0};
    // The host's port is not known before the run: take a free one and give it back.
    uint16_t port;
    {
        PeerLink probe{0};
        port = probe.Port();
    }
    peer.SetPeers({port});
    std::thread peerRun;
    hooks.loadScenario = [&](const std::string&, HostContext& context) {
        // The link is bound before the scenario is read: the peer's start, and a record sent
        // now, wait for frame 0. The peer then runs its frame 0 and ends with the host.
        ASSERT_NE(context.link, nullptr);
        NetState scratch;
        peer.AwaitFrame(-1, scratch, std::chrono::milliseconds(0));
        peer.Send(MakeGameplayRecord(1, 2));
        peerRun = std::thread([&peer] {
            NetState net;
            peer.AwaitFrame(0, net, std::chrono::seconds(10));
            peer.Finish(net, std::chrono::seconds(10));
        });
    };
    const int exitCode = Run({"--scenario", "x", "--listen", std::to_string(port), "--peer", std::to_string(peer.Port()), "--frames", "1"});
    if (peerRun.joinable()) peerRun.join();
    ASSERT_EQ(exitCode, kExitOk) << err.str();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "frame 0 step 0.016667 waiting 1");
}

// What the link and the world drop is counted in the document: a peer's announcement for
// another player than the one it announced first, one of this machine's own player (whose
// peer is refused, and the run fails), and a warp of a car to nowhere.
TEST_F(HostRun, TheDocumentCountsTheDropsOfTheLinkAndTheWorld) {
    PeerLink other{0}, same{0};
    uint16_t port;
    {
        PeerLink probe{0};
        port = probe.Port();
    }
    hooks.loadScenario = [&](const std::string&, HostContext& context) {
        auto* local = TheWorld().objects.Make<HostOpponent>();
        local->kind = OpponentKind::LocalHuman;
        local->personaId = 9;
        TheWorld().gameplay.opponents.push_back(local);
        NetState scratch;
        for (PeerLink* peer : {&other, &same}) peer->SetPeers({port});
        for (int64_t persona : {5, 77}) {
            other.SetLocalPersona(persona);
            other.AwaitFrame(-1, scratch, std::chrono::milliseconds(0));
        }
        same.SetLocalPersona(9);
        same.AwaitFrame(-1, scratch, std::chrono::milliseconds(0));
        context.AddDriver(MakeMovingWorldDriver());
        HostVehicle* car = TheWorld().moving.vehicles.Add("car", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        WarpVehicle(*car, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
    };
    ASSERT_EQ(Run({"--scenario", "x", "--json", "--listen", std::to_string(port), "--peer", std::to_string(other.Port()), "--peer",
                   std::to_string(same.Port()), "--frames", "1"}),
              kExitFailure);
    nlohmann::json document = nlohmann::json::parse(out.str());  // a missing count reads as null
    EXPECT_EQ(document["net"]["link"]["droppedOtherPersona"], 1);
    EXPECT_EQ(document["net"]["link"]["droppedOwnPersona"], 1);
    EXPECT_EQ(document["movingWorld"]["refusedWarps"], 1);
}

TEST_F(HostRun, JsonDocumentHasConsoleSummaryAndDriverReports) {
    ASSERT_EQ(Run({"--frames", "2", "--json", "--journal"}), kExitOk);
    auto document = nlohmann::json::parse(out.str());
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["exitCode"], 0);
    ASSERT_TRUE(document.contains("error"));
    EXPECT_TRUE(document["error"].is_null());
    EXPECT_EQ(document["console"], nlohmann::json::array({"Scripting Initialized!"}));
    EXPECT_EQ(document["frames"], 2);
    EXPECT_EQ(document["entryResult"], 0);
    EXPECT_TRUE(document["journal"].is_array());
    EXPECT_EQ(document["counters"].size(), 22u);
    EXPECT_EQ(document["recording"], 4);
}

// A run without --json makes only the members of the run's document that its account reads: a
// driver's member that the account does not read is made for the JSON document alone.
TEST_F(HostRun, APlainRunMakesOnlyTheMembersItsAccountReads) {
    ASSERT_EQ(Run({"--frames", "2"}), kExitOk);
    EXPECT_FALSE(reported);
    EXPECT_NE(out.str().find("\nRun: 2 frames of "), std::string::npos) << out.str();
    ASSERT_EQ(Run({"--frames", "2", "--json"}), kExitOk);
    EXPECT_TRUE(reported);
}

TEST_F(HostRun, FailuresExitWithOne) {
    failDriver = true;
    ASSERT_EQ(Run({"--frames", "5", "--json"}), kExitFailure);
    auto document = nlohmann::json::parse(out.str());
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["error"], "driver gave up");
    EXPECT_EQ(document["frames"], 1);
    EXPECT_NE(err.str().find("driver gave up"), std::string::npos);

    hooks.loadScenario = [](const std::string&, HostContext&) { throw std::runtime_error("bad scenario"); };
    EXPECT_EQ(Run({"--scenario", "x"}), kExitFailure);

    std::ostringstream out2, err2;
    EXPECT_EQ(RunHost(Args{"--module", "/nonexistent/libgamecore.so"}, out2, err2, hooks), kExitFailure);
    EXPECT_NE(err2.str().find("cannot load module"), std::string::npos);
}

// SIGINT or SIGTERM during a frame: the frame is finished, the drivers end, the account
// (or the document) is printed, and the exit code is 128 + the signal's number.
TEST_F(HostRun, AStopSignalEndsTheRunAfterItsFrameWithTheAccount) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signalDriver = c.signal;
        calls.clear();
        out.str("");
        err.str("");
        ASSERT_EQ(Run({"--frames", "5", "--json"}), 128 + c.signal);
        EXPECT_EQ(calls.back(), "end");
        EXPECT_EQ(calls.size(), 4u) << "begin, frames 0 and 1, end";
        const auto document = nlohmann::json::parse(out.str());
        EXPECT_EQ(document["frames"], 2);
        EXPECT_EQ(document["exitCode"], 128 + c.signal);
        EXPECT_EQ(document["error"], std::string("stopped by ") + c.name + " after 2 frames");
        EXPECT_EQ(document["account"]["endedBy"], c.name);
        EXPECT_EQ(err.str(), std::string("gamecore-host: stopped by ") + c.name + " after 2 frames\n");

        out.str("");
        ASSERT_EQ(Run({"--frames", "5"}), 128 + c.signal);
        EXPECT_NE(out.str().find("\nRun: 2 frames of "), std::string::npos) << out.str();
    }
    // The handlers are the run's own: a run without a signal ends as it always did.
    signalDriver = 0;
    EXPECT_EQ(Run({"--frames", "2"}), kExitOk);
}

/// A port that was free a moment ago.
uint16_t FreePort() {
    PeerLink probe{0};
    return probe.Port();
}

// A stop signal ends whatever the run waits for at once: the peers before the first frame
// (none is there), a silent peer after a frame, a real-time frame's sleep. The run then ends
// as after any stop signal, and no peer is taken for lost.
TEST_F(HostRun, AStopSignalEndsEveryWaitAtOnce) {
    const pthread_t runner = pthread_self();
    std::thread signaller;
    auto signalSoon = [&] {
        signaller = std::thread([runner] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pthread_kill(runner, SIGINT);
        });
    };
    PeerLink peer{0};
    const struct {
        const char* name;
        bool peerReady;  // the peer says it is ready, then falls silent
        bool atStart;    // the signal comes during start-up, else during frame 0
        Args args;
        int64_t frames;
    } cases[] = {
        {"no peer at the start", false, true, {"--listen", "", "--peer", std::to_string(peer.Port())}, 0},
        {"a silent peer after a frame", true, false, {"--listen", "", "--peer", std::to_string(peer.Port())}, 1},
        {"a real-time frame's sleep", false, false, {"--realtime", "--step", "30"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = FreePort();
        peer.SetPeers({port});
        Args args = c.args;
        if (args[0] == "--listen") args[1] = std::to_string(port);
        args.insert(args.end(), {"--scenario", "x", "--frames", "3", "--json"});
        hooks.loadScenario = [&](const std::string&, HostContext&) {
            NetState scratch;
            if (c.peerReady) peer.AwaitFrame(-1, scratch, std::chrono::milliseconds(0));  // once, then silent
            if (c.atStart) signalSoon();
        };
        atFrame = [&](int64_t frame) {
            if (!c.atStart && frame == 0) signalSoon();
        };
        out.str("");
        err.str("");
        const auto start = std::chrono::steady_clock::now();
        const int exitCode = Run(args);
        const auto took = std::chrono::steady_clock::now() - start;
        signaller.join();
        ASSERT_EQ(exitCode, 128 + SIGINT) << err.str();
        EXPECT_LT(took, std::chrono::seconds(10)) << "the waits are 30 s";
        const auto document = nlohmann::json::parse(out.str());
        EXPECT_EQ(document["frames"], c.frames);
        EXPECT_EQ(document["account"]["endedBy"], "SIGINT");
        EXPECT_EQ(document["account"]["lostPeers"], nlohmann::json::array());
        EXPECT_EQ(err.str().find("lost"), std::string::npos) << err.str();
    }
}

/// A stream buffer that raises a signal when it is first written to.
struct SignallingBuffer final : std::stringbuf {
    int signal;
    explicit SignallingBuffer(int s) : signal(s) {}
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (const int raised = std::exchange(signal, 0); raised != 0) std::raise(raised);
        return std::stringbuf::xsputn(text, count);
    }
};

// A signal that comes as the account is written, after the run has ended, still sets the
// exit code; a failure still outranks it.
TEST_F(HostRun, AStopSignalWhileTheAccountIsWrittenSetsTheExitCode) {
    SignallingBuffer buffer{SIGTERM};
    std::ostream signalling(&buffer);
    ASSERT_EQ(RunHost(Args{"--module", GAMECORE_MODULE_PATH, "--frames", "2", "--json"}, signalling, err, hooks), 128 + SIGTERM);
    EXPECT_EQ(nlohmann::json::parse(buffer.str())["frames"], 2);
    EXPECT_EQ(err.str(), "gamecore-host: stopped by SIGTERM after the account was written\n");

    SignallingBuffer again{SIGTERM};
    std::ostream failing(&again);
    err.str("");
    failDriver = true;
    EXPECT_EQ(RunHost(Args{"--module", GAMECORE_MODULE_PATH, "--frames", "2", "--json"}, failing, err, hooks), kExitFailure);
}

TEST(HostConsole, KeepsABoundedTailAndPassesEveryLineOn) {
    Console console;
    uint64_t passedOn = 0;
    std::string lastPassed;
    console.onLine = [&](const std::string& line) {
        ++passedOn;
        lastPassed = line;
    };
    const int written = 5 * static_cast<int>(Console::kTail) + 7;
    for (int i = 0; i < written; ++i) {
        const std::string text = "line " + std::to_string(i) + "\n";
        std::vector<uint16_t> chars(text.begin(), text.end());
        console.Write(chars.data(), static_cast<int32_t>(chars.size()));
        ASSERT_LE(console.lines.size(), 2 * Console::kTail);
    }
    EXPECT_EQ(passedOn, static_cast<uint64_t>(written));
    EXPECT_EQ(lastPassed, "line " + std::to_string(written - 1));
    EXPECT_EQ(console.Total(), static_cast<uint64_t>(written));
    ASSERT_GE(console.lines.size(), Console::kTail);
    EXPECT_EQ(console.lines.back(), "line " + std::to_string(written - 1));
    // Every kept line whole and in order, also those written into the storage of dropped ones.
    const int first = written - static_cast<int>(console.lines.size());
    for (size_t i = 0; i < console.lines.size(); ++i)
        ASSERT_EQ(console.lines[i], "line " + std::to_string(first + static_cast<int>(i))) << i;
}

// Lines come in runs of any shape: split across calls, several to a call, empty. Each
// character is its low byte (0x010A is a newline, 0x0141 an 'A', 0x00E9 stays 0xE9).
TEST(HostConsole, NarrowsEachCharacterToItsLowByteAndSplitsAtEveryNewline) {
    Console console;
    std::vector<std::string> passed;
    console.onLine = [&](const std::string& line) { passed.push_back(line); };
    const std::vector<std::vector<uint16_t>> calls = {
        {'a', 'b'},
        {'c', '\n', '\n', 'd'},
        {0x0141, 0x00E9, 0x010A, 0xFF30, 0x0000, 'z'},
        {},
        {'\n'},
    };
    for (const auto& chars : calls) console.Write(chars.data(), static_cast<int32_t>(chars.size()));
    std::vector<uint16_t> longLine(1000, 'x');
    longLine.push_back('\n');
    longLine.push_back('y');
    console.Write(longLine.data(), static_cast<int32_t>(longLine.size()));
    const std::vector<std::string> expected = {"abc", "", "dA\xE9", std::string("0\0z", 3), std::string(1000, 'x')};
    EXPECT_EQ(console.lines, expected);
    EXPECT_EQ(passed, console.lines);
    EXPECT_EQ(console.Total(), 5u);
    const uint16_t end[] = {'\n'};
    console.Write(end, 1);
    EXPECT_EQ(console.lines.back(), "y");  // the unfinished run was kept for the next call
}

TEST(HostText, Latin1BytesBecomeUtf8) {
    EXPECT_EQ(Latin1ToUtf8("abc"), "abc");
    EXPECT_EQ(Latin1ToUtf8("\xE9\x80\xFF"), "\xC3\xA9\xC2\x80\xC3\xBF");
}

}  // namespace
}  // namespace gchost
