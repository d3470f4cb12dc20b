// The run account's list of events over a run of many: bounded, and the first fault kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/RunAccount.h"
#include "world/World.h"

namespace gchost {
namespace {

/// Notes an event that runs its flow and then ends as `how` says ("completed" or "faulted").
void PlayEvent(EventRuns& runs, int64_t id, const std::string& how) {
    runs.Note("CS: Running Event Id : " + std::to_string(id));
    runs.Note("CS: Executing activity Flows.Sprint");
    if (how == "faulted") {
        runs.Note("CS: Faulted activity Flows.Sprint: a fault in event " + std::to_string(id));
        runs.Note("CS: Event " + std::to_string(id) + " ends: its flow faulted");
    } else {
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
        bool running;  // the game flow ran it first
        const char* line;
        const char* fault;
        const char* label;
    } cases[] = {
        {false, "CS: Event 7 could not be created: System.InvalidOperationException: Event 0x00000007: the record names no flow class",
         "could not be created: System.InvalidOperationException: Event 0x00000007: the record names no flow class", "events.seven (0x00000007)"},
        {true, "CS: Event 7 could not be started: System.InvalidOperationException: no body",
         "could not be started: System.InvalidOperationException: no body", "7"},
        {true, "CS: Event 7 ends: its flow faulted", "its flow faulted", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EventRuns runs;
        if (c.running) runs.Note("CS: Running Event Id : 7");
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

// An event the script created and ran is recorded as the host tells it, and ends by its flow
// (completed, faulted) or the script's dispose, never by the game flow's leaving an event state
// of its own; the run's events say which runs now.
TEST(RunAccountEvents, AnEventTheScriptRunsEndsByItsFlowOrItsDisposeOnly) {
    const struct {
        const char* name;
        std::vector<std::string> lines;  // traced after it began ("dispose": the script disposes it)
        const char* outcome;
    } cases[] = {
        {"left running", {}, "running"},
        {"beside the game flow leaving an event state",
         {"CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event",
          "CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam"},
         "running"},
        {"its flow completed", {"Workflow Instance Completed: Flows.Sprint"}, "completed"},
        {"its flow faulted", {"CS: Faulted activity Flows.Sprint: no route", "CS: Event 7 ends: its flow faulted"}, "faulted"},
        {"disposed while its flow ran", {"CS: Event 7 ends: it was disposed", "dispose"}, "disposed"},
        {"disposed after its flow completed", {"Workflow Instance Completed: Flows.Sprint", "dispose"}, "completed"},
        {"let go of at the end while its flow ran (no dispose of the script)", {"CS: Event 7 ends: it was disposed"}, "running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        EventRuns runs(true);
        runs.RunByHost(7, "Flows.Sprint");
        EXPECT_EQ(TheWorld().gameplay.runningEvent, 7);
        for (const std::string& line : c.lines) {
            if (line == "dispose") runs.DisposedByHost(7);
            else runs.Note(line);
        }
        ASSERT_EQ(runs.Runs().size(), 1u);
        EXPECT_EQ(runs.Runs()[0].eventId, 7);
        EXPECT_EQ(runs.Runs()[0].flow, "Flows.Sprint");
        EXPECT_EQ(runs.Runs()[0].outcome, c.outcome);
        EXPECT_EQ(runs.RunningId().has_value(), c.outcome == std::string("running"));
        EXPECT_EQ(TheWorld().gameplay.runningEvent, runs.RunningId());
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
        auto begin = [&](int64_t id) {
            if (byScript) {
                events.RunByHost(id, "Flows.Sprint");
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
        if (byScript) events.DisposedByHost(1);
        else note("CS: Stategraph Gameflow.StateGraph is transitioning from event to freeroam");  // disposed: cut short, never complete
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
