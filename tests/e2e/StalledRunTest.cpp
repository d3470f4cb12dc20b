// An event that cannot go on (the player's car never stops loading) runs on without a word,
// since loading has no time-out; the run's account then says where each entrant is stuck.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"

namespace gamecore::e2e {
namespace {

/// A shipped scenario.
nlohmann::json Shipped(const std::string& name) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + name);
    return nlohmann::json::parse(file);
}

/// A run of the scenario as written (with the options `more`), with the plain output and with
/// the --json document.
struct Runs {
    ProcessResult plain, json;
};
Runs RunPlainAndJson(const nlohmann::json& scenario, const std::string& file, const std::vector<std::string>& more = {}) {
    const std::string path = TempFile(file, scenario.dump());
    std::vector<std::string> arguments{"--module", GAMECORE_MODULE_PATH, "--scenario", path};
    arguments.insert(arguments.end(), more.begin(), more.end());
    Runs runs;
    runs.plain = RunHost(arguments);
    arguments.push_back("--json");
    runs.json = RunHost(arguments);
    std::remove(path.c_str());
    return runs;
}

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

// A run whose scenario's own frames end with its event still running did not play out: it
// fails with one line naming the event and where its graphs wait. A run cut short by --frames,
// or one of a scenario that plays its part only linked run without its peer, does not fail for
// its event (a request the event declined fails the one cut short all the same).
TEST(StalledRun, AnEventTheScenariosFramesLeaveRunningFailsTheRunInOneLine) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    const nlohmann::json sprint = nlohmann::json::parse(file);
    const std::string event = "event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow) still running when the "
                              "scenario's 1200 frames ran out; its graphs wait: ";
    const std::string linkedOnly = "plays its part only linked with its peer (--listen, --peer); alone its event does not end\n";
    // The request for the final results, which the stalled event declines, counts whatever ended the run.
    const std::string results = "gamecore-host: script[5] at frame 1050 (event results): got no final results: the event has no packet to fill; "
                                "no answer (the module has them only while the local player, Player, is on its post-race screen, after its "
                                "finish until its resume)";
    const struct {
        const char* name;
        const char* change;  // merged into the sprint
        std::vector<std::string> more;
        int exitCode;
        std::string err;  // the end of the error output
    } cases[] = {
        {"the finish trigger placed in render coordinates", R"({"triggers": [{}, {}, {"key": "checkpoints.finish", "position": [0, 300, 0]}]})",
         {}, 1,
         results + "; " + event + "OpponentNormal: Player in running, OpponentNormal: Rival in running, OpponentNormal: Razor in running, "
                 "OpponentNormal: Viper in running\n"},
        {"the player's car never loads", R"({"vehicles": [{"loadingFrames": 100000}]})", {}, 1,
         results + "; " + event + "OpponentNormal: Player in countdown (not loaded), OpponentNormal: Rival in countdown, OpponentNormal: Razor in "
                 "countdown, OpponentNormal: Viper in countdown\n"},
        {"cut short by --frames", R"({"vehicles": [{"loadingFrames": 100000}]})", {"--frames", "1200"}, 1, results + "\n"},
        {"a part played only linked, run alone", R"({"vehicles": [{"loadingFrames": 100000}], "runsLinked": true})", {}, 0, linkedOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = sprint;
        const nlohmann::json change = nlohmann::json::parse(c.change);
        for (const auto& [section, value] : change.items()) {
            if (!value.is_array()) {
                scenario[section] = value;
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i) scenario[section][i].merge_patch(value[i]);  // the first items, changed
        }
        const auto [run, json] = RunPlainAndJson(scenario, "unfinished.json", c.more);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.err.empty() ? 0 : 1) << run.err;
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document["exitCode"], c.exitCode);
        EXPECT_EQ(document["account"]["events"][0]["outcome"], "running");
        if (c.exitCode != 0) {
            EXPECT_EQ("gamecore-host: " + document["error"].get<std::string>() + "\n", c.err);
        }
    }
}

