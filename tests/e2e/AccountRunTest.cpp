// The run's account around the events a script creates and runs beside the game flow's: an
// event begins when its flow starts, whoever runs it, and a creation begins nothing; the
// module's words are told once, with the scenario's names beside their keys; what a run ended
// by a failure tells is as of its last frame; an action that starts nothing, and an event
// left undisposed, are told so. Each run is of the race of docs/scenarios.md ("A whole race"),
// changed as each case says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EngineBinding.h"
#include "e2e/Process.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "support/EngineOverride.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

/// The race: Solo drives car 1 over cp.a to cp.finish; event 4001 (events.mini), entered at
/// frame 10 by the game flow, results at 700, resume at 750, 800 frames.
nlohmann::json MiniRace() { return nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/tests/e2e/fixtures/mini_race.json")); }

/// An event record of the race's kind under another key and id, placed in the world; with a
/// flow class the module has that is no flow (GameCore.Activities.ResetToPoint), the module
/// refuses to create its event.
void AddEventRecord(nlohmann::json& race, const std::string& key, int id, bool refused = false) {
    nlohmann::json record = race["records"][0];
    record["key"] = key;
    for (auto& attribute : record["attributes"]) {
        if (attribute["key"] == "0xcda0569d") attribute["value"] = id;
        if (attribute["key"] == "0x8b0aa26b" && refused) attribute["value"] = "GameCore.Activities.ResetToPoint";
    }
    race["records"].push_back(record);
    race["instances"].push_back({{"key", key}, {"type", "kObjType_Event"}});
}

nlohmann::json CreateAction(int frame, const std::string& key, int session) {
    return {{"frame", frame}, {"event", "create"}, {"eventKey", key}, {"eventSessionId", session}, {"connection", 2}};
}
nlohmann::json EventAction(int frame, const char* event) { return {{"frame", frame}, {"event", event}}; }

/// The race played as the case changes it, with the plain account and with --json.
struct RacePlayed {
    ProcessResult plain, json;
    nlohmann::json document;
    /// The plain account, from its "Drivers:" line.
    [[nodiscard]] std::string Account() const { return plain.out.substr(std::min(plain.out.rfind("\nDrivers:"), plain.out.size())); }
};
RacePlayed PlayRace(const nlohmann::json& scenario, const std::vector<std::string>& more = {}) {
    const std::string path = TempFile("account_run.json", scenario.dump());
    std::vector<std::string> arguments{"--module", GAMECORE_MODULE_PATH, "--scenario", path};
    arguments.insert(arguments.end(), more.begin(), more.end());
    RacePlayed runs;
    runs.plain = RunHost(arguments);
    arguments.push_back("--json");
    runs.json = RunHost(arguments);
    std::remove(path.c_str());
    runs.document = nlohmann::json::parse(runs.json.out, nullptr, false);
    EXPECT_FALSE(runs.document.is_discarded()) << runs.json.out;
    EXPECT_EQ(runs.plain.exitCode, runs.json.exitCode);
    EXPECT_EQ(runs.plain.err, runs.json.err);
    return runs;
}

// The crossings, the placements and the warps the account shows are those since the latest
// event began, and an event begins when its flow starts: the game flow's step runs the event
// it made, or the script runs the event it created. A creation begins nothing, whether the
// module refuses it or the script never runs it: the race's crossings stay, told since the
// race began, and with no event begun the lines say no "since".
TEST(AccountRun, WhatTheAccountKeepsOfAnEventGoesOnlyWhenAnotherBegins) {
    const std::string cpA = "Trigger cp.a (0x784c605b)";
    const std::string ofTheRace = ", since the latest event began at 0.183 s: entered 1 time (Solo 1)";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::string line;  // cp.a's
        bool placed;       // the race's "Placed:" line is there
    } cases[] = {
        {"the race alone", nullptr, cpA + ofTheRace, true},
        {"the script creates an event after the race and never runs it",
         [](nlohmann::json& s) { s["script"].push_back(CreateAction(780, "events.mini", 6)); },
         cpA + ofTheRace, true},
        {"the module refuses the script's create after the race",
         [](nlohmann::json& s) {
             AddEventRecord(s, "events.bad", 4002, true);
             s["script"].push_back(CreateAction(780, "events.bad", 6));
         },
         cpA + ofTheRace, true},
        {"the module refuses the only create: no event began",
         [](nlohmann::json& s) {
             AddEventRecord(s, "events.bad", 4002, true);
             s["script"] = nlohmann::json::array({CreateAction(10, "events.bad", 6)});
             s["frames"] = 30;
         },
         cpA + ": never entered", false},
        {"the script creates the race at frame 10 and runs it at frame 11",
         [](nlohmann::json& s) {
             s["script"] = nlohmann::json::array({CreateAction(10, "events.mini", 5), EventAction(11, "run"), EventAction(700, "results")});
             s["script"].push_back({{"frame", 750}, {"post", "GameCore.Messages.OnResumePostrace"}});
         },
         cpA + ", since the latest event began at 0.183 s: entered 1 time (Solo 1)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = MiniRace();
        if (c.change) c.change(scenario);
        const RacePlayed runs = PlayRace(scenario);
        const std::string account = runs.Account();
        EXPECT_NE(account.find("\n" + c.line + "\n"), std::string::npos) << account;
        EXPECT_EQ(account.find("\nPlaced: Solo at ") != std::string::npos, c.placed) << account;
        // The document tells the same.
        const nlohmann::json& moving = runs.document["movingWorld"];
        EXPECT_EQ(moving["stimuliSince"].get<double>() > 0.0, c.line.find("since") != std::string::npos);
        EXPECT_EQ(moving["placements"].size(), c.placed ? 1u : 0u);
    }
}

// An event the script creates and runs begins as the game flow's does: the drivers it does not
// take are told by the same causes (a local player not queued, status without 0x8), and the
// event is the latest begun for the drivers who join after it.
TEST(AccountRun, AnEventTheScriptRunsBeginsAsTheGameFlowsDo) {
    // The race with no one queued runs without its player: the script up to the entry.
    const auto unqueued = [](nlohmann::json& s) {
        s["entrants"][0]["status"] = 4;
        s["script"].erase(4);  // the resume
        s["script"].erase(3);  // the results
        s["frames"] = 300;
    };
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        int exitCode;
        std::string line;      // of the driver who raced in no event
        nlohmann::json part;   // what the --json account lists of it
    } cases[] = {
        {"the local player not queued, the game flow's event", unqueued,
         1, "Solo (local) raced in no event: its status 0x4 lacks 0x8 (queued), and an event takes only the drivers queued",
         {{"name", "Solo"}, {"kind", "localHuman"}, {"personaId", 4294967301}, {"joined", 0.0}, {"why", "notQueued"}, {"status", 4}}},
        {"the local player not queued, the script's event",
         [&](nlohmann::json& s) {  // the script's create and run in place of the enter-event message
             unqueued(s);
             s["script"][2] = CreateAction(10, "events.mini", 5);
             s["script"].push_back(EventAction(11, "run"));
         },
         1, "Solo (local) raced in no event: its status 0x4 lacks 0x8 (queued), and an event takes only the drivers queued",
         {{"name", "Solo"}, {"kind", "localHuman"}, {"personaId", 4294967301}, {"joined", 0.0}, {"why", "notQueued"}, {"status", 4}}},
        {"a player joining before the script's event, not queued",
         [](nlohmann::json& s) {
             s["script"].push_back({{"frame", 760}, {"leave", 4294967301}});
             s["script"].push_back({{"frame", 770}, {"join", "localHuman"}, {"personaId", 4294967309}, {"name", "Late"}});
             s["script"].push_back(CreateAction(800, "events.mini", 6));
             s["script"].push_back(EventAction(801, "run"));
             s["frames"] = 1000;
         },
         1, "Late (local) raced in no event: its status 0x0 lacks 0x8 (queued), and an event takes only the drivers queued",
         {{"name", "Late"}, {"kind", "localHuman"}, {"personaId", 4294967309}, {"joined", 12.833}, {"why", "notQueued"}, {"status", 0}}},
        {"a player joining after the script's event, the last to begin",
         [](nlohmann::json& s) {
             AddEventRecord(s, "events.mini2", 4002);
             s["script"].push_back(CreateAction(780, "events.mini2", 6));
             s["script"].push_back(EventAction(781, "run"));
             s["script"].push_back({{"frame", 1500}, {"event", "results"}});
             s["script"].push_back({{"frame", 1550}, {"post", "GameCore.Messages.OnResumePostrace"}});
             s["script"].push_back({{"frame", 1560}, {"event", "dispose"}});
             s["script"].push_back({{"frame", 1570}, {"leave", 4294967301}});
             s["script"].push_back({{"frame", 1580}, {"join", "localHuman"}, {"personaId", 4294967309}, {"name", "Late"}, {"status", 12}});
             s["frames"] = 1600;
         },
         1, "Late (local) raced in no event: it joined at 26.333 s, after event 4002, the last to begin, had begun, and no event began after it",
         {{"name", "Late"}, {"kind", "localHuman"}, {"personaId", 4294967309}, {"joined", 26.333}, {"why", "joinedAfterLastEvent"}, {"eventId", 4002}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = MiniRace();
        c.change(scenario);
        const RacePlayed runs = PlayRace(scenario);
        EXPECT_EQ(runs.plain.exitCode, c.exitCode);
        EXPECT_EQ(runs.plain.err, "gamecore-host: " + c.line + "\n");
        EXPECT_NE(runs.Account().find("\n" + c.line + "\n"), std::string::npos) << runs.Account();
        EXPECT_EQ(runs.document["account"]["notRaced"], nlohmann::json::array({c.part}));
    }
}

// A name the scenario gave a key stands beside it once, in the scenario's characters, wherever
// the module's words are told: the refused create's event line, its action's finding, the
// error line and the document alike. The lines for a person show it printable, cut after its
// 60th character; the document has it whole, as the scenario wrote it (its writer escapes
// what is not printable), so that it reads back as the name.
TEST(AccountRun, TheModulesWordsAreToldOnceWithTheNamesBesideTheirKeys) {
    std::string accents;
    for (int i = 0; i < 293; ++i) accents += "\u00e9";
    std::string cut;  // its first 60 characters
    for (int i = 0; i < 53; ++i) cut += "\u00e9";
    const struct {
        std::string key, shown;  // the record's key, and as a line shows it
    } cases[] = {
        {"events.caf\u00e9", "events.caf\u00e9"},
        {"events.\x07" "bell", "events.\u2039U+0007\u203Abell"},
        {"events." + accents, "events." + cut + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        nlohmann::json scenario = MiniRace();
        AddEventRecord(scenario, c.key, 4002, true);
        scenario["script"] = nlohmann::json::array({CreateAction(10, c.key, 6)});
        scenario["frames"] = 30;
        const RacePlayed runs = PlayRace(scenario);
        EXPECT_EQ(runs.plain.exitCode, 3);
        const nlohmann::json& account = runs.document["account"];
        const std::string record = account["events"][0]["record"].get<std::string>();
        if (record.rfind(c.key + " (0x", 0) != 0) {
            ADD_FAILURE() << "the record's key is not whole: " << record;
            continue;
        }
        const std::string hex = record.substr(c.key.size() + 2, 10);
        EXPECT_EQ(record, c.key + " (" + hex + ")");
        const auto words = [&](const std::string& name) {
            return "System.InvalidOperationException: Event " + hex + " (" + name +
                   "): no flow class is registered as 0xddcb487b (GameCore.Activities.ResetToPoint)";
        };
        const std::string refused = "the module refused it: GameCore.Event.Create(Int64,UInt32,GameCore.ConnectionSupport) failed: ";
        EXPECT_EQ(account["events"][0]["fault"], "could not be created: " + words(c.key));
        const nlohmann::json action = {{"action", "script[0]"}, {"frame", 10}, {"does", "event create"}, {"found", refused + words(c.key)}, {"cutShort", false}};
        EXPECT_EQ(account["actionsWithoutEffect"], nlohmann::json::array({action}));
        const std::string line = "script[0] at frame 10 (event create): " + refused + words(c.shown);
        EXPECT_NE(runs.Account().find("\nEvent " + c.shown + " (" + hex + "): ended by a fault: could not be created: " + words(c.shown) + "\n" + line + "\n"),
                  std::string::npos)
            << runs.Account();
        EXPECT_NE(runs.plain.err.find("; " + line + "\n"), std::string::npos) << runs.plain.err;
        EXPECT_EQ(runs.document["error"], runs.plain.err.substr(std::string("gamecore-host: ").size(), runs.plain.err.size() - 16));
    }
}

// An action that found nothing for the event it acted on is told so once that event has ended,
// whatever event runs at the end: a later event under the same id (ids repeat, as the two
// races play 1001 twice) cuts nothing short of it. The race gets a resume at frame 100, long
// before its post-race screen; after the race the script creates and runs another event, left
// running at the end, under the race's id or another.
TEST(AccountRun, AMissStaysWithTheEventItActedOn) {
    const std::string line = "script[3] at frame 100 (post GameCore.Messages.OnResumePostrace): found no post-race screen: Solo's graphs were in running";
    const nlohmann::json action = {{"action", "script[3]"},
                                   {"frame", 100},
                                   {"does", "post GameCore.Messages.OnResumePostrace"},
                                   {"found", "found no post-race screen: Solo's graphs were in running"},
                                   {"cutShort", false}};
    const struct {
        const char* name;
        std::string key;  // of the event the script creates after the race
        std::vector<std::string> options;
    } cases[] = {
        {"the race's id, the scenario's frames", "events.mini", {}},
        {"the race's id, --frames", "events.mini", {"--frames", "800"}},
        {"another id, the scenario's frames", "events.mini2", {}},
        {"another id, --frames", "events.mini2", {"--frames", "800"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = MiniRace();
        AddEventRecord(scenario, "events.mini2", 4002);
        nlohmann::json& script = scenario["script"];
        script.erase(4);  // the resume and the results, played earlier
        script.erase(3);
        script.push_back({{"frame", 100}, {"post", "GameCore.Messages.OnResumePostrace"}});
        script.push_back(EventAction(500, "results"));
        script.push_back({{"frame", 550}, {"post", "GameCore.Messages.OnResumePostrace"}});
        script.push_back(CreateAction(700, c.key, 6));
        script.push_back(EventAction(701, "run"));
        const RacePlayed runs = PlayRace(scenario, c.options);
        EXPECT_EQ(runs.plain.exitCode, 1);
        EXPECT_EQ(runs.plain.err.rfind("gamecore-host: " + line + (c.options.empty() ? "; " : "\n"), 0), 0u) << runs.plain.err;
        EXPECT_NE(runs.Account().find("\n" + line + "\n"), std::string::npos) << runs.Account();
        EXPECT_EQ(runs.document["account"]["actionsWithoutEffect"], nlohmann::json::array({action}));
        EXPECT_EQ(runs.document["account"]["events"][1]["outcome"], "running");
    }

    // The race itself still running at the end: the miss was cut short with it, and the error
    // line tells the race, not the miss.
    nlohmann::json running = MiniRace();
    running["script"].erase(4);
    running["script"].erase(3);
    running["script"].push_back({{"frame", 100}, {"post", "GameCore.Messages.OnResumePostrace"}});
    running["frames"] = 200;
    const RacePlayed runs = PlayRace(running);
    nlohmann::json cut = action;
    cut["found"] = action["found"].get<std::string>() + "; event 4001 still ran when the run ended";
    cut["cutShort"] = true;
    EXPECT_EQ(runs.document["account"]["actionsWithoutEffect"], nlohmann::json::array({cut}));
    EXPECT_EQ(runs.plain.exitCode, 1);
    EXPECT_EQ(runs.plain.err.find("script[3]"), std::string::npos) << runs.plain.err;
}

/// The host run in this process over the module linked into the tests, with a frame driver
/// of the test's run before the engine's: its exit code and the --json document.
struct RunHereResult {
    int exitCode = -1;
    nlohmann::json document;
};
RunHereResult RunHere(const nlohmann::json& scenario, std::unique_ptr<gchost::FrameDriver> driver) {
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto load = hooks.loadScenario;
    hooks.loadScenario = [&](const std::string& file, gchost::HostContext& context) {
        load(file, context);
        context.AddDriver(std::move(driver));
    };
    const std::string path = TempFile("account_run_here.json", scenario.dump());
    const std::vector<std::string> arguments{"--module", "(this process)", "--scenario", path, "--json"};
    gchost::ResetWorld();
    std::ostringstream out, err;
    RunHereResult run;
    run.exitCode = gchost::RunHost(arguments, out, err, hooks);
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    std::remove(path.c_str());
    run.document = nlohmann::json::parse(out.str(), nullptr, false);
    EXPECT_FALSE(run.document.is_discarded()) << out.str();
    return run;
}

/// Fails the engine's Ready of the engine-side event in the frame given (the module then makes
/// no event of the engine-side event it asked for).
class FailReadyAt : public gchost::FrameDriver {
public:
    explicit FailReadyAt(int64_t frame) : frame_(frame) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame != frame_) return;
        failing_.emplace();
        failing_->FailNext(gamecore::engine::GameCore__InternalEvent__Ready__137);
    }

private:
    int64_t frame_;
    std::optional<gamecore::testing::EngineOverride> failing_;
};

// The end-of-run accounting runs on every path: a run that a failure ends (a leave of a driver
// not in the session) tells its events as of the frame it ended in, as a run --frames ended
// there does: the drivers the event asked and found queued, and, for an event the module asked
// the engine for and never made, how it ended, in the account's own words.
TEST(AccountRun, ARunAFailureEndsIsToldAsOfItsLastFrame) {
    nlohmann::json leaving = MiniRace();
    leaving["script"].push_back({{"frame", 200}, {"leave", 999}});
    const RacePlayed failed = PlayRace(leaving);
    nlohmann::json cut = MiniRace();
    const RacePlayed framesEnded = PlayRace(cut, {"--frames", "201"});
    EXPECT_EQ(failed.plain.exitCode, 1);
    EXPECT_EQ(failed.plain.err, "gamecore-host: script[5] at frame 200 (leave 999): no driver with persona 999 is in the session to leave\n");
    for (const RacePlayed* runs : {&failed, &framesEnded}) {
        const nlohmann::json& event = runs->document["account"]["events"][0];
        EXPECT_EQ(event["outcome"], "running");
        EXPECT_EQ(event["driversAsked"], 1);
        EXPECT_EQ(event["driversQueued"], 1);
        EXPECT_EQ(runs->document["account"]["stalled"],
                  nlohmann::json::parse(R"([{"graph": "OpponentNormal", "entrant": "Solo", "state": "running", "loaded": true}])"));
    }

    // The game flow's event asked for and never readied (the engine's Ready fails at frame 10),
    // then the failure at frame 11.
    nlohmann::json unmade = MiniRace();
    unmade["script"].push_back({{"frame", 11}, {"leave", 999}});
    const RunHereResult run = RunHere(unmade, std::make_unique<FailReadyAt>(10));
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json& events = run.document["account"]["events"];
    ASSERT_EQ(events.size(), 1u) << events;
    EXPECT_EQ(events[0]["outcome"], "faulted");
    EXPECT_EQ(events[0]["fault"].dump().rfind("\"could not be created: ", 0), 0u) << events[0]["fault"];
}

// A second run of an event whose flow runs starts nothing: the action is told without its
// effect, in the account and on the error line, whoever made the event, the script or the game
// flow; the first run of the script's event takes its effect.
TEST(AccountRun, ARunOfARunningEventStartsNothing) {
    const std::string found = "started nothing: event 4001 was running already, and an event runs once";
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        int index, frame;    // the second run's place in the script, and its frame
    } cases[] = {
        {"the script's event, run twice",
         [](nlohmann::json& s) {
             s["script"][2] = CreateAction(10, "events.mini", 5);
             s["script"].insert(s["script"].begin() + 3, EventAction(11, "run"));
             s["script"].insert(s["script"].begin() + 4, EventAction(12, "run"));
             s["script"].push_back(EventAction(780, "dispose"));
         },
         4, 12},
        {"the game flow's event, run by the script",
         [](nlohmann::json& s) { s["script"].insert(s["script"].begin() + 3, EventAction(20, "run")); },
         3, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = MiniRace();
        c.change(scenario);
        const RacePlayed runs = PlayRace(scenario);
        const std::string place = "script[" + std::to_string(c.index) + "]";
        const std::string line = place + " at frame " + std::to_string(c.frame) + " (event run): " + found;
        EXPECT_EQ(runs.plain.exitCode, 1);
        EXPECT_EQ(runs.plain.err, "gamecore-host: " + line + "\n");
        EXPECT_NE(runs.Account().find("\nEvent 4001 (GameCore.Activities.Event.Modes.BasicEventFlow): completed\n" + line + "\n"), std::string::npos)
            << runs.Account();
        const nlohmann::json action = {{"action", place}, {"frame", c.frame}, {"does", "event run"}, {"found", found}, {"cutShort", false}};
        EXPECT_EQ(runs.document["account"]["actionsWithoutEffect"], nlohmann::json::array({action}));
        EXPECT_TRUE(runs.document["account"]["results"].is_object()) << "the race ran as it would";
    }
}

// An event the script made whose flow ended and that it never disposed still holds the
// engine's event: its line says so, and the game flow's event after it, which the module then
// refuses, is told as one that could not be created. Disposed, it says only "completed".
TEST(AccountRun, AnEventTheScriptNeverDisposedIsToldSo) {
    const struct {
        const char* name;
        bool disposed;
    } cases[] = {{"never disposed", false}, {"disposed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = MiniRace();
        nlohmann::json& script = scenario["script"];
        script[2] = CreateAction(6, "events.mini", 4);  // in free roam, in place of the enter-event message
        script.insert(script.begin() + 3, EventAction(7, "run"));
        if (c.disposed) script.push_back(EventAction(755, "dispose"));
        script.push_back({{"frame", 760}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 5}, {"eventKey", "events.mini"}, {"connection", 2}});
        script.push_back({{"frame", 1400}, {"post", "GameCore.Messages.OnResumePostrace"}});
        scenario["frames"] = 1500;
        const RacePlayed runs = PlayRace(scenario);
        const nlohmann::json& events = runs.document["account"]["events"];
        EXPECT_EQ(events.size(), 2u) << events;
        if (events.size() != 2) continue;
        EXPECT_EQ(events[0]["outcome"], "completed");
        EXPECT_EQ(events[0].value("neverDisposed", nlohmann::json()), !c.disposed);
        EXPECT_EQ(events[1].value("neverDisposed", nlohmann::json()), false);
        const std::string first = "\nEvent 4001 (GameCore.Activities.Event.Modes.BasicEventFlow): completed";
        if (c.disposed) {
            EXPECT_EQ(runs.plain.exitCode, 0) << runs.plain.err;
            EXPECT_NE(runs.Account().find(first + "\n" + first.substr(1) + "\n"), std::string::npos) << runs.Account();
        } else {
            EXPECT_EQ(runs.plain.exitCode, 3);
            EXPECT_EQ(events[1]["outcome"], "faulted");
            EXPECT_NE(runs.Account().find(first + ", never disposed\nEvent events.mini (0x2ec93119): ended by a fault: could not be created: "),
                      std::string::npos)
                << runs.Account();
        }
    }

    // A flow that faulted (the event names no routing method) leaves the script's event the
    // engine's too.
    nlohmann::json faulting = MiniRace();
    nlohmann::json& attributes = faulting["records"][0]["attributes"];
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(), [](const nlohmann::json& a) { return a["key"] == "0x1de898a0"; }),
                     attributes.end());
    faulting["script"].erase(4);
    faulting["script"].erase(3);
    faulting["script"][2] = CreateAction(6, "events.mini", 4);
    faulting["script"].push_back(EventAction(7, "run"));
    faulting["frames"] = 300;
    const RacePlayed runs = PlayRace(faulting);
    EXPECT_EQ(runs.plain.exitCode, 3);
    const nlohmann::json& event = runs.document["account"]["events"][0];
    EXPECT_EQ(event["outcome"], "faulted");
    EXPECT_EQ(event.value("neverDisposed", nlohmann::json()), true);
    EXPECT_NE(runs.Account().find("\nEvent 4001 (GameCore.Activities.Event.Modes.BasicEventFlow): ended by a fault, never disposed: " +
                                  event["fault"].get<std::string>() + "\n"),
              std::string::npos)
        << runs.Account();
}

}  // namespace
}  // namespace gamecore::e2e
