// Linked runs of two or three hosts that cannot go as written: whichever host the fault is
// with, every host that fails names it and what it did, never a host that only waited for it;
// the start is bounded by --start-timeout from each host's own start; an event whose record
// went out has its verdict or the run fails naming whose record it waited for; and hosts whose
// files define one event differently fail together, naming what differs.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;
constexpr int64_t kPlayer = 4294967301, kRival = 4294967302, kThird = 4294967303;

std::string Shipped(const std::string& name) { return std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + name; }

/// A shipped scenario, changed, in a file of its own.
std::string Changed(const std::string& shipped, const std::string& name, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(Shipped(shipped)));
    change(scenario);
    return TempFile(name, scenario.dump());
}

/// A host of a linked run, listening on `listen` and linked with `peers`, at 60 frames a second.
std::unique_ptr<Process> Host(const std::string& scenario, uint16_t listen, const std::vector<uint16_t>& peers,
                              const std::vector<std::string>& options, const std::string& module = kModule, const std::string& step = "0.0166667") {
    std::vector<std::string> arguments = {GAMECORE_HOST_PATH, "--module", module, "--scenario", scenario, "--step", step,
                                          "--listen", std::to_string(listen)};
    for (uint16_t peer : peers) arguments.insert(arguments.end(), {"--peer", std::to_string(peer)});
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<Process>(arguments);
}

/// A host's error output less the lines in which a wait notes the peers it waits for.
std::string WithoutWaitingLines(const std::string& err) {
    std::string said;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("gamecore-host: waiting for ", 0) != 0) said += line + "\n";
    return said;
}

/// The ports but one.
std::vector<uint16_t> Others(const std::vector<uint16_t>& ports, size_t but) {
    std::vector<uint16_t> others;
    for (size_t i = 0; i < ports.size(); ++i)
        if (i != but) others.push_back(ports[i]);
    return others;
}

std::string At(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

/// One host a scenario, each listening on its port of `ports` and linked with all the others.
std::vector<std::unique_ptr<Process>> Hosts(const std::vector<std::function<std::string()>>& scenarios, const std::vector<uint16_t>& ports) {
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < scenarios.size(); ++i) hosts.push_back(Host(scenarios[i](), ports[i], Others(ports, i), {"--json"}));
    return hosts;
}

/// Waits until the text is in what `read` answers, as long as it takes a busy machine.
template <typename Read>
bool AwaitText(const std::string& text, Read read) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// Waits until a process has bound the UDP port on 127.0.0.1.
bool AwaitBound(uint16_t port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (!free) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// A copy of a third player joining, queued, at that frame.
void JoinThird(nlohmann::json& scenario, int frame) {
    scenario["script"].push_back({{"frame", frame}, {"join", "remoteHuman"}, {"personaId", kThird}, {"name", "Third"}, {"status", 12}});
}

/// The script's enter-event message taken out: the host enters no event.
void EnterNoEvent(nlohmann::json& scenario) {
    nlohmann::json& script = scenario["script"];
    script.erase(std::remove_if(script.begin(), script.end(), [](const nlohmann::json& action) { return action.contains("eventSessionId"); }),
                 script.end());
}

/// The entrant of that persona taken out: the host has no copy of that player.
void WithoutPlayer(nlohmann::json& scenario, int64_t persona) {
    nlohmann::json& entrants = scenario["entrants"];
    entrants.erase(std::remove_if(entrants.begin(), entrants.end(), [&](const nlohmann::json& entrant) { return entrant["personaId"] == persona; }),
                   entrants.end());
}

/// A copy of a third player, Third, added.
void WithThird(nlohmann::json& scenario) {
    scenario["entrants"].push_back({{"kind", "remoteHuman"}, {"personaId", kThird}, {"name", "Third"}, {"vehicle", "car_beta"}, {"status", 12}, {"gridIndex", 2}});
}

/// The rival's file played by a third player: its local player is Third, with a copy of the
/// rival's player.
void AsThird(nlohmann::json& scenario) {
    for (nlohmann::json& entrant : scenario["entrants"])
        if (entrant["personaId"] == kRival) entrant.update({{"personaId", kThird}, {"name", "Third"}, {"gridIndex", 2}});
    scenario["entrants"].push_back({{"kind", "remoteHuman"}, {"personaId", kRival}, {"name", "Rival"}, {"vehicle", "car_beta"}, {"status", 12}, {"gridIndex", 1}});
}

// The player's sprint sends its record and its verdict waits for the record of a linked peer
// that entered no event: the run ends without a verdict, and fails naming the session and that
// peer, also when no copy of that peer's player raced here (the verdict was owed to nobody
// else); with three hosts, the two that raced name the one that entered no event, never each
// other.
TEST(LinkedVerdicts, AnEventThatSentItsRecordHasItsVerdictOrTheRunFailsNamingWhoseRecordItWaitedFor) {
    const struct {
        const char* name;
        std::vector<std::function<std::string()>> scenarios;  // the last host's enters no event
    } cases[] = {
        {"two hosts, no copy of the rival",
         {[] { return Changed("sprint.json", "player_alone.json", [](nlohmann::json& s) { WithoutPlayer(s, kRival); }); },
          [] { return Changed("sprint_rival.json", "rival_no_event.json", EnterNoEvent); }}},
        {"three hosts",
         {[] { return Shipped("sprint.json"); }, [] { return Shipped("sprint_rival.json"); },
          [] { return Changed("sprint_rival.json", "third_no_event.json", [](nlohmann::json& s) { AsThird(s), EnterNoEvent(s); }); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = c.scenarios.size();
        const std::vector<uint16_t> ports = FreePorts(count);
        std::vector<std::unique_ptr<Process>> hosts = Hosts(c.scenarios, ports);
        std::vector<ProcessResult> runs;
        for (auto& host : hosts) runs.push_back(host->Wait());
        for (size_t i = 0; i + 1 < count; ++i) {
            SCOPED_TRACE("host " + std::to_string(i));
            EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err;
            EXPECT_NE(runs[i].err.find("gamecore-host: peer link: no verdict came for session 900: it waited for the record of " +
                                       At(ports.back()) + ", which entered no event"),
                      std::string::npos)
                << runs[i].err;
            for (size_t other = 0; other + 1 < count; ++other) {
                if (other == i) continue;
                EXPECT_EQ(runs[i].err.find(At(ports[other])), std::string::npos) << "names a host that raced\n" << runs[i].err;
            }
            EXPECT_TRUE(nlohmann::json::parse(runs[i].out)["account"].value("verdicts", nlohmann::json::array()).empty());
        }
    }
}

// Three hosts; the third fails its start at once (its module is missing). The two others wait
// for a new run on its port until --start-timeout and then fail naming the third and what it
// did, never each other, though each gave up waiting as well.
TEST(LinkedStart, AHostWhoseStartFailedIsTheOneNamedNotAPeerThatGaveUpWaitingForIt) {
    const std::vector<uint16_t> ports = FreePorts(3);
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i)
        hosts.push_back(Host(Shipped(i == 0 ? "sprint.json" : "sprint_rival.json"), ports[i], Others(ports, i), {"--json", "--start-timeout", "3"}));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(AwaitBound(ports[i]));
    const ProcessResult third =
        Host(Shipped("sprint_rival.json"), ports[2], Others(ports, 2), {"--json"}, ::testing::TempDir() + "no_such_module.so")->Wait();
    EXPECT_EQ(third.exitCode, 1) << third.err;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("host " + std::to_string(i));
        const ProcessResult run = hosts[i]->Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("gamecore-host: peer link: " + At(ports[2]) + " was done before any frame was shared: it failed its start; "
                               "no new run came on its port within 3 s of this host's start"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find(At(ports[1 - i]) + " was done"), std::string::npos) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 0);
    }
}

// Three hosts; the third plays the rival's player too. The rival's and the third's hosts refuse
// each other; the player's host, hearing two peers announce one persona, fails at once naming
// both, rather than wait out its start for them and blame one.
TEST(LinkedStart, TwoPeersPlayingOnePlayerAreNamedTogetherAtOnce) {
    const std::vector<uint16_t> ports = FreePorts(3);
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Process>> hosts;
    const char* files[] = {"sprint.json", "sprint_rival.json", "sprint_rival.json"};
    for (size_t i = 0; i < 3; ++i) hosts.push_back(Host(Shipped(files[i]), ports[i], Others(ports, i), {"--json", "--start-timeout", "30"}));
    const ProcessResult player = hosts[0]->Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15)) << "not after the start's timeout";
    EXPECT_EQ(player.exitCode, 1) << player.err;
    const uint16_t low = std::min(ports[1], ports[2]), high = std::max(ports[1], ports[2]);
    EXPECT_NE(player.err.find("gamecore-host: peer link: " + At(low) + " and " + At(high) + " both play persona " + std::to_string(kRival)),
              std::string::npos)
        << player.err;
    for (size_t i = 1; i < 3; ++i) {
        const ProcessResult rival = hosts[i]->Wait();
        EXPECT_EQ(rival.exitCode, 1) << rival.err;
        EXPECT_NE(rival.err.find(At(ports[3 - i]) + " plays this machine's own player"), std::string::npos) << rival.err;
    }
    // Nor does a rival wait out its start for the player's host, whose word that it failed it
    // may have missed: the clash alone ends its wait.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15)) << "a rival waited out the start's timeout";
}