// What a new user's scenario may get wrong in the sprint (or the two races): the run fails,
// and lines of the account, the same as the error, name the driver or the action and say what
// happened and why. Every action of the script takes the effect it is there for, or is named
// with its frame and what it found instead: nothing to act on, a run that ended before it, a
// resume that ended the race of drivers still racing; the actions that then found nothing to
// act on are named after the cause. Drivers are told by who they are, not by name: a driver named
// like one who raced is still told. The verdict names the player even when no final results
// came.
TEST(StalledRun, TheAccountNamesTheDriverWhoRacedInNoEventOrTheActionWithoutItsEffectAndSaysWhy) {
    const nlohmann::json sprint = Shipped("sprint.json");
    const std::string noPursuit = "found no pursuit: the police pursued no car, and no entrant of the local player was in a pursuit";
    const std::string noTimeLeft = "got no time left: no answer (the module answers it only once the game server's EventTimingOut notice for "
                                   "the event's session, server.script, has started the event's time-out; an event's own time limit starts none)";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::vector<std::string> lines;  // the error's parts, each a line of the account
        nlohmann::json part;             // what the --json account lists of it
    } cases[] = {
        {"the local player not queued while artificial drivers race",
         [](nlohmann::json& s) {
             s["entrants"][0]["status"] = 4;
             s["entrants"].erase(1);  // no other player's copy: the race ends with the artificial drivers
         },
         {"Player (local) raced in no event: its status 0x4 lacks 0x8 (queued), and an event takes only the drivers queued",
          "script[5] at frame 1050 (event results): found no event running",
         "script[6] at frame 1100 (post GameCore.Messages.OnResumePostrace): found no post-race screen: the game flow was in freeroam"},
         {{"notRaced", {{{"name", "Player"}, {"kind", "localHuman"}, {"personaId", 4294967301}, {"joined", 0.0}, {"why", "notQueued"}, {"status", 4}}}}}},
        {"the final results asked before the player has finished",
         [](nlohmann::json& s) { s["script"][5]["frame"] = 200; },
         {"script[5] at frame 200 (event results): got no final results: the event has no packet to fill; no answer (the module has "
          "them only while the local player, Player, is on its post-race screen, after its finish until its resume)"},
         {{"actionsWithoutEffect",
           {{{"action", "script[5]"}, {"frame", 200}, {"does", "event results"},
             {"found", "got no final results: the event has no packet to fill; no answer (the module has them only while the local player, "
                       "Player, is on its post-race screen, after its finish until its resume)"},
             {"cutShort", false}}}}}},
        {"an artificial driver joining after the enter-event message",
         [](nlohmann::json& s) { s["script"][3]["frame"] = 12; },
         {"Viper (ai) raced in no event: it joined at 0.200 s, while event 1001 ran, and an event takes its drivers as it begins"},
         {{"notRaced", {{{"name", "Viper"}, {"kind", "ai"}, {"personaId", 2}, {"joined", 0.2}, {"why", "joinedDuringEvent"}, {"eventId", 1001}}}}}},
        {"a second Razor joining while the second of two races runs",
         [](nlohmann::json& s) {
             s = Shipped("two_races.json");
             s["script"].push_back({{"frame", 900}, {"join", "ai"}, {"driver", "drivers.razor"}});
         },
         {"Razor (ai) raced in no event: it joined at 15.000 s, while event 1001 ran, and an event takes its drivers as it begins"},
         {{"notRaced", {{{"name", "Razor"}, {"kind", "ai"}, {"personaId", 4}, {"joined", 15.0}, {"why", "joinedDuringEvent"}, {"eventId", 1001}}}}}},
        {"a second Viper joining on the second race's post-race screen",
         [](nlohmann::json& s) {
             s = Shipped("two_races.json");
             s["script"].push_back({{"frame", 1560}, {"join", "ai"}, {"driver", "drivers.viper"}});
         },
         {"Viper (ai) raced in no event: it joined at 26.000 s, while event 1001 ran, and an event takes its drivers as it begins"},
         {{"notRaced", {{{"name", "Viper"}, {"kind", "ai"}, {"personaId", 4}, {"joined", 26.0}, {"why", "joinedDuringEvent"}, {"eventId", 1001}}}}}},
        {"the local player named like an artificial driver who races, not queued",
         [](nlohmann::json& s) {
             s["entrants"][0]["name"] = "Razor";
             s["entrants"][0]["status"] = 4;
             s["entrants"].erase(1);
         },
         {"Razor (local) raced in no event: its status 0x4 lacks 0x8 (queued), and an event takes only the drivers queued",
          "script[5] at frame 1050 (event results): found no event running",
         "script[6] at frame 1100 (post GameCore.Messages.OnResumePostrace): found no post-race screen: the game flow was in freeroam"},
         {{"notRaced", {{{"name", "Razor"}, {"kind", "localHuman"}, {"personaId", 4294967301}, {"joined", 0.0}, {"why", "notQueued"}, {"status", 4}}}}}},
        {"a local player joining after the last event",
         [](nlohmann::json& s) {
             s["script"].push_back({{"frame", 1120}, {"leave", 4294967301}});
             s["script"].push_back({{"frame", 1150}, {"join", "localHuman"}, {"personaId", 4294967309}, {"name", "Late"}});
         },
         {"Late (local) raced in no event: it joined at 19.167 s, after event 1001, the last to begin, had begun, and no event began after it"},
         {{"notRaced",
           {{{"name", "Late"}, {"kind", "localHuman"}, {"personaId", 4294967309}, {"joined", 19.167}, {"why", "joinedAfterLastEvent"}, {"eventId", 1001}}}}}},
        {"an artificial driver the registry refused as it joined",
         [](nlohmann::json& s) { s["script"][2]["vehicleIndex"] = 1; },  // its record has one vehicle
         {"Razor (ai) raced in no event: the registry refused it as it joined at 0.100 s: System.NullReferenceException: text attribute "
          "0x8a7650f8[1] is absent"},
         {{"notRaced",
           {{{"name", "Razor"}, {"kind", "ai"}, {"personaId", 0}, {"joined", 0.1}, {"why", "refused"},
             {"reason", "System.NullReferenceException: text attribute 0x8a7650f8[1] is absent"}}}}}},
        {"the enter-event message without the safe-house and world messages before it",
         [](nlohmann::json& s) { s["script"].erase(s["script"].begin(), s["script"].begin() + 2); },
         {"script[2] at frame 10 (post GameCore.Messages.OnEnterEvent): started no event: the game flow was in initial, and takes it only "
          "in freeroam; before it, post GameCore.Messages.OnEnterSafeHouse, then GameCore.Messages.OnEnterWorld in a later frame",
          "script[3] at frame 1050 (event results): found no event running",
          "script[4] at frame 1100 (post GameCore.Messages.OnResumePostrace): found no post-race screen: the game flow was in initial"},
         {{"notRaced", nlohmann::json::array()}}},
        {"the world message in the safe-house message's frame",
         [](nlohmann::json& s) { s["script"][1]["frame"] = 2; },
         {"script[4] at frame 10 (post GameCore.Messages.OnEnterEvent): started no event: the game flow was in safehouse, and takes it "
          "only in freeroam; before it, post GameCore.Messages.OnEnterWorld in a frame after the one that entered safehouse",
          "script[5] at frame 1050 (event results): found no event running",
          "script[6] at frame 1100 (post GameCore.Messages.OnResumePostrace): found no post-race screen: the game flow was in safehouse"},
         {}},
        {"the results asked after the resume", [](nlohmann::json& s) { s["script"][5]["frame"] = 1150; },
         {"script[5] at frame 1150 (event results): found no event running"}, {}},
        {"the resume posted before the artificial drivers finished",
         [](nlohmann::json& s) {
             s["script"][5]["frame"] = 635;
             s["script"][6]["frame"] = 640;
         },
         {"script[6] at frame 640 (post GameCore.Messages.OnResumePostrace): ended the event while Razor, Viper still raced, who end it "
          "without a finish (kReason_Unknown); post it once they have finished"}, {}},
        {"the scenario's frames ending before the enter-event message", [](nlohmann::json& s) { s["frames"] = 8; },
         {"script[4] at frame 10 (post GameCore.Messages.OnEnterEvent): never ran: the run ended at frame 7",
          "script[5] at frame 1050 (event results): never ran: the run ended at frame 7",
          "script[6] at frame 1100 (post GameCore.Messages.OnResumePostrace): never ran: the run ended at frame 7"},
         {{"actionsWithoutEffect",
           {{{"action", "script[4]"}, {"frame", 10}, {"does", "post GameCore.Messages.OnEnterEvent"}, {"found", "never ran: the run ended at frame 7"}, {"cutShort", true}},
            {{"action", "script[5]"}, {"frame", 1050}, {"does", "event results"}, {"found", "never ran: the run ended at frame 7"}, {"cutShort", true}},
            {{"action", "script[6]"}, {"frame", 1100}, {"does", "post GameCore.Messages.OnResumePostrace"}, {"found", "never ran: the run ended at frame 7"},
             {"cutShort", true}}}}}},
        {"an evasion in free roam before any pursuit",
         [](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 2, nlohmann::json::object({{"frame", 5}, {"pursuit", "evade"}})); },
         {"script[2] at frame 5 (pursuit evade): " + noPursuit}, {}},
        {"an evasion during the race",
         [](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 5, nlohmann::json::object({{"frame", 300}, {"pursuit", "evade"}})); },
         {"script[5] at frame 300 (pursuit evade): " + noPursuit}, {}},
        {"a heat during the race",
         [](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 5, nlohmann::json::object({{"frame", 300}, {"pursuit", "heat"}, {"heat", 2.0}})); },
         {"script[5] at frame 300 (pursuit heat): " + noPursuit}, {}},
        // The graphs of an event that ended (here disposed in the player's cool-down) are in no
        // pursuit phase any more.
        {"a heat once the pursuit was disposed",
         [](nlohmann::json& s) {
             s = Shipped("pursuit.json");
             s["script"].erase(s["script"].begin() + 6, s["script"].end());  // up to the cool-down at frame 90
             s["script"].push_back({{"frame", 100}, {"event", "dispose"}});
             s["script"].push_back({{"frame", 120}, {"pursuit", "heat"}, {"heat", 2.0}});
         },
         {"script[7] at frame 120 (pursuit heat): " + noPursuit}, {}},
        {"an evasion once the team escape the script created was disposed",
         [](nlohmann::json& s) {
             s = Shipped("teamescape.json");
             nlohmann::json& script = s["script"];
             script[2] = {{"frame", 10}, {"event", "create"}, {"eventKey", "events.escape"}, {"eventSessionId", 930}, {"connection", 2}};
             script.erase(script.begin() + 4, script.end());  // up to the cool-down at frame 220
             script.insert(script.begin() + 3, nlohmann::json{{"frame", 11}, {"event", "run"}});
             script.push_back({{"frame", 240}, {"event", "dispose"}});
             script.push_back({{"frame", 260}, {"pursuit", "evade"}});
         },
         {"script[6] at frame 260 (pursuit evade): " + noPursuit}, {}},
        {"the time left asked of a race that has no time-out",
         [](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 5, nlohmann::json::object({{"frame", 300}, {"event", "timingOut"}})); },
         {"script[5] at frame 300 (event timingOut): " + noTimeLeft},
         {{"actionsWithoutEffect",
           {{{"action", "script[5]"}, {"frame", 300}, {"does", "event timingOut"}, {"found", noTimeLeft}, {"cutShort", false}}}}}},
        {"the time left asked of a team escape, which has a time limit but no time-out",
         [](nlohmann::json& s) {
             s = Shipped("teamescape.json");
             s["script"].insert(s["script"].begin() + 5, nlohmann::json::object({{"frame", 400}, {"event", "timingOut"}}));
         },
         {"script[5] at frame 400 (event timingOut): " + noTimeLeft}, {}},
        {"an evasion while the team escape's police still chase the player",
         [](nlohmann::json& s) {
             s = Shipped("teamescape.json");
             s["script"].erase(3);  // the cool-down before the evasion
         },
         {"script[3] at frame 300 (pursuit evade): moved no pursuit phase: Player was in inpursuit, and the car gets away only from "
          "cooldown; have the police lose it first (pursuit cooldown)"},
         {{"actionsWithoutEffect",
           {{{"action", "script[3]"}, {"frame", 300}, {"does", "pursuit evade"},
             {"found", "moved no pursuit phase: Player was in inpursuit, and the car gets away only from cooldown; have the police lose it "
                       "first (pursuit cooldown)"},
             {"cutShort", false}}}}}},
        {"an engagement while the team escape's police already chase the player",
         [](nlohmann::json& s) {
             s = Shipped("teamescape.json");
             s["script"].insert(s["script"].begin() + 3, nlohmann::json::object({{"frame", 200}, {"pursuit", "engage"}}));
         },
         {"script[3] at frame 200 (pursuit engage): moved no pursuit phase: Player was in inpursuit already"}, {}},
        {"an engagement in the team escape's countdown, before its pursuit",
         [](nlohmann::json& s) {
             s = Shipped("teamescape.json");
             s["script"].insert(s["script"].begin() + 3, nlohmann::json::object({{"frame", 100}, {"pursuit", "engage"}}));
         },
         {"script[3] at frame 100 (pursuit engage): moved no pursuit phase: Player was in no pursuit (its graphs were in countdown)"}, {}},
        {"a second enter-event message in the frame of the first",
         [](nlohmann::json& s) {
             s["script"].insert(s["script"].begin() + 5, s["script"][4]);
             s["script"][5]["eventSessionId"] = 901;  // a session of its own: a script enters each once
         },
         {"script[5] at frame 10 (post GameCore.Messages.OnEnterEvent): started no event: the game flow was in freeroam and took the "
          "enter-event message script[4] before it; it takes another once that event has ended"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = sprint;
        c.change(scenario);
        const auto [run, json] = RunPlainAndJson(scenario, "mistaken.json");
        std::string error;
        for (const std::string& line : c.lines) error += (error.empty() ? "" : "; ") + line;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "gamecore-host: " + error + "\n");
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.find("\n" + line + "\n", run.out.find("\nGame flow: ")), std::string::npos) << run.out.substr(run.out.find("\nGame flow: "));
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document["exitCode"], 1);
        EXPECT_EQ(document["error"], error);
        for (const auto& [key, value] : c.part.items()) EXPECT_EQ(document["account"].value(key, nlohmann::json()), value);
        for (const auto& verdict : document["account"]["verdicts"]) EXPECT_EQ(verdict["entrants"][0]["name"], scenario["entrants"][0]["name"]) << verdict;
    }
    // The verdict of the run without final results, as the account prints it.
    nlohmann::json early = sprint;
    early["script"][5]["frame"] = 200;
    const std::string path = TempFile("early.json", early.dump());
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path});
    std::remove(path.c_str());
    EXPECT_NE(run.out.find("\nFinal results: none received\n"), std::string::npos);
    EXPECT_NE(run.out.find(" tokens\n  1 Player: kReason_CrossedFinish, time 7.350 s"), std::string::npos) << run.out.substr(run.out.find("\nGame flow: "));
}

