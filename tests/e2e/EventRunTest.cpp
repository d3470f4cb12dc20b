// A host run that creates, runs and disposes an event from a scenario's script. Named a
// class that is no flow, the shipped module refuses the creation before the engine hears of
// the event; with the module of this test process and a test flow registered, the
// whole life of the event shows in the --json summary, with the catalogue fed by a refresh
// and an objective increment confirmed by the game-server stand-in.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "e2e/InProcessHost.h"
#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "runtime/RunAccount.h"
#include "workflow/WorkflowElement.h"

namespace gamecore::e2e {
namespace {

/// An event flow whose body has nothing to do: it completes in the frame it starts.
class HostRunFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("Tests.HostRunFlow")
    GameCore::Workflow::ElementPtr CreateBody() override { return std::make_shared<Empty>(); }

private:
    struct Empty : GameCore::Workflow::WorkflowElement {
        void Execute(const GameCore::Workflow::ContextPtr&) override {}
    };
};

constexpr const char kScenario[] = R"({
  "name": "event_run",
  "server": { "replyAfterFrames": 1 },
  "records": [
    { "key": "events.host", "attributes": [
      { "key": "0x8b0aa26b", "type": "stringkey", "value": "Tests.HostRunFlow" },
      { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.NullScoringMethod" },
      { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
      { "key": "0x7668d5a9", "type": "key", "value": "layouts.host" } ] },
    { "key": "layouts.host" },
    { "key": "announcements.server", "attributes": [ { "key": "0xb1699bc3", "type": "bool", "value": true } ] },
    { "key": "0xc577d2f1" }
  ],
  "instances": [ { "key": "events.host", "type": "kObjType_Event", "behaviors": ["EventMarker"] }, { "key": "0xc577d2f1" } ],
  "eventDefinitions": [ { "key": "events.host", "eventId": 1001, "position": [1, 2, 3], "rotation": 0.5 } ],
  "script": [
    { "frame": 0, "catalogue": "refresh" },
    { "frame": 1, "catalogue": "activate", "eventId": 1001 },
    { "frame": 2, "event": "create", "eventKey": "events.host", "eventSessionId": 77, "connection": 1 },
    { "frame": 3, "objective": "announce", "persona": 5, "announcementId": "announcements.server", "amount": 1 },
    { "frame": 3, "event": "run" },
    { "frame": 8, "event": "dispose" }
  ]
})";

/// The scenario in a file of its own, its flow class replaced by `flow` when one is given.
std::string WriteScenario(const std::string& flow = "") {
    const std::string path = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_event_run.json";
    std::string text = kScenario;
    if (!flow.empty()) text.replace(text.find("Tests.HostRunFlow"), std::string("Tests.HostRunFlow").size(), flow);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The host refuses a flow class the module does not have before the run (tests/host/
// DocumentTablesTest.cpp); one the module has but that is no flow, the module refuses: the event
// could not be created, and the script's calls on the event it did not make find nothing to act
// on.
TEST(EventRun, TheShippedModuleRefusesAnEventWhoseFlowIsNoFlow) {
    ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", WriteScenario("GameCore.Activities.ResetToPoint"), "--frames",
                                 "10", "--json"});
    ASSERT_EQ(run.exitCode, 3) << run.err;
    // The module's answer names why.
    EXPECT_EQ(run.err.rfind("gamecore-host: event events.host (0x820a6b88) ended by a fault: could not be created: "
                            "System.InvalidOperationException: Event 0x820a6b88 (events.host): no flow class is registered as ",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("; script[2] at frame 2 (event create): the module refused it: GameCore.Event.Create(Int64,UInt32,"
                           "GameCore.ConnectionSupport) failed: System.InvalidOperationException: Event 0x"),
              std::string::npos)
        << run.err;
    nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    EXPECT_EQ(document["script"]["eventsRefused"], 1);
    ASSERT_EQ(document["gameplay"]["events"].size(), 1u);
    EXPECT_FALSE(document["gameplay"]["events"][0]["readied"]) << "the engine-side event never heard of it";
    EXPECT_TRUE(document["gameplay"]["events"][0]["disposed"]) << "and was given back";
    EXPECT_EQ(document["gameplay"]["streamingMonitor"]["enables"], 1);
    EXPECT_EQ(document["gameplay"]["streamingMonitor"]["disables"], 1);
    bool traced = false;
    for (const auto& line : document["console"])
        traced |= line.get<std::string>().find("GameCore.Event.Create(Int64,UInt32,GameCore.ConnectionSupport) failed: "
                                               "System.InvalidOperationException") != std::string::npos;
    EXPECT_TRUE(traced);
}

TEST(EventRun, AnEventCreatedByTheScriptRunsAndIsDisposedAndTheSummaryShowsItsLife) {
    nlohmann::json document = RunHostWithFlow<HostRunFlow>({"--scenario", WriteScenario(), "--frames", "10", "--json"});
    ASSERT_FALSE(document.is_discarded());
    EXPECT_EQ(document["script"]["eventsCreated"], 1);
    const nlohmann::json& gameplay = document["gameplay"];
    ASSERT_EQ(gameplay["events"].size(), 1u);
    EXPECT_TRUE(gameplay["events"][0]["readied"]);
    EXPECT_TRUE(gameplay["events"][0]["disposed"]);
    EXPECT_EQ(gameplay["streamingMonitor"]["enables"], 1) << "enabled when the engine became ready";
    EXPECT_EQ(gameplay["streamingMonitor"]["disables"], 1) << "disabled at the engine's clean-up";
    EXPECT_FALSE(gameplay["streamingMonitor"]["enabled"]);
    EXPECT_EQ(gameplay["catalogue"]["entered"], 1) << "the refresh fed the catalogue";
    EXPECT_EQ(gameplay["objectives"]["forwarded"], 1) << "the announcement went to the server";
    EXPECT_EQ(gameplay["objectives"]["cleanups"], 1);
    bool confirmed = false, completed = false;
    for (const auto& sent : document["server"]) confirmed |= sent["root"] == "AnnounceIncrement" && sent["delivered"] == true;
    for (const auto& line : document["console"]) completed |= line == "Workflow Instance Completed: Tests.HostRunFlow";
    EXPECT_TRUE(confirmed) << "the server's confirmation reached the event's objective monitor";
    EXPECT_TRUE(completed);
}

// Each event the script creates is in the account by itself, whether it ran or not, and ends
// by what became of it: a second create neither drops the first nor ends it.
TEST(EventRun, EachEventTheScriptCreatesIsToldByItselfRunOrNot) {
    nlohmann::json scenario = nlohmann::json::parse(kScenario);
    scenario["records"][0]["attributes"].push_back({{"key", "0xcda0569d"}, {"type", "uint32"}, {"value", 1001}});  // its id
    const nlohmann::json create = {{"event", "create"}, {"eventKey", "events.host"}, {"eventSessionId", 77}, {"connection", 1}};
    nlohmann::json second = create;
    second["eventSessionId"] = 78;  // a session of its own: a script enters each once
    auto at = [](int frame, nlohmann::json action) {
        action["frame"] = frame;
        return action;
    };
    const nlohmann::json run = {{"event", "run"}}, dispose = {{"event", "dispose"}};
    const struct {
        const char* name;
        nlohmann::json script;
        std::vector<std::pair<std::string, bool>> events;  // each event's outcome, and whether it ran
        const char* told;  // the first event's line in the readable account
    } cases[] = {
        {"created, never run", {at(2, create)}, {{"created", false}}, "Event 1001 (Tests.HostRunFlow): created, never run"},
        {"created and disposed, never run", {at(2, create), at(8, dispose)}, {{"disposed", false}},
         "Event 1001 (Tests.HostRunFlow): disposed before it ran"},
        {"created, run and disposed", {at(2, create), at(3, run), at(8, dispose)}, {{"completed", true}},
         "Event 1001 (Tests.HostRunFlow): completed, with no entrant: it asked no driver whether it was queued"},
        {"a second created once the first was disposed", {at(2, create), at(4, dispose), at(5, second)}, {{"disposed", false}, {"created", false}},
         "Event 1001 (Tests.HostRunFlow): disposed before it ran"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario["script"] = c.script;
        const std::string path = TempFile("created_events.json", scenario.dump());
        const nlohmann::json document = RunHostWithFlow<HostRunFlow>({"--scenario", path, "--frames", "10", "--json"});
        ASSERT_FALSE(document.is_discarded());
        const nlohmann::json& events = document["account"]["events"];
        ASSERT_EQ(events.size(), c.events.size()) << events;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i]["eventId"], 1001);
            EXPECT_EQ(events[i]["flow"], "Tests.HostRunFlow");
            EXPECT_EQ(events[i]["outcome"], c.events[i].first);
            EXPECT_EQ(events[i]["ran"], c.events[i].second);
        }
        std::ostringstream plain;
        gchost::PrintRunAccount(document["account"], plain);
        EXPECT_NE(plain.str().find("\n" + std::string(c.told) + "\n"), std::string::npos) << plain.str();
        std::remove(path.c_str());
    }
}