// A host whose peer's port gets a new host about every half second, each failing at load: the
// start still ends by --start-timeout from the host's own start, naming what it saw there.
TEST(LinkedStart, TheStartEndsByItsTimeoutWhateverThePeersPortDoes) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string refused = TempFile("refused.json", "{ \"frames\": ");
    const auto began = std::chrono::steady_clock::now();
    auto player = Host(Shipped("sprint.json"), ports[0], {ports[1]}, {"--json", "--start-timeout", "3"});
    ASSERT_TRUE(AwaitBound(ports[0]));
    int restarts = 0;
    while (player->ReadOut().empty() && std::chrono::steady_clock::now() - began < std::chrono::seconds(20)) {
        EXPECT_EQ(Host(refused, ports[1], {ports[0]}, {})->Wait().exitCode, 1);
        ++restarts;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const ProcessResult run = player->Wait();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, std::chrono::seconds(8)) << restarts << " restarts";
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Every run that came was done: the line says none came that stayed, not that none came.
    EXPECT_NE(run.err.find("gamecore-host: peer link: " + At(ports[1]) + " was done before any frame was shared: it failed its start (the "
                           "latest of "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" runs on its port, each done so); no run that stayed came on its port within 3 s of this host's start"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("no new run came"), std::string::npos) << run.err;
}

/// Makes a FIFO in the test's temporary folder; its path.
std::string Fifo(const std::string& name) {
    const std::string path = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_" + name;
    std::remove(path.c_str());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

/// Writes a file's content into a FIFO (waiting for its reader).
void Feed(const std::string& fifo, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ofstream(fifo, std::ios::binary) << in.rdbuf();
}

// The rival's host is stopped (SIGSTOP) while it loads, and continued once the player's host
// has given up waiting for it and once its own --start-timeout has passed: it ends at once,
// naming the player's host as the one that timed out waiting for it, not as one stopped while
// it loaded.
TEST(LinkedStart, AHostContinuedAfterItsPeerGaveUpOnItSaysSo) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string fifo = Fifo("stopped_rival.json");
    const auto began = std::chrono::steady_clock::now();
    auto rival = Host(fifo, ports[1], {ports[0]}, {"--json", "--start-timeout", "4"});
    ASSERT_TRUE(AwaitBound(ports[1]));
    rival->Signal(SIGSTOP);
    const ProcessResult player = Host(Shipped("sprint.json"), ports[0], {ports[1]}, {"--json", "--start-timeout", "2"})->Wait();
    EXPECT_EQ(player.exitCode, 1) << player.err;
    EXPECT_NE(player.err.find("gamecore-host: peer link: no word from " + At(ports[1]) + " within 2 s of this host's start"), std::string::npos)
        << player.err;
    std::this_thread::sleep_until(began + std::chrono::milliseconds(4500));
    rival->Signal(SIGCONT);
    const auto continued = std::chrono::steady_clock::now();
    Feed(fifo, Shipped("sprint_rival.json"));
    const ProcessResult run = rival->Wait();
    std::remove(fifo.c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - continued, std::chrono::seconds(3)) << "its start was over";
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("gamecore-host: peer link: " + At(ports[0]) + " was done before any frame was shared: it timed out waiting "
                           "for this host; no new run came on its port within 4 s of this host's start"),
              std::string::npos)
        << run.err;
}

// The rival's host is stopped (SIGSTOP) while it waits to start, after it said it was ready:
// the player's host starts, waits for the rival's frame 0 and gives it up. Continued, the
// rival hears that it was given up before its first frame, and says so, counting the frame
// after which it was as the player's host does; no earlier host was on its port.
TEST(LinkedStart, AHostGivenUpWhileStoppedAtItsStartIsToldOfNoEarlierHost) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string fifo = Fifo("player_later.json");
    auto player = Host(fifo, ports[0], {ports[1]}, {"--json", "--peer-timeout", "1", "--frames", "30"});
    ASSERT_TRUE(AwaitBound(ports[0]));
    auto rival = Host(Shipped("sprint_rival.json"), ports[1], {ports[0]}, {"--start-timeout", "60"});
    ASSERT_TRUE(AwaitText("waiting for " + At(ports[0]), [&] { return rival->ReadErr(); }));
    rival->Signal(SIGSTOP);
    Feed(fifo, Shipped("sprint.json"));
    const ProcessResult played = player->Wait();
    std::remove(fifo.c_str());
    EXPECT_NE(played.err.find("no progress from " + At(ports[1]) + " for 1 s: lost after frame 1"), std::string::npos) << played.err;
    rival->Signal(SIGCONT);
    const ProcessResult run = rival->Wait();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("gamecore-host: peer link: " + At(ports[0]) + " gave this host up after its frame 1, before this host's first frame"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("earlier host"), std::string::npos) << run.err;
}

/// The shipped scenario's event record's laps set.
void Laps(nlohmann::json& scenario, int laps) {
    for (nlohmann::json& record : scenario["records"])
        if (record["key"] == "events.circuit")
            for (nlohmann::json& attribute : record["attributes"])
                if (attribute["key"] == "0x0ebdc165") attribute["value"] = laps;
}