// What the host decides of a driver it decides of that driver itself: the post-race screen the
// module shows on the player's HUD, an artificial driver still racing until the module cleans
// it up, the state of a graph from the trace lines tied to its one entrant. A player named like
// an artificial driver is neither taken for it nor it for the player, and no words of a name
// change a check: the trace's lines of two entrants of one name are told of neither.
TEST(StalledRun, DriversAreToldApartByWhoTheyAreNotByTheirNames) {
    const nlohmann::json sprint = Shipped("sprint.json");
    const std::string resume = "gamecore-host: script[5] at frame 640 (post GameCore.Messages.OnResumePostrace): ";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        int exitCode;
        std::string err;
        nlohmann::json stalled;  // when no final results come
    } cases[] = {
        {"the player named like the artificial driver, resuming while it still races",
         [](nlohmann::json& s) {
             s["entrants"][0]["name"] = "Razor";
             s["script"].erase(3);  // Viper
             s["script"][4]["frame"] = 635;
             s["script"][5]["frame"] = 640;
         },
         1, resume + "ended the event while Razor still raced, who end it without a finish (kReason_Unknown); post it once they have finished\n", {}},
        {"an artificial driver the module fills an offline race's grid with, whose car never moves",
         [](nlohmann::json& s) {
             for (auto& record : s["records"])
                 if (record["key"] == "events.sprint")
                     for (const char* attribute : {R"({"key": "0x8e4646d7", "type": "int16", "value": 1})",  // one driver wanted,
                                                   R"({"key": "0x5839fa1a", "type": "key", "values": ["drivers.razor"]})",  // this one
                                                   R"({"key": "0xc3a9c2a4", "type": "uint32", "value": 5})"})  // of its car's tier
                         record["attributes"].push_back(nlohmann::json::parse(attribute));
             s["entrants"].erase(1);
             s["script"].erase(3);
             s["script"].erase(2);  // no artificial driver joins
             s["script"][2]["connection"] = 1;  // offline
         },
         1, "gamecore-host: script[4] at frame 1100 (post GameCore.Messages.OnResumePostrace): ended the event while Razor still raced, who "
            "end it without a finish (kReason_Unknown); post it once they have finished\n", {}},
        {"the player named like an artificial driver, resuming once both have finished",
         [](nlohmann::json& s) { s["entrants"][0]["name"] = "Razor"; }, 0, "", {}},
        {"a name holding the words of a graph's transition",
         [](nlohmann::json& s) { s["entrants"][0]["name"] = "Ace is transitioning from post to done"; }, 0, "", {}},
        {"the player named like an artificial driver, its car never loading",
         [](nlohmann::json& s) {
             s["entrants"][0]["name"] = "Razor";
             s["vehicles"][0]["loadingFrames"] = 100000;
             s["frames"] = 600;
             s["script"].erase(6);  // the resume
             s["script"].erase(5);  // the results
         },
         1, "",
         nlohmann::json::parse(R"([
             {"graph": "OpponentNormal", "entrant": "Razor", "state": null, "loaded": false},
             {"graph": "OpponentNormal", "entrant": "Razor", "state": null, "loaded": true},
             {"graph": "OpponentNormal", "entrant": "Rival", "state": "countdown", "loaded": true},
             {"graph": "OpponentNormal", "entrant": "Viper", "state": "countdown", "loaded": true}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = sprint;
        c.change(scenario);
        const auto [run, json] = RunPlainAndJson(scenario, "named.json");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const nlohmann::json account = nlohmann::json::parse(json.out)["account"];
        if (!c.stalled.is_null()) {
            EXPECT_EQ(account["stalled"], c.stalled);
            EXPECT_TRUE(run.err.ends_with("its graphs wait: OpponentNormal: Razor in a state its trace does not tell (another entrant has its "
                                          "name) (not loaded), OpponentNormal: Razor in a state its trace does not tell (another entrant "
                                          "has its name), OpponentNormal: Rival in countdown, OpponentNormal: Viper in countdown\n"))
                << run.err;
            continue;
        }
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(account["actionsWithoutEffect"].size(), c.exitCode == 0 ? 0u : 1u) << account["actionsWithoutEffect"];
        if (c.exitCode != 0) continue;
        // Every driver finished the race: the player's name and the artificial driver's, each its own.
        ASSERT_TRUE(account["results"].is_object());
        for (const auto& entrant : account["results"]["entrants"]) {
            if (entrant["personaId"] != 4294967302LL) {
                EXPECT_EQ(entrant["finishReason"], "kReason_CrossedFinish") << entrant;
            }
        }
        EXPECT_EQ(account["results"]["entrants"][0]["name"], scenario["entrants"][0]["name"]);
    }
}

// What the account tells of an event's graphs is of that event alone: a race the script
// created and disposed mid-race leaves nothing of its entrants to a second it created, whose
// graphs wait at the end.
TEST(StalledRun, TheGraphsToldOfAnEventAreThatEventsAlone) {
    nlohmann::json scenario = Shipped("sprint.json");
    auto& script = scenario["script"];
    script[4] = {{"frame", 10}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 900}, {"connection", 2}};
    script[5] = {{"frame", 11}, {"event", "run"}};
    script[6] = {{"frame", 300}, {"event", "dispose"}};  // the artificial drivers racing; they leave with the event
    script.push_back({{"frame", 310}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 901}, {"connection", 2}});
    script.push_back({{"frame", 311}, {"event", "run"}});
    const auto [run, json] = RunPlainAndJson(scenario, "two_created.json");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "gamecore-host: event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow) still running when the scenario's 1200 frames ran "
              "out; its graphs wait: OpponentNormal: Player in post, OpponentNormal: Rival in running\n");
    const nlohmann::json account = nlohmann::json::parse(json.out)["account"];
    ASSERT_EQ(account["events"].size(), 2u);
    EXPECT_EQ(account["events"][0]["outcome"], "disposed");
    EXPECT_EQ(account["events"][1]["outcome"], "running");
}

