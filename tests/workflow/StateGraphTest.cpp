/*
 * Runs small state graphs inside a workflow instance and compares the trace lines they write with
 * an expected list, which pins down the order of entry, triggers, exit and hand-over. Probes play
 * the steps: one made with true waits until the test closes it, the plain ones finish within the
 * run. MakeState, To and RaceGraph put the graphs together. A typical case starts the instance,
 * calls Run(0) to reach the waiting point, clears the console, closes a probe and calls Run(0)
 * again, since what a close queues is executed by the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Errors.h"
#include "workflow/StateGraph.h"
#include "workflow/WorkflowFixture.h"

namespace gamecore::testing {
namespace {

using GameCore::Workflow::Activities::Sequence;
using GameCore::Workflow::Activities::State;
using GameCore::Workflow::Activities::StateGraph;
using GameCore::Workflow::Activities::Transition;

// Ends in a separator because a state prints this prefix plus its name: StateText("S1") gives
// "GameCore.Workflow.Activities.State : S1". Sequences and transitions print the class name alone,
// so in a trace only their position tells one from another.
constexpr const char* kState = "GameCore.Workflow.Activities.State : ";
constexpr const char* kSequence = "GameCore.Workflow.Activities.Sequence";
constexpr const char* kTransition = "GameCore.Workflow.Activities.Transition";

std::string Exec(const std::string& text) { return "CS: Executing activity " + text; }
std::string Close(const std::string& text) { return "CS: Closing activity " + text; }
std::string StateText(const char* name) { return std::string(kState) + name; }

// An omitted list leaves that sequence without children, but the sequence still runs: an empty
// entry shows in the traces as an executing line and a closing line. The name must not be null,
// since a std::string is built from it.
std::shared_ptr<State> MakeState(const char* name, std::vector<ElementPtr> entry = {}, std::vector<ElementPtr> exit = {}) {
    auto state = std::make_shared<State>(std::string(name));
    state->get_Entry()->get_Children() = std::move(entry);
    state->get_Exit()->get_Children() = std::move(exit);
    return state;
}

// A null trigger is allowed: the transition then closes as soon as it executes, and the state is
// left without any outside event. With a waiting probe as trigger it holds until the test closes
// that probe.
std::shared_ptr<Transition> To(const char* target, ElementPtr trigger) {
    return std::make_shared<Transition>(gamecore::NullableString(target), std::move(trigger));
}

/// G: S1 (exit as given) races To("S2", win) against a listener; S2 (entry as given) waits
/// on To("S1", W3).
std::shared_ptr<StateGraph> RaceGraph(const ElementPtr& win, std::vector<ElementPtr> exit, const char* listener,
                                      std::vector<ElementPtr> nextEntry) {
    auto s1 = MakeState("S1", {}, std::move(exit));
    // The second transition has a trigger but no target, so its completion would not move the
    // graph on. Its probe waits and is therefore still running when win closes, which is what
    // makes S2 start beside S1's exit. With To("S2", win) alone the exit would finish first.
    s1->get_Transitions() = {To("S2", win), std::make_shared<Transition>(ElementPtr(MakeProbe(listener, true)))};
    auto s2 = MakeState("S2", std::move(nextEntry), {});
    s2->get_Transitions() = {To("S1", MakeProbe("W3", true))};
    auto graph = std::make_shared<StateGraph>(std::string("G"));
    graph->get_States() = {s1, s2};
    graph->set_InitialState(std::string("S1"));
    return graph;
}

// One row of the table. run builds and drives a graph and may check state of its own; trace is all
// the console must hold when run returns, so a row that clears the console midway lists only the
// lines written after that point.
struct GraphCase {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> trace;
};

struct StateGraphTest : WorkflowTest {};

// A closing line is written after the work that the close sets off, so a child's line follows
// those of the parents it completed: the last step E of an exit gives the sequence's closing line
// first and then its own. A waiting probe closed by the test shows twice, once for its own Close
// and once for its context's.
TEST_F(StateGraphTest, TableOfGraphRuns) {
    const std::vector<GraphCase> cases = {
        {"listeners still running at the win: the next state starts before the old exit",
         [] {
             auto w1 = MakeProbe("W1", true);
             auto graph = RaceGraph(w1, {MakeProbe("E")}, "W2", {MakeProbe("N")});
             auto instance = StartInstance(graph);
             // Brings S1 to the point where both probes wait. The lines of this start are then
             // cleared, so the expected trace begins at the win.
             instance->Run(0);
             Console().Clear();
             // The close itself settles the race: the hand-over line, the closing of S1 and the
             // cancelling of W2 are written here. S2 and the exit of S1 are only queued, and
             // execute in the Run that follows.
             w1->Close();
             instance->Run(0);
             EXPECT_EQ(graph->FindState(std::string("S1"))->get_NextState(), gamecore::NullableString("S2"));
         },
         {"CS: Stategraph G is transitioning from S1 to S2", Close(StateText("S1")), Close(kTransition),
          Close("W2"), Close(kTransition), Close("W1"), Close("W1"),
          // the run pass: the next state first, the old state's exit beside it
          Exec(StateText("S2")), Exec(kSequence), Exec(kSequence), Exec("E"), Close(kSequence), Close("E"), Exec("N"),
          Close(kSequence), Close("N"), Exec(kTransition), Exec("W3")}},

        {"exit of three steps while a listener runs: all three run, then the exit closes",
         [] {
             auto w1 = MakeProbe("W1", true);
             // Both sides advance one step at a time within the same run, so their lines
             // interleave: E1, N, E2, S2's transition, E3, W3. The exit sequence closes only with
             // E3, when S2 is already past its entry.
             auto instance =
                 StartInstance(RaceGraph(w1, {MakeProbe("E1"), MakeProbe("E2"), MakeProbe("E3")}, "L", {MakeProbe("N")}));
             instance->Run(0);
             Console().Clear();
             w1->Close();
             instance->Run(0);
             EXPECT_EQ(instance->KeptCount(), 0u);  // the old state is let go once its exit has closed
         },
         {"CS: Stategraph G is transitioning from S1 to S2", Close(StateText("S1")), Close(kTransition), Close("L"),
          Close(kTransition), Close("W1"), Close("W1"), Exec(StateText("S2")), Exec(kSequence), Exec(kSequence),
          Exec("E1"), Close("E1"), Exec("N"), Close(kSequence), Close("N"), Exec("E2"), Close("E2"), Exec(kTransition),
          Exec("E3"), Close(kSequence), Close("E3"), Exec("W3")}},

        {"a fault in the old state's exit beside the next state faults the instance, which runs nothing more",
         [] {
             auto w1 = MakeProbe("W1", true);
             auto x = MakeProbe("X");
             // Throws from inside X's execution, so the trace has a faulted line for X where a
             // closing line would otherwise stand.
             x->onExecute = [](Probe&, const ContextPtr&) { gamecore::Throw<gamecore::InvalidOperationError>("exit"); };
             auto instance = StartInstance(RaceGraph(w1, {x}, "L", {MakeProbe("N")}));
             instance->Run(0);
             Console().Clear();
             w1->Close();
             instance->Run(0);
             EXPECT_EQ(instance->KeptCount(), 0u);
             // Nothing contains the fault between X and the root, so it ends the whole instance: N
             // and W3 have no executing line in the trace.
             EXPECT_EQ(instance->get_RootContext()->get_Status(), ActivityExecutionStatus::Faulted);
         },
         {"CS: Stategraph G is transitioning from S1 to S2", Close(StateText("S1")), Close(kTransition), Close("L"),
          Close(kTransition), Close("W1"), Close("W1"), Exec(StateText("S2")), Exec(kSequence), Exec(kSequence),
          Exec("X"), "CS: Faulted activity X: System.InvalidOperationException: exit",
          // the next state's entry loses its only pending step to the marking and closes
          Close(kSequence), "Workflow Instance Faulted: GameCore.Workflow.Activities.StateGraph"}},

        {"a stop cancels the old state's exit that still waits beside the next state",
         [] {
             auto w1 = MakeProbe("W1", true);
             // X waits, so S1's exit stays open while S2, whose entry is empty, goes on to wait
             // for W3. Two separate branches are then running when the stop comes.
             auto instance = StartInstance(RaceGraph(w1, {MakeProbe("X", true)}, "L", {}));
             instance->Run(0);
             w1->Close();
             instance->Run(0);
             // Cleared only now, so that the trace holds the stop alone: first the running tree
             // from the graph down to W3, then the kept exit sequence and its waiting step X.
             Console().Clear();
             instance->Stop();
             EXPECT_EQ(instance->KeptCount(), 0u);
         },
         {Close("GameCore.Workflow.Activities.StateGraph"), Close(StateText("S2")), Close(kTransition), Close("W3"),
          Close(kSequence), Close("X")}},

        {"the winner alone: the exit completes before the next state starts",
         [] {
             auto w1 = MakeProbe("W1", true);
             auto s1 = MakeState("S1", {}, {MakeProbe("E")});
             // S1 has a single transition and so nothing else to cancel at the win. The state
             // stays open until its exit has run: the hand-over line and S1's closing line come
             // after E executes, and S2 starts after them.
             s1->get_Transitions() = {To("S2", w1)};
             auto s2 = MakeState("S2", {MakeProbe("N")}, {});
             s2->get_Transitions() = {To("S1", MakeProbe("W3", true))};
             auto graph = std::make_shared<StateGraph>(std::string("G"));
             graph->get_States() = {s1, s2};
             graph->set_InitialState(std::string("S1"));
             auto instance = StartInstance(graph);
             instance->Run(0);
             Console().Clear();
             w1->Close();
             instance->Run(0);
         },
         {Close(kTransition), Close("W1"), Close("W1"), Exec(kSequence), Exec("E"),
          // the exit's last child closes: the exit, then the state, then the graph moves on
          "CS: Stategraph G is transitioning from S1 to S2", Close(StateText("S1")), Close(kSequence), Close("E"),
          Exec(StateText("S2")), Exec(kSequence), Exec("N"), Close(kSequence), Close("N"), Exec(kTransition),
          Exec("W3")}},

        {"a listener that completes is traced and not restarted; the state keeps waiting",
         [] {
             auto listener = MakeProbe("L", true);
             auto s1 = MakeState("S1");
             // The listener's transition has no target, so the trace reports an attempt with an
             // empty name after "to". W is still waiting, and S1 stays the current state.
             s1->get_Transitions() = {std::make_shared<Transition>(ElementPtr(listener)), To("S2", MakeProbe("W", true))};
             auto graph = std::make_shared<StateGraph>(std::string("G"));
             graph->get_States() = {s1, MakeState("S2")};
             graph->set_InitialState(std::string("S1"));
             auto instance = StartInstance(graph);
             instance->Run(0);
             Console().Clear();
             listener->Close();
             instance->Run(0);
             EXPECT_FALSE(s1->get_NextState().has_value());
         },
         {"Trying to transition to ", Close(kTransition), Close("L"), Close("L")}},

        {"the final state runs only its entry, then the graph completes",
         [] {
             auto s1 = MakeState("S1");
             // The null trigger lets S1 go during the first run, so one Run(0) covers the whole
             // life of the graph. The console is not cleared within this case, and the trace
             // starts with the graph's own executing line.
             s1->get_Transitions() = {To("End", nullptr)};
             auto end = MakeState("End", {MakeProbe("F")}, {MakeProbe("X")});
             // End is given an exit step and a way back to S1 to show that a final state uses
             // neither: the trace has no line for X or for the probe named never, and the graph
             // closes once F is done.
             end->get_Transitions() = {To("S1", MakeProbe("never", true))};
             auto graph = std::make_shared<StateGraph>(std::string("G"));
             graph->get_States() = {s1, end};
             graph->set_InitialState(std::string("S1"));
             graph->set_FinalState(std::string("End"));
             auto instance = StartInstance(graph);
             instance->Run(0);
             EXPECT_FALSE(instance->get_IsRunning());
         },
         {Exec("GameCore.Workflow.Activities.StateGraph"), Exec(StateText("S1")), Exec(kSequence), Close(kSequence),
          Exec(kTransition), Close(kTransition), Exec(kSequence), "CS: Stategraph G is transitioning from S1 to End",
          Close(StateText("S1")), Close(kSequence), Exec(kSequence), Exec("F"), "CS: Stategraph G is complete",
          Close("GameCore.Workflow.Activities.StateGraph"),
          "Workflow Instance Completed: GameCore.Workflow.Activities.StateGraph",
          Close("GameCore.Workflow.Activities.StateGraph"), Close(kSequence), Close("F")}},

        {"a transition to a missing state: the exit runs, no transition trace, the graph stays open",
         [] {
             auto s1 = MakeState("S1", {}, {MakeProbe("E")});
             s1->get_Transitions() = {To("Nowhere", nullptr)};
             auto graph = std::make_shared<StateGraph>(std::string("G"));
             graph->get_States() = {s1, MakeState("S2")};
             graph->set_InitialState(std::string("S1"));
             auto instance = StartInstance(graph);
             instance->Run(0);
             // The run has no work left, yet the graph has neither closed nor faulted. S2, to
             // which no transition leads, is not entered in place of the missing state.
             EXPECT_TRUE(instance->get_IsRunning());
             EXPECT_EQ(instance->get_RootContext()->get_Status(), ActivityExecutionStatus::Executing);
         },
         {Exec("GameCore.Workflow.Activities.StateGraph"), Exec(StateText("S1")), Exec(kSequence), Close(kSequence),
          Exec(kTransition), Close(kTransition), Exec(kSequence), Exec("E"), Close(StateText("S1")), Close(kSequence),
          Close("E")}},

        {"a graph with no states completes as soon as it executes",
         [] {
             auto instance = StartInstance(std::make_shared<StateGraph>(std::string("G")));
             instance->Run(0);
         },
         {Exec("GameCore.Workflow.Activities.StateGraph"), Close("GameCore.Workflow.Activities.StateGraph"),
          "Workflow Instance Completed: GameCore.Workflow.Activities.StateGraph",
          Close("GameCore.Workflow.Activities.StateGraph")}},
    };

    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest sets the fixture up once for the whole test body, so the rows share it. Module
        // state is initialised and the console cleared here, before each row, to keep the lines of
        // one row out of the next.
        gamecore::InitializeModuleState();
        Console().Clear();
        c.run();
        // Whole lists are compared, so a missing, extra or moved line fails the row. EXPECT_EQ
        // does not end the test, and the rows after a failed one still run.
        EXPECT_EQ(TakeTrace(), c.trace);
    }
}

// S1 left for S2 while a listener of S1 still runs, so S2 starts beside S1's exit; S2 asks
// at once to go back to S1. S1 is entered again only once its exit (held open here) has
// ended: one state runs once at a time, its exit included.
TEST_F(StateGraphTest, ATransitionToAStateWhoseExitIsUnderWayWaitsForThatExitThenHappens) {
    auto win = MakeProbe("W1", true);
    auto exitStep = MakeProbe("X", true);
    auto s1 = MakeState("S1", {MakeProbe("N1")}, {exitStep});
    // Both waiting probes are needed: L still runs at the win, which starts S2 beside the exit,
    // and X keeps that exit open until the test closes it.
    s1->get_Transitions() = {To("S2", win), std::make_shared<Transition>(ElementPtr(MakeProbe("L", true)))};
    auto s2 = MakeState("S2");
    s2->get_Transitions() = {To("S1", nullptr)};
    auto graph = std::make_shared<StateGraph>(std::string("G"));
    graph->get_States() = {s1, s2};
    graph->set_InitialState(std::string("S1"));
    auto instance = StartInstance(graph);
    instance->Run(0);
    win->Close();
    instance->Run(0);
    // The console still holds everything since the start, so the single N1 line checked next is
    // that of the first entry. The hand-over line is already written although S1 cannot start yet:
    // asking for a state and entering it are separate steps.
    EXPECT_EQ(Console().Count("CS: Stategraph G is transitioning from S2 to S1"), 1u) << "asked";
    EXPECT_EQ(Console().Count(Exec("N1")), 1u) << "S1 is not entered again while its exit runs";
    // From here on, an executing line for N1 can only come from the second entry.
    Console().Clear();
    exitStep->Close();
    instance->Run(0);
    const std::vector<std::string> lines = TakeTrace();
    const auto exitClosed = std::find(lines.begin(), lines.end(), Close("X"));
    const auto entered = std::find(lines.begin(), lines.end(), Exec("N1"));
    ASSERT_NE(entered, lines.end()) << "S1 entered again once its exit has ended";
    // Compares positions in the trace. Had X no closing line, find would return end(), which is
    // not below entered, so a missing line fails here too.
    EXPECT_LT(exitClosed, entered);
    EXPECT_EQ(s1->get_NextState(), gamecore::NullableString()) << "the new run of S1 starts fresh";
}

/// A waiting probe whose Close fails before it ends its wait, as a close whose engine call
/// fails (a message handler's unsubscription).
struct FailingCloseProbe : Probe {
    using Probe::Probe;
    void Close() override {
        // Counted before the throw, which leaves the function at once, so the test can see that
        // the close was tried.
        ++closes;
        gamecore::Throw<gamecore::InvalidOperationError>("close failed");
    }
};

// S1 moves on to S2 while three listeners run, the first of which fails its close as the
// state cancels it. The cancel goes on to the other two and the state's exit runs; the one
// whose close failed ends faulted, told, gives up its wait, and its fault climbs (here to a
// root that contains it). S1's run then ends, so S1 is entered again when S2 goes back to it.
TEST_F(StateGraphTest, ACancelGoesOnToEverySiblingAndTheExitWhenOneCloseFailsAndTheStateRunsAgain) {
    auto win = MakeProbe("W1", true);
    auto failing = std::make_shared<FailingCloseProbe>("L1", true);
    auto l2 = MakeProbe("L2", true);
    auto l3 = MakeProbe("L3", true);
    auto back = MakeProbe("W3", true);
    auto s1 = MakeState("S1", {MakeProbe("N1")}, {MakeProbe("X")});
    s1->get_Transitions() = {To("S2", win), std::make_shared<Transition>(ElementPtr(failing)),
                             std::make_shared<Transition>(ElementPtr(l2)), std::make_shared<Transition>(ElementPtr(l3))};
    auto s2 = MakeState("S2");
    s2->get_Transitions() = {To("S1", back)};
    auto graph = std::make_shared<StateGraph>(std::string("G"));
    graph->get_States() = {s1, s2};
    graph->set_InitialState(std::string("S1"));
    // The container R around the graph stops L1's fault on its way up. With the graph as root, as
    // in the table's fault case, the instance would fault and S1 could not be entered again.
    auto instance = StartInstance(std::make_shared<FaultContainer>("R", std::vector<ElementPtr>{graph}));
    instance->Run(0);
    // Taken while L1 still waits, so the status checked later is that of the run whose close
    // failed.
    ContextPtr failed = failing->Context();
    Console().Clear();
    EXPECT_NO_THROW(win->Close());  // its message, as the dispatch delivers it
    instance->Run(0);
    EXPECT_EQ(failing->closes, 1);
    EXPECT_TRUE(failing->abandoned) << "what the failed close left is given up";
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->get_Status(), ActivityExecutionStatus::Faulted);
    EXPECT_EQ(l2->closes, 1) << "the cancel went on";
    EXPECT_EQ(l3->closes, 1) << "the cancel went on";
    const std::vector<std::string> lines = TakeTrace();
    // One line of each: the fault is reported and contained once, and S1's exit and S2's start
    // each happen once in spite of it. Their order is not checked here.
    for (const std::string& line : {std::string("CS: Faulted activity L1: System.InvalidOperationException: close failed"),
                                    std::string("contained L1"), Exec("X"), Exec(StateText("S2"))})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    back->Close();
    instance->Run(0);
    // TakeTrace has emptied the console, so the one N1 line counted here belongs to the second
    // entry, after back closed.
    EXPECT_EQ(Console().Count(Exec("N1")), 1u) << "S1 entered again: its earlier run has ended";
    EXPECT_TRUE(instance->get_IsRunning());
    EXPECT_EQ(Console().Count("Workflow Instance Faulted: R"), 0u);
    instance->Stop();
}

TEST_F(StateGraphTest, StateEnteredAgainStartsFreshAndBuildGraphAppends) {
    struct Built : StateGraph {
        using StateGraph::StateGraph;
        int builds = 0;
        // Appends without emptying the list, so each call leaves one more state named S in the
        // graph.
        void BuildGraph() override {
            ++builds;
            get_States().push_back(MakeState("S"));
        }
    };
    auto graph = std::make_shared<Built>(std::string("G"));
    graph->set_InitialState(std::string("S"));
    auto instance = StartInstance(graph);
    instance->Run(0);  // the one state has no transitions: it ends, the graph has run every state
    EXPECT_FALSE(instance->get_IsRunning());
    instance->Start();
    // Two starts give two builds, and the state added by the first is still in the list at the
    // second. An override that wants a fixed set of states has to empty the list itself.
    EXPECT_EQ(graph->builds, 2);
    EXPECT_EQ(graph->get_States().size(), 2u);
}

}  // namespace
}  // namespace gamecore::testing
