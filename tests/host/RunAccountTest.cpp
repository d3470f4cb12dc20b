// The run account's list of events over a run of many: bounded, and the first fault kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/HostApp.h"
#include "runtime/RunAccount.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {
namespace {

/// The engine-side event and the module's event (a borrowed handle) of an event id, as the
/// engine sees them: distinct addresses the tests never read through.
const void* EngineEventOf(int64_t id) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(0x10000 + id)); }
void* EventOf(int64_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x20000 + id)); }

/// The module's event answers its id and its record's flow.
void AnswerAsEvents(EventRuns& runs, const std::string& flow = "Flows.Sprint") {
    runs.SetIdentify([flow](void* event) {
        return EventRuns::Identity{static_cast<int64_t>(reinterpret_cast<uintptr_t>(event) - 0x20000), flow};
    });
}

/// The game flow's step makes the event and runs it, as the engine and the trace tell it.
void GameflowRuns(EventRuns& runs, int64_t id) {
    runs.Made(EngineEventOf(id), EventOf(id));
    runs.Note("CS: Running Event Id : " + std::to_string(id));
}

/// Notes an event that runs its flow and then ends as `how` says ("completed" or "faulted"):
/// the game flow's step disposes it as its flow ends.
void PlayEvent(EventRuns& runs, int64_t id, const std::string& how) {
    GameflowRuns(runs, id);
    if (how == "faulted") {
        runs.Note("CS: Faulted activity Flows.Sprint: a fault in event " + std::to_string(id));
        runs.Note("CS: Event " + std::to_string(id) + " ends: its flow faulted");
        runs.Ended(EngineEventOf(id));
    } else {
        runs.Ended(EngineEventOf(id));
        runs.Note("Workflow Instance Completed: Flows.Sprint");
    }
}

TEST(RunAccountEvents, AManyEventRunKeepsTheFirstAndLatestEventsAndItsFirstFault) {
    struct Case {
        const char* name;
        int events;
        int faulted;  // the event that faults, 0 for none
        size_t kept, leftOut;
    };
    const Case cases[] = {
        {"a few events: all kept", 10, 0, 10, 0},
        {"many events", 100, 0, 16, 84},
        {"a fault among the first events", 100, 3, 16, 84},
        {"a fault left out between", 100, 40, 16, 84},
        {"a fault among the latest", 100, 97, 16, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventRuns runs;
        AnswerAsEvents(runs);
        for (int id = 1; id <= c.events; ++id) PlayEvent(runs, id, id == c.faulted ? "faulted" : "completed");
        ASSERT_EQ(runs.Runs().size(), c.kept);
        EXPECT_EQ(runs.LeftOut(), c.leftOut);
        EXPECT_EQ(runs.Runs().front().eventId, 1);
        EXPECT_EQ(runs.Runs().back().eventId, c.events);
        if (c.leftOut != 0) {
            EXPECT_EQ(runs.Runs()[EventRuns::kKeptRuns / 2 - 1].eventId, 8) << "the first eight";
            EXPECT_EQ(runs.Runs()[EventRuns::kKeptRuns / 2].eventId, c.events - 7) << "then the latest eight";
        }
        const EventRuns::Run* fault = runs.FirstFaulted();
        if (c.faulted == 0) {
            EXPECT_EQ(fault, nullptr);
        } else {
            ASSERT_NE(fault, nullptr);
            EXPECT_EQ(fault->eventId, c.faulted);
            EXPECT_EQ(fault->fault, "Flows.Sprint: a fault in event " + std::to_string(c.faulted));
        }
    }
}

TEST(RunAccountEvents, AnEventThatCouldNotBeCreatedOrStartedKeepsTheWholeFault) {
    // An event that could not be created is traced by its record's key (there is no event to
    // read an id from), and named by it with the scenario's name: "events.seven" is the
    // scenario's name of key 7 here. What the engine saw decides the fault; the module's line,
    // when it traced one, gives its words.
    ResetWorld();
    TheWorld().keyNames[7] = "events.seven";
    const struct {
        const char* made;  // what the engine saw: "asked" (asked for, never readied), "let go" (readied, disposed before its step ran it), "run" (run, then disposed)
        const char* line;  // traced before the engine-side event was disposed (after it, for "let go"); none when empty
        const char* fault;
        const char* label;
    } cases[] = {
        {"asked", "CS: Event 7 could not be created: System.InvalidOperationException: Event 0x00000007: the record names no flow class",
         "could not be created: System.InvalidOperationException: Event 0x00000007: the record names no flow class", "events.seven (0x00000007)"},
        {"asked", "", "could not be created: the module made no event of the engine-side event it asked for", "0"},
        {"let go", "CS: Event 7 could not be created: System.ArgumentNullException: no monitor",
         "could not be created: System.ArgumentNullException: no monitor", "events.seven (0x00000007)"},
        {"let go", "", "could not be created: the module disposed the event it made before its step ran it", "0"},
        {"run", "CS: Event 7 could not be started: System.InvalidOperationException: no body",
         "could not be started: System.InvalidOperationException: no body", "7"},
        {"run", "CS: Event 7 ends: its flow faulted", "its flow faulted", "7"},
        {"run", "", "its flow came to no end of its own: the event was disposed with no completion told", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.made) + ": " + c.line);
        EventRuns runs;
        AnswerAsEvents(runs);
        const std::string made = c.made;
        if (made == "run") {
            GameflowRuns(runs, 7);
            if (*c.line != '\0') runs.Note(c.line);
            runs.Ended(EngineEventOf(7));
        } else {
            runs.Asked(EngineEventOf(7));
            if (made == "let go") {
                runs.Made(EngineEventOf(7), EventOf(7));
                runs.Ended(EngineEventOf(7));
            }
            if (*c.line != '\0') runs.Note(c.line);
        }
        runs.AtEnd();
        ASSERT_EQ(runs.Runs().size(), 1u);
        EXPECT_EQ(runs.Runs().front().outcome, "faulted");
        EXPECT_EQ(runs.Runs().front().fault, c.fault);
        ASSERT_NE(runs.FirstFaulted(), nullptr);
        EXPECT_EQ(runs.FirstFaulted()->fault, c.fault);
        EXPECT_EQ(EventLabel(runs.Runs().front()), c.label);
    }

    ResetWorld();
}