// A driver the script made leave is none of the scenario's mistakes: no cause is told of its
// join, whether it joined again or not. A driver who joined during an event that ended by a
// fault is still told, beside the fault, which sets the exit code.
TEST(StalledRun, TheDriversToldAsRacingInNoEventAreThoseWithATrueCause) {
    const nlohmann::json sprint = Shipped("sprint.json");
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        int exitCode;
        nlohmann::json notRaced;
    } cases[] = {
        {"an artificial driver made to leave and joined again before the event",
         [](nlohmann::json& s) {
             s["script"].insert(s["script"].begin() + 4, nlohmann::json::object({{"frame", 7}, {"leave", 1}}));
             s["script"].insert(s["script"].begin() + 5, nlohmann::json::object({{"frame", 8}, {"join", "ai"}, {"driver", "drivers.razor"}, {"car", 3}}));
         },
         0, nlohmann::json::array()},
        {"the local player made to leave before the event",  // the other player's copy then never ends the race
         [](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 2, nlohmann::json::object({{"frame", 5}, {"leave", 4294967301}})); }, 1,
         nlohmann::json::array()},
        {"an artificial driver joining while an event runs that then faults",
         [](nlohmann::json& s) {
             for (auto& record : s["records"])  // no routing method: the race faults
                 record["attributes"].erase(std::remove_if(record["attributes"].begin(), record["attributes"].end(),
                                                           [](const nlohmann::json& attribute) { return attribute["key"] == "0x1de898a0"; }),
                                            record["attributes"].end());
             s["script"][3]["frame"] = 12;
         },
         3, {{{"name", "Viper"}, {"kind", "ai"}, {"personaId", 2}, {"joined", 0.2}, {"why", "joinedDuringEvent"}, {"eventId", 1001}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = sprint;
        c.change(scenario);
        const std::string path = TempFile("left.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--json"});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["account"]["notRaced"], c.notRaced);
        if (c.exitCode == 3) {
            EXPECT_EQ(run.err.rfind("gamecore-host: event 1001 ended by a fault: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("; Viper (ai) raced in no event: it joined at 0.200 s, while event 1001 ran"), std::string::npos) << run.err;
        }
    }
}

// A pursuit whose evasion never comes waits in its chase: its graph has no loading step, so
// the account does not call its entrant not loaded.
TEST(StalledRun, AGraphWithoutALoadingStepIsNotToldAsNotLoaded) {
    nlohmann::json scenario = Shipped("pursuit.json");
    auto& script = scenario["script"];
    for (size_t i = 0; i < script.size(); ++i)
        if (script[i].value("pursuit", "") == "evade") script.erase(i--);
    const std::string path = TempFile("no_evasion.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path});
    const ProcessResult json = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--json"});
    std::remove(path.c_str());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.ends_with("its graphs wait: OpponentPursuit: Player in cooldown\n")) << run.err;
    EXPECT_NE(run.out.find("\n  OpponentPursuit: Player is still in cooldown\n"), std::string::npos) << run.out.substr(run.out.rfind("\nGame flow:"));
    const nlohmann::json stalled = nlohmann::json::parse(json.out)["account"]["stalled"];
    EXPECT_EQ(stalled, nlohmann::json::parse(R"([{"graph": "OpponentPursuit", "entrant": "Player", "state": "cooldown", "loaded": null}])"));
}

// An event the script creates and runs stands in for the game flow's: it is an event of the
// account, and one the scenario's frames leave running fails the run as the game flow's does.
TEST(StalledRun, AnEventTheScriptCreatesAndRunsIsOneOfTheAccountsEvents) {
    nlohmann::json sprint = Shipped("sprint.json");
    auto& script = sprint["script"];
    script[4] = {{"frame", 10}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 900}, {"connection", 2}};
    script[6] = {{"frame", 11}, {"event", "run"}};  // in place of the resume: the script ends the event itself, or not
    const std::string flow = "GameCore.Activities.Event.Modes.BasicEventFlow";
    const struct {
        const char* name;
        std::vector<nlohmann::json> more;  // actions added
        std::vector<std::string> arguments;
        int exitCode;
        std::string outcome, err;
    } cases[] = {
        {"never disposed", {}, {}, 1, "running",
         "gamecore-host: event 1001 (" + flow + ") still running when the scenario's 1200 frames ran out; its graphs wait: OpponentNormal: "
         "Player in post, OpponentNormal: Rival in running\n"},
        {"never disposed, cut short by --frames", {}, {"--frames", "1200"}, 0, "running", ""},
        {"disposed on the post-race screen", {{{"frame", 1100}, {"event", "dispose"}}}, {}, 0, "disposed", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = sprint;
        for (const nlohmann::json& action : c.more) scenario["script"].push_back(action);
        const auto [run, json] = RunPlainAndJson(scenario, "created.json", c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        const nlohmann::json account = nlohmann::json::parse(json.out)["account"];
        ASSERT_EQ(account["events"].size(), 1u) << account["events"];
        EXPECT_EQ(account["events"][0]["eventId"], 1001);
        EXPECT_EQ(account["events"][0]["flow"], flow);
        EXPECT_EQ(account["events"][0]["outcome"], c.outcome);
        EXPECT_EQ(account["events"][0]["entrantsRan"], true);
        EXPECT_EQ(account["actionsWithoutEffect"], nlohmann::json::array());
        EXPECT_NE(run.out.find("\nEvent 1001 (" + flow + "): "), std::string::npos) << run.out.substr(run.out.rfind("\nGame flow:"));
    }
}

/// The scenario with its enter-event message replaced by the script's create of the same event
/// (session, key, connection) at its frame and a run in the next frame, the actions after it
/// moved one place on.
nlohmann::json CreatedInPlaceOfTheMessage(nlohmann::json scenario) {
    auto& script = scenario["script"];
    for (size_t i = 0; i < script.size(); ++i) {
        const nlohmann::json message = script[i];
        if (message.value("post", "") != "GameCore.Messages.OnEnterEvent") continue;
        script[i] = {{"frame", message["frame"]}, {"event", "create"}, {"eventKey", message["eventKey"]},
                     {"eventSessionId", message["eventSessionId"]}, {"connection", message["connection"]}};
        script.insert(script.begin() + static_cast<std::ptrdiff_t>(i) + 1, nlohmann::json{{"frame", message["frame"].get<int>() + 1}, {"event", "run"}});
        break;
    }
    return scenario;
}

// The resume takes its effect when the local player is on its post-race screen and no
// artificial driver still races, whoever made the event: an event the script created and ran
// in place of the game flow's ends as the game flow's does, its results asked on that screen,
// the run 0; posted while the artificial drivers still race, it is told so, as for the game
// flow's event.
TEST(StalledRun, TheResumeEndsThePostRaceScreenOfAnEventTheScriptCreated) {
    const struct {
        const char* scenario;
        std::function<void(nlohmann::json&)> change;
        int exitCode;
        std::string err;
    } cases[] = {
        {"sprint.json", nullptr, 0, ""},
        {"pursuit.json", nullptr, 0, ""},
        {"teamescape.json", nullptr, 0, ""},
        {"sprint.json",
         [](nlohmann::json& s) {  // the results and the resume right after the player's finish
             s["script"][6]["frame"] = 635;
             s["script"][7]["frame"] = 640;
         },
         1,
         "gamecore-host: script[7] at frame 640 (post GameCore.Messages.OnResumePostrace): ended the event while Razor, Viper still raced, "
         "who end it without a finish (kReason_Unknown); post it once they have finished\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.change ? ", resumed early" : ""));
        nlohmann::json scenario = CreatedInPlaceOfTheMessage(Shipped(c.scenario));
        if (c.change) c.change(scenario);
        const auto [run, json] = RunPlainAndJson(scenario, "created_resumed.json");
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document["exitCode"], c.exitCode);
        const nlohmann::json& account = document["account"];
        ASSERT_EQ(account["events"].size(), 1u) << account["events"];
        EXPECT_EQ(account["events"][0]["outcome"], "completed");
        EXPECT_TRUE(account["results"].is_object());
        EXPECT_EQ(account["actionsWithoutEffect"].size(), c.exitCode == 0 ? 0u : 1u) << account["actionsWithoutEffect"];
        // The script never disposes the event it made: it still holds the engine's event.
        EXPECT_EQ(account["events"][0].value("neverDisposed", nlohmann::json()), true);
        EXPECT_NE(run.out.find("\nEvent " + std::to_string(account["events"][0]["eventId"].get<int64_t>()) + " (" +
                               account["events"][0]["flow"].get<std::string>() + "): completed, never disposed\n"),
                  std::string::npos)
            << run.out.substr(run.out.rfind("\nGame flow:"));
    }
}

// Every creation the module refuses is told as an event that could not be created, with the
// module's words, and fails the run (exit code 3), also one cut short by --frames: the game
// flow's, refused before the engine was asked (the script's event, run or not, still holds the
// engine's event), whose enter-event message then started no event, and the script's own. The
// script's event beside it is told as before, its graphs by themselves.
TEST(StalledRun, EveryCreationTheModuleRefusesIsAnEventThatCouldNotBeCreated) {
    const nlohmann::json create = {{"frame", 8}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 800}, {"connection", 2}};
    const std::string holds = "could not be created: System.InvalidOperationException: Event 0xda25ae8e (events.sprint): event 0xda25ae8e "
                              "(events.sprint) of session 800 still holds the engine's event and objective monitor: it has not been disposed; "
                              "an event is created once the one before it has been disposed";
    const std::string refused = "event events.sprint (0xda25ae8e) ended by a fault: " + holds;
    const std::string message = "script[5] at frame 10 (post GameCore.Messages.OnEnterEvent): started no event: the game flow entered its "
                                "event state for it, and the module could not create the event";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::vector<std::string> arguments;
        std::string error;
        std::vector<std::string> outcomes;  // the events, in order
        std::string told;                   // the script's event's line
    } cases[] = {
        {"the script's event never run, the game flow's refused beside it",
         [&](nlohmann::json& s) {
             s["script"].insert(s["script"].begin() + 4, create);
             s["script"].erase(7);  // the resume
             s["script"].erase(6);  // the results
         },
         {}, refused + "; " + message, {"created", "faulted"}, "Event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow): created, never run"},
        {"the same, cut short by --frames",
         [&](nlohmann::json& s) {
             s["script"].insert(s["script"].begin() + 4, create);
             s["script"].erase(7);
             s["script"].erase(6);
         },
         {"--frames", "300"}, refused + "; " + message, {"created", "faulted"},
         "Event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow): created, never run"},
        {"the script's event running, the game flow's refused beside it",
         [&](nlohmann::json& s) {
             s["script"].insert(s["script"].begin() + 4, create);
             s["script"].insert(s["script"].begin() + 5, nlohmann::json{{"frame", 9}, {"event", "run"}});
         },
         {}, refused + "; script[6] at frame 10 (post GameCore.Messages.OnEnterEvent): started no event: the game flow entered its event state "
                       "for it, and the module could not create the event",
         {"completed", "faulted"}, "Event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow): completed, never disposed"},
        {"the script's create refused beside the game flow's event",
         [&](nlohmann::json& s) {
             nlohmann::json late = create;
             late["frame"] = 300;
             s["script"].insert(s["script"].begin() + 5, late);
         },
         {}, "event events.sprint (0xda25ae8e) ended by a fault: could not be created: System.InvalidOperationException: Event 0xda25ae8e "
             "(events.sprint): event 0xda25ae8e (events.sprint) of session 900 still holds the engine's event and objective monitor: it has "
             "not been disposed; an event is created once the one before it has been disposed; script[5] at frame 300 (event create): the "
             "module refused it: GameCore.Event.Create(Int64,UInt32,GameCore.ConnectionSupport) failed: System.InvalidOperationException: "
             "Event 0xda25ae8e (events.sprint): event 0xda25ae8e (events.sprint) of session 900 still holds the engine's event and objective "
             "monitor: it has not been disposed; an event is created once the one before it has been disposed",
         {"completed", "faulted"}, "Event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow): completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = Shipped("sprint.json");
        c.change(scenario);
        const auto [run, json] = RunPlainAndJson(scenario, "refused.json", c.arguments);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "gamecore-host: " + c.error + "\n");
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document["exitCode"], 3);
        EXPECT_EQ(document["error"], c.error);
        const nlohmann::json& events = document["account"]["events"];
        std::vector<std::string> outcomes;
        for (const auto& event : events) outcomes.push_back(event["outcome"]);
        EXPECT_EQ(outcomes, c.outcomes);
        if (outcomes.size() != 2) continue;
        EXPECT_EQ(events[0]["entrantsRan"], c.outcomes[0] != "created");
        EXPECT_EQ(events[1]["record"], "events.sprint (0xda25ae8e)");
        const std::string plain = run.out.substr(run.out.rfind("\nGame flow:"));
        EXPECT_NE(plain.find("\n" + c.told + "\nEvent events.sprint (0xda25ae8e): ended by a fault: could not be created: "), std::string::npos)
            << plain;
    }
}

