// The pursuit scenario played by the host program: the game flow into the pursuit event, the
// engine's pursuit launched at the player's heat, the police losing and finding the car, the
// evasion (or, in a copy of the scenario, the bust), the server's verdict on the post-race
// screen, and the game back in free roam.

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;
const std::string kPursuit = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/pursuit.json";

/// The player's graph: its changes of state, from "initial", and its completion.
std::vector<std::string> Path(std::initializer_list<const char*> states) {
    std::vector<std::string> lines;
    const char* from = "initial";
    for (const char* to : states) {
        lines.push_back(std::string("CS: Stategraph OpponentPursuit: Player is transitioning from ") + from + " to " + to);
        from = to;
    }
    lines.push_back("CS: Stategraph OpponentPursuit: Player is complete");
    return lines;
}

/// The pursuit scenario, or a copy whose police bust the car where the scenario's evades it.
nlohmann::json RunPursuit(bool busted) {
    std::string scenario = kPursuit;
    if (busted) {
        nlohmann::json document = nlohmann::json::parse(std::ifstream(kPursuit));
        for (auto& action : document["script"])
            if (action.value("pursuit", "") == "evade") action["pursuit"] = "bust";
        scenario = TempFile("pursuit_busted.json", document.dump());
    }
    ProcessResult run = RunHost({"--module", kModule, "--scenario", scenario, "--journal", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(PursuitRun, ThePursuitScenarioRunsFromFreeRoamThroughTheChaseToTheEvasionAndBack) {
    const nlohmann::json document = RunPursuit(false);
    const std::string flow = "CS: Stategraph Gameflow.StateGraph is transitioning from ";
    EXPECT_EQ(ConsoleWith(document, "Gameflow.StateGraph"),
              (std::vector<std::string>{flow + "initial to safehouse", flow + "safehouse to freeroam", flow + "freeroam to event",
                                        flow + "event to freeroam"}));
    EXPECT_EQ(ConsoleWith(document, "Stategraph OpponentPursuit: Player "),
              Path({"inpursuit", "cooldown", "inpursuit", "cooldown", "evaded", "post", "done"}));
    EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed"),
              std::vector<std::string>{"Workflow Instance Completed: GameCore.Activities.Event.Modes.BasicPursuitFlow"});
    const std::vector<std::string> launches = Calls(document, "Marshal__LaunchEvent");
    ASSERT_EQ(launches.size(), 1u) << "free roam's answer to the pursuit request";
    EXPECT_TRUE(launches[0].ends_with(", 2, 1")) << launches[0];
    EXPECT_EQ(Calls(document, "Cops__LaunchPursuit"), std::vector<std::string>{"2, 1"})
        << "launched once, at the player's heat; still running when the police find the car again";
    EXPECT_EQ(Calls(document, "Hardware__BlinkEffect"), std::vector<std::string>{"4278216447, 3.8, 0.4"});
    const std::vector<std::string> heats = Calls(document, "InternalLocalHumanOpponent__SetHeat");
    ASSERT_EQ(heats.size(), 1u);
    EXPECT_TRUE(heats[0].ends_with(", 3")) << "the pursuit's heat, raised to 3 during the chase, stored with the player";
    ASSERT_EQ(document["server"].size(), 1u) << "the player's result went to the server, which answered";
    EXPECT_EQ(document["server"][0]["root"], "PursuitEventResult");
    EXPECT_EQ(document["server"][0]["eventSessionId"], 901);
    EXPECT_EQ(document["server"][0]["delivered"], true) << "the verdict reached the event before its post-race screen ended";
    const std::string xml = document["server"][0]["xml"].get<std::string>();
    EXPECT_NE(xml.find("<FinishReason>258</FinishReason>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Evaded>true</Evaded>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Heat>3</Heat>"), std::string::npos) << xml;
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());

    const nlohmann::json& account = document["account"];
    EXPECT_EQ(account["gameflowStates"], nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam"}));
    EXPECT_EQ(account["results"]["packet"], "Interop.PursuitArbitratedPacket");
    ASSERT_EQ(account["results"]["entrants"].size(), 1u);
    EXPECT_EQ(account["results"]["entrants"][0]["finishReason"], "kReason_Evaded");
    ASSERT_EQ(account["verdicts"].size(), 1u);
    EXPECT_EQ(account["verdicts"][0]["rewards"], nlohmann::json({{"rep", 1250}, {"tokens", 75}}));
    // A pursuit has no laps: neither the results nor the verdict have a best lap.
    EXPECT_TRUE(account["results"]["entrants"][0]["bestLap"].is_null()) << account["results"];
    EXPECT_TRUE(account["verdicts"][0]["entrants"][0]["bestLap"].is_null()) << account["verdicts"];
    ASSERT_EQ(account["events"].size(), 1u);
    EXPECT_EQ(account["events"][0]["outcome"], "completed");
}

TEST(PursuitRun, WhenThePoliceBustTheCarThePursuitEndsBusted) {
    const nlohmann::json document = RunPursuit(true);
    EXPECT_EQ(ConsoleWith(document, "Stategraph OpponentPursuit: Player "),
              Path({"inpursuit", "cooldown", "inpursuit", "cooldown", "busted", "post", "done"}));
    EXPECT_EQ(Calls(document, "Hardware__BlinkEffect"), std::vector<std::string>{"4294901760, 3, 0.1"});
    ASSERT_EQ(document["server"].size(), 1u);
    const std::string xml = document["server"][0]["xml"].get<std::string>();
    EXPECT_NE(xml.find("<FinishReason>138</FinishReason>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Evaded>false</Evaded>"), std::string::npos) << xml;
    EXPECT_EQ(document["account"]["results"]["entrants"][0]["finishReason"], "kReason_Busted");
    EXPECT_EQ(document["account"]["gameflowStates"].back(), "freeroam");
}

/// The lines of a text that contain every one of the words.
std::vector<std::string> LinesWith(const std::string& text, std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        bool all = true;
        for (const char* word : words) all = all && line.find(word) != std::string::npos;
        if (all) out.push_back(line);
    }
    return out;
}

/// The seconds a line gives after "time ", or a negative number when it gives none.
double TimeIn(const std::string& line) {
    std::smatch match;
    return std::regex_search(line, match, std::regex("time ([0-9]+\\.[0-9]+) s")) ? std::stod(match[1]) : -1.0;
}

// The account printed at the end of the run tells the evasion and the verdict. The event
// time is the engine's record of the time the pursuit was active: launched as the event
// starts (not before frame 10) and active until the evasion at frame 200, at most 190 frames
// (3.167 s); the scoring reads it every 0.1 s, so the last reading before the evasion is at
// most that much earlier.
TEST(PursuitRun, TheAccountTellsTheEvasionAndTheVerdict) {
    ProcessResult run = RunHost({"--scenario", kPursuit});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& account = run.out;
    EXPECT_EQ(LinesWith(account, {"initial -> safehouse -> freeroam -> event -> freeroam"}).size(), 1u) << account;

    const std::vector<std::string> evaded = LinesWith(account, {"Player", "kReason_Evaded"});
    ASSERT_EQ(evaded.size(), 2u) << "the final results and the verdict\n" << account;
    const double time = TimeIn(evaded[0]);
    EXPECT_GE(time, 3.167 - 0.1 - 0.001) << evaded[0];
    EXPECT_LE(time, 3.167) << evaded[0];
    EXPECT_EQ(TimeIn(evaded[1]), time) << "the verdict repeats the time the result gave\n" << evaded[1];

    const std::vector<std::string> verdict = LinesWith(account, {"PursuitEventResult", "1250 rep", "75 tokens"});
    ASSERT_EQ(verdict.size(), 1u) << "the verdict with the rewards of an evasion\n" << account;
    EXPECT_NE(verdict[0].find("session 901"), std::string::npos) << verdict[0];
    EXPECT_TRUE(LinesWith(account, {"kReason_Busted"}).empty()) << account;
    EXPECT_EQ(LinesWith(account, {"Event 3001 (GameCore.Activities.Event.Modes.BasicPursuitFlow): completed"}).size(), 1u) << account;
    EXPECT_EQ(LinesWith(account, {"Player", "kReason_Evaded", "best lap none"}).size(), 2u) << "a pursuit has no lap\n" << account;
}

}  // namespace
}  // namespace gamecore::e2e