/// An addLaps of the script at that frame.
void AddLaps(nlohmann::json& scenario, int frame, int laps) { scenario["script"].push_back({{"frame", frame}, {"event", "addLaps"}, {"laps", laps}}); }

/// The run lasts `frames`, its final results asked for and its post-race screen resumed near
/// the end (a longer race has ended by then).
void Lasting(nlohmann::json& scenario, int frames) {
    scenario["frames"] = frames;
    for (nlohmann::json& action : scenario["script"]) {
        if (action.value("event", "") == "results") action["frame"] = frames - 200;
        if (action.value("post", "") == "GameCore.Messages.OnResumePostrace") action["frame"] = frames - 150;
    }
}

/// The sprint's layout written with its start, checkpoints and finish on a parent record.
void LayoutFromParent(nlohmann::json& scenario) {
    nlohmann::json& records = scenario["records"];
    for (nlohmann::json& record : records)
        if (record["key"] == "layouts.sprint") {
            records.push_back({{"key", "layouts.base"}, {"attributes", record["attributes"]}});
            record["parent"] = "layouts.base";
            record["attributes"] = nlohmann::json::array();
            return;
        }
}

/// The game-server stand-in scripted to time the sprint's session out at frame 300.
void TimedOut(nlohmann::json& scenario) {
    scenario["server"]["script"] = {{{"frame", 300}, {"notice", "EventTimedOut"}, {"eventSessionId", 900}}};
}

/// The team escape's time limit (0x7585f041) set.
void TimeLimit(nlohmann::json& scenario, double seconds) {
    for (nlohmann::json& record : scenario["records"])
        if (record["key"] == "events.escape")
            for (nlohmann::json& attribute : record["attributes"])
                if (attribute["key"] == "0x7585f041") attribute["value"] = seconds;
}

/// The sprint's finish line at 250 rather than 300: the record's position, its trigger's too
/// unless `triggerOnly` (then only the trigger moves).
void FinishAt250(nlohmann::json& scenario, bool triggerOnly = false) {
    if (!triggerOnly)
        for (nlohmann::json& record : scenario["records"])
            if (record["key"] == "checkpoints.finish") record["attributes"][0]["value"] = {0.0, 250.0, 0.0};
    for (nlohmann::json& trigger : scenario["triggers"])
        if (trigger["key"] == "checkpoints.finish") trigger["position"] = {0.0, 0.0, 250.0};
}

/// The sprint's record of that key written again, as it is, in a class of its own (declared as
/// `cls`), while the event and the layout stay placed in the world as gameplay records: the
/// module reads those.
void CopyInClass(nlohmann::json& scenario, const std::string& key, const nlohmann::json& cls) {
    scenario["classes"].push_back(cls);
    for (nlohmann::json& instance : scenario["instances"]) instance["class"] = "gameplay";
    for (const nlohmann::json& record : scenario["records"])
        if (record["key"] == key) {
            nlohmann::json copy = record;
            copy["class"] = cls["name"];
            scenario["records"].push_back(copy);
            return;
        }
}

/// A layout whose finish is the sprint's second checkpoint, with the first on the way.
nlohmann::json ShortLayout(const std::string& key) {
    return {{"key", key},
            {"attributes",
             {{{"key", "0xebcdc4ee"}, {"type", "key"}, {"value", "checkpoints.start"}},
              {{"key", "0x18c1a5e6"}, {"type", "key"}, {"values", {"checkpoints.one"}}},
              {{"key", "0x9bcabfef"}, {"type", "key"}, {"value", "checkpoints.two"}}}}};
}

/// The sprint's gameplay layout made the short one.
void ShortenLayout(nlohmann::json& scenario) {
    for (nlohmann::json& record : scenario["records"])
        if (record["key"] == "layouts.sprint" && !record.contains("class")) record = ShortLayout("layouts.sprint");
}

/// The sprint's gameplay event record naming a short layout of its own.
void EventOnShortLayout(nlohmann::json& scenario) {
    scenario["records"].push_back(ShortLayout("layouts.short"));
    for (nlohmann::json& record : scenario["records"])
        if (record["key"] == "events.sprint" && !record.contains("class"))
            for (nlohmann::json& attribute : record["attributes"])
                if (attribute["key"] == "0x7668d5a9") attribute["value"] = "layouts.short";
}

/// The sprint and its rival (files named after `tag`), both holding a copy of the record `key` in
/// the class `cls`, the rival's gameplay records changed by `change`.
std::vector<std::function<std::string()>> BothWithCopy(const std::string& tag, const std::string& key, const nlohmann::json& cls,
                                                      void (*change)(nlohmann::json&)) {
    return {[=] { return Changed("sprint.json", tag + ".json", [&](nlohmann::json& s) { CopyInClass(s, key, cls); }); },
            [=] { return Changed("sprint_rival.json", tag + "_rival.json", [&](nlohmann::json& s) { CopyInClass(s, key, cls), change(s); }); }};
}

