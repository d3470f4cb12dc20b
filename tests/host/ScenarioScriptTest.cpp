#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scenario/Scenario.h"
#include "scenario/ScenarioScript.h"

namespace gchost {
namespace {

TEST(ScenarioScript, MalformedActionsNameTheirPlace) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {R"({"script": {}})", "script: a list of actions"},
        {R"({"script": [3]})", "script[0]: an action is an object"},
        {R"({"script": [{"post": "GameCore.Messages.OnEnterWorld"}]})", "script[0]: an action needs a \"frame\""},
        {R"({"script": [{"frame": -1, "post": "X"}]})", "script[0]: an action needs a \"frame\""},
        {R"({"script": [{"frame": 1}]})", "script[0]: an action has one of \"post\", \"synchronize\", \"event\""},
        {R"({"script": [{"frame": 1, "post": "X", "synchronize": "X"}]})", "script[0]: an action has one of"},
        {R"({"script": [{"frame": 1, "post": ""}]})", "script[0]: the message is named"},
        {R"({"script": [{"frame": 1, "post": "X", "respawnPoint": 2}]})", "script[0]: a respawn point needs a persona"},
        {R"({"script": [{"frame": 1, "synchronize": "X", "persona": "seven"}]})", "script[0]: \"persona\" is a whole number"},
        {R"({"script": [{"frame": 1, "post": "X"}, {"frame": 2, "post": "X", "port": 4294967296}]})",
         "script[1]: \"port\" is a 32-bit unsigned number"},
        {R"({"script": [{"frame": 1, "event": "launch"}]})", "script[0]: \"event\" is one of the verbs"},
        {R"({"script": [{"frame": 1, "event": "run", "post": "X"}]})", "script[0]: an action does one thing"},
        {R"({"script": [{"frame": 1, "event": "create", "eventSessionId": 1, "connection": 1}]})",
         "script[0]: the action needs \"eventKey\""},
        {R"({"script": [{"frame": 1, "objective": "announce", "persona": 1, "announcementId": 2, "amount": 1.5}]})",
         "script[0]: \"amount\" is a whole number"},
        {R"({"script": [{"frame": 1, "join": "pilot"}]})", "script[0].join: the kind of driver"},
        {R"({"script": [{"frame": 1, "join": "ai", "leave": 3}]})", "script[0]: an action has one of \"join\" or \"leave\""},
        {R"({"script": [{"frame": 1, "join": "ai"}]})", "script[0]: an artificial driver needs its \"driver\" record"},
        {R"({"script": [{"frame": 1, "join": "ai", "driver": "d", "personaId": 3}]})", "script[0]: \"personaId\" does not belong to a join"},
        {R"({"script": [{"frame": 1, "join": "remoteHuman", "name": "R"}]})", "script[0]: a player needs a \"personaId\""},
        {R"({"script": [{"frame": 1, "leave": "seven"}]})", "script[0].leave: a whole number"},
        {R"({"script": [{"frame": 1, "join": "remoteHuman", "personaId": 3, "car": 0}]})", "script[0].car: a whole number from 1"},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.Shiny"}]})", "script[0].flasher: a flasher class"},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.MilestoneFlasher", "name": "A"}]})", "needs \"value\""},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.HeatLevelFlasher", "heatLevel": 1, "record": 2}]})",
         "script[0]: \"record\" does not belong to this action"},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.RespawnFlasher", "timer": "soon"}]})", "script[0].timer: a finite number"},
        {R"({"script": [{"frame": 1, "track": 7, "untrack": 7}]})", "script[0]: an action has one of \"flasher\", \"track\" or \"untrack\""},
        {R"({"script": [{"frame": 1, "track": 7, "name": "x"}]})", "script[0]: \"name\" does not belong to this action"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            MakeScriptDriver(nlohmann::json::parse(c.script));
            ADD_FAILURE() << "expected a scenario error";
        } catch (const ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(MakeScriptDriver(nlohmann::json::parse("{}")), nullptr);
    EXPECT_NE(MakeScriptDriver(nlohmann::json::parse(R"({"script": [{"frame": 0, "post": "GameCore.Messages.OnEnterWorld"}]})")),
              nullptr);
}

}  // namespace
}  // namespace gchost
