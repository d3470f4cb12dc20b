// A linked pair in which one host dies mid-race: the survivor marks that machine's player
// disconnected, as an engine does when a player's connection drops, and its own race goes on
// to its results, its verdict and the end of the run, with an account of the peer it lost.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;

TEST(LostPeerRun, ThePeerKilledMidRaceIsDisconnectedAndTheSurvivorsRaceEndsWithResultsAndAVerdict) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string scenarios = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/";
    // The rival runs in real time (and prints its trace as it goes), so that it can be killed
    // once its race is under way; the survivor keeps pace with it until then.
    Process survivor({GAMECORE_HOST_PATH, "--module", kModule, "--scenario", scenarios + "sprint.json", "--json", "--frames", "1200",
                      "--step", "0.0166667", "--listen", std::to_string(ports[0]), "--peer", std::to_string(ports[1]), "--peer-timeout",
                      "0.3"});
    Process rival({GAMECORE_HOST_PATH, "--module", kModule, "--scenario", scenarios + "sprint_rival.json", "--realtime", "--frames",
                   "1200", "--step", "0.0166667", "--listen", std::to_string(ports[1]), "--peer", std::to_string(ports[0])});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rival.ReadOut().find("Rival is transitioning from countdown to running") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rival.Kill();

    const ProcessResult run = survivor.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no word from 127.0.0.1:" + std::to_string(ports[1]) + " for 0.3 s"), std::string::npos) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["frames"], 1200) << "every frame run";
    const nlohmann::json& account = document["account"];
    EXPECT_EQ(account["gameflowStates"], nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam"}));

    // The survivor's own player crossed the finish; the lost player did not finish.
    const nlohmann::json& entrants = account["results"]["entrants"];
    ASSERT_EQ(entrants.size(), 4u);
    EXPECT_EQ(entrants[0]["name"], "Player");
    EXPECT_EQ(entrants[0]["rank"], 1);
    EXPECT_EQ(entrants[0]["finishReason"], "kReason_CrossedFinish");
    EXPECT_EQ(entrants[3]["name"], "Rival");
    EXPECT_EQ(entrants[3]["finishReason"], "kReason_Disconnected");
    ASSERT_EQ(account["verdicts"].size(), 1u);
    EXPECT_EQ(account["verdicts"][0]["delivered"], true);
    EXPECT_EQ(account["verdicts"][0]["entrants"][0]["name"], "Player");
    EXPECT_EQ(account["verdicts"][0]["entrants"][0]["finishReason"], "kReason_CrossedFinish");

    // Which peer was lost, when, and whose player it took.
    ASSERT_EQ(account["lostPeers"].size(), 1u);
    const nlohmann::json& lost = account["lostPeers"][0];
    EXPECT_EQ(lost["port"], ports[1]);
    EXPECT_EQ(lost["players"], nlohmann::json({"Rival"}));
    EXPECT_GT(lost["afterFrame"].get<int64_t>(), 0);
    EXPECT_LT(lost["afterFrame"].get<int64_t>(), 1200);
    EXPECT_EQ(document["net"]["link"]["peers"][0]["lost"], true);
    const nlohmann::json& roster = document["opponents"];
    EXPECT_TRUE(std::any_of(roster.begin(), roster.end(), [](const nlohmann::json& notice) {
        return notice["event"] == "left" && notice["name"] == "Rival";
    })) << roster;
    // The drivers ended: the engine object was cleaned up and the game flow's instance completed.
    EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed").size(), 1u);
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
}

}  // namespace
}  // namespace gamecore::e2e