// Linked files that define one event differently, as the event races it: the circuit of 3 laps
// beside a rival's of 1; the circuit to which the script adds 2 laps after it entered the event,
// beside a rival's of 3; the sprint whose finish line (or only its trigger) is 50 m nearer on one
// side; the sprint's layout (or its event's layout) shorter in the rival's gameplay records,
// which the module reads, while both files also hold the plain record in a class of their own
// (sorting below the gameplay class, or after it); three hosts of which the first has no copy of
// the third player; a meeting place, which orders no grid, that a copy of a third player joined
// queued before it began on one side only.
// Every host fails as soon as both have entered the event, naming the peer, what differs and
// both values, before a race or a verdict could rank one event's players by the other's (before
// the meeting place ends).
TEST(LinkedEvents, FilesThatDefineOneEventDifferentlyFailEveryHostNamingTheFieldAndBothValues) {
    const std::string two = "Player (persona 4294967301), Rival (persona 4294967302)";
    const std::string three = two + ", Third (persona 4294967303)";
    const std::string route = "plays event events.sprint (0xda25ae8e) under session 900 with other route (its layout and every record "
                              "reached from it, with their parents and triggers): 0x";
    const std::string escape = "events.escape (" + gchost::HexKey(gchost::Hash32("events.escape")) + ")";
    const std::string records = "with other records (the event's and every one reached from it, with their parents and triggers): 0x";
    const std::string script = "plays event events.sprint (0xda25ae8e) under session 900 with other game-server script (the notices it "
                               "sends for the session): 0x";
    const std::string meeting = "plays event events.meeting (" + gchost::HexKey(gchost::Hash32("events.meeting")) +
                                ") under session 900 with other players: ";
    const struct {
        const char* name;
        std::vector<std::function<std::string()>> scenarios;
        std::vector<std::vector<std::string>> said;  // by each host: what it may say (of the first peer that differs), up to the values' end
        int64_t endsBefore = 100;                    // the frame by which each host has failed
    } cases[] = {
        {"laps",
         {[] { return Shipped("circuit.json"); }, [] { return Changed("circuit_rival.json", "one_lap.json", [](nlohmann::json& s) { Laps(s, 1); }); }},
         {{"{1} plays event events.circuit (0x6e86bdd1) under session 900 with other laps: 1 there; 3 here"},
          {"{0} plays event events.circuit (0x6e86bdd1) under session 900 with other laps: 3 there; 1 here"}}},
        {"laps the script adds after the entry",
         {[] { return Changed("circuit.json", "five_laps.json", [](nlohmann::json& s) { AddLaps(s, 12, 2); }); },
          [] { return Shipped("circuit_rival.json"); }},
         {{"{1} plays event events.circuit (0x6e86bdd1) under session 900 with other laps: 3 there; 5 here"},
          {"{0} plays event events.circuit (0x6e86bdd1) under session 900 with other laps: 5 there; 3 here"}}},
        {"the finish line moved",
         {[] { return Shipped("sprint.json"); }, [] { return Changed("sprint_rival.json", "nearer_finish.json", [](nlohmann::json& s) { FinishAt250(s); }); }},
         {{"{1} " + route}, {"{0} " + route}}},
        {"the finish line's trigger moved",
         {[] { return Shipped("sprint.json"); },
          [] { return Changed("sprint_rival.json", "nearer_trigger.json", [](nlohmann::json& s) { FinishAt250(s, true); }); }},
         {{"{1} " + route}, {"{0} " + route}}},
        // A finish the layout inherits from its parent is read as the module reads it.
        {"the finish line moved, the layout's parent naming it",
         {[] { return Changed("sprint.json", "parent_layout.json", LayoutFromParent); },
          [] { return Changed("sprint_rival.json", "parent_nearer.json", [](nlohmann::json& s) { LayoutFromParent(s), FinishAt250(s); }); }},
         {{"{1} " + route}, {"{0} " + route}}},
        {"the layout shorter, a copy of it in a class sorting below gameplay's on both sides",
         BothWithCopy("copy_below", "layouts.sprint", {{"name", "aaa"}}, ShortenLayout), {{"{1} " + route}, {"{0} " + route}}},
        {"the event on a shorter layout, a copy of the event in the class 0x00000001 on both sides",
         BothWithCopy("event_copy", "events.sprint", {{"name", "first"}, {"key", "0x00000001"}}, EventOnShortLayout),
         {{"{1} " + route}, {"{0} " + route}}},
        {"the layout shorter, a copy of it in a class sorting after gameplay's on both sides",
         BothWithCopy("copy_after", "layouts.sprint", {{"name", "zzz"}}, ShortenLayout), {{"{1} " + route}, {"{0} " + route}}},
        {"the team escape's time limit",
         {[] { return Shipped("teamescape.json"); },
          [] { return Changed("teamescape_rival.json", "five_seconds.json", [](nlohmann::json& s) { TimeLimit(s, 5.0); }); }},
         {{"{1} plays event " + escape + " under session 930 " + records}, {"{0} plays event " + escape + " under session 930 " + records}}},
        {"the game server's script",
         {[] { return Changed("sprint.json", "timed_out.json", TimedOut); }, [] { return Shipped("sprint_rival.json"); }},
         {{"{1} " + script}, {"{0} " + script}}},
        // The first host knows the third player by its persona alone.
        {"players",
         {[] { return Shipped("sprint.json"); }, [] { return Changed("sprint_rival.json", "rival_of_three.json", WithThird); },
          [] { return Changed("sprint_rival.json", "third_of_three.json", AsThird); }},
         {{"{1} plays event events.sprint (0xda25ae8e) under session 900 with other players: " + two + ", persona 4294967303 there; " + two + " here",
           "{2} plays event events.sprint (0xda25ae8e) under session 900 with other players: " + two + ", persona 4294967303 there; " + two + " here"},
          {"{0} plays event events.sprint (0xda25ae8e) under session 900 with other players: " + two + " there; " + three + " here"},
          {"{0} plays event events.sprint (0xda25ae8e) under session 900 with other players: " + two + " there; " + three + " here"}}},
        // The rival's host knows the third player by its persona alone.
        {"the meeting place's players",
         {[] { return Changed("meeting.json", "meeting_of_three.json", [](nlohmann::json& s) { JoinThird(s, 100); }); },
          [] { return Shipped("meeting_rival.json"); }},
         {{"{1} " + meeting + two + " there; " + three + " here"}, {"{0} " + meeting + two + ", persona 4294967303 there; " + two + " here"}},
         300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = c.scenarios.size();
        const std::vector<uint16_t> ports = FreePorts(count);
        std::vector<std::unique_ptr<Process>> hosts = Hosts(c.scenarios, ports);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("host " + std::to_string(i));
            const ProcessResult run = hosts[i]->Wait();
            EXPECT_EQ(run.exitCode, 1) << run.err;
            bool said = false;
            for (std::string text : c.said[i]) {
                for (size_t p = 0; p < count; ++p)
                    for (size_t at; (at = text.find("{" + std::to_string(p) + "}")) != std::string::npos;) text.replace(at, 3, At(ports[p]));
                const size_t at = run.err.find("gamecore-host: peer link: " + text);
                const std::string line = at == std::string::npos ? "" : run.err.substr(at, run.err.find('\n', at) - at);
                said = said || line.find(" here: linked hosts define each event they play alike") != std::string::npos;
            }
            EXPECT_TRUE(said) << run.err;
            const nlohmann::json document = nlohmann::json::parse(run.out);
            EXPECT_LT(document["frames"].get<int64_t>(), c.endsBefore) << "ended before the race";
            EXPECT_TRUE(document["account"].value("verdicts", nlohmann::json::array()).empty());
        }
    }
}

