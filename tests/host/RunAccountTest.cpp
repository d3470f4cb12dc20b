// The run account's list of events over a run of many: bounded, and the first fault kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/RunAccount.h"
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
    // scenario's name of key 7 here.
    ResetWorld();
    TheWorld().keyNames[7] = "events.seven";
    const struct {
        const char* made;  // how far the engine saw it made: "none", "let go" (made, and let go of before its step traced it), "run"
        const char* line;
        const char* fault;
        const char* label;
    } cases[] = {
        {"none", "CS: Event 7 could not be created: System.InvalidOperationException: Event 0x00000007: the record names no flow class",
         "could not be created: System.InvalidOperationException: Event 0x00000007: the record names no flow class", "events.seven (0x00000007)"},
        {"let go", "CS: Event 7 could not be created: System.ArgumentNullException: no monitor",
         "could not be created: System.ArgumentNullException: no monitor", "events.seven (0x00000007)"},
        {"run", "CS: Event 7 could not be started: System.InvalidOperationException: no body",
         "could not be started: System.InvalidOperationException: no body", "7"},
        {"run", "CS: Event 7 ends: its flow faulted", "its flow faulted", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EventRuns runs;
        AnswerAsEvents(runs);
        if (c.made == std::string("run")) GameflowRuns(runs, 7);
        if (c.made == std::string("let go")) {
            runs.Made(EngineEventOf(7), EventOf(7));
            runs.Ended(EngineEventOf(7));
        }
        runs.Note(c.line);
        ASSERT_EQ(runs.Runs().size(), 1u);
        EXPECT_EQ(runs.Runs().front().outcome, "faulted");
        EXPECT_EQ(runs.Runs().front().fault, c.fault);
        ASSERT_NE(runs.FirstFaulted(), nullptr);
        EXPECT_EQ(runs.FirstFaulted()->fault, c.fault);
        EXPECT_EQ(EventLabel(runs.Runs().front()), c.label);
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

// A line is read only whole, of the event it names, and not when a driver's name could have
// written it: a driver named like the start of an event's lines writes them after "CS: " with
// words of the module's own after its name ("CS: <name> has finished routing."), and none of
// those is read; a driver named with words of the module's lines alone ("Event", "to",
// "freeroam") changes nothing of what the genuine lines tell.
TEST(RunAccountNames, NoLineADriversNameCouldHaveWrittenIsRead) {
    const std::string routing = " has finished routing.";
    const struct {
        const char* name;
        const char* line;  // traced while event 7 runs; the name's line when empty
        const char* outcome;
        const char* fault;
    } cases[] = {
        {"Event 7 could not be started: boom", "", "running", ""},
        {"Event 7 could not be started: System.InvalidOperationException: boom", "", "running", ""},
        {"Event 7 ends: its flow faulted", "", "running", ""},
        {"Event 7 ends: it was disposed", "", "running", ""},
        {"Running Event Id : 8", "", "running", ""},
        {"Event", "CS: Event 7 could not be started: System.InvalidOperationException: no body", "faulted",
         "could not be started: System.InvalidOperationException: no body"},
        {"System", "CS: Event 7 could not be started: System.InvalidOperationException: no body", "faulted",
         "could not be started: System.InvalidOperationException: no body"},
        {"Viper", "CS: Event 7 could not be started: System.InvalidOperationException: Viper has no car", "faulted",
         "could not be started: System.InvalidOperationException: Viper has no car"},
        {"Event", "CS: Event 7 ends: its flow faulted", "faulted", "its flow faulted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        TheWorld().gameplay.AddOpponent(OpponentKind::LocalHuman, 1, c.name);
        EventRuns runs;
        AnswerAsEvents(runs);
        GameflowRuns(runs, 7);
        runs.Note(*c.line != '\0' ? std::string(c.line) : "CS: " + std::string(c.name) + routing);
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
                                                "CS: " + std::string(name) + routing,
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

}  // namespace
}  // namespace gchost