// Where no entrant's graph runs in an event, the account tells what happened, from what the
// engine answered the module as the event took its entrants: the drivers it found queued and
// took (the scenario's frames ending before their graphs began), or that none it asked was.
TEST(StalledRun, AnEventInWhichNoEntrantsGraphRanIsToldWhatHappened) {
    const std::string event = "event 1001 (GameCore.Activities.Event.Modes.BasicEventFlow) still running when the scenario's ";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::string err;
    } cases[] = {
        {"the enter-event message in the run's last frame", [](nlohmann::json& s) { s["frames"] = 11; },
         event + "11 frames ran out; no entrant's graph runs in it: it took 4 queued drivers, and none of their graphs had begun when the run "
                 "ended"},
        {"an event the script created and ran in the run's last frame",
         [](nlohmann::json& s) {
             s = CreatedInPlaceOfTheMessage(s);
             s["frames"] = 12;
         },
         event + "12 frames ran out; no entrant's graph runs in it: it took 4 queued drivers, and none of their graphs had begun when the run "
                 "ended"},
        {"an event the script runs, then the enter-event message, the post-race screen never resumed",
         [](nlohmann::json& s) {
             s["script"].insert(s["script"].begin() + 4, nlohmann::json{{"frame", 8}, {"event", "create"}, {"eventKey", "events.sprint"},
                                                                        {"eventSessionId", 800}, {"connection", 2}});
             s["script"].insert(s["script"].begin() + 5, nlohmann::json{{"frame", 9}, {"event", "run"}});
             s["script"].erase(8);  // the resume
         },
         event + "1200 frames ran out; its graphs wait: OpponentNormal: Player in post, OpponentNormal: Rival in running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = Shipped("sprint.json");
        c.change(scenario);
        const auto [run, json] = RunPlainAndJson(scenario, "no_graph.json");
        EXPECT_TRUE(run.err.ends_with(c.err + "\n")) << run.err;
        EXPECT_EQ("gamecore-host: " + nlohmann::json::parse(json.out)["error"].get<std::string>() + "\n", run.err);
    }
}

