// The meeting-place scenario played by the host program: the game flow from start-up into
// free roam, the player's car through the meeting's trigger, the host's enter-event message,
// every entrant placed at the meeting's locators and through its meeting graph, the meeting
// ended by the player's result and the host's abort, and the game back in free roam.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;
const std::string kMeeting = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/meeting.json";

TEST(MeetingRun, TheMeetingScenarioRunsFromFreeRoamThroughTheMeetingAndBack) {
    ProcessResult run = RunHost({"--module", kModule, "--scenario", kMeeting, "--frames", "400", "--json", "--journal"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const std::string flow = "CS: Stategraph Gameflow.StateGraph is transitioning from ";
    EXPECT_EQ(ConsoleWith(document, {"Gameflow.StateGraph", "Running Event"}),
              (std::vector<std::string>{flow + "initial to safehouse", flow + "safehouse to freeroam", flow + "freeroam to event",
                                        "CS: Running Event Id : 2001", flow + "event to freeroam"}));
    // The player's car drove through the meeting's trigger in free roam: offered, then withdrawn.
    ASSERT_EQ(Calls(document, "Hud__OnEnterEngagable").size(), 1u);
    EXPECT_NE(Calls(document, "Hud__OnEnterEngagable")[0].find(", 2001"), std::string::npos);
    EXPECT_EQ(Calls(document, "Cops__SetPursuitBlockingFlag"), std::vector<std::string>{"16"});
    EXPECT_EQ(Calls(document, "Cops__ClearPursuitBlockingFlag"), std::vector<std::string>{"16"});

    EXPECT_EQ(ConsoleWith(document, {"Adding opponent"}).size(), 4u) << "the player, the other player and two artificial drivers";
    EXPECT_EQ(ConsoleWith(document, {"is loaded."}).size(), 4u);
    EXPECT_EQ(Calls(document, "Vehicle__WarpTo").size(), 4u) << "each placed at a locator";
    // Each at the locator its grid index names, modulo the three: the entrants Player and Rival
    // have 0 and 1, and the engine gives Razor and Viper 2 and 3 as they join. The locators
    // stand at render (-10, 200, 0), (0, 200, 0) and (10, 200, 0).
    std::vector<std::string> placed;
    for (const auto& placement : document["movingWorld"]["placements"]) {
        const auto& p = placement["position"];
        placed.push_back(placement["driver"].get<std::string>() + " (" + std::to_string(std::lround(p[0].get<double>())) + ", " +
                         std::to_string(std::lround(p[1].get<double>())) + ", " + std::to_string(std::lround(p[2].get<double>())) + ")");
    }
    EXPECT_EQ(placed, (std::vector<std::string>{"Player (10, 0, 200)", "Rival (0, 0, 200)", "Razor (-10, 0, 200)", "Viper (10, 0, 200)"}));
    EXPECT_EQ(Calls(document, "Cameras__AssignCylinderBounds"), std::vector<std::string>{"0, 200, 0, 60, 20"});
    for (const char* name : {"Player", "Rival", "Razor", "Viper"}) {
        SCOPED_TRACE(name);
        const std::string graph = std::string("CS: Stategraph EntrantMeeting: ") + name;
        EXPECT_EQ(ConsoleWith(document, {graph.c_str()}),
                  (std::vector<std::string>{graph + " is transitioning from initial to running",
                                            graph + " is transitioning from running to done", graph + " is complete"}));
    }
    EXPECT_EQ(ConsoleWith(document, {"Workflow Instance Completed"}),
              std::vector<std::string>{"Workflow Instance Completed: GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow"});
    EXPECT_EQ(ConsoleWith(document, {"Faulted"}).size(), 0u);
}

}  // namespace
}  // namespace gamecore::e2e