// Every action of the script the module refuses (an entry that fails) or declines (it traces
// why) fails the run, named with its frame and the module's answer, also while the event it
// acted on still runs at the end; an event's end is never told of another. A create while the
// sprint runs, then a run: the create is refused, its event could not be created (a fault of the
// run), and the sprint alone completes.
TEST(EventRun, AnActionTheModuleRefusesOrDeclinesFailsTheRunWithTheModulesAnswer) {
    const nlohmann::json sprint = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    {
        nlohmann::json scenario = sprint;
        auto& script = scenario["script"];
        script.insert(script.begin() + 5, nlohmann::json::parse(
            R"({"frame": 300, "event": "create", "eventKey": "events.sprint", "eventSessionId": 901, "connection": 2})"));
        script.insert(script.begin() + 6, nlohmann::json::parse(R"({"frame": 301, "event": "run"})"));
        const std::string path = TempFile("create_while_running.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--json"});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_EQ(run.err.rfind("gamecore-host: event events.sprint (0xda25ae8e) ended by a fault: could not be created: "
                                "System.InvalidOperationException: Event 0xda25ae8e (events.sprint): event 0xda25ae8e (events.sprint) of "
                                "session 900 still holds the engine's event",
                                0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("; script[5] at frame 300 (event create): the module refused it: GameCore.Event.Create(Int64,UInt32,"
                               "GameCore.ConnectionSupport) failed: System."),
                  std::string::npos)
            << run.err;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        const nlohmann::json& events = document["account"]["events"];
        ASSERT_EQ(events.size(), 2u) << events;
        EXPECT_EQ(events[0]["outcome"], "completed");
        EXPECT_EQ(events[1]["outcome"], "faulted");
        EXPECT_EQ(events[1]["record"], "events.sprint (0xda25ae8e)");
    }
    {
        // Declined while the race runs, the run cut short by --frames with the race running.
        nlohmann::json scenario = sprint;
        scenario["script"].insert(scenario["script"].begin() + 5, nlohmann::json::parse(
            R"({"frame": 300, "event": "setFinishReason", "persona": 5, "reason": 2})"));
        const std::string path = TempFile("declined.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", "400"});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "gamecore-host: script[5] at frame 300 (event setFinishReason): persona 5 is no prepared entrant of the event\n");
    }
}

