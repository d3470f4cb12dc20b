// An event that cannot go on (the player's car never stops loading) runs on without a word,
// since loading has no time-out; the run's account then says where each entrant is stuck.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"

namespace gamecore::e2e {
namespace {

TEST(StalledRun, TheAccountOfARunWithoutResultsNamesTheStateEachEntrantIsStuckIn) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
    scenario["vehicles"][0]["loadingFrames"] = 100000;  // the player's car
    const std::string path = TempFile("stalled.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", "600", "--json"});
    const ProcessResult plain = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", "600"});
    std::remove(path.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
    EXPECT_TRUE(account["results"].is_null());
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"graph": "OpponentNormal", "entrant": "Player", "state": "countdown", "loaded": false},
        {"graph": "OpponentNormal", "entrant": "Rival", "state": "countdown", "loaded": true},
        {"graph": "OpponentNormal", "entrant": "Razor", "state": "countdown", "loaded": true},
        {"graph": "OpponentNormal", "entrant": "Viper", "state": "countdown", "loaded": true}])");
    EXPECT_EQ(account["stalled"], expected);

    // The readable account says the same.
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("Final results: none received\n  OpponentNormal: Player is still in countdown, not loaded\n"
                             "  OpponentNormal: Rival is still in countdown\n"),
              std::string::npos)
        << plain.out;
}

// A run that gave results has nothing stalled to report.
TEST(StalledRun, ARunWithResultsHasNoStalledList) {
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json",
                                       "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
    EXPECT_TRUE(account["results"].is_object());
    EXPECT_FALSE(account.contains("stalled"));
    EXPECT_EQ(account["lostPeers"], nlohmann::json::array());
}

}  // namespace
}  // namespace gamecore::e2e
