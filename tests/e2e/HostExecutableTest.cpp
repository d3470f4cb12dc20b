// gamecore-host as a program: start-up, the command line, exit codes, and several hosts
// exchanging gameplay records as peers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "net/PeerLink.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;
const std::string kDefaultScenario = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/default.json";

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(HostExecutable, StartUpPrintsTheInitialisationLineExactlyOnce) {
    ProcessResult run = RunHost({"--module", kModule});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The engine loop follows start-up: its game flow is stopped at the end of the run.
    EXPECT_EQ(run.out.rfind("Scripting Initialized!\n", 0), 0u) << run.out;
    EXPECT_EQ(CountOf(run.out, "Scripting Initialized!"), 1u);
    EXPECT_EQ(run.err, "");

    // The scenario is read first, so its summary comes before the module's trace.
    run = RunHost({"--module", kModule, "--scenario", kDefaultScenario, "--frames", "10", "--step", "0.1", "--journal"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Scenario default: 1 classes, 6 records, 19 attributes, 4 instances, 3 connections\n"
                            "Scripting Initialized!\n", 0),
              0u)
        << run.out;
    EXPECT_EQ(CountOf(run.out, "Scripting Initialized!"), 1u);
    EXPECT_EQ(CountOf(run.out, "Scenario default:"), 1u);
    EXPECT_NE(run.out.find("journal:"), std::string::npos);
}

