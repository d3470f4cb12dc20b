// gamecore-host with a scenario that gives the game-server stand-in a script: its notices
// go out on their frames and appear in the --json document.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "e2e/Process.h"

namespace gamecore::e2e {
namespace {

// Writes a scenario to a temporary file, runs the host on it and checks the exit code before the
// parsed report, then overwrites the same file with a script the host must refuse.
TEST(GameServerRun, ScriptedNoticesGoOutOnTheirFramesAndAreReported) {
    const std::string path = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_server.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the host opens it.
    std::ofstream(path, std::ios::binary) << R"({ "name": "server", "server": { "replyAfterFrames": 2, "script": [
        { "frame": 1, "notice": "EventTimingOut", "eventSessionId": 5, "timeInMilliseconds": 90000 },
        { "frame": 3, "notice": "EventTimedOut", "eventSessionId": 5 } ] } })";
    // Five frames reach past the last scripted notice, at frame 3.
    ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", "5", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With exceptions off, malformed output gives a discarded value, and the check below can print
    // the raw text.
    nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    ASSERT_EQ(document["server"].size(), 2u);
    EXPECT_EQ(document["server"][0]["root"], "EventTimingOut");
    EXPECT_EQ(document["server"][0]["frame"], 1);
    EXPECT_EQ(document["server"][1]["root"], "EventTimedOut");
    EXPECT_TRUE(document["packets"].is_array());

    std::ofstream(path, std::ios::binary) << R"({ "server": { "script": [ { "notice": "Nonsense" } ] } })";
    EXPECT_EQ(RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", "1"}).exitCode, 1)
        << "a bad server section fails the run";
}

}  // namespace
}  // namespace gamecore::e2e
