/*
 * Runs small workflow trees and checks how activities, instances, signals, ticks and arguments
 * behave together. A test builds a tree of probes and real activities, starts an instance on it,
 * and moves it on with Run or WorkflowInstance::RunAll; ticks advance separately through
 * SimulationTick::TickAll. Most results are read from the console trace, so earlier lines are
 * cleared or taken before a new step is checked. Running instances, signals and active ticks
 * belong to the module state, which some loops reset between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/Errors.h"
#include "workflow/Arguments.h"
#include "workflow/Sequence.h"
#include "workflow/WorkflowElement.h"
#include "workflow/Signal.h"
#include "workflow/SimulationTick.h"
#include "workflow/WorkflowFixture.h"
#include "workflow/WorkflowState.h"

namespace gamecore::testing {
namespace {

using GameCore::Workflow::Signal;
using GameCore::Workflow::Activities::Loop;
using GameCore::Workflow::Activities::Sequence;
using GameCore::Workflow::Activities::SetSignal;
using GameCore::Workflow::Activities::SimulationTick;
using GameCore::Workflow::Activities::UnSetSignal;
using GameCore::Workflow::Activities::WaitAll;

struct ActivitiesTest : WorkflowTest {};

// Builds a sequence with its children already in place. get_Children() gives a reference to the
// list, so the assignment fills the sequence itself and the caller can start it straight away.
std::shared_ptr<Sequence> MakeSequence(std::vector<ElementPtr> children) {
    auto sequence = std::make_shared<Sequence>();
    sequence->get_Children() = std::move(children);
    return sequence;
}

// ---- sequence and loop ----

TEST_F(ActivitiesTest, AFaultedStepOfASequenceFaultsTheInstance) {
    // The middle step and the last one: either way the fault climbs through the sequence
    // and its parent to the root, nothing closes or calls back, and the instance stays
    // faulted in the running list.
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "last step" : "middle step");
        // A faulted instance stays in the running list, so the state is rebuilt for each pass;
        // otherwise the second pass would find two instances where it expects one.
        gamecore::InitializeModuleState();
        Console().Clear();
        auto a = MakeProbe("A"), c = MakeProbe("C");
        auto b = MakeProbe("B");
        b->onExecute = [](Probe&, const ContextPtr&) { gamecore::Throw<gamecore::InvalidOperationError>("b"); };
        // In the last-step case C is left out of the tree altogether, so that B is the final child
        // and there is no later step to schedule.
        auto sequence = last ? MakeSequence({a, b}) : MakeSequence({a, b, c});
        auto root = MakeParent("R", {sequence}, true);
        auto instance = StartInstance(root);
        struct Ends : gamecore::Object {
            int completed = 0, faulted = 0;
            void OnCompleted(const std::shared_ptr<WorkflowInstance>&) { ++completed; }
            void OnFaulted(const std::shared_ptr<WorkflowInstance>&) { ++faulted; }
        };
        auto ends = std::make_shared<Ends>();
        instance->Completed.Add<&Ends::OnCompleted>(ends);
        instance->Faulted.Add<&Ends::OnFaulted>(ends);
        instance->Run(0);
        // The same trace is expected in both cases. It has no "Closing" line for B, the sequence
        // or R, because a fault travels upwards without closing what it passes.
        EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                                   "CS: Executing activity R", "CS: Executing activity GameCore.Workflow.Activities.Sequence",
                                   "CS: Executing activity A", "CS: Closing activity A", "CS: Executing activity B",
                                   "CS: Faulted activity B: System.InvalidOperationException: b",
                                   "Workflow Instance Faulted: R"}));
        EXPECT_EQ(ends->completed, 0);
        EXPECT_EQ(ends->faulted, 1);
        EXPECT_EQ(c->closes, 0);  // the third child is never scheduled
        EXPECT_TRUE(instance->get_IsRunning());
        EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
        EXPECT_EQ(instance->get_RootContext()->get_Status(), ActivityExecutionStatus::Faulted);
        EXPECT_TRUE(root->abandoned);  // the root's own wait is given up
        WorkflowInstance::RunAll(0);
        EXPECT_TRUE(TakeTrace().empty());  // it runs nothing more
    }
}

TEST_F(ActivitiesTest, LoopRepeatsUntilCancelledAndAnEmptyLoopFaults) {
    // The flag keeps W open until something calls Close, so the loop stops at its second child and
    // the test decides when it goes round again.
    auto w = MakeProbe("W", true);
    auto loop = std::make_shared<Loop>();
    loop->get_Children() = {MakeProbe("A"), w};
    auto root = MakeParent("R", {loop}, true);
    StartInstance(root)->Run(0);
    // Closing W ends the first round. The next Run starts again at A and stops at W once more,
    // which makes two executions of A.
    w->Close();
    root->Context()->get_Instance()->Run(0);
    EXPECT_EQ(Console().Count("CS: Executing activity A"), 2u);
    root->Context()->CancelChildren();
    EXPECT_EQ(w->closes, 3u);  // its own close twice, then the cancellation once

    Console().Clear();
    auto empty = std::make_shared<Loop>();
    // With no children there is no first one to pick, which raises the index error. Run does not
    // throw it: the error is traced as a fault.
    StartInstance(MakeParent("R2", {empty}, true))->Run(0);
    EXPECT_EQ(Console().Count("System.IndexOutOfRangeException"), 1u);
}

// ---- activities and modes ----

struct Flow : GameCore::Workflow::Mode {
    // Counts the calls of CreateBody and numbers the probes, so a trace tells Body1 from Body2.
    int bodies = 0;
    // Read when the body is created, which happens at Start, so a test has to set it before
    // starting the instance.
    bool failingBody = false;
    [[nodiscard]] std::string ToString() const override { return "Flow"; }
    ElementPtr CreateBody() override {
        auto body = MakeProbe("Body" + std::to_string(++bodies));
        if (failingBody)
            body->onExecute = [](Probe&, const ContextPtr&) { gamecore::Throw<gamecore::InvalidOperationError>("body"); };
        return body;
    }
};

TEST_F(ActivitiesTest, AnActivityBuildsAFreshBodyPerRunAndForgetsItWhenItCompletes) {
    auto flow = std::make_shared<Flow>();
    auto instance = StartInstance(flow);
    EXPECT_EQ(flow->bodies, 1);  // built when the root context is made, at Start
    instance->Run(0);
    EXPECT_EQ(flow->get_Body(), nullptr);
    // A completed instance can be started again. That makes a new root context and with it a
    // second body, which brings the counter to 2.
    instance->Start();
    instance->Run(0);
    EXPECT_EQ(flow->bodies, 2);
    EXPECT_EQ(Console().Count("Workflow Instance Completed: Flow"), 2u);
}

TEST_F(ActivitiesTest, ACompletedBodyLivesOnWithItsWaitersUntilTheNextBodyOrTheActivityGoes) {
    // A body that counts as one waiter of "S" for as long as it lives, and passes its own
    // barrier: the completed body still counts, the next run's body takes its place.
    struct WaiterFlow : GameCore::Workflow::Mode {
        // One waiter and one arrival on the same signal: SetSignal brings the count up to the
        // number of waiters, so WaitAll lets the body complete in a single run.
        ElementPtr CreateBody() override {
            return MakeSequence({std::make_shared<SetSignal>(std::string("S")), std::make_shared<WaitAll>(std::string("S"))});
        }
    };
    // Declared before the instance starts, because the body is built at Start and constructing a
    // WaitAll for an undeclared name throws.
    auto signal = Signal::Declare(std::string("S"));
    auto flow = std::make_shared<WaiterFlow>();
    auto instance = StartInstance(flow);
    instance->Run(0);
    EXPECT_EQ(Console().Count("Workflow Instance Completed"), 1u);
    EXPECT_EQ(flow->get_Body(), nullptr) << "the body reference is dropped";
    EXPECT_EQ(signal->get_Waiters(), 1) << "its waiter is not";
    instance->Start();
    EXPECT_EQ(signal->get_Waiters(), 1) << "the next body's waiter in its place";
    instance->Run(0);
    EXPECT_EQ(Console().Count("Workflow Instance Completed"), 2u);
    // The instance keeps hold of the tree it runs, so both references have to go before the flow,
    // its last body and that body's waiter are destroyed.
    instance = nullptr;
    flow = nullptr;
    EXPECT_EQ(signal->get_Waiters(), 0);
}

TEST_F(ActivitiesTest, AFaultedBodyFaultsTheFlowInsteadOfCompletingIt) {
    auto flow = std::make_shared<Flow>();
    flow->failingBody = true;
    auto instance = StartInstance(flow);
    instance->Run(0);
    EXPECT_NE(flow->get_Body(), nullptr);  // the body's callback never ran
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Executing activity Flow", "CS: Executing activity Body1",
                                                     "CS: Faulted activity Body1: System.InvalidOperationException: body",
                                                     "Workflow Instance Faulted: Flow"}));
    EXPECT_TRUE(instance->get_IsRunning());
    // A faulted instance remains in the running state until it is stopped, and stopping it still
    // closes the flow.
    instance->Stop();
    EXPECT_EQ(flow->get_Event(), nullptr);  // a mode forgets its event on Close
}

// ---- instances ----

TEST_F(ActivitiesTest, RunAllRunsEveryInstanceOnceThoughInstancesLeaveDuringThePass) {
    // A completes during its run; B then stops the instance before it and its own, so the
    // list shrinks by two in front of the walk. Every instance still runs in this pass, once.
    auto a = StartInstance(MakeProbe("A"));
    // These probes stay open, so their instances remain in the running list unless they are
    // stopped. A closes by itself and leaves the list during its own run.
    auto a2 = StartInstance(MakeProbe("A2", true));
    auto bRoot = MakeProbe("B", true);
    auto b = WorkflowInstance::Create(bRoot);
    // The captures are weak because the instance holds its root probe, and the probe holds this
    // function: a strong reference back to b would keep both alive for good.
    bRoot->onExecute = [before = std::weak_ptr<WorkflowInstance>(a2), own = std::weak_ptr<WorkflowInstance>(b)](
                           Probe&, const ContextPtr&) {
        before.lock()->Stop();
        own.lock()->Stop();
    };
    b->Start();
    auto c = StartInstance(MakeProbe("C", true));
    auto d = StartInstance(MakeProbe("D", true));
    // The list starts as A, A2, B, C, D. A leaves when it completes, and B then removes A2 and
    // itself while the walk stands on B. C and D have moved forward in the list and must still get
    // their turn.
    WorkflowInstance::RunAll(0);
    const std::vector<std::string> lines = Console().lines;
    for (const char* name : {"A", "A2", "B", "C", "D"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("CS: Executing activity ") + name), 1) << name;
    EXPECT_EQ(WorkflowInstance::Running(), (std::vector<std::shared_ptr<WorkflowInstance>>{c, d}));
    Console().Clear();
    // C and D have already executed and are waiting to be closed, so another pass has nothing to
    // trace.
    WorkflowInstance::RunAll(0);
    EXPECT_TRUE(Console().lines.empty());
}

TEST_F(ActivitiesTest, StartStopDisposeAreIdempotentAndStartedDuringRunAllRunsInTheSamePass) {
    // Created but not started, so it is not in the running list until the starter calls Start from
    // inside the pass.
    auto late = WorkflowInstance::Create(MakeProbe("Late", true));
    auto starter = MakeProbe("Starter", true);
    starter->onExecute = [late](Probe&, const ContextPtr&) { late->Start(); };
    auto first = StartInstance(starter);
    // A second Start on a running instance must not list it twice, which the size of 1 below
    // confirms.
    first->Start();
    EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
    WorkflowInstance::RunAll(0);
    EXPECT_EQ(Console().Count("CS: Executing activity Late"), 1u);
    late->Stop();
    late->Stop();
    late->Dispose();
    late->Dispose();
    EXPECT_TRUE(late->get_Disposed());
    // Only the starter's instance is left. The repeated Stop and Dispose calls on the other one
    // took nothing else out of the list.
    EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
}

TEST_F(ActivitiesTest, ARootThatCannotBeBuiltOrClosedLeavesNoHalfStartedInstance) {
    // The instance joins the running list before its root's children are built, and leaves
    // it again when they cannot be.
    struct Unbuildable : Probe {
        using Probe::Probe;
        size_t runningWhileBuilt = 0;
        void OnGetChildren(std::vector<ElementPtr>&) override {
            // Records the list size at the moment the children are asked for, which is the one
            // point where the half-started instance can be seen in the list.
            runningWhileBuilt = WorkflowInstance::Running().size();
            gamecore::Throw<gamecore::InvalidOperationError>("no body");
        }
    };
    auto unbuildable = std::make_shared<Unbuildable>("U");
    auto broken = WorkflowInstance::Create(unbuildable);
    // An error while the tree is being built reaches the caller of Start, unlike one raised during
    // Run, which is traced as a fault.
    EXPECT_THROW(broken->Start(), gamecore::InvalidOperationError);
    EXPECT_EQ(unbuildable->runningWhileBuilt, 1u);
    EXPECT_FALSE(broken->get_IsRunning());
    EXPECT_TRUE(WorkflowInstance::Running().empty());

    struct Unclosable : Probe {
        using Probe::Probe;
        void Close() override { gamecore::Throw<gamecore::InvalidOperationError>("no close"); }
    };
    // A root whose Close fails as the stop cancels it: the stop goes on, the failure is told
    // (its instance, which is stopping it, does not tell it), and nothing leaves the stop.
    auto stuck = StartInstance(std::make_shared<Unclosable>("C", true));
    // The root must be executing first, so that stopping the instance has something to cancel and
    // reaches the failing Close.
    stuck->Run(0);
    Console().Clear();
    EXPECT_NO_THROW(stuck->Stop());
    EXPECT_FALSE(stuck->get_IsRunning());  // stopped all the same
    EXPECT_TRUE(WorkflowInstance::Running().empty());
    EXPECT_EQ(Console().Count("CS: Faulted activity C: System.InvalidOperationException: no close"), 1u);
}

TEST_F(ActivitiesTest, DumpWritesOneLinePerContextAndPendingChild) {
    auto w = MakeProbe("W", true);
    auto later = MakeProbe("Later");
    auto inner = MakeProbe("Inner");
    // Inner declares two children but schedules just the first. Later therefore appears as a child
    // line without a context line of its own.
    inner->declared = {w, later};
    inner->onExecute = [](Probe& self, const ContextPtr& ctx) { ctx->ScheduleActivity(self.declared[0]); };
    StartInstance(MakeParent("Root", {inner}))->Run(0);
    // Started but never run, so the dump shows it as Initialized.
    StartInstance(MakeProbe("Queued"));
    Console().Clear();
    WorkflowInstance::DumpAll();
    // The first number after the status matches the child lines that follow: 1 for Root, 2 for
    // Inner and 0 for W. Each nested context is indented by two more blanks than its parent.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Root : Executing - 1 - 0", "Child: Inner",
                                                     "  Inner : Executing - 2 - 0", "  Child: W", "  Child: Later",
                                                     "    W : Executing - 0 - 1", "Queued : Initialized - 0 - 0"}));
}

// ---- signals ----

TEST_F(ActivitiesTest, SignalReleasesAllWaitersWhenArrivalsReachTheirNumber) {
    auto signal = Signal::Declare(std::string("Entrants.Countdown"));
    std::vector<std::shared_ptr<Probe>> after;
    std::vector<ElementPtr> roots;
    for (int i = 0; i < 3; ++i) {
        after.push_back(MakeProbe("after" + std::to_string(i)));
        auto name = std::string("Entrants.Countdown");
        // Each sequence reports its arrival, waits for the others, runs its probe and then takes
        // an arrival back. The WaitAll objects subscribe when they are constructed, so the signal
        // has three waiters before the first instance runs.
        StartInstance(MakeSequence({std::make_shared<SetSignal>(name), std::make_shared<WaitAll>(name), after.back(),
                                    std::make_shared<UnSetSignal>(name)}));
    }
    EXPECT_EQ(signal->get_Waiters(), 3);
    WorkflowInstance::RunAll(0);
    // The third arrival releases all three inside the third instance's run: the two waiting
    // instances have already had their turn and go on in the next pass; the third's own
    // WaitAll was latched and completes at once.
    EXPECT_EQ(after[0]->closes + after[1]->closes, 0);
    EXPECT_EQ(after[2]->closes, 1);
    WorkflowInstance::RunAll(0);
    for (const auto& probe : after) EXPECT_EQ(probe->closes, 1);
    // The release at the third arrival sets the count back to 0. Each of the three sequences then
    // runs UnSetSignal once, which ends at -3.
    EXPECT_EQ(signal->get_Count(), -3);

    EXPECT_THROW(Signal::Declare(std::string("Entrants.Countdown")), gamecore::ArgumentError);
    Signal::Undeclare(signal);
    EXPECT_EQ(Signal::Find(std::string("Entrants.Countdown")), nullptr);
    // The old object is still held by the test, so a different pointer proves that the name was
    // given a new signal.
    EXPECT_NE(Signal::Declare(std::string("Entrants.Countdown")), signal);
    EXPECT_THROW(WaitAll(std::string("Nobody.Declared")), gamecore::InvalidOperationError);
}

// A release reaches every waiter whatever one of them fails at (as an entrant's loading step
// whose engine call fails when the barrier releases): a waiter that is a workflow element
// faults its own run and nobody else's; an error of any other waiter goes on to whoever set
// the signal, once every waiter has been released. Either way the count starts again.
TEST_F(ActivitiesTest, AWaiterThatFailsAtARelease) {
    struct FailingWaiter : Probe {
        // Looks the signal up by name, so it must be declared before this probe is constructed.
        std::shared_ptr<Signal> signal = Signal::Find(std::string("S"));
        // The subscription passes a raw pointer to this object and makes it count as a waiter. The
        // destructor has to take it off again, or the signal would keep a pointer to a destroyed
        // probe.
        FailingWaiter() : Probe("F", true) { signal->add_Released<&FailingWaiter::OnReleased>(this); }
        ~FailingWaiter() override { signal->remove_Released<&FailingWaiter::OnReleased>(this); }
        void OnReleased(const std::shared_ptr<Signal>&) {
            gamecore::Throw<gamecore::InvalidOperationError>("the engine's call failed");
        }
    };
    struct FailingObject : gamecore::Object {
        int released = 0;
        void OnReleased(const std::shared_ptr<Signal>&) {
            // Counted before the throw, so the test can tell that the waiter was reached and
            // reached once.
            ++released;
            throw std::runtime_error("not an element");
        }
    };
    auto signal = Signal::Declare(std::string("S"));
    // The order of construction is the order of subscription: a WaitAll, the failing element, the
    // failing object, and another WaitAll. The last one shows whether the release carries on after
    // both failures.
    auto first = std::make_shared<WaitAll>(std::string("S"));
    auto failing = std::make_shared<FailingWaiter>();
    auto object = std::make_shared<FailingObject>();
    signal->add_Released<&FailingObject::OnReleased>(object.get());
    auto last = std::make_shared<WaitAll>(std::string("S"));
    auto a = StartInstance(MakeParent("A", {first}));
    auto f = StartInstance(MakeParent("RF", {failing}));
    auto c = StartInstance(MakeParent("C", {last}));
    // Brings the three elements into execution before the release, so the failing one has a run
    // that can be faulted.
    WorkflowInstance::RunAll(0);
    Console().Clear();

    // There are four waiters, so three arrivals release nothing and the fourth, on the next line,
    // sets off the release.
    for (int i = 0; i < 3; ++i) signal->Set();
    EXPECT_THROW(signal->Set(), std::runtime_error);
    EXPECT_EQ(object->released, 1);
    EXPECT_EQ(signal->get_Count(), 0);
    EXPECT_EQ(Console().Count("CS: Faulted activity F: System.InvalidOperationException: the engine's call failed"), 1u);
    EXPECT_EQ(Console().Count("Workflow Instance Faulted: RF"), 1u);
    // A and C complete without another pass: their waits close inside the call to Set that
    // releases them.
    EXPECT_EQ(Console().Count("Workflow Instance Completed: A"), 1u);
    EXPECT_EQ(Console().Count("Workflow Instance Completed: C"), 1u);
    EXPECT_EQ(Console().Count("Faulted"), 2u) << "no other run faults";
    // The object is destroyed before the signal when the test ends, so its raw subscription is
    // removed first.
    signal->remove_Released<&FailingObject::OnReleased>(object.get());
}

// Undeclaring drops the subscriptions and the waiter count with them: the waiters built on
// the signal that go later (the event's graphs are kept until the runner goes) have nothing
// left to take off.
TEST_F(ActivitiesTest, AnUndeclaredSignalCountsNoWaitersThoughItsWaitersGoLater) {
    auto signal = Signal::Declare(std::string("S"));
    auto kept = std::make_shared<WaitAll>(std::string("S"));
    auto gone = std::make_shared<WaitAll>(std::string("S"));
    // Destroying a WaitAll unsubscribes it, which takes the number of waiters from two to one.
    gone = nullptr;
    EXPECT_EQ(signal->get_Waiters(), 1);
    Signal::Undeclare(signal);
    EXPECT_EQ(signal->get_Waiters(), 0);
    kept = nullptr;
    EXPECT_EQ(signal->get_Waiters(), 0);
    // The test's own reference keeps the undeclared signal usable. With no waiters an arrival just
    // raises the count, and it is not set back to 0.
    signal->Set();
    EXPECT_EQ(signal->get_Count(), 1) << "no waiter to reach";
}

TEST_F(ActivitiesTest, WaitAllLatchIsClearedByCloseAndUnSetNeverReleases) {
    auto signal = Signal::Declare(std::string("S"));
    auto wait = std::make_shared<WaitAll>(std::string("S"));
    signal->Set();  // one waiter: released at once, before the element runs
    EXPECT_TRUE(wait->get_IsReleased());
    auto root = MakeParent("R", {wait}, true);
    // The latch was set before the element ran, so its execution completes at once instead of
    // waiting. Closing then clears the latch, and a later run would need a new release.
    StartInstance(root)->Run(0);
    EXPECT_EQ(Console().Count("callback GameCore.Workflow.Activities.WaitAll"), 1u);
    EXPECT_FALSE(wait->get_IsReleased());
    // The release left the count at 0. Two calls of UnSet take it to -2, so the Set that follows
    // gets no further than -1, short of the one waiter.
    signal->UnSet();
    signal->UnSet();
    signal->Set();  // -1: no release
    EXPECT_FALSE(wait->get_IsReleased());
}

TEST_F(ActivitiesTest, AWaiterDestroyedDuringAReleaseIsNotCalledByIt) {
    // The first waiter's release drops the tree that holds the second one (its WaitAll goes
    // and unsubscribes); the release goes on with the third.
    struct Waiter : gamecore::Object {
        // Lets a test run its own code in the middle of a release, between one waiter and the
        // next.
        std::function<void()> onRelease;
        int released = 0;
        void OnReleased(const std::shared_ptr<Signal>&) {
            ++released;
            if (onRelease) onRelease();
        }
    };
    auto signal = Signal::Declare(std::string("S"));
    auto first = std::make_shared<Waiter>();
    auto third = std::make_shared<Waiter>();
    signal->add_Released<&Waiter::OnReleased>(first.get());
    auto dropped = std::make_shared<WaitAll>(std::string("S"));
    signal->add_Released<&Waiter::OnReleased>(third.get());
    // Captures the test's variable by reference, because clearing that last reference is what
    // destroys the WaitAll while the release is under way.
    first->onRelease = [&dropped] { dropped = nullptr; };
    // Three waiters are subscribed, so the third Set starts the release. The number drops to two
    // during it, and the count still goes back to 0.
    signal->Set();
    signal->Set();
    signal->Set();
    EXPECT_EQ(dropped, nullptr);
    EXPECT_EQ(first->released, 1);
    EXPECT_EQ(third->released, 1);
    EXPECT_EQ(signal->get_Waiters(), 2);
    EXPECT_EQ(signal->get_Count(), 0);
    // These waiters have no destructor that unsubscribes them, so the test removes the raw
    // pointers before they are destroyed.
    signal->remove_Released<&Waiter::OnReleased>(first.get());
    signal->remove_Released<&Waiter::OnReleased>(third.get());
}

// ---- simulation ticks ----

struct Ticker : SimulationTick {
    using SimulationTick::SimulationTick;
    // Holds the frame number of each tick. The test sets the frame before each pass, so the list
    // tells when a tick came and not just how often.
    std::vector<int> ticks;
    int frame = 0;
    bool closeOnTick = false;
    // Does nothing, so the activity stays active after it is executed and remains in the tick list
    // until it is closed or faulted.
    void OnExecute(const ContextPtr&) override {}
    void Tick(float) override {
        // Recorded before closing, so a tick that closes itself is still counted.
        ticks.push_back(frame);
        if (closeOnTick) Close();
    }
};

TEST_F(ActivitiesTest, TicksFollowThePeriodWithCarriedOvershoot) {
    struct Row {
        float period, dt;
        std::vector<int> ticks;
    };
    // The countdown starts at 0, loses dt in each pass, ticks when it is below zero and then gains
    // one period. For 0.25 and 0.125: frame 1 gives -0.125, a tick, and 0.125 left; frame 2 gives
    // exactly 0 and no tick; frame 3 ticks again. With dt 0.375 the debt grows, but a pass ticks
    // at most once.
    const Row rows[] = {{0.25f, 0.125f, {1, 3, 5}}, {0.25f, 0.375f, {1, 2, 3, 4, 5, 6}}, {0.1f, 0.1f, {1, 2, 3, 4, 5, 6}},
                        {std::numeric_limits<float>::quiet_NaN(), 0.1f, {}}};
    for (const Row& row : rows) {
        // The tickers of earlier rows are still active, so the state is reset to keep them out of
        // this row's passes.
        gamecore::InitializeModuleState();
        auto ticker = std::make_shared<Ticker>(row.period);
        // The countdown starts at 0 whatever the period is, so it is set to NaN as well. NaN is
        // never less than zero, and the ticker never comes due.
        if (std::isnan(row.period)) ticker->set_TimeUntilNextTick(row.period);
        StartInstance(MakeParent("R", {ticker}, true))->Run(0);
        for (int frame = 1; frame <= 6; ++frame) {
            ticker->frame = frame;
            SimulationTick::TickAll(row.dt);
        }
        EXPECT_EQ(ticker->ticks, row.ticks) << "period " << row.period << " dt " << row.dt;
    }
}

TEST_F(ActivitiesTest, ATickThatClosesItselfIsNotTickedAgainAndASecondRunWaitsForTheFirst) {
    auto ticker = std::make_shared<Ticker>(0.1f);
    ticker->closeOnTick = true;
    StartInstance(MakeParent("R", {ticker}, true))->Run(0);
    // This pass ticks and closes the activity; the next one finds the list empty and adds no
    // second tick.
    SimulationTick::TickAll(0.1f);
    SimulationTick::TickAll(0.1f);
    EXPECT_EQ(ticker->ticks.size(), 1u);
    EXPECT_TRUE(gamecore::Workflow().activeTicks.Empty());

    // Scheduled twice at once: one run at a time, each ticked once a pass.
    Console().Clear();
    auto again = std::make_shared<Ticker>(0.1f);
    again->closeOnTick = true;
    // The same object is listed twice, so its second run is queued while the first is active. The
    // run after the first tick is what begins it.
    auto root = MakeParent("R2", {again, again}, true);
    auto instance = StartInstance(root);
    instance->Run(0);
    again->frame = 1;
    SimulationTick::TickAll(0.1f);
    EXPECT_FALSE(again->IsActive()) << "the first run ended";
    instance->Run(0);
    EXPECT_TRUE(again->IsActive()) << "the second run began";
    again->frame = 2;
    SimulationTick::TickAll(0.1f);
    // One entry for each frame: two runs active together would have given frame 1 twice.
    EXPECT_EQ(again->ticks, (std::vector<int>{1, 2}));
    EXPECT_FALSE(again->IsActive());
    EXPECT_EQ(Console().Count("callback GameCore.Workflow.Activities.SimulationTick"), 2u);
}

TEST_F(ActivitiesTest, AFaultedTickLeavesTheTickListWithoutClosing) {
    auto ticker = std::make_shared<Ticker>(0.1f);
    auto parent = MakeParent("P", {ticker});
    StartInstance(MakeParent("R", {parent}, true))->Run(0);
    // The activity must be in the tick list at this point, or its absence after the fault would
    // prove nothing.
    ASSERT_TRUE(ticker->IsActive());
    // The fault is raised on the parent from outside any run. The ticker below it must become
    // inactive without its Close being called, which the missing "Closing" lines confirm.
    parent->Context()->Fault(gamecore::InvalidOperationError("x"), parent);
    SimulationTick::TickAll(0.1f);
    EXPECT_TRUE(ticker->ticks.empty());
    EXPECT_FALSE(ticker->IsActive());
    EXPECT_EQ(Console().Count("CS: Closing activity"), 0u);
}

TEST_F(ActivitiesTest, ATickClosedByAnEarlierTickOfThePassIsCountedDownButNotTicked) {
    struct Closer : Ticker {
        using Ticker::Ticker;
        std::shared_ptr<SimulationTick> target;
        void Tick(float elapsed) override {
            Ticker::Tick(elapsed);
            // Closes another activity of the same pass after this tick has been recorded.
            target->Close();
        }
    };
    auto closer = std::make_shared<Closer>(0.1f);
    auto closed = std::make_shared<Ticker>(0.1f);
    auto late = std::make_shared<Ticker>(0.1f);
    closer->target = closed;
    // The order of the children is the order of the pass, so the closer has its turn before its
    // target, and the third ticker shows that the walk continues.
    StartInstance(MakeParent("R", {closer, closed, late}, true))->Run(0);
    SimulationTick::TickAll(0.1f);
    EXPECT_EQ(closer->ticks.size(), 1u);
    EXPECT_TRUE(closed->ticks.empty()) << "closed since the pass began";
    // The countdown began at 0 and lost one dt of 0.1. A tick would have added the period and
    // brought it back to 0.
    EXPECT_FLOAT_EQ(closed->get_TimeUntilNextTick(), -0.1f) << "the pass still counts its time down";
    EXPECT_EQ(late->ticks.size(), 1u) << "the pass goes on after it";
    EXPECT_FALSE(closed->IsActive());
}

// The host may run a whole update from inside an engine call a tick makes: the pass that
// update begins is nested in the outer one, and neither forgets what closed in the other.
TEST_F(ActivitiesTest, ANestedPassKeepsTheOuterPassFromTickingWhatClosedDuringEither) {
    struct Scripted : Ticker {
        using Ticker::Ticker;
        std::function<void()> onTick;
        void Tick(float elapsed) override {
            Ticker::Tick(elapsed);
            // The function is taken out before it is called. The nested pass ticks this activity
            // again, and with the function still in place it would start pass after pass without
            // end.
            if (auto run = std::exchange(onTick, nullptr)) run();  // once
        }
    };
    // A period of 1.0 is far longer than the 0.1 of a pass. Each ticker is due at its first
    // countdown, and after a tick it is not due again in either pass.
    auto first = std::make_shared<Scripted>(1.0f);
    auto nesting = std::make_shared<Scripted>(1.0f);
    auto third = std::make_shared<Scripted>(1.0f);
    auto closer = std::make_shared<Scripted>(1.0f);
    auto fifth = std::make_shared<Scripted>(1.0f);
    first->onTick = [&] { third->Close(); };
    nesting->onTick = [] { SimulationTick::TickAll(0.1f); };
    closer->onTick = [&] { fifth->Close(); };
    StartInstance(MakeParent("R", {first, nesting, third, closer, fifth}, true))->Run(0);
    first->frame = nesting->frame = closer->frame = 1;
    // In the outer pass the first ticker closes the third, and then the second starts the nested
    // pass. There the second ticks again and the fourth closes the fifth. Back in the outer pass,
    // the third and fifth must stay unticked and the fourth is no longer due.
    SimulationTick::TickAll(0.1f);
    EXPECT_EQ(first->ticks.size(), 1u);
    EXPECT_EQ(nesting->ticks.size(), 2u) << "once in each pass: it was still due when the nested pass began";
    EXPECT_EQ(closer->ticks.size(), 1u) << "in the nested pass, and not due any more in the outer one";
    EXPECT_TRUE(third->ticks.empty()) << "closed earlier in the outer pass";
    EXPECT_TRUE(fifth->ticks.empty()) << "closed in the nested pass";
    EXPECT_FALSE(third->IsActive());
    EXPECT_FALSE(fifth->IsActive());
}

TEST_F(ActivitiesTest, AFailingTickFaultsItsOwnRunOnceAndThePassGoesOn) {
    struct Failing : Ticker {
        using Ticker::Ticker;
        void Tick(float elapsed) override {
            // Records the tick before throwing, so the size of the list shows how often the
            // failing tick was called.
            Ticker::Tick(elapsed);
            gamecore::Throw<gamecore::InvalidOperationError>("no tick");
        }
    };
    auto failing = std::make_shared<Failing>(0.1f);
    auto sibling = std::make_shared<Ticker>(0.1f);   // same run: it goes with the fault
    auto elsewhere = std::make_shared<Ticker>(0.1f);  // another instance's: it ticks on
    auto faulted = StartInstance(MakeParent("R1", {failing, sibling}, true));
    faulted->Run(0);
    StartInstance(MakeParent("R2", {elsewhere}, true))->Run(0);
    Console().Clear();
    // With period and dt equal, a ticker is due in each of the three passes. That the failing one
    // ticks once is therefore the effect of the fault, not of its countdown.
    for (int frame = 1; frame <= 3; ++frame) {
        elsewhere->frame = frame;
        SimulationTick::TickAll(0.1f);
    }
    EXPECT_EQ(failing->ticks.size(), 1u) << "it ticks no more";
    EXPECT_TRUE(sibling->ticks.empty()) << "its run faulted before its turn";
    EXPECT_EQ(elsewhere->ticks, (std::vector<int>{1, 2, 3}));
    // Three passes leave one fault and one instance line. The sibling goes out of the tick list
    // without a line of its own.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Faulted activity GameCore.Workflow.Activities.SimulationTick: "
                                                     "System.InvalidOperationException: no tick",
                                                     "Workflow Instance Faulted: R1"}));
    EXPECT_EQ(faulted->get_RootContext()->get_Status(), ActivityExecutionStatus::Faulted);
    EXPECT_FALSE(failing->IsActive());
    EXPECT_FALSE(sibling->IsActive());
}

// ---- variables and arguments ----

TEST_F(ActivitiesTest, ArgumentsReadAndWriteTheSharedVariableAtTheMomentOfUse) {
    using namespace GameCore::Workflow;
    auto counter = std::make_shared<Variable<int32_t>>(5);
    // Binding an InOutArgument keeps the variable's value of 5. Both arguments share that
    // variable, so the 6 written through one is read through the other.
    InOutArgument<int32_t> up(counter), down(counter);
    up.Set(up.Get() + 1);
    EXPECT_EQ(down.Get(), 6);

    auto session = std::make_shared<Variable<int64_t>>(42);
    InArgument<int64_t> reader(session);
    OutArgument<int64_t> writer(session);  // binding resets the variable
    EXPECT_EQ(reader.Get(), 0);
    writer.Set(7);
    EXPECT_EQ(reader.Get(), 7);

    auto object = std::make_shared<Variable<std::shared_ptr<gamecore::Object>>>();
    InArgument<std::shared_ptr<gamecore::Object>> objectIn(object);
    OutArgument<std::shared_ptr<gamecore::Object>> objectOut(object);
    EXPECT_EQ(objectIn.Get(), nullptr);
    auto value = std::make_shared<gamecore::Object>();
    objectOut.Set(value);
    EXPECT_EQ(objectIn.Get(), value);  // the same object, not a copy

    float attribute = 1.5f;
    // The handler captures the attribute by reference and runs at each Get, so the result follows
    // later changes: 1.5 gives 3, and 4 gives 8.
    InArgument<float> computed(InArgumentHandler<float>([&] { return attribute * 2; }));
    EXPECT_FLOAT_EQ(computed.Get(), 3.0f);
    attribute = 4;
    EXPECT_FLOAT_EQ(computed.Get(), 8.0f);

    struct Source : gamecore::Object {
        float Limit() { return 9; }
    };
    auto source = std::make_shared<Source>();
    // Binding to a method does not keep the object alive. Once the test drops its reference, Get
    // throws the null-reference error instead of calling into a destroyed object.
    InArgument<float> bound(InArgumentHandler<float>::Bind<&Source::Limit>(source));
    EXPECT_FLOAT_EQ(bound.Get(), 9.0f);
    source.reset();
    EXPECT_THROW(bound.Get(), gamecore::NullReferenceError);
    EXPECT_STREQ(counter->FullTypeName(), "GameCore.Workflow.Variable<System.Int32>");
}

}  // namespace
}  // namespace gamecore::testing