// Linked files that race one event alike end as they would alone, whatever else differs: a copy
// of a third player that races in nothing (status 0) on one side only; 65 players on both; a
// circuit of 1 lap to which the script adds 2 after the entry, beside one of 3; the same laps
// added on both sides in other frames (one of them once the race is under way); the sprint's
// layout written out on one side and inherited from a parent record on the other; a copy of a
// third player joining queued a few frames apart on the two sides, once the race has taken its
// entrants; a copy of a third player joining a meeting place's session (which orders no grid)
// queued a few frames apart on the two sides, before the meeting place takes its entrants (both
// take it) and once it has taken them (neither does).
TEST(LinkedEvents, FilesThatRaceOneEventAlikeArePlayedToTheirEnd) {
    auto sixtyFive = [](nlohmann::json& scenario) {
        for (int i = 0; i < 63; ++i)
            scenario["entrants"].push_back({{"kind", "remoteHuman"}, {"personaId", 4294968000 + i}, {"name", "Extra" + std::to_string(i)},
                                            {"vehicle", "car_beta"}, {"status", 12}, {"gridIndex", 2 + i}});
    };
    const struct {
        const char* name;
        std::function<std::string()> player, rival;
        std::vector<std::string> options;
    } cases[] = {
        {"a copy racing in nothing on one side",
         [] {
             return Changed("sprint.json", "idle_copy.json", [](nlohmann::json& s) {
                 s["entrants"].push_back({{"kind", "remoteHuman"}, {"personaId", kThird}, {"name", "Third"}, {"vehicle", "car_beta"}, {"status", 0}, {"gridIndex", 2}});
             });
         },
         [] { return Shipped("sprint_rival.json"); }, {}},
        {"65 players on both sides", [&] { return Changed("sprint.json", "player_of_65.json", sixtyFive); },
         [&] { return Changed("sprint_rival.json", "rival_of_65.json", sixtyFive); }, {"--frames", "100"}},
        {"1 lap and 2 added beside 3",
         [] { return Changed("circuit.json", "one_and_two.json", [](nlohmann::json& s) { Laps(s, 1), AddLaps(s, 12, 2); }); },
         [] { return Shipped("circuit_rival.json"); }, {}},
        {"2 laps added on both sides, at other frames",
         [] { return Changed("circuit.json", "added_here.json", [](nlohmann::json& s) { AddLaps(s, 12, 2), Lasting(s, 4500); }); },
         [] { return Changed("circuit_rival.json", "added_there.json", [](nlohmann::json& s) { AddLaps(s, 200, 2), Lasting(s, 4500); }); }, {}},
        {"the layout inherited from a parent on one side", [] { return Changed("sprint.json", "inherited.json", LayoutFromParent); },
         [] { return Shipped("sprint_rival.json"); }, {}},
        {"a third player's copy joining at frames 300 and 303",
         [] { return Changed("sprint.json", "joins_300.json", [](nlohmann::json& s) { JoinThird(s, 300); }); },
         [] { return Changed("sprint_rival.json", "joins_303.json", [](nlohmann::json& s) { JoinThird(s, 303); }); }, {}},
        {"a third player's copy joining the meeting place's session at frames 100 and 104",
         [] { return Changed("meeting.json", "meets_100.json", [](nlohmann::json& s) { JoinThird(s, 100); }); },
         [] { return Changed("meeting_rival.json", "meets_104.json", [](nlohmann::json& s) { JoinThird(s, 104); }); }, {}},
        {"a third player's copy joining the meeting place at frames 250 and 253",
         [] { return Changed("meeting.json", "meets_250.json", [](nlohmann::json& s) { JoinThird(s, 250); }); },
         [] { return Changed("meeting_rival.json", "meets_253.json", [](nlohmann::json& s) { JoinThird(s, 253); }); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        std::vector<std::string> options = c.options;
        options.push_back("--json");
        auto player = Host(c.player(), ports[0], {ports[1]}, options);
        auto rival = Host(c.rival(), ports[1], {ports[0]}, options);
        for (const ProcessResult& run : {player->Wait(), rival->Wait()}) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err.find("peer link"), std::string::npos) << run.err;
        }
    }
}

// Three alike files, the third host killed while the others wait for it (--peer-timeout 2), the
// second entering its event at frame 300, long after the first, which raced with the third's
// player in its grid: the players each compares are those its event races as it says so, less
// those lost; both healthy hosts play to their verdicts and end 0, naming only the lost host.
TEST(LinkedEvents, APlayerLostBeforeAPeerEntersIsNotOneItRaces) {
    const std::vector<uint16_t> ports = FreePorts(3);
    const std::string files[] = {
        Changed("sprint.json", "first_of_three.json", [](nlohmann::json& s) { WithThird(s), s["frames"] = 1500; }),
        Changed("sprint_rival.json", "second_of_three.json",
                [](nlohmann::json& s) {
                    WithThird(s), Lasting(s, 1500);
                    for (nlohmann::json& action : s["script"])
                        if (action.contains("eventSessionId")) action["frame"] = 300;
                }),
        Changed("sprint_rival.json", "killed_third.json", [](nlohmann::json& s) { AsThird(s), s["frames"] = 1500; }),
    };
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i) hosts.push_back(Host(files[i], ports[i], Others(ports, i), {"--json", "--peer-timeout", "2"}));
    // The third runs in real time, so that the others keep its pace until it is killed.
    auto third = Host(files[2], ports[2], Others(ports, 2), {"--realtime"});
    ASSERT_TRUE(AwaitText("is transitioning from countdown to running", [&] { return third->ReadOut(); }));
    third->Kill();
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("host " + std::to_string(i));
        const ProcessResult run = hosts[i]->Wait();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("gamecore-host: peer link: no progress from " + At(ports[2]) + " for 2 s: lost after frame "), std::string::npos)
            << run.err;
        // A healthy host a frame behind (the killed one's last word reached it later) may be
        // among those a wait notes it waits for; no failure or loss names it.
        const std::string said = WithoutWaitingLines(run.err);
        EXPECT_EQ(said.find(At(ports[1 - i])), std::string::npos) << "names a healthy host\n" << run.err;
        const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
        ASSERT_EQ(account["verdicts"].size(), 1u);
        std::vector<std::string> named;
        for (const nlohmann::json& entrant : account["verdicts"][0]["entrants"]) named.push_back(entrant["name"]);
        EXPECT_EQ(named, (std::vector<std::string>{"Player", "Rival"}));
    }
}