TEST(HostExecutable, WithoutFramesAScenarioRunsToItsEnd) {
    // The scenario sets its own length; --frames overrides it.
    const std::string circuit = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/checkpoint_circuit.json";
    ProcessResult run = RunHost({"--scenario", circuit, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 1270);
    run = RunHost({"--scenario", circuit, "--json", "--frames", "5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 5);
    // Without a length of its own, a scenario lasts until the frame after its last timed action.
    run = RunHost({"--scenario", TempFile("timed.json", R"({"script": [{"frame": 700, "post": "GameCore.Messages.OnEnterWorld"}]})"),
                   "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 701);
    EXPECT_EQ(nlohmann::json::parse(run.out)["script"]["actionsRun"], 1);
    // When that action is the resume that ends an event, the run goes on until the game flow
    // is back in free roam; given frames, it lasts just those.
    nlohmann::json sprint = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    sprint.erase("frames");
    const std::string untilResumed = TempFile("until_resumed.json", sprint.dump());
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "--frames 1101" : "no frames");
        std::vector<std::string> arguments{"--scenario", untilResumed, "--json"};
        if (given) arguments.insert(arguments.end(), {"--frames", "1101"});
        run = RunHost(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(sprint["script"].back()["frame"], 1100) << "the last action is the resume";
        EXPECT_EQ(document["account"]["events"][0]["outcome"], "completed");
        EXPECT_EQ(document["account"]["gameflowStates"].back(), given ? "event" : "freeroam");
        if (given) {
            EXPECT_EQ(document["frames"], 1101);
        } else {
            EXPECT_GT(document["frames"], 1101);
        }
    }
}

TEST(HostExecutable, JsonOutputHasTheConsoleAndASummary) {
    ProcessResult run = RunHost({"--module", kModule, "--scenario", kDefaultScenario, "--frames", "10", "--json", "--journal"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["ok"], true);
    ASSERT_FALSE(document["console"].empty());
    EXPECT_EQ(document["console"][0], "Scripting Initialized!");
    EXPECT_EQ(document["engine"]["frames"], 10);
    EXPECT_EQ(document["frames"], 10);
    EXPECT_EQ(document["scenario"], kDefaultScenario);
    EXPECT_EQ(document["entryResult"], 0);
    EXPECT_TRUE(document["journal"].is_array());
    EXPECT_GT(document["counters"]["Interop_PlatformInvokeCalls"].get<uint64_t>(), 0u);
}

TEST(HostExecutable, EngineLoopRunsFramesAndDumpsTheWorkflowsOnRequest) {
    // No frame: the game flow is queued, not run, when the dump comes; then it is stopped.
    ProcessResult run = RunHost({"--module", kModule, "--frames", "0", "--dump-workflows"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string dump = "Scripting Initialized!\nWorkflows running after 0 frames:\nGameCore.Activities.Gameflow : Initialized - 7 - 0\n";
    for (const char* state : {"initial", "safehouse", "freeroam", "disconnected", "matchmaking", "event", "done"})
        dump += std::string("Child: GameCore.Workflow.Activities.State : ") + state + "\n";
    EXPECT_EQ(run.out.rfind(dump + "CS: Closing activity GameCore.Activities.Gameflow\nRun: 0 frames", 0), 0u) << run.out;
    // One frame: the game flow enters its initial state and waits there.
    run = RunHost({"--module", kModule, "--frames", "1", "--dump-workflows"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountOf(run.out, "CS: Executing activity GameCore.Workflow.Activities.State : initial"), 1u);
    EXPECT_EQ(CountOf(run.out, "Workflow Instance Completed"), 0u);
}

TEST(HostExecutable, ARunEndsWithAReadableAccount) {
    const std::string circuit = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/checkpoint_circuit.json";
    ProcessResult run = RunHost({"--scenario", circuit, "--frames", "120", "--step", "0.05"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const size_t account = run.out.find("Run: ");
    ASSERT_NE(account, std::string::npos) << run.out;
    const std::string text = run.out.substr(account);
    // 120 frames of 0.05 s; the first car loads for 3 frames and then drives 20 to 40 units a
    // second round the circuit; the second drives its waypoints at 15 and stops at their end.
    EXPECT_EQ(text.rfind("Run: 120 frames of 0.0500 s, 6.000 s simulated\nCars: 2\n  1 car_alpha at (", 0), 0u) << text;
    EXPECT_NE(text.find("\n  2 car_beta at (-60.0, 0.0, 80.0), speed 0.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nRecords: 0 sent, 0 waiting for the module\nEngine calls: "), std::string::npos) << text;
    const std::string traceLines = "\nTrace lines: " + std::to_string(CountOf(run.out.substr(0, account), "\n") - 1) + "\n";
    EXPECT_NE(text.find(traceLines), std::string::npos) << "every line but the scenario summary is the module's\n" << text;
}

TEST(HostExecutable, FindsTheModuleOfItsBuildTreeWithoutModuleAndStillTakesModule) {
    ProcessResult run = RunHost({"--frames", "2", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["frames"], 2);
    EXPECT_EQ(document["console"][0], "Scripting Initialized!");
    // Same file as the module this build made (the paths may be written differently).
    EXPECT_TRUE(std::filesystem::equivalent(document["module"].get<std::string>(), kModule)) << document["module"];

    run = RunHost({"--module", "/nonexistent/libgamecore.so"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("/nonexistent/libgamecore.so"), std::string::npos) << run.err;
}

TEST(HostExecutable, BadArgumentsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--module"},
        {"--module", kModule, "--frames", "many"},
        {"--module", kModule, "--step", "0"},
        {"--module", kModule, "--peer", "4000"},
        {"--module", kModule, "--listen", "99999"},
        {"--module", kModule, "--what"},
    };
    for (const auto& args : cases) {
        ProcessResult run = RunHost(args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << testing::PrintToString(args);
    }
}

TEST(HostExecutable, FailuresExitWithOne) {
    gchost::PeerLink taken{0};
    const std::vector<std::vector<std::string>> cases = {
        {"--module", "/nonexistent/libgamecore.so"},
        {"--module", kDefaultScenario},  // not a library
        {"--module", kModule, "--scenario", "/nonexistent/scenario.json"},
        {"--module", kModule, "--scenario", TempFile("broken.json", "{\"a\": ")},
        {"--module", kModule, "--scenario", TempFile("list.json", "[]")},
        {"--module", kModule, "--listen", std::to_string(taken.Port())},
    };
    for (const auto& args : cases) {
        ProcessResult run = RunHost(args);
        EXPECT_EQ(run.exitCode, 1) << testing::PrintToString(args) << run.err;
        EXPECT_EQ(run.err.rfind("gamecore-host: ", 0), 0u) << testing::PrintToString(args) << run.err;
    }
}

/// The value of a field of /proc/<pid>/status ("State", "SigCgt"); "" when there is none.
std::string StatusOf(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    return "";
}

/// Waits until the process is in the state ('S' asleep, 'Z' exited) and, for 'S', has its
/// own handlers for SIGINT, SIGTERM and SIGHUP; false when that takes longer than a minute.
bool AwaitState(pid_t pid, char state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string now = StatusOf(pid, "State");
        const unsigned long long caught = std::stoull("0" + StatusOf(pid, "SigCgt"), nullptr, 16);
        const unsigned long long stops = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
        if (!now.empty() && now[0] == state && (state != 'S' || (caught & stops) == stops)) return true;
        if (!now.empty() && now[0] == 'Z') return false;  // it has exited
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A scenario that is a FIFO with no writer yet: the host waits in opening it, and SIGINT,
// SIGTERM or SIGHUP (its terminal closed) ends that wait and the run, before the module is loaded, with the run's account and
// the signal's exit code. No writer ever comes.
TEST(HostExecutable, AStopSignalEndsTheReadingOfAScenarioThatWaitsForItsWriter) {
    const struct {
        int signal;
        const char* name;
        int exitCode;
    } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fifo = TempFile(std::string("fifo_") + c.name, "");
        std::remove(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
        Process host({GAMECORE_HOST_PATH, "--module", kModule, "--scenario", fifo, "--json"});
        ASSERT_TRUE(AwaitState(host.Pid(), 'S')) << "the host never waited for the FIFO's writer";
        host.Signal(c.signal);
        if (!AwaitState(host.Pid(), 'Z')) {
            ADD_FAILURE() << "the host still waits for the FIFO's writer after " << c.name;
            std::ofstream(fifo) << "{}";  // lets it go on
        }
        const ProcessResult run = host.Wait();
        std::remove(fifo.c_str());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, std::string("gamecore-host: stopped by ") + c.name + " after 0 frames\n");
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["exitCode"], c.exitCode);
        EXPECT_EQ(document["frames"], 0);
        EXPECT_TRUE(document["entryResult"].is_null()) << "the module was never started";
        EXPECT_EQ(document["account"]["endedBy"], c.name);
    }
}

// How each event ended is in the account, and an event that ended by a fault is the run's
// exit code: the sprint whose event names no routing method faults its flow when an entrant's
// routing starts.
TEST(HostExecutable, TheAccountSaysHowEachEventEndedAndAFaultIsTheExitCode) {
    const std::string sprint = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json";
    nlohmann::json broken = nlohmann::json::parse(std::ifstream(sprint));
    for (auto& record : broken["records"])
        record["attributes"].erase(std::remove_if(record["attributes"].begin(), record["attributes"].end(),
                                                  [](const nlohmann::json& attribute) { return attribute["key"] == "0x1de898a0"; }),
                                   record["attributes"].end());
    const std::string faulted = TempFile("faulted_sprint.json", broken.dump());
    const std::string flow = "Event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow): ";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string line;  // the event's line in the account
    };
    const std::vector<Case> cases = {
        {{"--scenario", sprint}, 0, flow + "completed"},
        {{"--scenario", sprint, "--frames", "300"}, 0, flow + "still running when --frames ended the run"},
        {{"--scenario", faulted, "--frames", "300"}, 3,
         flow + "ended by a fault: GameCore.Activities.Entrant.Components.RoutingTriggered: System.NullReferenceException: the "
                "event's routing method: object reference not set to an instance of an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        ProcessResult run = RunHost(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find("\nGame flow: initial -> safehouse -> freeroam -> event"), std::string::npos) << run.out;
        EXPECT_EQ(CountOf(run.out, "\nEvent 1001 "), 1u) << run.out;
        EXPECT_NE(run.out.find("\n" + c.line + "\n"), std::string::npos) << run.out;
    }
    ProcessResult run = RunHost({"--scenario", faulted, "--frames", "300", "--json"});
    ASSERT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err.rfind("gamecore-host: event 1001 ended by a fault: GameCore.Activities.Entrant.Components.RoutingTriggered: ", 0), 0u)
        << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["exitCode"], 3);
    EXPECT_EQ(document["error"].get<std::string>().rfind("event 1001 ended by a fault: ", 0), 0u) << document["error"];
    ASSERT_EQ(document["account"]["events"].size(), 1u);
    EXPECT_EQ(document["account"]["events"][0]["outcome"], "faulted");
    EXPECT_EQ(document["account"]["events"][0]["eventId"], 1001);
}

// An event that could not be created is traced by its record's key: the account, the error line
// and the module's fault text name what the scenario named beside each hash. The enter-event
// message it was entered by started no event.
TEST(HostExecutable, AnEventThatCouldNotBeCreatedIsNamedByItsRecord) {
    nlohmann::json sprint = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    sprint["records"][0]["attributes"][0]["value"] = "GameCore.Activities.ResetToPoint";  // the flow: a class the module has, of no kind
    ASSERT_EQ(sprint["records"][0]["key"], "events.sprint");
    ASSERT_EQ(sprint["records"][0]["attributes"][0]["key"], "0x8b0aa26b");
    const std::string path = TempFile("uncreated_sprint.json", sprint.dump());
    auto hex = [](const std::string& name) { return gchost::HexKey(gchost::Hash32(name)); };
    const std::string event = "events.sprint (" + hex("events.sprint") + ")";
    const std::string fault = "could not be created: System.InvalidOperationException: Event " + hex("events.sprint") +
                              " (events.sprint): no flow class is registered as " + hex("GameCore.Activities.ResetToPoint") +
                              " (GameCore.Activities.ResetToPoint)";
    ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--frames", "300"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.err, "gamecore-host: event " + event + " ended by a fault: " + fault +
                           "; script[4] at frame 10 (post GameCore.Messages.OnEnterEvent): started no event: the game flow entered its "
                           "event state for it, and the module could not create the event\n");
    EXPECT_NE(run.out.find("\nEvent " + event + ": ended by a fault: " + fault + "\n"), std::string::npos) << run.out;
    run = RunHost({"--module", kModule, "--scenario", path, "--frames", "300", "--json"});
    std::remove(path.c_str());
    const nlohmann::json events = nlohmann::json::parse(run.out)["account"]["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("record", nlohmann::json()), event);
    EXPECT_EQ(events[0]["eventId"], gchost::Hash32("events.sprint")) << "the number the trace gave";
}

// The account tells what each scenario is there to show, also when no event runs: the
// drivers who joined and left, the laps of a car on a circuit, the crossings of the
// checkpoint triggers, the cars placed at a meeting's locators.
TEST(HostExecutable, TheAccountTellsWhatEachScenarioShows) {
    const struct {
        const char* scenario;
        std::vector<std::string> lines;
    } cases[] = {
        // Four drivers join, one of them an artificial driver; the other player leaves.
        {"opponents", {"Drivers: Player (local) joined, Rival joined, Razor (ai) joined, Drifter joined, Rival left"}},
        {"default", {"Drivers: Player (local) joined, Rival joined"}},
        // The first car drives its two laps of the square; the second stops at its last waypoint.
        {"checkpoint_circuit", {"  2 car_beta at (-60.0, 0.0, 80.0), speed 0.0"}},
        // 10 s round the 400-unit square from its start at (0, 0, 0): the player at 100 units a
        // second passes the first checkpoint (100 units on) three times and the third (300 on)
        // twice, the other player at 80 twice each. Each trigger by the name the scenario gives it.
        {"checkpoint_triggers",
         {"Trigger triggers.square_cp1 (0x49ae9a98): entered 5 times (Me 3, Rival 2)",
          "Trigger triggers.square_cp3 (0x4bae9dbe): entered 4 times (Me 2, Rival 2)"}},
        // The meeting's three locators are at x = 10, 0 and -10 of z = 200 (render coordinates
        // (-10, 200, 0) and so on); the four entrants are placed there. The script's abort ends
        // the meetings its result did not.
        {"meeting", {"Event 2001 (GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow): aborted by the script, then its flow completed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ProcessResult run = RunHost({"--scenario", std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + c.scenario + ".json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string account = run.out.substr(run.out.find("\nRun: "));
        for (const std::string& line : c.lines) EXPECT_NE(account.find("\n" + line + "\n"), std::string::npos) << line << "\n" << account;
        if (std::string(c.scenario) == "checkpoint_circuit") {
            EXPECT_NE(account.find(", 2 laps round its route\n"), std::string::npos) << account;
        }
        if (std::string(c.scenario) == "meeting") {
            const size_t placed = account.find("\nPlaced: ");
            ASSERT_NE(placed, std::string::npos) << account;
            const std::string line = account.substr(placed + 1, account.find('\n', placed + 1) - placed - 1);
            for (const char* name : {"Player at (", "Rival at (", "Razor at (", "Viper at ("})
                EXPECT_NE(line.find(name), std::string::npos) << name << "\n" << line;
            EXPECT_EQ(CountOf(line, ", 200.0)"), 4u) << line;
            // The player drives into the meeting's trigger in free roam; its crossings are
            // forgotten when the event begins, and the line says since when it counts.
            const size_t trigger = account.find("\nTrigger triggers.meeting_gate (0xa31111f7)");
            ASSERT_NE(trigger, std::string::npos) << account;
            EXPECT_EQ(account.find("\nTrigger triggers.meeting_gate (0xa31111f7), since the latest event began at ", trigger), trigger)
                << account;
        }
    }
}

// Three hosts, each with its own copy of the module, peered in a mesh. Each frame every
// host sends a numbered probe through the module's send function and fetches what waits.
TEST(HostExecutable, ThreeHostsExchangeRecordsWithEveryOtherHostOnly) {
    const int frames = 150;
    const std::vector<uint16_t> ports = FreePorts(3);
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < ports.size(); ++i) {
        std::vector<std::string> args = {GAMECORE_HOST_PATH, "--module", kModule, "--json", "--net-probe", "--realtime",
                                         "--frames", std::to_string(frames), "--step", "0.01",
                                         "--listen", std::to_string(ports[i])};
        for (size_t j = 0; j < ports.size(); ++j)
            if (j != i) args.insert(args.end(), {"--peer", std::to_string(ports[j])});
        hosts.push_back(std::make_unique<Process>(args));
    }
    for (size_t i = 0; i < hosts.size(); ++i) {
        ProcessResult run = hosts[i]->Wait();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["console"], nlohmann::json::array({"Scripting Initialized!"}));
        EXPECT_EQ(document["probe"]["sent"], frames);
        EXPECT_EQ(document["probe"]["foreign"], 0);
        EXPECT_EQ(document["net"]["recordsSent"], frames);

        std::map<uint16_t, std::vector<uint32_t>> bySender;
        for (const auto& probe : document["probe"]["received"])
            bySender[probe["from"].get<uint16_t>()].push_back(probe["sequence"].get<uint32_t>());
        EXPECT_EQ(bySender.count(ports[i]), 0u) << "a host received its own record";
        for (size_t j = 0; j < ports.size(); ++j) {
            if (j == i) continue;
            const auto& sequence = bySender[ports[j]];
            // The hosts start together and finish together: every probe arrives, in order.
            std::vector<uint32_t> all(frames);
            for (int k = 0; k < frames; ++k) all[k] = static_cast<uint32_t>(k);
            EXPECT_EQ(sequence, all) << "host " << i << " from " << j;
        }
        EXPECT_EQ(bySender.size(), ports.size() - 1);
    }
}


// Two gamecore-host processes, each with its own module, linked as peers: a message the
// first synchronises through its module reaches the second's module as a record of the
// pursuit layout, fetched by its frame's receive step; none comes back to the first. The
// hosts keep frame pace without --realtime, so no record is ever lost: ten runs, each whole.
TEST(HostExecutable, SynchronisedMessagesReachTheOtherHostOnly) {
    const int frames = 150;
    std::string script = R"({ "script": [)";
    for (int frame = 40; frame <= 110; frame += 10)
        script += std::string(frame > 40 ? "," : "") + R"({ "frame": )" + std::to_string(frame) +
                  R"(, "synchronize": "GameCore.Messages.OnPursuitBusted", "persona": 7 })";
    script += "] }";
    const std::string sender = TempFile("sender.json", script);
    const std::string receiver = TempFile("receiver.json", "{}");
    auto fetched = [](const nlohmann::json& document) {
        std::vector<std::string> lengths;
        for (const auto& call : document["journal"])
            if (call["name"].get<std::string>().find("RecvGameplayMessage") != std::string::npos && call["result"] != "0")
                lengths.push_back(call["result"].get<std::string>());
        return lengths;
    };
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::vector<uint16_t> ports = FreePorts(2);
        std::vector<std::unique_ptr<Process>> hosts;
        for (size_t i = 0; i < 2; ++i)
            hosts.push_back(std::make_unique<Process>(std::vector<std::string>{
                GAMECORE_HOST_PATH, "--module", kModule, "--scenario", i == 0 ? sender : receiver, "--json", "--journal",
                "--frames", std::to_string(frames), "--listen", std::to_string(ports[i]), "--peer", std::to_string(ports[1 - i])}));
        std::vector<nlohmann::json> documents;
        for (auto& host : hosts) {
            ProcessResult result = host->Wait();
            ASSERT_EQ(result.exitCode, 0) << result.err;
            documents.push_back(nlohmann::json::parse(result.out));
        }
        EXPECT_EQ(documents[0]["script"]["actionsRun"], 8);
        EXPECT_EQ(documents[0]["net"]["recordsSent"], 8);
        EXPECT_TRUE(fetched(documents[0]).empty()) << "a record came back to its sender";
        EXPECT_EQ(fetched(documents[1]), std::vector<std::string>(8, "16"));
        EXPECT_EQ(documents[1]["net"]["link"]["peers"][0]["received"], 8);
        EXPECT_EQ(documents[0]["net"]["link"]["peers"][0]["sent"], 8);
        for (const auto& line : documents[1]["console"]) EXPECT_EQ(line.get<std::string>().find("dropped"), std::string::npos) << line;
    }
}

TEST(HostExecutable, APeerThatNeverComesIsNamed) {
    const std::vector<uint16_t> ports = FreePorts(2);
    // Nobody listens on the second port; the host says whom it waits for, and would give up
    // after its patience (not waited for here: the test only reads the first note).
    Process host({GAMECORE_HOST_PATH, "--frames", "1", "--listen", std::to_string(ports[0]), "--peer", std::to_string(ports[1])});
    ProcessResult result;
    const std::string note = "gamecore-host: waiting for 127.0.0.1:" + std::to_string(ports[1]) + " to start\n";
    // A busy machine may take some seconds to start the host.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result.err.find(note) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        result.err = host.ReadErr();
    }
    EXPECT_NE(result.err.find(note), std::string::npos) << result.err;
    host.Kill();
}

}  // namespace
}  // namespace gamecore::e2e