// Every creation the module refuses is an event that could not be created, with the module's
// words, whatever it asked the engine for: the host's create that got no event, and the game
// flow's, which entered its event state and left it with no event asked of the engine (the
// module refuses before any engine call while another event holds the engine's event). An
// event the game flow's step asked for or made is told by what the engine saw, and words of
// another time are no refusal's.
TEST(RunAccountEvents, EveryCreationTheModuleRefusesIsAnEventThatCouldNotBeCreated) {
    ResetWorld();
    TheWorld().keyNames[7] = "events.seven";
    const std::string holds = "System.InvalidOperationException: Event 0x00000007: event 0x00000008 of session 5 still holds the engine's event";
    const std::string refusedLine = "CS: Event 7 could not be created: " + holds;
    const std::string enters = "CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event";
    const std::string leaves = "CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam";
    const struct {
        const char* name;
        std::vector<std::string> steps;  // a line, or "asked", "made", "ended", "runs": what the engine saw
        std::vector<std::string> outcomes;
        std::string fault;  // of the last event
        const char* label;  // of the last event
    } cases[] = {
        {"the host's create refused before any engine call", {"host refused"}, {"faulted"}, "could not be created: " + holds,
         "events.seven (0x00000007)"},
        {"the host's create refused once the engine was asked", {"host asked", "host refused"}, {"faulted"}, "could not be created: " + holds,
         "events.seven (0x00000007)"},
        {"the host's create refused once readied and disposed", {"host asked", "made", "ended", "host refused"}, {"faulted"},
         "could not be created: " + holds, "events.seven (0x00000007)"},
        {"the game flow's step refused before any engine call", {enters, refusedLine, leaves}, {"faulted"}, "could not be created: " + holds,
         "events.seven (0x00000007)"},
        {"the game flow's step refused, with no words", {enters, leaves}, {"faulted"},
         "could not be created: the game flow's step asked the engine for no event", "0"},
        {"beside the host's event, created and never run", {"host asked", "made", "host created", enters, refusedLine, leaves},
         {"created", "faulted"}, "could not be created: " + holds, "events.seven (0x00000007)"},
        {"beside the host's event, running", {"host asked", "made", "host created", "host ran", enters, refusedLine, leaves},
         {"running", "faulted"}, "could not be created: " + holds, "events.seven (0x00000007)"},
        {"the game flow's event made and run", {enters, "asked", "made", "runs"}, {"running"}, "", "7"},
        {"the game flow's event made, run and completed", {enters, "asked", "made", "runs", "ended", "Workflow Instance Completed: Flows.Sprint", leaves},
         {"completed"}, "", "7"},
        {"words of a refusal before the game flow entered its event state", {refusedLine, enters, "asked", "made", "runs", "ended",
                                                                              "Workflow Instance Completed: Flows.Sprint", leaves},
         {"completed"}, "", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventRuns runs;
        AnswerAsEvents(runs);
        GameflowStates gameflow;
        gameflow.Note("CS: Stategraph Gameflow.StateGraph is transitioning from safehouse to freeroam");
        for (const std::string& step : c.steps) {
            if (step == "host asked" || step == "host refused" || step == "host created") {
                if (step == "host asked") runs.CreatingByHost();
                if (step == "host asked") runs.Asked(EngineEventOf(7));
                if (step == "host refused") runs.CreatedByHost(nullptr, 7, holds);
                if (step == "host created") runs.CreatedByHost(EventOf(7), 7);
            } else if (step == "host ran") {
                runs.RanByHost(EventOf(7));
            } else if (step == "asked") {
                runs.Asked(EngineEventOf(7));
            } else if (step == "made") {
                runs.Made(EngineEventOf(7), EventOf(7));
            } else if (step == "ended") {
                runs.Ended(EngineEventOf(7));
            } else if (step == "runs") {
                runs.Note("CS: Running Event Id : 7");
            } else {
                if (gameflow.Note(step)) runs.GameflowEntered(gameflow.States().back());
                runs.Note(step);
            }
        }
        runs.AtEnd();
        std::vector<std::string> outcomes;
        for (const EventRuns::Run& run : runs.Runs()) outcomes.push_back(run.outcome);
        EXPECT_EQ(outcomes, c.outcomes);
        ASSERT_FALSE(runs.Runs().empty());
        EXPECT_EQ(runs.Runs().back().fault, c.fault);
        EXPECT_EQ(EventLabel(runs.Runs().back()), c.label);
        EXPECT_EQ(runs.FirstFaulted() != nullptr, !c.fault.empty());
    }
    ResetWorld();
}

// An event the script created is recorded as the engine and the host tell it: made when the
// engine-side event is readied with it, and told by itself whether it ran or not; one that
// ran ends by its flow (completed, faulted), an abort, or the host's dispose, never by the
// game flow's leaving an event state of its own; the run's events say which runs now.
TEST(RunAccountEvents, AnEventTheScriptCreatesIsToldByItselfAndEndsByItsFlowOrItsDisposeOnly) {
    const struct {
        const char* name;
        bool run;
        std::vector<std::string> lines;  // traced after it began ("dispose": the host disposes it; "abort": the host aborts it)
        const char* outcome;
    } cases[] = {
        {"created, never run", false, {}, "created"},
        {"created and disposed, never run", false, {"dispose"}, "disposed"},
        {"left running", true, {}, "running"},
        {"beside the game flow leaving an event state", true,
         {"CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event",
          "CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam"},
         "running"},
        {"its flow completed", true, {"Workflow Instance Completed: Flows.Sprint"}, "completed"},
        {"another flow completed", true, {"Workflow Instance Completed: Flows.Circuit"}, "running"},
        {"the game flow's event of its flow completed", true, {"gameflow event 8 completes", "Workflow Instance Completed: Flows.Sprint"}, "running"},
        {"aborted, then its flow completed", true, {"abort", "Workflow Instance Completed: Flows.Sprint"}, "aborted"},
        {"its flow faulted", true, {"CS: Faulted activity Flows.Sprint: no route", "CS: Event 7 ends: its flow faulted"}, "faulted"},
        {"another event's fault", true, {"CS: Event 8 ends: its flow faulted"}, "running"},
        {"disposed while its flow ran", true, {"CS: Event 7 ends: it was disposed", "dispose"}, "disposed"},
        {"disposed after its flow completed", true, {"Workflow Instance Completed: Flows.Sprint", "dispose"}, "completed"},
        {"let go of at the end while its flow ran (no dispose of the script)", true, {"end", "CS: Event 7 ends: it was disposed", "dispose"},
         "running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        EventRuns runs(true);
        AnswerAsEvents(runs);
        runs.Made(EngineEventOf(7), EventOf(7));
        runs.CreatedByHost(EventOf(7));
        if (c.run) runs.RanByHost(EventOf(7));
        EXPECT_EQ(TheWorld().gameplay.runningEvent, c.run ? std::optional<int64_t>(7) : std::nullopt);
        for (const std::string& line : c.lines) {
            if (line == "gameflow event 8 completes") {  // made, run and ended as its flow completes: the completion is traced after
                GameflowRuns(runs, 8);
                runs.Ended(EngineEventOf(8));
            } else if (line == "end") {
                runs.AtEnd();
            } else if (line == "abort") {
                runs.AbortedByHost(EventOf(7));
            } else if (line == "dispose") {
                runs.Ended(EngineEventOf(7));
            } else {
                runs.Note(line);
            }
        }
        ASSERT_GE(runs.Runs().size(), 1u);
        EXPECT_EQ(runs.Runs()[0].eventId, 7);
        EXPECT_EQ(runs.Runs()[0].flow, "Flows.Sprint");
        EXPECT_EQ(runs.Runs()[0].ran, c.run);
        EXPECT_EQ(runs.Runs()[0].outcome, c.outcome);
        EXPECT_EQ(runs.RunningId(), c.outcome == std::string("running") ? std::optional<int64_t>(7) : std::nullopt);
        EXPECT_EQ(TheWorld().gameplay.runningEvent, runs.RunningId());
    }
    ResetWorld();
}

// How an event ended rests on what the engine saw and on the module's lines that tell an end
// of that very event, read whole; its lines with free text give only a fault's words, of the
// creation, start or flow that failed. A name can neither hide a fault nor make one: not one
// that runs from the words of the module's fault lines into their free text (" S", "ed:
// System", "activity GameCore"), not one that lies within them ("Event", "System"), not one
// that writes the module's lines of an event's start, fault or end after "CS: " with words of
// the module's own after it ("CS: <name> has finished routing."), as a driver's name is written.
TEST(RunAccountNames, NoNameHidesOrMakesAFault) {
    const std::string flowFault = "CS: Faulted activity GameCore.Activities.Entrant.Components.RoutingTriggered: System.NullReferenceException: no route";
    const std::string created = "CS: Event 7 could not be created: System.InvalidOperationException: Event 0x00000007: no flow class is registered";
    const std::string started = "CS: Event 7 could not be started: System.InvalidOperationException: no body";
    const struct {
        const char* name;
        std::vector<std::string> steps;  // "asked", "runs", "disposed", "completed", "name's line", or a line the module traced
        const char* outcome;
        std::string fault;
    } cases[] = {
        {" S", {"asked", created}, "faulted", created.substr(12)},
        {"ed: System", {"asked", created}, "faulted", created.substr(12)},
        {" S", {"runs", started, "disposed"}, "faulted", started.substr(12)},
        {"activity GameCore", {"runs", flowFault, "CS: Event 7 ends: its flow faulted", "disposed"}, "faulted", flowFault.substr(21)},
        {"Event", {"runs", started, "disposed"}, "faulted", started.substr(12)},
        {"System", {"runs", started, "disposed"}, "faulted", started.substr(12)},
        {"Viper", {"runs", "CS: Event 7 could not be started: System.InvalidOperationException: Viper has no car", "disposed"}, "faulted",
         "could not be started: System.InvalidOperationException: Viper has no car"},
        {"Event", {"runs", "CS: Event 7 ends: its flow faulted", "disposed"}, "faulted", "its flow faulted"},
        {"Event 7 could not be started: boom", {"runs", "name's line", "disposed", "completed"}, "completed", ""},
        {"Event 7 could not be started: System.InvalidOperationException: boom", {"runs", "name's line", "disposed", "completed"}, "completed", ""},
        {"Event 7 could not be created: System.InvalidOperationException: boom", {"runs", "name's line", "disposed", "completed"}, "completed", ""},
        {"Event 7 ends: its flow faulted", {"runs", "name's line", "disposed", "completed"}, "completed", ""},
        {"Event 7 ends: it was disposed", {"runs", "name's line", "disposed", "completed"}, "completed", ""},
        {"Faulted activity Flows.Sprint: System.InvalidOperationException: boom", {"runs", "name's line", "disposed", "completed"}, "completed", ""},
        {"Running Event Id : 8", {"runs", "name's line"}, "running", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + testing::PrintToString(c.steps));
        ResetWorld();
        TheWorld().gameplay.AddOpponent(OpponentKind::LocalHuman, 1, c.name);
        EventRuns runs;
        AnswerAsEvents(runs);
        for (const std::string& step : c.steps) {
            if (step == "asked") runs.Asked(EngineEventOf(7));
            else if (step == "runs") GameflowRuns(runs, 7);
            else if (step == "disposed") runs.Ended(EngineEventOf(7));
            else if (step == "completed") runs.Note("Workflow Instance Completed: Flows.Sprint");
            else if (step == "name's line") runs.Note("CS: " + std::string(c.name) + " has finished routing.");
            else runs.Note(step);
        }
        runs.AtEnd();
        ASSERT_EQ(runs.Runs().size(), 1u);
        EXPECT_EQ(runs.Runs()[0].outcome, c.outcome);
        EXPECT_EQ(runs.Runs()[0].fault, c.fault);
    }

    // The game flow's states: each line whole, a state one word, from the state entered last.
    for (const char* name : {"Stategraph Gameflow.StateGraph is transitioning from event to freeroam", "to", "freeroam", "event"}) {
        SCOPED_TRACE(name);
        ResetWorld();
        TheWorld().gameplay.AddOpponent(OpponentKind::LocalHuman, 1, name);
        GameflowStates gameflow;
        const std::vector<std::string> lines = {"CS: Stategraph Gameflow.StateGraph is transitioning from initial to safehouse",
                                                "CS: Stategraph Gameflow.StateGraph is transitioning from safehouse to freeroam",
                                                "CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event",
                                                "CS: " + std::string(name) + " has finished routing.",
                                                "CS: Stategraph Gameflow.StateGraph is transitioning from safehouse to event"};
        for (const std::string& line : lines) gameflow.Note(line);
        EXPECT_EQ(gameflow.States(), (std::vector<std::string>{"initial", "safehouse", "freeroam", "event"}));
    }
    ResetWorld();
}

// The graphs told as waiting are those of the event begun last: an earlier event's graphs,
// cut short by its dispose, are not, whether the game flow ran that event or the script did.
TEST(RunAccountGraphs, OnlyTheLatestEventsGraphsAreToldAsWaiting) {
    for (const bool byScript : {false, true}) {
        SCOPED_TRACE(byScript ? "events the script ran" : "events the game flow ran");
        ResetWorld();
        GameplayState& session = TheWorld().gameplay;
        const HostOpponent& player = session.AddOpponent(OpponentKind::LocalHuman, 1, "Player");
        const HostOpponent& razor = session.AddOpponent(OpponentKind::LocalArtificial, 2, "Razor");
        GameflowStates gameflow(true);
        EventRuns events(true);
        auto note = [&](const std::string& line) {
            gameflow.Note(line);
            events.Note(line);
        };
        AnswerAsEvents(events);
        auto begin = [&](int64_t id) {
            events.Made(EngineEventOf(id), EventOf(id));
            if (byScript) {
                events.CreatedByHost(EventOf(id));
                events.RanByHost(EventOf(id));
                return;
            }
            note("CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event");
            note("CS: Running Event Id : " + std::to_string(id));
        };
        auto add = [&](const HostOpponent& driver) {  // the module asks the driver's name, then traces it
            session.lastNamed = &driver;
            note("CS: Adding opponent " + driver.name + " to event");
        };
        auto graph = [&](const char* entrant, const char* to) {
            note(std::string("CS: Stategraph OpponentNormal: ") + entrant + " is transitioning from loading to " + to);
        };
        begin(1);
        add(player);
        add(razor);
        graph("Player", "running");
        graph("Razor", "running");
        session.lastNamed = &razor;
        note("Entrant Razor is loaded.");
        note("CS: Event 1 ends: it was disposed");  // disposed: cut short, never complete
        events.Ended(EngineEventOf(1));
        if (!byScript) note("CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam");
        begin(2);
        add(player);
        graph("Player", "countdown");

        const std::vector<WaitingGraph> waiting = WaitingGraphs();
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0].entrant, "Player");
        EXPECT_EQ(waiting[0].state, "countdown");
        EXPECT_EQ(waiting[0].loaded, false);
        EXPECT_EQ(session.EntrantOf(razor), nullptr);
    }
    ResetWorld();
}