// Three alike files, the third host stopped (SIGSTOP) mid-race while the others wait for it: a
// healthy host that only waits for the stopped one (a frame behind, or more patient) says so in
// its repeats, and is not silent to the other. Each healthy host loses the stopped one alone and
// plays to its verdict, exit 0, whatever patience each has: all 1 s with a stop of 2.5 s, or the
// second host's 3 s, the third stopped until both lost it (the first then waits 2 s more for the
// second, which waits for the third meanwhile). The third, continued, hears it was given up.
TEST(LinkedEvents, AHostWaitingOnlyForAStoppedPeerIsNotLostByTheOthers) {
    const struct {
        const char* name;
        const char* patience[2];  // of the first two hosts
        std::chrono::milliseconds stop;  // 0: until both have lost the third
    } cases[] = {
        {"every host's patience 1 s, the third stopped 2.5 s", {"1", "1"}, std::chrono::milliseconds(2500)},
        {"the second host's patience 3 s, the first's 1 s", {"1", "3"}, std::chrono::milliseconds(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(3);
        const std::string files[] = {
            Changed("sprint.json", "first_waiting.json", WithThird),
            Changed("sprint_rival.json", "second_waiting.json", WithThird),
            Changed("sprint_rival.json", "third_stopped.json", AsThird),
        };
        std::vector<std::unique_ptr<Process>> hosts;
        for (size_t i = 0; i < 2; ++i) hosts.push_back(Host(files[i], ports[i], Others(ports, i), {"--json", "--peer-timeout", c.patience[i]}));
        // The third runs in real time, so that the others keep its pace until it is stopped.
        auto third = Host(files[2], ports[2], Others(ports, 2), {"--realtime", "--peer-timeout", "1"});
        ASSERT_TRUE(AwaitText("is transitioning from countdown to running", [&] { return third->ReadOut(); }));
        third->Signal(SIGSTOP);
        if (c.stop.count() > 0) {
            std::this_thread::sleep_for(c.stop);
        } else {
            for (size_t i = 0; i < 2; ++i)
                EXPECT_TRUE(AwaitText("no progress from " + At(ports[2]) + " for ", [&] { return hosts[i]->ReadErr(); }));
        }
        third->Signal(SIGCONT);
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("host " + std::to_string(i));
            const ProcessResult run = hosts[i]->Wait();
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // A wait may note that it waits for the other healthy host; no loss or failure names it.
            const std::string said = WithoutWaitingLines(run.err);
            EXPECT_EQ(said.find(At(ports[1 - i])), std::string::npos) << "names a healthy host\n" << run.err;
            const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
            ASSERT_EQ(account["lostPeers"].size(), 1u) << account["lostPeers"];
            EXPECT_EQ(account["lostPeers"][0]["port"], ports[2]);
            ASSERT_EQ(account["verdicts"].size(), 1u);
            std::vector<std::string> named;
            for (const nlohmann::json& entrant : account["verdicts"][0]["entrants"]) named.push_back(entrant["name"]);
            EXPECT_EQ(named, (std::vector<std::string>{"Player", "Rival"}));
        }
        EXPECT_EQ(third->Wait().exitCode, 1);
    }
}

// Two machines, two verdicts: the rival's car is so slow on the circuit that the player's
// game-server stand-in gives up waiting for its record (600 frames after the player's own) and
// sends a verdict of the player alone, while the rival's names both; or the player's stand-in
// answers no record before the run ends, while the rival's does. Each host tells the other the
// verdict it holds, and both fail, naming the session, the entrant and both values, and the
// cause where the host knows it.
TEST(LinkedVerdicts, HostsHoldingDifferentVerdictsOfASessionBothFailNamingTheEntrantAndBothValues) {
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> player, rival;
        std::vector<std::string> playerSays, rivalSays;  // each in one line, in order
    } cases[] = {
        {"the rival's record after the stand-in stopped waiting", [](nlohmann::json& s) { Lasting(s, 5200); },
         [](nlohmann::json& s) {
             Lasting(s, 5200);
             s["vehicles"][0]["drive"]["speed"] = 15;
         },
         {"peer link: session 900's verdicts differ on Rival (persona 4294967302): not named here, rank 2, kReason_CrossedFinish, ",
          " s at {rival}: this host's game server gave up waiting for the record of {rival} at frame ",
          ", 600 frames after this host's own, and it came at frame "},
         {"peer link: session 900's verdicts differ on Rival (persona 4294967302): rank 2, kReason_CrossedFinish, ", " s here, not named at {player}"}},
        {"no verdict on the player's side", [](nlohmann::json& s) { s["server"]["replyAfterFrames"] = 100000; }, [](nlohmann::json&) {},
         {"gamecore-host: peer link: no verdict came for session 900",
          "peer link: session 900's verdicts differ: {rival} holds a RouteEventResult for it, this host none"},
         {"gamecore-host: peer link: session 900's verdicts differ: this host holds a RouteEventResult for it, {player} none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        auto player = Host(Changed("circuit.json", "verdict_player.json", c.player), ports[0], {ports[1]}, {"--json"});
        auto rival = Host(Changed("circuit_rival.json", "verdict_rival.json", c.rival), ports[1], {ports[0]}, {"--json"});
        const ProcessResult runs[] = {player->Wait(), rival->Wait()};
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "the player's host" : "the rival's host");
            EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err;
            size_t at = 0;
            for (std::string text : i == 0 ? c.playerSays : c.rivalSays) {
                for (const auto& [name, port] : {std::pair<std::string, uint16_t>{"{player}", ports[0]}, {"{rival}", ports[1]}})
                    for (size_t place; (place = text.find(name)) != std::string::npos;) text.replace(place, name.size(), At(port));
                const size_t found = runs[i].err.find(text, at);
                EXPECT_NE(found, std::string::npos) << text << "\n" << runs[i].err;
                if (found != std::string::npos) at = found + text.size();
            }
        }
    }
}

/// The sprint played as `events` events in a row at 20 frames a second, under sessions 900,
/// 901, ...: the first entered at frame `firstEntry`, its results asked for at frame 1100 and its
/// post-race screen resumed at 1150; each later one every 300 frames from frame 1200.
void Repeated(nlohmann::json& scenario, int events, int firstEntry) {
    constexpr int kFirstLater = 1200, kPeriod = 300;
    nlohmann::json script = nlohmann::json::array();
    for (const nlohmann::json& action : scenario["script"])
        if (action["frame"].get<int>() < 10) script.push_back(action);
    auto play = [&](int session, int entry, int results, int resume) {
        script.push_back({{"frame", entry}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", session}, {"eventKey", "events.sprint"},
                          {"connection", 2}});
        script.push_back({{"frame", results}, {"event", "results"}});
        script.push_back({{"frame", resume}, {"post", "GameCore.Messages.OnResumePostrace"}});
    };
    play(900, firstEntry, 1100, 1150);
    for (int k = 1; k < events; ++k) {
        const int start = kFirstLater + (k - 1) * kPeriod;
        play(900 + k, start, start + kPeriod - 60, start + kPeriod - 30);
    }
    scenario["script"] = script;
    scenario["frames"] = kFirstLater + (events - 1) * kPeriod;
}

// Twenty sprints in a row, alike but that the rival enters the first 700 frames late, so that
// the player's game-server stand-in gives up waiting for the rival's record and ranks the
// player alone, while the rival's ranks both. Each session is compared as soon as both
// verdicts are here, however many sessions follow: both hosts fail naming the first session's
// difference, the cause where the host knows it, and no other session.
TEST(LinkedVerdicts, EverySessionOfALongRunIsComparedAsSoonAsBothVerdictsAreHeld) {
    constexpr int kEvents = 20;
    const std::vector<uint16_t> ports = FreePorts(2);
    auto player = Host(Changed("sprint.json", "twenty_player.json", [](nlohmann::json& s) { Repeated(s, kEvents, 10); }), ports[0], {ports[1]},
                       {"--json"}, kModule, "0.05");
    auto rival = Host(Changed("sprint_rival.json", "twenty_rival.json", [](nlohmann::json& s) { Repeated(s, kEvents, 710); }), ports[1],
                      {ports[0]}, {"--json"}, kModule, "0.05");
    const ProcessResult runs[] = {player->Wait(), rival->Wait()};
    const std::string differ = "peer link: session 900's verdicts differ on Rival (persona 4294967302): ";
    const std::string says[][2] = {
        {differ + "not named here, rank 2, kReason_CrossedFinish, ",
         " at " + At(ports[1]) + ": this host's game server gave up waiting for the record of " + At(ports[1]) + " at frame "},
        {differ + "rank 2, kReason_CrossedFinish, ", " here, not named at " + At(ports[0])},
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the player's host" : "the rival's host");
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err;
        const size_t at = runs[i].err.find(says[i][0]);
        EXPECT_NE(at, std::string::npos) << runs[i].err;
        EXPECT_NE(runs[i].err.find(says[i][1], at), std::string::npos) << runs[i].err;
        EXPECT_EQ(runs[i].err.find("session 9"), runs[i].err.find("session 900")) << "only the first session differs\n" << runs[i].err;
        const nlohmann::json document = nlohmann::json::parse(runs[i].out);
        EXPECT_EQ(document["account"]["verdicts"].back()["eventSessionId"], 900 + kEvents - 1) << "every event was played";
    }
}

