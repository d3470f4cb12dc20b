/*
 * Loads small scenario documents and checks how their script actions are read, above all the text
 * of each refusal, which begins with the source name given to the loader and then the place in the
 * JSON, such as "s: script[0].port". Malformed documents must end in a ScenarioError, and the
 * texts are matched either by their beginning or in full. Well-formed ones are checked for the
 * action they yield, or simply for loading. The tests share one world, so they reset it before
 * each case and again at their end, keeping what one load leaves there from the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "scenario/Scenario.h"
#include "scenario/ScenarioScript.h"
#include "world/World.h"

namespace gchost {
namespace {

// The table also pins down that the keys an action may have depend on its verb and on the kind of
// driver: personaId is required when a remoteHuman joins but is an unknown key when an ai does.
// Numbers are held to the range of their own field, so car starts at 1 while port runs from 0 to
// 4294967295.
TEST(ScenarioScript, MalformedActionsNameTheirPlace) {
    const struct {
        // A whole scenario document rather than a script alone, which lets one case put its bad
        // persona id under "entrants" and expect the same range there.
        const char* script;
        // Only the beginning of the expected text. An entry may stop early, as those ending in
        // "the nearest known is" do, and then leaves the rest of the message unchecked.
        const char* message;
    } cases[] = {
        {R"({"script": {}})", "s: script: expected a list, not {}"},
        {R"({"script": [3]})", "s: script[0]: expected an object, not 3"},
        {R"({"script": [{"post": "GameCore.Messages.OnEnterWorld"}]})", "s: script[0]: \"frame\" is required"},
        {R"({"script": [{"frame": -1, "post": "X"}]})", "s: script[0].frame: -1 is out of range"},
        {R"({"script": [{"frame": 1}]})", "s: script[0]: an action has one of \"post\", \"synchronize\", \"event\""},
        {R"({"script": [{"frame": 1, "post": "X", "synchronize": "X"}]})", "s: script[0]: an action has one of"},
        {R"({"script": [{"frame": 1, "post": ""}]})", "s: script[0].post: the message is named"},
        {R"({"script": [{"frame": 1, "post": "X", "respawnPoint": 2}]})", "s: script[0]: a respawn point needs a persona"},
        {R"({"script": [{"frame": 1, "synchronize": "X", "persona": "seven"}]})",
         "s: script[0].persona: expected a whole number from -9223372036854775807 to 9223372036854775807 (a number or a numeric text), not \"seven\""},
        // A persona id has one range wherever it is written: the lowest 64-bit value is none.
        {R"({"script": [{"frame": 1, "synchronize": "X", "persona": "-9223372036854775808"}]})",
         "s: script[0].persona: \"-9223372036854775808\" is out of range (-9223372036854775807 to 9223372036854775807)"},
        {R"({"script": [{"frame": 1, "event": "setFinishReason", "persona": "-9223372036854775808", "reason": 2}]})",
         "s: script[0].persona: \"-9223372036854775808\" is out of range (-9223372036854775807 to 9223372036854775807)"},
        {R"({"entrants": [{"kind": "localHuman", "personaId": "-9223372036854775808"}]})",
         "s: entrants[0].personaId: \"-9223372036854775808\" is out of range (-9223372036854775807 to 9223372036854775807)"},
        {R"({"script": [{"frame": 1, "post": "X"}, {"frame": 2, "post": "X", "port": 4294967296}]})",
         "s: script[1].port: 4294967296 is out of range (0 to 4294967295)"},
        {R"({"script": [{"frame": 1, "join": "pilot"}]})", "s: script[0].join: the kind of driver: localHuman, ai or remoteHuman, not \"pilot\""},
        {R"({"script": [{"frame": 1, "join": "ai", "leave": 3}]})", "s: script[0]: an action has one of \"join\" or \"leave\""},
        {R"({"script": [{"frame": 1, "join": "ai"}]})", "s: script[0]: \"driver\" is required"},
        {R"({"script": [{"frame": 1, "join": "ai", "driver": "d", "personaId": 3}]})",
         "s: script[0].personaId: unknown key; the nearest known is \"frame\""},
        {R"({"script": [{"frame": 1, "join": "remoteHuman", "name": "R"}]})", "s: script[0]: \"personaId\" is required"},
        {R"({"script": [{"frame": 1, "leave": "seven"}]})",
         "s: script[0].leave: expected a whole number from -9223372036854775807 to 9223372036854775807 (a number or a numeric text), not \"seven\""},
        {R"({"script": [{"leave": 7}]})", "s: script[0]: \"frame\" is required"},
        {R"({"script": [{"frame": 1, "event": "launch"}]})", "s: script[0].event: unknown verb \"launch\" (create, run, dispose, addLaps, paused, abort, setFinishReason, standings, results, accolades, timingOut)"},
        {R"({"script": [{"frame": 1, "event": "run", "post": "X"}]})", "s: script[0]: an action does one thing"},
        {R"({"script": [{"frame": 1, "event": "create", "eventSessionId": 1, "connection": 1}]})", "s: script[0]: \"eventKey\" is required"},
        {R"({"script": [{"frame": 1, "event": "run", "laps": 2}]})", "s: script[0].laps: unknown key; the nearest known is \"frame\""},
        {R"({"script": [{"frame": 1, "objective": "announce", "persona": 1, "announcementId": 2, "amount": 1.5}]})",
         "s: script[0].amount: expected a whole number from -2147483648 to 2147483647 (a number or a numeric text), not 1.5"},
        {R"({"script": [{"frame": 1, "join": "remoteHuman", "personaId": 3, "car": 0}]})",
         "s: script[0].car: 0 is out of range (1 to 2147483647)"},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.Shiny"}]})", "s: script[0].flasher: a flasher class documented in docs/scenarios.md, not \"GameCore.Shiny\""},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.MilestoneFlasher", "name": "A"}]})", "s: script[0]: \"value\" is required"},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.HeatLevelFlasher", "heatLevel": 1, "record": 2}]})",
         "s: script[0].record: unknown key; the nearest known is"},
        {R"({"script": [{"frame": 1, "flasher": "GameCore.RespawnFlasher", "timer": "soon"}]})",
         "s: script[0].timer: expected a number (or a numeric text), not \"soon\""},
        {R"({"script": [{"frame": 1, "track": 7, "untrack": 7}]})", "s: script[0]: an action has one of \"flasher\", \"track\" or \"untrack\""},
        {R"({"script": [{"frame": 1, "track": 7, "name": "x"}]})", "s: script[0].name: unknown key; the nearest known is"},
        {R"({"script": [{"track": 7}]})", "s: script[0]: \"frame\" is required"},
        {R"({"script": [{"frame": 1, "post": "X", "instigator": 2, "persona": 7}]})",
         "s: script[0].instigator: a pursuit request takes its instigator alone"},
        {R"({"script": [{"frame": 1, "pursuit": "flee"}]})", "s: script[0].pursuit: unknown verb \"flee\" (engage, cooldown, evade, bust, heat)"},
        {R"({"script": [{"frame": 1, "pursuit": "heat"}]})", "s: script[0]: \"heat\" is required"},
        {R"({"script": [{"frame": 1, "pursuit": "bust", "persona": 7}]})", "s: script[0].persona: unknown key; the nearest known is"},
    };
    for (const auto& c : cases) {
        // Adds the case's JSON to a failure's output; the checks below sit on the same lines for
        // the whole table and would not tell which entry failed.
        SCOPED_TRACE(c.script);
        ResetWorld();
        // EXPECT_THROW looks at the type of the exception and not at its text, so the statement
        // inside catches the error, checks the message and throws it on. An exception of another
        // type passes the inner catch by and fails the outer check.
        EXPECT_THROW(
            try { LoadScenario(nlohmann::json::parse(c.script), "s"); } catch (const ScenarioError& error) {
                // Searching backwards from position 0 can match only at position 0, so this is a
                // "starts with" test: it gives 0 when the message begins with the expected text
                // and npos otherwise.
                EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
                // Without this rethrow EXPECT_THROW would see no exception and fail even the cases
                // whose message is right.
                throw;
            },
            ScenarioError);
    }
    ResetWorld();
    // A document without the "script" key is valid and leaves the script unset, which the test for
    // a present script below tells apart.
    EXPECT_FALSE(LoadScenario(nlohmann::json::parse("{}")).script);
    // Numbers may be written as text, in decimal with a sign or in hexadecimal; the three texts
    // here are read as -7, 16 and 3.
    auto summary = LoadScenario(nlohmann::json::parse(
        R"({"script": [{"frame": 7, "synchronize": "GameCore.Messages.OnRespawn", "persona": "-7", "respawnPoint": "0x10", "port": "3"}]})"));
    ASSERT_TRUE(summary.script);
    ASSERT_EQ(summary.script->size(), 1u);
    // Refers into the summary, which must outlive it.
    const ScriptAction& action = summary.script->front();
    EXPECT_EQ(action.frame, 7);
    EXPECT_TRUE(action.synchronize);
    // The order matters as well as the values: the persona comes first and the respawn point
    // second, although both are named keys in the JSON. "0x10" arrives as 16.
    EXPECT_EQ(action.arguments, (std::vector<int64_t>{-7, 16}));
    EXPECT_EQ(action.port, 3u);
    ResetWorld();
}

// An action that names no verb it knows has its misspelt verb named with the nearest of every
// action's verbs, whichever action it was meant to be, not with the nearest key of a message.
TEST(ScenarioScript, AMisspeltVerbIsToldWithTheNearestVerb) {
    const struct {
        const char* action;
        const char* nearest;
    } cases[] = {
        {R"({"frame": 1, "evnt": "run"})", "event"},
        {R"({"frame": 1, "evnet": "run"})", "event"},
        {R"({"frame": 1, "Event": "run"})", "event"},
        {R"({"frame": 1, "pursut": "engage"})", "pursuit"},
        {R"({"frame": 1, "joni": "ai", "driver": "drivers.x"})", "join"},
        {R"({"frame": 1, "catalog": "refresh"})", "catalogue"},
        {R"({"frame": 1, "lave": 7})", "leave"},
        {R"({"frame": 1, "flashr": "GameCore.TeamEscapeBustedFlasher"})", "flasher"},
        {R"({"frame": 1, "pots": "GameCore.Messages.OnEnterWorld", "port": 3})", "post"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const nlohmann::json action = nlohmann::json::parse(c.action);
        // The misspelt key is found by elimination, as the one that is not among the correctly
        // spelt keys the table uses. A new case with another valid key must add that key to the
        // condition below, or it may be taken for the misspelt one.
        std::string misspelt;
        for (const auto& [key, value] : action.items())
            if (key != "frame" && key != "driver" && key != "port") misspelt = key;
        ResetWorld();
        try {
            // Wraps the single action as {"script": [action]}, which is why the expected place is
            // script[0] in every case.
            LoadScenario(nlohmann::json{{"script", nlohmann::json::array({action})}}, "s");
            // Reached only when the load does not throw. There is no EXPECT_THROW here, so without
            // this line a misspelt verb that was accepted would pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const ScenarioError& error) {
            // The full text is compared, so the suggestion itself is checked: for "evnt" it must
            // read s: script[0].evnt: unknown key; the nearest known is "event".
            EXPECT_EQ(std::string(error.what()), "s: script[0]." + misspelt + ": unknown key; the nearest known is \"" + c.nearest + "\"");
        }
    }
    ResetWorld();
}

// An action that names no verb is told every verb an action may name, the HUD's among them,
// whatever other keys it has (here a flasher's, its verb left out).
TEST(ScenarioScript, AnActionWithoutAVerbIsToldEveryVerb) {
    // Compared in full, so a verb added, removed or moved in the loader's list has to be changed
    // here too.
    const std::string every = "an action has one of \"post\", \"synchronize\", \"event\", \"catalogue\", \"objective\", \"pursuit\", "
                              "\"join\", \"leave\", \"flasher\", \"track\" or \"untrack\"";
    for (const char* action : {R"({"frame": 1})", R"({"frame": 1, "name": "Checkpoint", "value": 1})"}) {
        SCOPED_TRACE(action);
        ResetWorld();
        try {
            LoadScenario(nlohmann::json{{"script", nlohmann::json::array({nlohmann::json::parse(action)})}}, "s");
            ADD_FAILURE() << "loaded";
        } catch (const ScenarioError& error) {
            // The place stops at script[0] with no key after it, even for the action that has name
            // and value: the missing verb is reported before either of those keys is.
            EXPECT_EQ(std::string(error.what()), "s: script[0]: " + every);
        }
    }
    ResetWorld();
}

// One event session is one event: a script that enters a session a second time (the two races'
// second under the first's session, by its enter-event message or a create) is refused as it is
// read, naming the action and the one that entered it first. The two races as shipped load.
TEST(ScenarioScript, ASessionEnteredTwiceIsRefusedNamingBothActions) {
    // The path is built from the source directory, so the test does not depend on the directory it
    // is run from. If the file cannot be opened, the parse below throws and the test fails.
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/two_races.json");
    const nlohmann::json twoRaces = nlohmann::json::parse(file);
    // The cases overwrite entry 8 by its index, so this stops the test if an edit to the scenario
    // file has moved the second race's entry elsewhere.
    ASSERT_EQ(twoRaces["script"][8]["eventSessionId"], 901);
    const struct {
        const char* name;
        // Takes the place of the whole entry. Both variants reuse session 900, which script[4]
        // enters, in place of the entry's own 901.
        nlohmann::json second;  // the second race's entry
    } cases[] = {
        {"its enter-event message", {{"frame", 840}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 900}, {"eventKey", "events.sprint"}, {"connection", 2}}},
        {"a create", {{"frame", 840}, {"event", "create"}, {"eventSessionId", 900}, {"eventKey", "events.sprint"}, {"connection", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters its own copy, leaving the parsed file intact for the next case and for
        // the final load.
        nlohmann::json scenario = twoRaces;
        scenario["script"][8] = c.second;
        ResetWorld();
        try {
            LoadScenario(scenario, "two_races.json");
            ADD_FAILURE() << "loaded";
        } catch (const ScenarioError& error) {
            // Both cases expect the same text, since a create and an enter-event message count
            // alike as entering a session. The error is placed at the later action, script[8], and
            // names the earlier one.
            EXPECT_EQ(std::string(error.what()),
                      "two_races.json: script[8].eventSessionId: session 900 is entered already by script[4]: a scenario enters each event "
                      "session once");
        }
    }
    ResetWorld();
    // The unaltered document must load, which shows that the refusals above come from the replaced
    // entry and not from something else in the file.
    EXPECT_NO_THROW(LoadScenario(twoRaces, "two_races.json"));
    ResetWorld();
}

}  // namespace
}  // namespace gchost
