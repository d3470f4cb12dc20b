// The team-escape scenario played by the host program: the game flow into the team escape,
// both players loaded, counted down and started together, the police chasing the player and
// losing it, the time warning, the player's crossing of the finish and the sudden death it
// starts, the post-race screen with the server's verdict, the other player's copy aborted as
// the player leaves it, and the game back in free roam.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;
const std::string kEscape = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/teamescape.json";

/// A graph's changes of state from "initial", then its completion.
std::vector<std::string> Path(const std::string& graph, std::initializer_list<const char*> states) {
    std::vector<std::string> lines;
    const char* from = "initial";
    for (const char* to : states) {
        lines.push_back("CS: Stategraph " + graph + " is transitioning from " + from + " to " + to);
        from = to;
    }
    lines.push_back("CS: Stategraph " + graph + " is complete");
    return lines;
}

TEST(TeamEscapeRun, TheTeamEscapeScenarioRunsFromFreeRoamThroughTheEscapeAndBack) {
    ProcessResult run = RunHost({"--module", kModule, "--scenario", kEscape, "--frames", "1200", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["account"]["gameflowStates"], nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam"}));
    EXPECT_EQ(ConsoleWith(document, "is loaded.").size(), 2u);

    const std::string player = "EntrantTeamEscape: Player";
    const std::string rival = "EntrantTeamEscape: Rival";
    EXPECT_EQ(ConsoleWith(document, player + " is "),
              Path(player, {"countdown", "running", "raceover", "crossedfinish", "post", "done"}));
    EXPECT_EQ(ConsoleWith(document, rival + " is "), Path(rival, {"countdown", "running", "raceover", "done"}))
        << "the other player's copy is aborted as the player leaves the post-race screen";
    const std::string chase = "OpponentPursuitSubgraph: Player";
    EXPECT_EQ(ConsoleWith(document, chase + " is "), Path(chase, {"inpursuit", "cooldown", "eluded", "post", "done"}))
        << "the police lose the player, who then crosses the finish";
    EXPECT_EQ(ConsoleWith(document, "CS: Stategraph TeamEscapeFlow is "),
              (std::vector<std::string>{"CS: Stategraph TeamEscapeFlow is transitioning from running to done",
                                        "CS: Stategraph TeamEscapeFlow is complete"}));
    EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed"),
              std::vector<std::string>{"Workflow Instance Completed: GameCore.Activities.Event.Modes.TeamEscapeFlow"});

    std::vector<std::string> shown;
    for (const auto& flasher : document["hud"]["flashers"]) shown.push_back(flasher["message"]);
    EXPECT_EQ(shown, (std::vector<std::string>{"3 2 1 GO", "55 seconds left", "Sudden death"}))
        << "the countdown, the warning at the urgent time, the sudden death of the crossing";

    const nlohmann::json& results = document["account"]["results"];
    ASSERT_FALSE(results.is_null());
    EXPECT_EQ(results["packet"], "Interop.TeamEscapeArbitratedPacket");
    ASSERT_EQ(results["entrants"].size(), 2u);
    EXPECT_EQ(results["entrants"][0]["name"], "Player");
    EXPECT_EQ(results["entrants"][0]["finishReason"], "kReason_CrossedFinish");
    EXPECT_EQ(results["entrants"][0]["time"], 7.35) << "294 units at 40 a second";
    EXPECT_EQ(results["entrants"][1]["finishReason"], "kReason_Unknown") << "still racing while the player is on the post-race screen";
    ASSERT_EQ(document["account"]["verdicts"].size(), 1u);
    const nlohmann::json& verdict = document["account"]["verdicts"][0];
    EXPECT_EQ(verdict["root"], "TeamEscapeEventResult");
    EXPECT_EQ(verdict["eventSessionId"], 930);
    EXPECT_EQ(verdict["delivered"], true) << "the verdict reached the event before its post-race screen ended";
    EXPECT_EQ(verdict["entrants"][0]["finishReasonCode"], 6);
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
}

// Linked with the other player's machine (scenarios/teamescape_rival.json), whose police bust
// that player once, before it reaches the first checkpoint: it watches the player (the engine
// asks the event's spectate method which car to show), respawns as a ghost at the player's
// car with the player's progress along the route and a strike of the team's two taken, is
// chased again and crosses the finish on its own machine; the player's machine follows the
// bust and the respawn its messages report.
TEST(TeamEscapeRun, TheOtherPlayersBustAndRespawnAreFollowedOnBothMachines) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string scenarios[2] = {kEscape, std::string(GAMECORE_SOURCE_DIR) + "/scenarios/teamescape_rival.json"};
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i)
        hosts.push_back(std::make_unique<Process>(std::vector<std::string>{
            GAMECORE_HOST_PATH, "--module", kModule, "--scenario", scenarios[i], "--json", "--frames", "1200", "--step", "0.0166667",
            "--listen", std::to_string(ports[i]), "--peer", std::to_string(ports[1 - i])}));
    std::vector<nlohmann::json> documents;
    for (auto& host : hosts) {
        ProcessResult run = host->Wait();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        documents.push_back(nlohmann::json::parse(run.out));
    }
    const std::string chase = "OpponentPursuitSubgraph: Rival";
    for (const nlohmann::json& document : documents) {
        EXPECT_EQ(ConsoleWith(document, chase + " is "), Path(chase, {"inpursuit", "busted", "spectate", "ghost", "inpursuit", "post", "done"}));
        EXPECT_EQ(ConsoleWith(document, "Executing activity GameCore.Activities.Entrant.Components.CopyRoutingState").size(), 1u);
        EXPECT_TRUE(ConsoleWith(document, "CopyRoutingState failed").empty()) << "the respawn message names the player";
        // The rival never reaches the first checkpoint (below): it completes its route, on
        // both machines, only with the player's progress copied at the respawn.
        EXPECT_EQ(ConsoleWith(document, "CS: Rival has finished routing.").size(), 1u);
        EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
    }
    std::vector<std::string> shown[2];
    for (size_t i = 0; i < 2; ++i)
        for (const auto& flasher : documents[i]["hud"]["flashers"]) shown[i].push_back(flasher["message"]);
    // The other player's crossing is announced when the server's verdict, which lists both
    // players, gives that player's copy its finish.
    EXPECT_EQ(shown[0], (std::vector<std::string>{"3 2 1 GO", "Rival busted", "55 seconds left", "Sudden death", "Rival crossed the finish"}));
    EXPECT_EQ(shown[1],
              (std::vector<std::string>{"3 2 1 GO", "Busted", "Respawning", "55 seconds left", "Sudden death", "Player crossed the finish"}));
    const nlohmann::json& rivalResults = documents[1]["account"]["results"]["entrants"];
    ASSERT_EQ(rivalResults.size(), 2u);
    EXPECT_EQ(rivalResults[1]["name"], "Rival") << "behind the player, who crossed first";
    EXPECT_EQ(rivalResults[1]["finishReason"], "kReason_CrossedFinish") << "back in the race after its respawn, it crossed the finish";

    // Where the respawn lands, on the rival's machine: the car the engine showed while the
    // rival spectated is the player's (car 2 there), and the rival's car (car 1) is warped
    // to where that car was as spectating ended, past the first checkpoint (the fallback
    // respawn point, at 100 along the route).
    const nlohmann::json& world = documents[1]["movingWorld"];
    const nlohmann::json& watched = documents[1]["gameplay"]["spectate"]["watched"];
    ASSERT_EQ(watched.size(), 1u) << watched.dump();
    EXPECT_EQ(watched[0]["worldId"], 2);
    const nlohmann::json* rivalCar = nullptr;
    for (const auto& car : world["vehicles"])
        if (car["worldId"] == 1) rivalCar = &car;
    ASSERT_NE(rivalCar, nullptr);
    const nlohmann::json& respawn = (*rivalCar)["warps"].back();
    EXPECT_EQ(respawn["tick"], watched[0]["to"]);
    EXPECT_EQ(respawn["position"], watched[0]["position"]);
    EXPECT_GT(respawn["position"][2].get<double>(), 106.0) << "beyond the first checkpoint's volume";
    // The first trigger of the scenario is the first checkpoint's volume.
    const int64_t firstCheckpoint = world["triggers"][0]["volumeId"];
    for (const auto& stimulus : world["stimuli"])
        EXPECT_FALSE(stimulus[0] == firstCheckpoint && stimulus[1] == 4294967302LL) << "the rival entered the first checkpoint";
}

}  // namespace
}  // namespace gamecore::e2e