// A change of the police's pursuit takes its effect when the local player's pursuit phase
// moves as it names. An evasion while the police still chase the player leaves the pursuit
// running: the run fails naming the evasion first, the request for the final results the event
// declined, then the event it left running.
TEST(StalledRun, APursuitChangeThatMovesNoPursuitPhaseIsNamedBeforeTheEventItLeftRunning) {
    nlohmann::json scenario = Shipped("pursuit.json");
    auto& script = scenario["script"];
    ASSERT_EQ(script[7], nlohmann::json::parse(R"({"frame": 150, "pursuit": "cooldown"})"));
    script.erase(7);
    const std::string path = TempFile("evaded_in_pursuit.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "gamecore-host: script[7] at frame 200 (pursuit evade): moved no pursuit phase: Player was in inpursuit, and the car gets away "
              "only from cooldown; have the police lose it first (pursuit cooldown); script[8] at frame 215 (event results): got no final "
              "results: the event has no packet to fill; no answer (the module has them only while the local player, Player, is on its "
              "post-race screen, after its finish until its resume); event 3001 (GameCore.Activities.Event.Modes.BasicPursuitFlow) "
              "still running when the scenario's 300 frames ran out; its graphs wait: OpponentPursuit: Player in inpursuit\n");
}

// A request of the time left is answered once the game server's notice has started the
// event's time-out.
TEST(StalledRun, TheTimeLeftIsAnsweredOnceTheServersNoticeStartedTheTimeOut) {
    nlohmann::json scenario = Shipped("teamescape.json");
    scenario["script"].insert(scenario["script"].begin() + 5, nlohmann::json::object({{"frame", 400}, {"event", "timingOut"}}));
    scenario["server"]["script"] = {{{"frame", 300}, {"notice", "EventTimingOut"}, {"eventSessionId", 930}, {"timeInMilliseconds", 90000}}};
    const std::string path = TempFile("timing_out.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--json"});
    std::remove(path.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    ASSERT_FALSE(document["packets"].empty());
    EXPECT_EQ(document["packets"][0]["packet"]["class"], "Interop.TimingOutPacket");
    // 90 s from the notice's frame, 100 frames (1.667 s) before the request.
    EXPECT_EQ(document["packets"][0]["packet"]["parts"]["TimeLeft"]["fields"]["TotalSeconds"], 88.333);
}