/// How often the text is in what `read` answers, waiting until it is there `times`, as long as
/// it takes a busy machine; false when it never is.
template <typename Read>
bool AwaitTimes(const std::string& text, size_t times, Read read) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const std::string read_ = read();
        size_t count = 0;
        for (size_t at = read_.find(text); at != std::string::npos; at = read_.find(text, at + 1)) ++count;
        if (count >= times) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The twenty sprints of the player whose first session's verdicts differ, the rival's host
// stopped (SIGSTOP) once its third race is under way, long after both hosts took each other's
// verdict of the first: the player loses it after its peer timeout and races on alone, yet fails
// on the difference both held; the rival, continued once the player has ended, hears it was
// given up while a race they raced together was under way, and fails naming the player and its
// frame, with the difference too.
TEST(LinkedVerdicts, ADifferenceSeenFailsTheRunOnceThePeerIsLostAndTheHostGivenUpMidEventFails) {
    constexpr int kEvents = 20;
    const std::vector<uint16_t> ports = FreePorts(2);
    auto player = Host(Changed("sprint.json", "lost_player.json", [](nlohmann::json& s) { Repeated(s, kEvents, 10); }), ports[0], {ports[1]},
                       {"--json", "--peer-timeout", "1"}, kModule, "0.05");
    auto rival = Host(Changed("sprint_rival.json", "lost_rival.json", [](nlohmann::json& s) { Repeated(s, kEvents, 710); }), ports[1], {ports[0]},
                      {"--peer-timeout", "60"}, kModule, "0.05");
    ASSERT_TRUE(AwaitTimes("Rival is transitioning from countdown to running", 3, [&] { return rival->ReadOut(); }));
    rival->Signal(SIGSTOP);
    const ProcessResult played = player->Wait();
    rival->Signal(SIGCONT);
    const ProcessResult gone = rival->Wait();
    const std::string differ = "peer link: session 900's verdicts differ on Rival (persona 4294967302): ";

    EXPECT_EQ(played.exitCode, 1) << played.err;
    EXPECT_NE(played.err.find("gamecore-host: peer link: no progress from " + At(ports[1]) + " for 1 s: lost after frame "), std::string::npos)
        << played.err;
    EXPECT_NE(played.err.find(differ + "not named here"), std::string::npos) << played.err;
    const nlohmann::json account = nlohmann::json::parse(played.out)["account"];
    EXPECT_EQ(account["verdicts"].back()["eventSessionId"], 900 + kEvents - 1) << "the player raced on alone";

    EXPECT_EQ(gone.exitCode, 1) << gone.err;
    EXPECT_NE(gone.err.find("gamecore-host: peer link: " + At(ports[0]) + " gave this host up after its frame "), std::string::npos) << gone.err;
    EXPECT_NE(gone.err.find(", which it raced with this host, was under way here: what this host plays of it from then on, and its verdict, are "
                            "its own alone"),
              std::string::npos)
        << gone.err;
    EXPECT_NE(gone.err.find(differ + "rank 2"), std::string::npos) << gone.err;
}

/// The script's enter-event message moved to that frame.
void EnterAt(nlohmann::json& scenario, int frame) {
    for (nlohmann::json& action : scenario["script"])
        if (action.contains("eventSessionId")) action["frame"] = frame;
}

