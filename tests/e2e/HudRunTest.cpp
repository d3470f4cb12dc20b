// A gamecore-host run with the module's trigger volumes, HUD flashers and trackers: the
// scenario's checkpoint triggers are made through the module, the cars' crossings reported
// to it, flashers queued from the script, and the other player's car tracked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "runtime/Runtime.h"

namespace gamecore::e2e {
namespace {

nlohmann::json RunScenario(int frames) {
    ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario",
                                 std::string(GAMECORE_SOURCE_DIR) + "/scenarios/checkpoint_triggers.json", "--frames",
                                 std::to_string(frames), "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(HudRun, TriggersAreReportedByDriverAndFlashersTakeTurnsOnTheHud) {
    const nlohmann::json document = RunScenario(200);
    const auto& moving = document["movingWorld"];
    ASSERT_EQ(moving["triggers"].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(moving["triggers"][i]["key"], gchost::Hash32("triggers.square_cp" + std::to_string(i + 1)));
        EXPECT_EQ(moving["triggers"][i]["volumeId"], i + 1) << "the module's run-wide ids";
    }
    // [volume id, the driver's persona id, stimulus]: each car by its driver.
    std::vector<std::vector<int64_t>> local;
    for (const auto& s : moving["stimuli"]) {
        EXPECT_TRUE(s[1] == 7 || s[1] == 8) << s;
        if (s[1] == 7) local.push_back(s.get<std::vector<int64_t>>());
    }
    EXPECT_EQ(local, (std::vector<std::vector<int64_t>>{{1, 7, 1}, {1, 7, 2}, {2, 7, 1}, {2, 7, 2}, {3, 7, 1}, {3, 7, 2}}));

    // The milestone goes up, gives way to the more urgent heat flasher, and comes back under
    // its id once the heat flasher has had its time; nothing is up at the end.
    const auto& flashers = document["hud"]["flashers"];
    ASSERT_EQ(flashers.size(), 3u) << flashers;
    EXPECT_EQ(flashers[0]["message"], "Checkpoint,1");
    EXPECT_EQ(flashers[0]["ended"], "cancel");
    EXPECT_EQ(flashers[1]["message"], "Heat rising");
    EXPECT_EQ(flashers[1]["clip"], "HeatLevel");
    EXPECT_EQ(flashers[1]["shownAt"], flashers[0]["endedAt"]) << "pre-empted in the update that starts the other";
    EXPECT_EQ(flashers[2]["id"], flashers[0]["id"]);
    EXPECT_GT(flashers[2]["shownAt"].get<int64_t>(), flashers[1]["endedAt"].get<int64_t>());
    EXPECT_TRUE(document["hud"]["flasherUp"].is_null());
    EXPECT_EQ(RunScenario(40)["hud"]["flasherUp"], "Heat rising");
}

/// The one marker of the run follows Rival's car, frame by frame, as the host's camera sees it.
void ExpectTheMarkerFollowsRivalsCar(const nlohmann::json& document) {
    ASSERT_EQ(document["trackers"].size(), 1u);
    const auto& tracker = document["trackers"][0];
    EXPECT_EQ(tracker["name"], "Rival");
    EXPECT_EQ(tracker["id"], 1);
    EXPECT_FALSE(tracker["listed"]) << "untracked at frame 150";
    const auto& samples = tracker["samples"];
    ASSERT_EQ(samples.size(), 151u) << "added at frame 1, every frame to frame 150, removed then";
    float lastZ = -1.0f;
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto& s = samples[i];
        SCOPED_TRACE(s.dump());
        // Added by the script of frame 1, updated by every engine update after that, removed by
        // the script of frame 150 before the world moves again.
        EXPECT_EQ(s["step"], std::min<int64_t>(static_cast<int64_t>(i) + 1, 150));
        ASSERT_TRUE(s["car"].is_array());
        // The host's camera: a pinhole at (0, 0, -10) looking along +z, focal length 1.
        const float x = s["car"][0], y = s["car"][1], z = s["car"][2];
        EXPECT_NEAR(s["x"].get<float>(), x / (z + 10.0f), 1e-5f);
        EXPECT_NEAR(s["y"].get<float>(), y / (z + 10.0f), 1e-5f);
        EXPECT_NEAR(s["distance"].get<float>(), std::hypot(x, y, z + 10.0f), 1e-3f);
        EXPECT_TRUE(s["visible"]);
        if (i < 60) {
            EXPECT_GT(z, lastZ) << "driving up the first side of the square";
        }
        lastZ = z;
    }
    EXPECT_NE(samples[0]["x"], samples[150]["x"]) << "the car has turned the corner";
}

TEST(HudRun, ATrackedCarsMarkerFollowsItFrameByFrame) { ExpectTheMarkerFollowsRivalsCar(RunScenario(200)); }

// The car sampled is that of the driver the marker follows, the driver itself: the local
// player named like it, whose car drives the same square faster, is not taken for it.
TEST(HudRun, AMarkerFollowsItsDriverNotAnotherOfItsName) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/checkpoint_triggers.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
    ASSERT_EQ(scenario["script"][0]["name"], "Me");
    scenario["script"][0]["name"] = "Rival";
    const std::string path = TempFile("tracked_shared_name.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", "200", "--json"});
    std::remove(path.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectTheMarkerFollowsRivalsCar(nlohmann::json::parse(run.out));
}

}  // namespace
}  // namespace gamecore::e2e