// An event is told aborted only when the abort ended an entrant's race, as the event's
// standings tell (an entrant given kReason_Aborted); an abort that changed nothing is an action
// without effect: before any entrant has joined, before the event ran, a second abort, an abort
// after every entrant finished; it fails the run also when --frames ended it.
TEST(StalledRun, AnEventIsToldAbortedOnlyWhenTheAbortEndedAnEntrantsRace) {
    const nlohmann::json sprint = Shipped("sprint.json");
    const nlohmann::json abort = {{"event", "abort"}};
    auto at = [](int frame, nlohmann::json action) {
        action["frame"] = frame;
        return action;
    };
    const std::string none = "ended no entrant's race: the event had no entrant";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;  // of the sprint's script (and entrants)
        std::vector<std::string> arguments;
        const char* outcome;
        std::string found;  // what the abort without effect found; empty: none
    } cases[] = {
        {"while it ran", [&](nlohmann::json& s) { s["script"][5] = at(400, abort), s["script"].erase(6); },
         {"--frames", "520"}, "aborted", ""},
        {"before any entrant joined", [&](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 5, at(11, abort)); }, {}, "completed", none},
        // What the abort changed is known at its frame: --frames ending the run with the event
        // still running cuts nothing of it short.
        {"before any entrant joined, --frames ending the run with the event running",
         [&](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 5, at(11, abort)); }, {"--frames", "100"}, "running", none},
        {"before the event ran",
         [&](nlohmann::json& s) {
             s["script"][4] = {{"frame", 10}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 900}, {"connection", 2}};
             s["script"][5] = at(11, abort);
             s["script"][6] = at(12, {{"event", "run"}});
         },
         {"--frames", "100"}, "running", none},
        {"a second abort",
         [&](nlohmann::json& s) { s["script"][5] = at(400, abort), s["script"][6] = at(400, abort); },
         {"--frames", "520"}, "aborted",
         "ended no entrant's race: every entrant had a finish reason already (Player kReason_Aborted, Razor kReason_Aborted, Viper "
         "kReason_Aborted, Rival kReason_Aborted)"},
        {"after every entrant finished",  // the other player's copy stands still: without it, every entrant finishes
         [&](nlohmann::json& s) {
             s["entrants"].erase(1);
             s["script"].insert(s["script"].begin() + 6, at(1060, abort));
         },
         {}, "completed",
         "ended no entrant's race: every entrant had a finish reason already (Player kReason_CrossedFinish, Razor kReason_CrossedFinish, "
         "Viper kReason_CrossedFinish)"},
        {"after every entrant finished, --frames ending the run on the post-race screen",
         [&](nlohmann::json& s) {
             s["entrants"].erase(1);
             s["script"].insert(s["script"].begin() + 6, at(1060, abort));
         },
         {"--frames", "1070"}, "running",
         "ended no entrant's race: every entrant had a finish reason already (Player kReason_CrossedFinish, Razor kReason_CrossedFinish, "
         "Viper kReason_CrossedFinish)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = sprint;
        c.change(scenario);
        const std::string path = TempFile("aborted.json", scenario.dump());
        std::vector<std::string> arguments{"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--json"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult run = RunHost(arguments);
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, c.found.empty() ? 0 : 1) << run.err;
        const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
        ASSERT_EQ(account["events"].size(), 1u) << account["events"];
        EXPECT_EQ(account["events"][0]["outcome"], c.outcome);
        nlohmann::json actions = nlohmann::json::array();
        for (const auto& action : account["actionsWithoutEffect"])
            if (action["does"] == "event abort") actions.push_back(action["found"]);
        EXPECT_EQ(actions, c.found.empty() ? nlohmann::json::array() : nlohmann::json::array({c.found}));
    }
}

