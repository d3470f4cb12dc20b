// The per-entrant runner: one graph per entrant in entrant order, every body built before
// any graph runs, completion with the last graph, and the barrier names held from the
// runner's construction to its end, however it ends.

#include "activities/components/ComponentFixture.h"
#include "activities/flows/Running.h"
#include "activities/graphs/Activity.h"
#include "core/Format.h"
#include "workflow/Signal.h"

namespace gamecore::testing {
namespace {

using GameCore::Workflow::Signal;
using GameCore::Workflow::Activities::WaitAll;

/// A graph whose body waits until the test closes it; building it adds a waiter to "T.A".
class TestGraph : public GameCore::Activities::Entrant::Activity {
public:
    // This name appears between the angle brackets in the runner's own text form, which the first
    // test compares.
    GC_CLASS_NAME("Tests.Graph")
    static inline std::vector<std::shared_ptr<TestGraph>> made;
    // Read when a body runs, not when it is built, so a test has to set it before the runner is
    // started.
    static inline bool failing = false;
    // The runner creates its graphs itself; recording them here is how a test gets at their bodies
    // to close them. The list is static and shared by the tests, so it has to be emptied between
    // them.
    static std::shared_ptr<TestGraph> CreateDefault() {
        made.push_back(std::make_shared<TestGraph>());
        return made.back();
    }
    ElementPtr CreateBody() override {
        // The WaitAll is never executed. It is built for its effect on the signal's waiter count
        // and kept in a member beside the body.
        waiter = std::make_shared<WaitAll>(std::string("T.A"));
        body = MakeProbe(gamecore::Format("body {0}", get_Entrant()->get_PersonaId()), true);
        body->onExecute = [](Probe& self, const ContextPtr&) {
            // The count is taken at run time, which makes the order of building and running
            // visible in the trace. The lookup result is used directly, so a runner whose graphs
            // run must have declared "T.A".
            gamecore::Trace("{0} runs; waiters {1}", self.name, Signal::Find(std::string("T.A"))->get_Waiters());
            if (failing) gamecore::Throw<gamecore::InvalidOperationError>("graph failed");
        };
        return body;
    }
    std::shared_ptr<Probe> body;
    std::shared_ptr<WaitAll> waiter;
};

using Runner = GameCore::Activities::Event::Components::Running<TestGraph>;

struct RunningTest : ComponentTest {
    void SetUp() override {
        ComponentTest::SetUp();
        // The statics outlive a single test, so graphs and the failure switch left by the previous
        // one are reset before the event is made.
        TestGraph::made.clear();
        TestGraph::failing = false;
        MakeEvent();
    }
    void TearDown() override {
        TestGraph::made.clear();
        ComponentTest::TearDown();
    }
    std::shared_ptr<Runner> MakeRunner(std::vector<gamecore::NullableString> names = {"T.A", "T.B"}) {
        // Constructing the runner already declares the names, before it is put into any workflow;
        // the tests on declaring rely on this.
        return std::make_shared<Runner>(event, names);
    }
    static bool Declared(const char* name) { return Signal::Find(std::string(name)) != nullptr; }
};

TEST_F(RunningTest, RunsOneGraphPerEntrantAndCompletesWithTheLast) {
    Enter(gchost::OpponentKind::LocalHuman, 11);
    Enter(gchost::OpponentKind::RemoteHuman, 12);
    Enter(gchost::OpponentKind::RemoteHuman, 13);
    auto runner = MakeRunner();
    EXPECT_TRUE(Declared("T.A") && Declared("T.B")) << "declared when the runner is built";
    EXPECT_EQ(runner->ToString(), "GameCore.Activities.Event.Components.Running<Tests.Graph>");
    auto instance = RunAlone({runner, MakeProbe("After")});

    ASSERT_EQ(TestGraph::made.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TestGraph::made[i]->get_Event(), event);
        EXPECT_EQ(TestGraph::made[i]->get_Entrant(), event->get_Entrants()[i]) << "graphs in entrant order";
    }
    // Every body was built (and its waiter counted) before the first one ran.
    EXPECT_EQ(LinesWith({" runs;"}),
              (std::vector<std::string>{"body 11 runs; waiters 3", "body 12 runs; waiters 3", "body 13 runs; waiters 3"}));
    // Closed out of entrant order on purpose of the check: the runner must wait for all three
    // graphs, whichever ends last. A closed bookmark takes effect with the following Run.
    TestGraph::made[1]->body->bookmark->Close();
    TestGraph::made[0]->body->bookmark->Close();
    instance->Run(0);
    EXPECT_TRUE(LinesWith({"Executing activity After"}).empty()) << "one graph still runs";
    EXPECT_TRUE(Declared("T.A"));
    TestGraph::made[2]->body->bookmark->Close();
    instance->Run(0);
    EXPECT_EQ(LinesWith({"Executing activity After"}).size(), 1u);
    EXPECT_FALSE(Declared("T.A") || Declared("T.B")) << "undeclared when the runner closed";
    EXPECT_EQ(runner->get_Graphs().size(), 3u);
}

TEST_F(RunningTest, WithoutEntrantsItCompletesAtOnceAndTheNamesCanBeDeclaredAgain) {
    auto instance = RunAlone({MakeRunner(), MakeProbe("After")});
    EXPECT_FALSE(instance->get_IsRunning()) << "completed in the same run";
    EXPECT_TRUE(TestGraph::made.empty());
    EXPECT_FALSE(Declared("T.A") || Declared("T.B"));
    EXPECT_NO_THROW(MakeRunner()) << "a later event's runner";
    EXPECT_NO_THROW(std::make_shared<Runner>(event, std::vector<gamecore::NullableString>{})) << "no names, nothing declared";
}

TEST_F(RunningTest, ANameStillDeclaredCannotBeDeclaredAndTheRunnerLeavesNoNameBehind) {
    auto first = MakeRunner({"T.A"});
    std::shared_ptr<Signal> held = Signal::Find(std::string("T.A"));
    // "T.B" comes first so that one name has been declared when "T.A" fails; the other way round
    // there would be nothing to give back. The first runner is kept in a variable so that it still
    // holds its name here.
    EXPECT_THROW(MakeRunner({"T.B", "T.A"}), gamecore::ArgumentError);
    EXPECT_FALSE(Declared("T.B")) << "the name it had declared is given back";
    EXPECT_EQ(Signal::Find(std::string("T.A")), held) << "the first runner's signal stays";
}

TEST_F(RunningTest, StoppedOrFaultedWhileItsGraphsRunItGivesTheNamesBack) {
    Enter(gchost::OpponentKind::LocalHuman, 21);
    Enter(gchost::OpponentKind::RemoteHuman, 22);
    for (bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "a graph faults" : "the event is stopped");
        TestGraph::made.clear();
        // Set before RunAlone because the fault happens inside it: the body traces, then throws.
        // In the other pass the graphs are left waiting and the instance is stopped.
        TestGraph::failing = fault;
        auto instance = RunAlone({MakeRunner(), MakeProbe("After")});
        if (!fault) instance->Stop();
        // Checked before the last Stop of the loop, so in the faulting pass it is the fault alone
        // that gives the names back. The second pass could not build its runner if the first had
        // left them declared.
        EXPECT_FALSE(Declared("T.A") || Declared("T.B"));
        EXPECT_TRUE(LinesWith({"Executing activity After"}).empty()) << "the flow goes no further";
        instance->Stop();
    }
}

}  // namespace
}  // namespace gamecore::testing