// A host stopped (SIGSTOP) as its trace says its game flow enters the event, or the world before
// it, and continued once every peer has given it up: the peers end as the lost-peer rule says
// (exit 0, costing only its player), and the host given up, whose run plays that event with
// them (under way here, or still to come), fails naming the peer that gave it up and its frame,
// rather than play the event alone to a verdict of its own. The peers enter the event two frames
// after the player's host, so that no word of theirs has named it when it is stopped; the rival
// stopped as it enters the world enters its event at frame 60, long after. Two hosts, and three.
TEST(LinkedVerdicts, AHostGivenUpWhileItsRunPlaysAnEventWithThatPeerFailsRatherThanPlayItAlone) {
    // Each file lasts 400 frames of 0.1 s: the race has ended by frame 200.
    auto file = [](const std::string& shipped, const std::string& name, std::function<void(nlohmann::json&)> change = nullptr) {
        return [=] {
            return Changed(shipped, name, [&](nlohmann::json& s) {
                Lasting(s, 400);
                if (change) change(s);
            });
        };
    };
    auto later = [](nlohmann::json& s) { EnterAt(s, 12); };
    const std::string underWay = ", while the event events.sprint (0xda25ae8e) under session 900, which it raced with this host, was under way here";
    const struct {
        const char* name;
        std::vector<std::function<std::string()>> scenarios;
        size_t stopped;     // the host stopped
        const char* as;     // as its trace says this
        std::string fails;  // what it says after naming the peer and its frame
    } cases[] = {
        {"the player's host, entering the event", {file("sprint.json", "player.json"), file("sprint_rival.json", "rival_at_12.json", later)}, 0,
         "from freeroam to event", underWay},
        {"the rival's host, entering the world",
         {file("sprint.json", "player.json"), file("sprint_rival.json", "rival_at_60.json", [](nlohmann::json& s) { EnterAt(s, 60); })}, 1,
         "from safehouse to freeroam", ", before this host played the event under session 900, which its run plays too"},
        {"three hosts, the player's entering the event",
         {file("sprint.json", "player_of_three.json", WithThird),
          file("sprint_rival.json", "rival_of_three.json", [&](nlohmann::json& s) { WithThird(s), later(s); }),
          file("sprint_rival.json", "third_of_three.json", [&](nlohmann::json& s) { AsThird(s), later(s); })},
         0, "from freeroam to event", underWay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = c.scenarios.size();
        const std::vector<uint16_t> ports = FreePorts(count);
        // The host to stop runs in real time, its trace on its output, so that it is stopped as
        // its game flow moves; the others keep its pace and give it up after 3 s.
        std::vector<std::unique_ptr<Process>> hosts;
        for (size_t i = 0; i < count; ++i)
            hosts.push_back(Host(c.scenarios[i](), ports[i], Others(ports, i),
                                 i == c.stopped ? std::vector<std::string>{"--realtime"} : std::vector<std::string>{"--json", "--peer-timeout", "3"},
                                 kModule, "0.1"));
        Process& stopped = *hosts[c.stopped];
        ASSERT_TRUE(AwaitText(std::string("Gameflow.StateGraph is transitioning ") + c.as, [&] { return stopped.ReadOut(); }));
        stopped.Signal(SIGSTOP);
        for (size_t i = 0; i < count; ++i) {
            if (i == c.stopped) continue;
            EXPECT_TRUE(AwaitText("no progress from " + At(ports[c.stopped]) + " for 3 s: lost after frame ", [&] { return hosts[i]->ReadErr(); }));
        }
        stopped.Signal(SIGCONT);
        const ProcessResult given = stopped.Wait();
        EXPECT_EQ(given.exitCode, 1) << given.err;
        // Its failure, the last line, names a peer that gave it up and that peer's frame.
        const std::string failure = given.err.substr(given.err.rfind('\n', given.err.size() - 2) + 1);
        bool named = false;
        for (size_t i = 0; i < count; ++i)
            named = named || (i != c.stopped && failure.rfind("gamecore-host: peer link: " + At(ports[i]) + " gave this host up after its frame ", 0) == 0 &&
                              failure.find(c.fails) != std::string::npos);
        EXPECT_TRUE(named) << given.err;
        for (size_t i = 0; i < count; ++i) {
            if (i == c.stopped) continue;
            SCOPED_TRACE("host " + std::to_string(i));
            const ProcessResult run = hosts[i]->Wait();
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
            ASSERT_EQ(account["lostPeers"].size(), 1u);
            EXPECT_EQ(account["lostPeers"][0]["port"], ports[c.stopped]);
            EXPECT_EQ(account["verdicts"].size(), 1u);
        }
    }
}

// The shipped sprints played under session 900 and then 901, the second entered ten frames after
// the end of runs that --frames cuts to kFrames. The player's host, paced by its peer, is stopped
// (SIGSTOP) once it has left 900's post-race screen, long after both verdicts were compared, and
// continued once its peer (patient for 2 s) has lost it. A run cut before 901 plays no event under
// it, so it neither tells its peer it plays 901 nor is owed it: the host given up loses its peer and
// runs its frames to exit 0, whichever of the two runs was cut; a run that reaches 901 plays it
// alone.
TEST(LinkedVerdicts, AHostGivenUpOwesNoSessionThatARunCutByFramesNeverReaches) {
    constexpr int kFrames = 12000;  // a few seconds of frames after the stop, however busy the machine
    auto twoSessions = [](nlohmann::json& s) {
        s["script"].push_back({{"frame", kFrames + 10}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 901},
                               {"eventKey", "events.sprint"}, {"connection", 2}});
        s["script"].push_back({{"frame", kFrames + 1060}, {"event", "results"}});
        s["script"].push_back({{"frame", kFrames + 1110}, {"post", "GameCore.Messages.OnResumePostrace"}});
        s["frames"] = kFrames + 1210;
    };
    const std::vector<std::string> cut = {"--frames", std::to_string(kFrames)};
    const struct {
        const char* name;
        bool stoppedCut, peerCut;  // whose run --frames cuts
    } cases[] = {{"both runs cut", true, true}, {"the stopped host's run cut", true, false}, {"its peer's run cut", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        auto stopped = Host(Changed("sprint.json", "cut_player.json", twoSessions), ports[0], {ports[1]}, c.stoppedCut ? cut : std::vector<std::string>{});
        std::vector<std::string> options = {"--json", "--peer-timeout", "2"};
        if (c.peerCut) options.insert(options.end(), cut.begin(), cut.end());
        auto peer = Host(Changed("sprint_rival.json", "cut_rival.json", twoSessions), ports[1], {ports[0]}, options);
        ASSERT_TRUE(AwaitText("Gameflow.StateGraph is transitioning from event to freeroam", [&] { return stopped->ReadOut(); }));
        stopped->Signal(SIGSTOP);
        EXPECT_TRUE(AwaitText("no progress from " + At(ports[0]) + " for 2 s: lost after frame ", [&] { return peer->ReadErr(); }));
        stopped->Signal(SIGCONT);
        const ProcessResult given = stopped->Wait(), stayed = peer->Wait();

        EXPECT_EQ(given.exitCode, 0) << given.err;
        EXPECT_NE(given.err.find("gamecore-host: peer link: " + At(ports[1]) + " gave this host up after its frame "), std::string::npos) << given.err;
        EXPECT_NE(given.out.find("Verdict RouteEventResult for session 900 "), std::string::npos) << given.out;
        EXPECT_EQ(given.out.find("Verdict RouteEventResult for session 901 ") != std::string::npos, !c.stoppedCut) << given.out;

        EXPECT_EQ(stayed.exitCode, 0) << stayed.err;
        const nlohmann::json account = nlohmann::json::parse(stayed.out)["account"];
        ASSERT_EQ(account["lostPeers"].size(), 1u);
        EXPECT_EQ(account["lostPeers"][0]["reason"], "silent");
        EXPECT_EQ(account["verdicts"].size(), c.peerCut ? 1u : 2u);
    }
}

// A copy of a third player, Third, queued on both hosts before the event sets up, whom no linked
// peer plays: its record never comes, and each host's verdict, which leaves it out, fails the
// run naming it, whenever the game-server stand-in answers: 30 frames after the records, or 700
// or 1,000 frames after them, once both events have ended.
TEST(LinkedVerdicts, AVerdictThatLeavesOutAPlayerItOwesFailsWheneverItComes) {
    for (const int reply : {30, 700, 1000}) {
        SCOPED_TRACE("answered " + std::to_string(reply) + " frames after the records");
        auto late = [reply](nlohmann::json& s) {
            WithThird(s);
            s["server"]["replyAfterFrames"] = reply;
            s["frames"] = 1200 + reply;
        };
        const std::vector<uint16_t> ports = FreePorts(2);
        auto player = Host(Changed("sprint.json", "late_player.json", late), ports[0], {ports[1]}, {"--json"});
        auto rival = Host(Changed("sprint_rival.json", "late_rival.json", late), ports[1], {ports[0]}, {"--json"});
        for (const ProcessResult& run : {player->Wait(), rival->Wait()}) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("peer link: the verdict RouteEventResult for session 900 does not name Third (persona 4294967303), whom no "
                                   "linked peer plays"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(nlohmann::json::parse(run.out)["account"]["verdicts"].size(), 1u);
        }
    }
}

// Both files with 63 more queued players, of lower persona ids than the two who race, and the
// rival's copy made to leave mid-race on the player's side only: the two machines' races differ
// in who left, though the rival's host plays on. Each host compares the players who left the
// event, every one of them, once its frames are run, and both fail naming the player and both
// sides.
TEST(LinkedEvents, APlayerThatLeavesTheEventOnOneHostOnlyFailsBoth) {
    auto crowded = [](nlohmann::json& scenario) {
        for (int i = 0; i < 63; ++i)
            scenario["entrants"].push_back({{"kind", "remoteHuman"}, {"personaId", 4294966000 + i}, {"name", "Extra" + std::to_string(i)},
                                            {"vehicle", "car_beta"}, {"status", 12}, {"gridIndex", 2 + i}});
    };
    const std::vector<uint16_t> ports = FreePorts(2);
    auto player = Host(Changed("sprint.json", "left_here.json",
                               [&](nlohmann::json& s) {
                                   crowded(s);
                                   s["script"].push_back({{"frame", 400}, {"leave", kRival}});
                               }),
                       ports[0], {ports[1]}, {"--json", "--frames", "600"});
    auto rival = Host(Changed("sprint_rival.json", "left_there.json", crowded), ports[1], {ports[0]}, {"--json", "--frames", "600"});
    const ProcessResult runs[] = {player->Wait(), rival->Wait()};
    const std::string rivalCalled = "Rival (persona " + std::to_string(kRival) + ")";
    const std::string said[] = {rivalCalled + " here, no player at " + At(ports[1]), "no player here, " + rivalCalled + " at " + At(ports[0])};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the player's host" : "the rival's host");
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err;
        EXPECT_NE(runs[i].err.find("peer link: session 900's players who left it differ: " + said[i]), std::string::npos) << runs[i].err;
    }
}

}  // namespace
}  // namespace gamecore::e2e