// The host's look at the event's standings around an abort is its own, none of the script's
// requests: the run's packets are the answers to the script's own requests, and an event that
// keeps no standings (a pursuit's scoring makes no live packet) is not asked for them, so the
// trace holds no decline of a request nobody made. What the account tells of the abort stays.
TEST(StalledRun, TheHostsLookAtTheStandingsAroundAnAbortIsNoneOfTheScriptsRequests) {
    const struct {
        const char* scenario;
        std::vector<nlohmann::json> actions;  // added to its script
        int frames;
        const char* outcome;
        std::vector<std::string> packets;  // the classes of the packets handed over
    } cases[] = {
        {"sprint.json", {{{"frame", 300}, {"event", "standings"}}, {{"frame", 400}, {"event", "abort"}}}, 520, "aborted",
         {"Interop.RouteLivePacket"}},
        {"pursuit.json", {{{"frame", 100}, {"event", "abort"}}}, 110, "completed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        nlohmann::json scenario = Shipped(c.scenario);
        auto& script = scenario["script"];
        for (const nlohmann::json& action : c.actions) {
            const auto after = std::find_if(script.begin(), script.end(), [&](const nlohmann::json& a) { return a["frame"] > action["frame"]; });
            script.insert(after, action);
        }
        const std::string path = TempFile("look.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", std::to_string(c.frames), "--json"});
        std::remove(path.c_str());
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(run.exitCode, 0) << document["error"];
        EXPECT_EQ(document["account"]["events"][0]["outcome"], c.outcome);
        std::vector<std::string> packets;
        for (const auto& packet : document["packets"]) packets.push_back(packet["packet"]["class"]);
        EXPECT_EQ(packets, c.packets);
        for (const auto& line : document["console"]) EXPECT_FALSE(line.get<std::string>().starts_with("GameCore.Event.SendLivePacket")) << line;
    }
}

// A request of the event that the module declined (it answered nothing) fails the run also
// when --frames ended it, and whatever became of the event: each kind of request the event can
// decline.
TEST(StalledRun, ADeclinedRequestFailsARunCutShortByFrames) {
    const std::string results = "got no final results: the event has no packet to fill; no answer (the module has them only while the "
                                "local player, Player, is on its post-race screen, after its finish until its resume)";
    const std::string timeLeft = "got no time left: no answer (the module answers it only once the game server's EventTimingOut notice "
                                 "for the event's session, server.script, has started the event's time-out; an event's own time limit "
                                 "starts none)";
    const struct {
        const char* scenario;
        const char* verb;
        int frame, frames;
        std::string found;
    } cases[] = {
        {"sprint.json", "results", 300, 400, results},
        {"sprint.json", "timingOut", 300, 400, timeLeft},
        {"pursuit.json", "standings", 50, 60, "got no standings: the event has no packet to fill; no answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + ", " + c.verb);
        nlohmann::json scenario = Shipped(c.scenario);
        auto& script = scenario["script"];
        const auto after = std::find_if(script.begin(), script.end(), [&](const nlohmann::json& action) { return action["frame"] > c.frame; });
        script.insert(after, nlohmann::json{{"frame", c.frame}, {"event", c.verb}});
        const std::string path = TempFile("declined.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", std::to_string(c.frames), "--json"});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, 1);
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["account"]["events"][0]["outcome"], "running");
        const std::string line = "at frame " + std::to_string(c.frame) + " (event " + c.verb + "): " + c.found;
        EXPECT_NE(document["error"].get<std::string>().find(line), std::string::npos) << document["error"];
    }
}

// The engine's update of a frame follows the script's actions of that frame, the last frame's
// too: an enter-event message posted in the last frame that --frames runs has been handled. One
// that started its event took its effect; one that started none (the game flow still in
// safehouse) fails the run as it does a frame earlier.
TEST(StalledRun, AnEnterEventMessageOfTheLastFrameRunHasBeenHandled) {
    const struct {
        const char* name;
        int frame, frames;  // the enter-event message's frame; --frames
        int exitCode;
        const char* found;  // what the message found; empty: it took its effect
    } cases[] = {
        {"started its event", 10, 11, 0, ""},
        {"started none", 3, 4, 1,
         "started no event: the game flow was in safehouse, and takes it only in freeroam; before it, post "
         "GameCore.Messages.OnEnterWorld in a frame after the one that entered safehouse"},
        {"started none, a frame before the last", 3, 5, 1,
         "started no event: the game flow was in safehouse, and takes it only in freeroam; before it, post "
         "GameCore.Messages.OnEnterWorld in a frame after the one that entered safehouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = Shipped("sprint.json");
        ASSERT_EQ(scenario["script"][4]["post"], "GameCore.Messages.OnEnterEvent");
        scenario["script"][4]["frame"] = c.frame;
        const std::string path = TempFile("last_frame_enter.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", GAMECORE_MODULE_PATH, "--scenario", path, "--frames", std::to_string(c.frames), "--json"});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
        nlohmann::json found = nlohmann::json::array();
        for (const auto& action : account["actionsWithoutEffect"])
            if (action["action"] == "script[4]") found.push_back({action["found"], action["cutShort"]});
        EXPECT_EQ(found, *c.found == '\0' ? nlohmann::json::array() : nlohmann::json::array({{c.found, false}}));
        EXPECT_EQ(account["events"].size(), *c.found == '\0' ? 1u : 0u) << account["events"];
    }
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
