// A linked pair in which one host goes mid-race, killed or stopped by a signal: the survivor
// marks that machine's player disconnected, as an engine does when a player's connection
// drops, and its own race goes on to its results, its verdict and the end of the run, with
// an account of the peer it lost. Two hosts that run one player refuse each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;

struct LeavingCase {
    const char* name;
    int signal;       // how the rival's host goes
    int rivalExit;    // its exit code (-1: ended by the signal)
    const char* why;  // what the survivor says of it
};

void Leave(const LeavingCase& c);

// Killed, the rival falls silent and is lost after the peer timeout; stopped by a signal, it
// says it is done before its player's race has ended, and is lost at once just the same.
TEST(LostPeerRun, ThePeerThatGoesMidRaceIsDisconnectedAndTheSurvivorsRaceEndsWithResultsAndAVerdict) {
    const LeavingCase cases[] = {
        {"killed", SIGKILL, -1, "no word from 127.0.0.1:{rival} for 1 s"},
        {"SIGINT", SIGINT, 130, "127.0.0.1:{rival} left before its player's event ended"},
    };
    for (const LeavingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Leave(c);
    }
}

void Leave(const LeavingCase& c) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string scenarios = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/";
    // The rival runs in real time (and prints its trace as it goes), so that it can be stopped
    // once its race is under way; the survivor keeps pace with it until then. The start-up
    // waits as long as it takes a busy machine to start both hosts.
    Process survivor({GAMECORE_HOST_PATH, "--module", kModule, "--scenario", scenarios + "sprint.json", "--json", "--frames", "1200",
                      "--step", "0.0166667", "--listen", std::to_string(ports[0]), "--peer", std::to_string(ports[1]), "--peer-timeout",
                      "1"});
    Process rival({GAMECORE_HOST_PATH, "--module", kModule, "--scenario", scenarios + "sprint_rival.json", "--realtime", "--frames",
                   "1200", "--step", "0.0166667", "--listen", std::to_string(ports[1]), "--peer", std::to_string(ports[0])});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rival.ReadOut().find("Rival is transitioning from countdown to running") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rival.Signal(c.signal);
    const ProcessResult gone = rival.Wait();
    EXPECT_EQ(gone.exitCode, c.rivalExit) << gone.err;

    const ProcessResult run = survivor.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string why = c.why;
    why.replace(why.find("{rival}"), 7, std::to_string(ports[1]));
    EXPECT_NE(run.err.find("gamecore-host: peer link: " + why + ": lost after frame "), std::string::npos) << run.err;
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

// One scenario started on both machines: each host's local player is the other's too. Both
// refuse the other at the start, naming the player, rather than run one player twice.
TEST(PeerRefused, TwoHostsOfOnePlayerRefuseEachOther) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string sprint = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json";
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i)
        hosts.push_back(std::make_unique<Process>(std::vector<std::string>{GAMECORE_HOST_PATH, "--module", kModule, "--scenario", sprint,
                                                                           "--json", "--listen", std::to_string(ports[i]), "--peer",
                                                                           std::to_string(ports[1 - i])}));
    for (size_t i = 0; i < 2; ++i) {
        const ProcessResult run = hosts[i]->Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("gamecore-host: peer link: 127.0.0.1:" + std::to_string(ports[1 - i]) +
                               " plays this machine's own player (Player, persona "),
                  std::string::npos)
            << run.err;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["frames"], 0);
        EXPECT_EQ(document["account"]["endedBy"], "failure");
    }
}

}  // namespace
}  // namespace gamecore::e2e