// The two-races scenario with the first race disposed while it runs: it ends as a completed
// race ends, its artificial drivers removed and the game back in free roam, so that the
// second race takes only the drivers queued for it, as after a first race run to its end.
TEST(EventRun, ARaceDisposedWhileItRunsLeavesTheGameAsACompletedOneForTheNextRace) {
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/two_races.json"));
    scenario["script"].push_back({{"frame", 200}, {"event", "dispose"}});
    scenario["script"].erase(scenario["script"].begin() + 5, scenario["script"].begin() + 7);  // the first race's request for its results and its resume: it has none
    ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", TempFile("disposed_race.json", scenario.dump()), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(ConsoleWith(document, "Adding opponent"),
              (std::vector<std::string>{"CS: Adding opponent Player to event", "CS: Adding opponent Razor to event",
                                        "CS: Adding opponent Viper to event", "CS: Adding opponent Player to event",
                                        "CS: Adding opponent Blade to event"}));
    EXPECT_EQ(document["account"]["gameflowStates"],
              nlohmann::json::parse(R"(["initial", "safehouse", "freeroam", "event", "freeroam", "event", "freeroam"])"));
    ASSERT_EQ(document["account"]["events"].size(), 2u);
    EXPECT_EQ(document["account"]["events"][0]["outcome"], "disposed");
    EXPECT_EQ(document["account"]["events"][1]["outcome"], "completed");
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
}

}  // namespace
}  // namespace gamecore::e2e
