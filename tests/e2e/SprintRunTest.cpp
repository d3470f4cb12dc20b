// The sprint scenario played by the host program: the game flow into the race, four entrants
// (the player, another player and two artificial drivers) loaded, counted down and started
// together, the checkpoints in order to the finish for the cars driven on this machine, the
// player's post-race screen, the server's verdict, and the game back in free roam.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;
const std::string kSprint = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json";

TEST(SprintRun, TheSprintScenarioRunsFromFreeRoamThroughTheRaceAndBack) {
    ProcessResult run = RunHost({"--module", kModule, "--scenario", kSprint, "--frames", "1200", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const std::string flow = "CS: Stategraph Gameflow.StateGraph is transitioning from ";
    EXPECT_EQ(ConsoleWith(document, "Gameflow.StateGraph"),
              (std::vector<std::string>{flow + "initial to safehouse", flow + "safehouse to freeroam", flow + "freeroam to event",
                                        flow + "event to freeroam"}));
    EXPECT_EQ(ConsoleWith(document, "is loaded.").size(), 4u);
    EXPECT_EQ(ConsoleWith(document, "Placing ").size(), 4u) << "every entrant on the grid";
    const auto graph = [](const char* name) { return std::string("CS: Stategraph OpponentNormal: ") + name + " is "; };
    const std::vector<std::string> started = ConsoleWith(document, "from countdown to running");
    ASSERT_EQ(started.size(), 4u);
    // The cars driven on this machine cross the finish; the other player's copy is aborted
    // when the player leaves the post-race screen.
    for (const char* name : {"Player", "Razor", "Viper"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ConsoleWith(document, std::string("CS: ") + name + " has finished routing.").size(), 1u);
        EXPECT_EQ(ConsoleWith(document, graph(name) + "transitioning from running to raceover").size(), 1u);
    }
    EXPECT_EQ(ConsoleWith(document, graph("Player") + "transitioning from raceover to post").size(), 1u);
    EXPECT_EQ(ConsoleWith(document, graph("Rival") + "transitioning from running to done").size(), 1u);
    EXPECT_EQ(ConsoleWith(document, " is complete").size(), 4u);
    EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed"),
              std::vector<std::string>{"Workflow Instance Completed: GameCore.Activities.Event.Modes.BasicEventFlow"});
    ASSERT_EQ(document["server"].size(), 1u) << "the player's result went to the server, which answered";
    EXPECT_EQ(document["server"][0]["root"], "RouteEventResult");
    EXPECT_EQ(document["server"][0]["eventSessionId"], 900);
    EXPECT_EQ(document["server"][0]["delivered"], true) << "the verdict reached the event before its post-race screen ended";
    EXPECT_NE(document["server"][0]["xml"].get<std::string>().find("<FinishReason>6</FinishReason>"), std::string::npos);
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
}

TEST(SprintRun, TheSameScenarioGivesTheSameTraceAndResultsOnEveryRun) {
    nlohmann::json runs[2];
    for (auto& document : runs) {
        ProcessResult run = RunHost({"--module", kModule, "--scenario", kSprint, "--frames", "1200", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        document = nlohmann::json::parse(run.out);
    }
    EXPECT_EQ(runs[0]["console"], runs[1]["console"]);
    EXPECT_EQ(runs[0]["server"], runs[1]["server"]);
    EXPECT_EQ(runs[0]["packets"], runs[1]["packets"]);
    EXPECT_EQ(runs[0]["account"], runs[1]["account"]);
}

// The account at the end of the run. The cars start at the layout's start and drive 300
// units to the finish, whose trigger they enter 6 units early: at 40, 36 and 32 units a
// second the player, Razor and Viper finish in 294/40 = 7.35 s, 8.17 s and 9.19 s (to the
// next 1/60 s frame: 9.200 s). The other player's copy stands still and is still racing when
// the script asks for the final results. Only the player's record goes to the server, whose
// verdict ranks it first with the first rank's rewards.
TEST(SprintRun, TheAccountTellsTheStatesPassedTheResultsAndTheVerdict) {
    std::string accounts[2];
    for (std::string& account : accounts) {
        ProcessResult run = RunHost({"--scenario", kSprint});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const size_t at = run.out.find("\nGame flow: ");
        ASSERT_NE(at, std::string::npos) << run.out;
        account = run.out.substr(at + 1);
    }
    EXPECT_EQ(accounts[0], accounts[1]) << "the same scenario gives the same account";
    const std::string& text = accounts[0];
    EXPECT_EQ(text.rfind("Game flow: initial -> safehouse -> freeroam -> event -> freeroam\n"
                         "Event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow): completed\n"
                         "Final results (Interop.RouteArbitratedPacket):\n"
                         "  1 Player (local): kReason_CrossedFinish, time 7.350 s, best lap 7.350 s\n"
                         "  2 Razor: kReason_CrossedFinish, time 8.167 s, best lap ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n  3 Viper: kReason_CrossedFinish, time 9.200 s, best lap "), std::string::npos) << text;
    // No peer is linked to drive the other player's copy: its line says so.
    EXPECT_NE(text.find("\n  4 Rival (no peer linked: this machine's copy stood still): kReason_Unknown, time "), std::string::npos) << text;
    const size_t verdict = text.find("\nVerdict RouteEventResult for session 900 at frame ");
    ASSERT_NE(verdict, std::string::npos) << text;
    EXPECT_NE(text.find(": 300 rep, 30 tokens\n  1 Player: kReason_CrossedFinish, time 7.350 s, best lap 7.350 s\n", verdict),
              std::string::npos)
        << text;

    // The document holds the same.
    ProcessResult run = RunHost({"--scenario", kSprint, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
    EXPECT_EQ(account["gameflowStates"], nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam"}));
    const nlohmann::json& entrants = account["results"]["entrants"];
    ASSERT_EQ(entrants.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Player", "kReason_CrossedFinish"}, {"Razor", "kReason_CrossedFinish"}, {"Viper", "kReason_CrossedFinish"}, {"Rival", "kReason_Unknown"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entrants[i]["name"], expected[i].first);
        EXPECT_EQ(entrants[i]["rank"], i + 1);
        EXPECT_EQ(entrants[i]["finishReason"], expected[i].second);
    }
    EXPECT_EQ(entrants[0]["local"], true);
    EXPECT_EQ(entrants[0]["time"], 7.35);
    EXPECT_EQ(entrants[0]["bestLap"], 7.35);
    for (size_t i = 1; i < entrants.size(); ++i) EXPECT_TRUE(entrants[i]["bestLap"].is_null()) << "none driven: " << entrants[i];
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(entrants[i].contains("copy")) << entrants[i];
    EXPECT_EQ(entrants[3].value("copy", ""), "no peer linked: this machine's copy stood still");
    ASSERT_EQ(account["verdicts"].size(), 1u);
    const nlohmann::json& sent = account["verdicts"][0];
    EXPECT_EQ(sent["root"], "RouteEventResult");
    EXPECT_EQ(sent["delivered"], true);
    EXPECT_EQ(sent["rewards"], nlohmann::json({{"rep", 300}, {"tokens", 30}}));
    ASSERT_EQ(sent["entrants"].size(), 1u);
    EXPECT_EQ(sent["entrants"][0]["name"], "Player");
    EXPECT_EQ(sent["entrants"][0]["rank"], 1);
    EXPECT_EQ(sent["entrants"][0]["finishReasonCode"], 6);
    EXPECT_EQ(sent["entrants"][0]["time"], 7.35);
}

// The other player's machine is a second host process (scenarios/*_rival.json), linked as a
// peer: the two hosts keep frame pace, so a pair may also run without real-time pacing. Each
// machine's copy of the other player follows what that player's machine sends.
struct LinkedCase {
    const char* scenario;
    const char* rival;
    const char* frames;
    bool realtime;
    const char* graph;  // the entrant graph of the event's mode
    bool race;          // a race: every player's route is finished on both machines
    const char* copyEnd;  // in a race, the change of state that ends the other player's copy
    size_t laps;        // lap flashers of each machine's own player
    size_t entrants[2];
    const char* winner = nullptr;  // the player the verdicts rank first, when the race says
};

void PrintTo(const LinkedCase& c, std::ostream* out) { *out << c.scenario << " and " << c.rival; }

class LinkedRun : public ::testing::TestWithParam<LinkedCase> {};

TEST_P(LinkedRun, TheOtherPlayersMachineIsASecondHostLinkedAsAPeer) {
    const LinkedCase& c = GetParam();
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string scenarios[2] = {std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + c.scenario,
                                      std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + c.rival};
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i) {
        std::vector<std::string> arguments{GAMECORE_HOST_PATH, "--module", kModule, "--scenario", scenarios[i], "--json", "--journal",
                                           "--frames", c.frames, "--step", "0.0166667", "--listen", std::to_string(ports[i]),
                                           "--peer", std::to_string(ports[1 - i])};
        if (c.realtime) arguments.push_back("--realtime");
        hosts.push_back(std::make_unique<Process>(arguments));
    }
    std::vector<nlohmann::json> documents;
    for (auto& host : hosts) {
        ProcessResult run = host->Wait();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        documents.push_back(nlohmann::json::parse(run.out));
    }
    const char* players[2] = {"Player", "Rival"};  // the local players of the two machines
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? c.scenario : c.rival);
        const nlohmann::json& document = documents[i];
        EXPECT_EQ(ConsoleWith(document, "Adding opponent").size(), c.entrants[i]);
        EXPECT_EQ(ConsoleWith(document, "is loaded.").size(), c.entrants[i]);
        for (const char* name : players) {
            SCOPED_TRACE(name);
            const std::string graph = std::string("CS: Stategraph ") + c.graph + ": " + name;
            EXPECT_EQ(ConsoleWith(document, graph + " is complete").size(), 1u);
            if (c.race) {
                EXPECT_EQ(ConsoleWith(document, std::string("CS: ") + name + " has finished routing.").size(), 1u);
            }
        }
        if (c.race) {
            // Completing its route does not finish another player's copy: the server's verdict,
            // which lists every player of the session, does.
            EXPECT_EQ(ConsoleWith(document, std::string(c.graph) + ": " + players[1 - i] + " is transitioning from " + c.copyEnd).size(), 1u);
        } else {
            EXPECT_EQ(std::count_if(document["journal"].begin(), document["journal"].end(),
                                    [](const nlohmann::json& call) {
                                        return call["name"].get<std::string>().find("Vehicle__WarpTo") != std::string::npos;
                                    }),
                      static_cast<std::ptrdiff_t>(c.entrants[i]))
                << "each entrant placed at a locator";
        }
        size_t laps = 0;
        for (const auto& flasher : document["hud"]["flashers"])
            if (flasher["message"].get<std::string>().rfind("Lap ", 0) == 0) ++laps;
        EXPECT_EQ(laps, c.laps);
        EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed").size(), 1u);
        EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
        EXPECT_EQ(ConsoleWith(document, "Gameflow.StateGraph").back(), "CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam");
    }
    if (c.race) {
        // The two machines agree on both players: each gives the other's player the finish
        // reason and the time that player's own machine gives it, to the millisecond.
        auto entrant = [&](size_t machine, const char* name) {
            for (const auto& e : documents[machine]["account"]["results"]["entrants"])
                if (e["name"] == name) return e;
            return nlohmann::json();
        };
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(players[i]);
            const nlohmann::json own = entrant(i, players[i]), copy = entrant(1 - i, players[i]);
            ASSERT_TRUE(own.is_object() && copy.is_object()) << documents[i]["account"]["results"];
            EXPECT_NE(own["finishReason"], "kReason_Unknown");
            EXPECT_EQ(copy["finishReason"], own["finishReason"]);
            EXPECT_EQ(copy["time"], own["time"]);
            EXPECT_EQ(copy["bestLap"], own["bestLap"]);
            EXPECT_FALSE(copy.contains("copy")) << "a peer drives it";
        }
        // The server ranks the players of the session from every machine's record, so both
        // machines' verdicts give the same ranks, and each machine's player is paid by its
        // rank (300 rep and 30 tokens for the first, 200 and 20 for the second).
        std::map<std::string, int64_t> ranks[2];
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(players[i]);
            const nlohmann::json& verdicts = documents[i]["account"]["verdicts"];
            ASSERT_EQ(verdicts.size(), 1u);
            for (const auto& e : verdicts[0]["entrants"]) ranks[i][e["name"].get<std::string>()] = e["rank"].get<int64_t>();
            const int64_t own = ranks[i][players[i]];
            ASSERT_TRUE(own == 1 || own == 2) << verdicts[0];
            EXPECT_EQ(verdicts[0]["rewards"], nlohmann::json({{"rep", own == 1 ? 300 : 200}, {"tokens", own == 1 ? 30 : 20}}));
        }
        EXPECT_EQ(ranks[0], ranks[1]);
        std::set<int64_t> places;
        for (const auto& [name, rank] : ranks[0]) places.insert(rank);
        EXPECT_EQ(places, (std::set<int64_t>{1, 2})) << "one player each place";
        if (c.winner != nullptr) {
            EXPECT_EQ(ranks[0][c.winner], 1);
        }
    }
}

// The sprint and the meeting run in real time (about 20 s and 7 s); the circuit's three laps
// would take 47 s and the team escape 20 s, so they run as fast as the hosts go.
INSTANTIATE_TEST_SUITE_P(Scenarios, LinkedRun,
                         ::testing::Values(LinkedCase{"sprint.json", "sprint_rival.json", "1200", true, "OpponentNormal", true, "running to raceover", 0, {4, 2},
                                                      "Player"},
                                           LinkedCase{"circuit.json", "circuit_rival.json", "2800", false, "OpponentNormal", true, "running to raceover", 3, {4, 2}},
                                           LinkedCase{"meeting.json", "meeting_rival.json", "400", true, "EntrantMeeting", false, "", 0, {4, 2}},
                                           LinkedCase{"teamescape.json", "teamescape_rival.json", "1200", false, "EntrantTeamEscape", true,
                                                      "raceover to crossedfinish", 0, {2, 2}}),
                         [](const auto& info) {
                             const std::string name = info.param.scenario;
                             return name.substr(0, name.find('.'));
                         });

TEST(CircuitRun, TheCircuitScenarioRunsThreeLapsForEveryCarDrivenOnThisMachine) {
    const std::string circuit = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/circuit.json";
    ProcessResult run = RunHost({"--module", kModule, "--scenario", circuit, "--frames", "2800", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    for (const char* name : {"Player", "Razor", "Viper"})
        EXPECT_EQ(ConsoleWith(document, std::string("CS: ") + name + " has finished routing.").size(), 1u) << name;
    std::vector<std::string> laps;  // the player's lap flashers
    for (const auto& flasher : document["hud"]["flashers"])
        if (flasher["message"].get<std::string>().rfind("Lap ", 0) == 0) laps.push_back(flasher["message"]);
    EXPECT_EQ(laps.size(), 3u);
    ASSERT_EQ(document["server"].size(), 1u);
    EXPECT_EQ(document["server"][0]["delivered"], true);
    EXPECT_EQ(ConsoleWith(document, " is complete").size(), 4u);
    EXPECT_EQ(ConsoleWith(document, "Gameflow.StateGraph").back(), "CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam");
}

// A circuit written from docs/scenarios.md alone: two laps of a 100-unit square (400 units a
// lap) with three checkpoints and the finish on the start, the player at 60 units a second and
// two artificial drivers who join by the script at 55 and 50. Every entrant drives both laps
// and crosses the finish, the final results rank them by speed, the server's verdict reaches
// the player on the post-race screen, and the game is back in free roam.
TEST(CircuitRun, ACircuitWrittenFromTheScenarioGuideRunsToItsResults) {
    const std::string circuit = std::string(GAMECORE_SOURCE_DIR) + "/tests/e2e/fixtures/from_docs_circuit.json";
    ProcessResult run = RunHost({"--module", kModule, "--scenario", circuit, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const nlohmann::json& account = document["account"];
    EXPECT_EQ(account["gameflowStates"], nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam"}));
    EXPECT_EQ(ConsoleWith(document, " is complete").size(), 3u);
    EXPECT_EQ(account["results"]["packet"], "Interop.RouteArbitratedPacket");
    const nlohmann::json& entrants = account["results"]["entrants"];
    ASSERT_EQ(entrants.size(), 3u);
    const std::pair<const char*, double> expected[] = {{"Player", 60.0}, {"Viper", 55.0}, {"Comet", 50.0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(ConsoleWith(document, std::string("CS: ") + expected[i].first + " has finished routing.").size(), 1u);
        EXPECT_EQ(entrants[i]["name"], expected[i].first);
        EXPECT_EQ(entrants[i]["rank"], i + 1);
        EXPECT_EQ(entrants[i]["finishReason"], "kReason_CrossedFinish");
        // The grid stands a few units either side of the start line.
        const double lap = 400.0 / expected[i].second;
        EXPECT_NEAR(entrants[i]["time"].get<double>(), 2 * lap, 0.2);
        EXPECT_NEAR(entrants[i]["bestLap"].get<double>(), lap, 0.2);
    }
    EXPECT_EQ(entrants[0]["local"], true);
    ASSERT_EQ(account["verdicts"].size(), 1u);
    const nlohmann::json& verdict = account["verdicts"][0];
    EXPECT_EQ(verdict["root"], "RouteEventResult");
    EXPECT_EQ(verdict["eventSessionId"], 51);
    EXPECT_EQ(verdict["delivered"], true);
    EXPECT_EQ(verdict["rewards"], nlohmann::json({{"rep", 300}, {"tokens", 30}}));
    ASSERT_EQ(verdict["entrants"].size(), 1u);
    EXPECT_EQ(verdict["entrants"][0]["name"], "Player");
}

// Laps added once an entrant has finished the race count in no one's race as the results
// would count them: the module adds none and says why, the run names the action, and the final
// results give the two laps every entrant raced, also one that finished after them.
TEST(CircuitRun, LapsAddedOnceAnEntrantHasFinishedAreToldAndTheResultsGiveTheLapsRaced) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/tests/e2e/fixtures/from_docs_circuit.json");
    const nlohmann::json circuit = nlohmann::json::parse(file);
    ASSERT_EQ(circuit["script"][5], nlohmann::json::parse(R"({"frame": 1150, "event": "results"})"));
    const struct {
        int frame, laps;
    } cases[] = {{1140, 1}, {1140, -1}, {1000, 1}};  // every entrant finished; the player only (Comet on its second lap)
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.laps) + " at frame " + std::to_string(c.frame));
        nlohmann::json scenario = circuit;
        scenario["script"].insert(scenario["script"].begin() + 5, nlohmann::json{{"frame", c.frame}, {"event", "addLaps"}, {"laps", c.laps}});
        const std::string path = TempFile("laps_after_finish.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--json"});
        std::remove(path.c_str());
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "gamecore-host: script[5] at frame " + std::to_string(c.frame) +
                               " (event addLaps): Player finished the race at 2 laps, the laps its results give; no lap is added once an "
                               "entrant has finished\n");
        ASSERT_EQ(document["packets"].size(), 1u);
        EXPECT_EQ(document["packets"][0]["packet"]["class"], "Interop.RouteArbitratedPacket");
        EXPECT_EQ(document["packets"][0]["packet"]["fields"]["NumLaps"], 2);
        const nlohmann::json& entrants = document["account"]["results"]["entrants"];
        ASSERT_EQ(entrants.size(), 3u);
        EXPECT_EQ(entrants[2]["name"], "Comet");
        EXPECT_NEAR(entrants[2]["time"].get<double>(), 2 * 400.0 / 50.0, 0.2) << "two laps at 50 units a second";
    }
}

// Laps taken off the 3-lap circuit count in the results only as the race runs them: on the
// first lap the race runs one and the results give one; once the player is on its second lap a
// count of one would end its race after two laps, so the module adds none and says why, the
// run names the action, and every car races the three laps the results give.
TEST(CircuitRun, LapsTakenOffBelowALapBegunAreToldAndTheResultsGiveTheLapsRaced) {
    const nlohmann::json circuit = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/circuit.json"));
    ASSERT_EQ(circuit["script"][5], nlohmann::json::parse(R"({"frame": 2650, "event": "results"})"));
    const struct {
        int frame;  // of addLaps -2
        int laps;   // raced, and given by the results
        const char* err;
    } cases[] = {
        {500, 1, ""},
        {900, 3,
         "gamecore-host: script[5] at frame 900 (event addLaps): Player is on lap 2: -2 laps added would leave 1, which its results would "
         "give while it races 2; no lap is added\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("addLaps -2 at frame " + std::to_string(c.frame));
        nlohmann::json scenario = circuit;
        scenario["script"].insert(scenario["script"].begin() + 5, nlohmann::json{{"frame", c.frame}, {"event", "addLaps"}, {"laps", -2}});
        const std::string path = TempFile("laps_taken_off.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--json"});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, *c.err == '\0' ? 0 : 1);
        EXPECT_EQ(run.err, c.err);
        const nlohmann::json document = nlohmann::json::parse(run.out);
        size_t laps = 0;  // the player's lap flashers
        for (const auto& flasher : document["hud"]["flashers"]) laps += flasher["message"].get<std::string>().rfind("Lap ", 0) == 0;
        EXPECT_EQ(laps, static_cast<size_t>(c.laps));
        ASSERT_EQ(document["packets"].size(), 1u);
        EXPECT_EQ(document["packets"][0]["packet"]["fields"]["NumLaps"], c.laps);
    }
}

}  // namespace
}  // namespace gamecore::e2e