// A graph waits while its event runs: once the event has ended (disposed, its flow faulted),
// none of its graphs is told as waiting, whatever state it was left in.
TEST(RunAccountGraphs, TheGraphsOfAnEventThatEndedWaitForNothing) {
    const struct {
        const char* name;
        std::vector<std::string> end;  // what the module traced, then "disposed": its engine-side event disposed
        size_t waiting;
    } cases[] = {
        {"still running", {}, 1},
        {"disposed while it ran", {"CS: Event 1 ends: it was disposed", "disposed"}, 0},
        {"its flow faulted", {"CS: Faulted activity Flows.Sprint: no route", "CS: Event 1 ends: its flow faulted", "disposed"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        GameplayState& session = TheWorld().gameplay;
        const HostOpponent& player = session.AddOpponent(OpponentKind::LocalHuman, 1, "Player");
        GameflowStates gameflow(true);
        EventRuns events(true);
        AnswerAsEvents(events);
        auto note = [&](const std::string& line) {
            gameflow.Note(line);
            events.Note(line);
        };
        note("CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event");
        GameflowRuns(events, 1);
        session.lastNamed = &player;
        note("CS: Adding opponent Player to event");
        note("CS: Stategraph OpponentNormal: Player is transitioning from countdown to running");
        for (const std::string& line : c.end) {
            if (line == "disposed") events.Ended(EngineEventOf(1));
            else note(line);
        }
        events.AtEnd();
        EXPECT_EQ(WaitingGraphs().size(), c.waiting);
        const nlohmann::json account = RunAccount(gameflow, events, "scenario", false);
        EXPECT_EQ(account["stalled"].size(), c.waiting) << account["stalled"];
    }
    ResetWorld();
}

// Both accounts name the scenario's name beside each key of a fault, and name the first event
// that ended by a fault also when it is among the events a run of many leaves out.
TEST(RunAccountEvents, BothAccountsNameTheFirstFaultWithTheScenariosNamesWhereverItFalls) {
    const std::string fault = "Flows.Sprint: no route 0x00000007 (events.seven)";
    const struct {
        const char* name;
        int faulted;  // the event that faults among 100
        bool leftOut;
    } cases[] = {
        {"among the first", 3, false},
        {"left out between", 40, true},
        {"among the latest", 97, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        TheWorld().keyNames[7] = "events.seven";
        EventRuns runs;
        AnswerAsEvents(runs);
        for (int id = 1; id <= 100; ++id) {
            GameflowRuns(runs, id);
            if (id == c.faulted) {
                runs.Note("CS: Faulted activity Flows.Sprint: no route 0x00000007");
                runs.Note("CS: Event " + std::to_string(id) + " ends: its flow faulted");
            }
            runs.Ended(EngineEventOf(id));
            if (id != c.faulted) runs.Note("Workflow Instance Completed: Flows.Sprint");
        }
        runs.AtEnd();
        const nlohmann::json account = RunAccount(GameflowStates(), runs, "scenario", false);
        nlohmann::json told;
        for (const auto& event : account["events"])
            if (event["outcome"] == "faulted") told = event;
        if (c.leftOut) {
            EXPECT_TRUE(told.is_null()) << told;
            ASSERT_TRUE(account.contains("faultLeftOut")) << account;
            told = account["faultLeftOut"];
        } else {
            EXPECT_FALSE(account.contains("faultLeftOut")) << account["faultLeftOut"];
        }
        ASSERT_TRUE(told.is_object());
        EXPECT_EQ(told["eventId"], c.faulted);
        EXPECT_EQ(told["fault"], fault);
        std::ostringstream plain;
        PrintRunAccount(account, plain);
        const std::string line = "Event " + std::to_string(c.faulted) + " (Flows.Sprint): ended by a fault: " + fault + "\n";
        EXPECT_NE(plain.str().find((c.leftOut ? "\n... 84 events left out; among them " : "\n") + line), std::string::npos) << plain.str();
    }
    ResetWorld();
}

// The first event that ended by a fault is the first of the run's events, also when the engine
// still holds it while later events that faulted are left out: the script's event, run and
// faulted and never disposed, after which every creation is refused. Both accounts and the
// error line name it, and none of the refusals after it as the first.
TEST(RunAccountEvents, TheFirstFaultIsTheEarliestEventAlsoWhileTheEngineStillHoldsIt) {
    ResetWorld();
    TheWorld().keyNames[7] = "events.seven";
    const std::string enters = "CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event";
    const std::string leaves = "CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam";
    const std::string refused = "CS: Event 7 could not be created: System.InvalidOperationException: Event 0x00000007: event 0x00000007 "
                                "of session 9 still holds the engine's event";
    for (const int refusals : {8, 9, 30}) {
        SCOPED_TRACE(std::to_string(refusals) + " refusals after the held event");
        EventRuns runs;
        AnswerAsEvents(runs);
        GameflowStates gameflow;
        const auto note = [&](const std::string& line) {
            if (gameflow.Note(line)) runs.GameflowEntered(gameflow.States().back());
            runs.Note(line);
        };
        note("CS: Stategraph Gameflow.StateGraph is transitioning from safehouse to freeroam");
        for (int id = 1; id <= 8; ++id) PlayEvent(runs, id, "completed");
        runs.CreatingByHost();  // the script's event 9: its flow faults, and the script never disposes it
        runs.Asked(EngineEventOf(9));
        runs.Made(EngineEventOf(9), EventOf(9));
        runs.CreatedByHost(EventOf(9), 9);
        runs.RanByHost(EventOf(9));
        note("CS: Faulted activity Flows.Sprint: no route");
        note("CS: Event 9 ends: its flow faulted");
        for (int i = 0; i < refusals; ++i) {
            note(enters);
            note(refused);
            note(leaves);
        }
        runs.AtEnd();
        const EventRuns::Run* first = runs.FirstFaulted();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->eventId, 9);
        EXPECT_EQ(first->fault, "Flows.Sprint: no route");
        EXPECT_EQ(runs.FaultLeftOut(), nullptr);
        const nlohmann::json account = RunAccount(gameflow, runs, "scenario", false);
        EXPECT_FALSE(account.contains("faultLeftOut")) << account["faultLeftOut"];
        std::ostringstream plain;
        PrintRunAccount(account, plain);
        EXPECT_EQ(plain.str().find("among them"), std::string::npos) << plain.str();
        // Never disposed, it still holds the engine's event at the end, and its line says so.
        EXPECT_NE(plain.str().find("\nEvent 9 (Flows.Sprint): ended by a fault, never disposed: Flows.Sprint: no route\n"), std::string::npos)
            << plain.str();
    }
    ResetWorld();
}

// An event's flow is the class named by the record the module reads under the event's key:
// that of the instance placed under it, else the gameplay record or one of a class derived from
// gameplay, whatever a record of another class names.
TEST(RunAccountEvents, AnEventsFlowIsReadFromTheRecordTheModuleReads) {
    constexpr uint32_t kEvent = 100, kFlowClass = 0x8b0aa26b, kDerived = 0x90, kOther = 0x00000001;
    const auto withFlow = [](uint32_t classKey, const char* flow) {
        AttributeDatabase& db = TheWorld().attributes;
        HostAttribute& named = db.AddAttribute(db.AddRecord(classKey, kEvent), kFlowClass, AttributeType::StringKey, 1);
        static_cast<HostStringKey*>(named.values.front())->text = flow;
    };
    const struct {
        const char* name;
        std::function<void()> write;
        const char* flow;
    } cases[] = {
        {"a gameplay record, a record of another class below it",
         [&] { withFlow(kGameplayClass, "Flows.Gameplay"), withFlow(kOther, "Flows.Other"); }, "Flows.Gameplay"},
        {"a record of a class derived from gameplay",
         [&] {
             TheWorld().attributes.DeclareClass("derived", kDerived, kGameplayClass);
             withFlow(kDerived, "Flows.Derived");
         },
         "Flows.Derived"},
        {"the record of another class placed as the instance of the key",
         [&] {
             withFlow(kGameplayClass, "Flows.Gameplay"), withFlow(kOther, "Flows.Other");
             TheWorld().instances.Place(kOther, kEvent, 0);
         },
         "Flows.Other"},
        {"a record of another class only", [&] { withFlow(kOther, "Flows.Other"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        c.write();
        EXPECT_EQ(FlowOfRecord(kEvent), c.flow);
    }
    ResetWorld();
}

TEST(RunAccountNames, EachKeyTheScenarioNamedIsPrintedWithItsName) {
    ResetWorld();
    TheWorld().keyNames[0x784c605b] = "cp.a";
    EXPECT_EQ(KeyText(0x784c605b), "cp.a (0x784c605b)");
    EXPECT_EQ(KeyText(0x12345678), "0x12345678");
    const struct {
        const char* text;
        const char* named;
    } cases[] = {
        {"Event 0x784c605b: no flow class", "Event 0x784c605b (cp.a): no flow class"},
        {"text attribute 0x784c605b[5] is absent", "text attribute 0x784c605b (cp.a)[5] is absent"},
        {"as 0x784C605B", "as 0x784C605B (cp.a)"},
        {"0x784c605b and 0x12345678", "0x784c605b (cp.a) and 0x12345678"},
        {"not a key: 0x784c605b0, 10x784c605b, 0x784c605", "not a key: 0x784c605b0, 10x784c605b, 0x784c605"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NameKeys(c.text), c.named);
    }
    ResetWorld();
}

// A name the scenario gave a key stands in a line a person reads cut after its 60th character
// and as printable text, and in the --json document whole, as the scenario wrote it: in an
// event's record and fault, a refused driver's reason (in the account and in the roster the
// document lists) and an action's finding alike.
TEST(RunAccountNames, TheDocumentHasEachNameWholeTheLinesShowItShortAndPrintable) {
    static constexpr const char* kPlainMembers[] = {"opponents"};  // as the plain account asks for its members
    ResetWorld();
    constexpr uint32_t kKey = 0x784c605b;
    const std::string name = "events.\x07" + std::string(100, 'x');
    TheWorld().keyNames[kKey] = name;
    RosterNotice refused;
    refused.what = RosterNotice::What::Refused;
    refused.kind = OpponentKind::LocalArtificial;
    refused.name = "Razor";
    refused.reason = "text attribute 0x784c605b[1] is absent";
    TheWorld().gameplay.roster.push_back(refused);
    TheWorld().gameplay.scriptMisses.push_back({0, 10, "event create", "found no record 0x784c605b", false});
    EventRuns runs;
    runs.CreatingByHost();
    runs.CreatedByHost(nullptr, kKey, "System.ArgumentException: Event 0x784c605b: no flow");
    runs.AtEnd();
    const struct {
        const char* name;
        NameForm form;
        DocumentMembers members;
        std::string named;
    } cases[] = {
        {"shown", NameForm::Shown, DocumentMembers(kPlainMembers), "events.\u2039U+0007\u203A" + std::string(52, 'x') + "..."},
        {"whole", NameForm::Whole, DocumentMembers(), name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyText(kKey, c.form), c.named + " (0x784c605b)");
        EXPECT_EQ(NameKeys("record 0x784c605b", c.form), "record 0x784c605b (" + c.named + ")");
        const nlohmann::json account = RunAccount(GameflowStates(), runs, "scenario", false, c.form);
        EXPECT_EQ(account["events"][0]["record"], c.named + " (0x784c605b)");
        EXPECT_EQ(account["events"][0]["fault"], "could not be created: System.ArgumentException: Event 0x784c605b (" + c.named + "): no flow");
        EXPECT_EQ(account["notRaced"][0]["reason"], "text attribute 0x784c605b (" + c.named + ")[1] is absent");
        EXPECT_EQ(account["actionsWithoutEffect"][0]["found"], "found no record 0x784c605b (" + c.named + ")");
        nlohmann::json document;
        MakeSessionDriver()->Report(document, c.members);
        EXPECT_EQ(document["opponents"][0]["reason"], account["notRaced"][0]["reason"]);
    }
    EXPECT_EQ(KeyText(kKey), KeyText(kKey, NameForm::Shown)) << "a person's line by default";
    ResetWorld();
}

}  // namespace
}  // namespace gchost
