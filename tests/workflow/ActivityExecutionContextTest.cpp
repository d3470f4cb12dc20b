/*
 * Checks how workflow execution contexts move between Executing, Closed and Faulted, and what they
 * let go of on the way. The tests build a small tree of probe elements, start an instance on its
 * root, run it with Run(0), then end a wait, cancel, fault or stop something. Results are read
 * from the exact order of trace lines, from the state of contexts and, for ownership, from weak
 * pointers that must expire. Console and module state are shared, so a test that compares traces
 * has to clear or take earlier lines first. The last tests end a run from inside its own set-up,
 * through probes that make a hash call at a chosen moment.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Errors.h"
#include "core/Hash.h"
#include "support/HostActs.h"
#include "workflow/WorkflowFixture.h"

namespace gamecore::testing {
namespace {

// One row of the table test. The lambda in run makes its own state checks, and trace holds the
// full expected output in order, so an extra, lost or swapped line fails the row just as a wrong
// status does.
struct ContextCase {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> trace;
};

struct ContextRulesTest : WorkflowTest {};

// Each row builds its own tree and the loop at the end compares the trace. An ASSERT inside a row
// returns from that row's lambda and not from the test, so the trace comparison and the later rows
// still run.
TEST_F(ContextRulesTest, TableOfContextRules) {
    const std::vector<ContextCase> cases = {
        {"self-closing element: the parent's callback runs between the status change and Close",
         [] {
             // A ends by itself during the run and P waits for nothing else, so one Run(0)
             // completes the instance. "callback A" stands before "CS: Closing activity A" because
             // the parent is told before the child's Close runs. P's closing line comes twice
             // here, around the completion line, since P is the root; in the rows where P sits
             // below R it comes once.
             auto a = MakeProbe("A");
             auto instance = StartInstance(MakeParent("P", {a}));
             instance->Run(0);
             EXPECT_FALSE(instance->get_IsRunning());
             EXPECT_TRUE(WorkflowInstance::Running().empty());
         },
         {"CS: Executing activity P", "CS: Executing activity A", "callback A", "CS: Closing activity P",
          "Workflow Instance Completed: P", "CS: Closing activity P", "CS: Closing activity A"}},

        {"bookmark wait: the context stays Executing until the element ends its own wait",
         [] {
             // The second argument makes the probe wait on a bookmark of its own, which is why the
             // context is still Executing with one bookmark after Run returns.
             auto w = MakeProbe("W", true);
             auto instance = StartInstance(MakeParent("P", {w}));
             instance->Run(0);
             ASSERT_TRUE(w->Context());
             EXPECT_EQ(w->Context()->get_Status(), ActivityExecutionStatus::Executing);
             EXPECT_EQ(w->Context()->get_Bookmarks().size(), 1u);
             // Splits the trace, so the expected list also proves that nothing after this marker
             // happened during Run.
             gamecore::Trace("-- release");
             // W's closing line comes twice: this direct call ends the wait, which makes the
             // context close the element as well. The last row ends the same kind of wait through
             // the bookmark itself and gets the line once.
             w->Close();
             EXPECT_FALSE(instance->get_IsRunning());
         },
         {"CS: Executing activity P", "CS: Executing activity W", "-- release", "callback W", "CS: Closing activity P",
          "Workflow Instance Completed: P", "CS: Closing activity P", "CS: Closing activity W",
          "CS: Closing activity W"}},

        {"cancel before run: Close runs at the cancellation, Execute never",
         [] {
             auto a = MakeProbe("A");
             auto b = MakeProbe("B");
             // P waits on its own bookmark so that it outlives both children; otherwise it would
             // complete once its pending list was empty.
             auto p = MakeProbe("P", true);
             p->declared = {a, b};
             p->onExecute = [](Probe& self, const ContextPtr& ctx) {
                 // A runs first and ends at once, so this callback fires while B is still queued.
                 // It closes B without running it. B's closing line precedes A's because the
                 // callback comes ahead of the Close of the child that triggered it.
                 auto cancelOthers = CompletionCallback::Bind<&Probe::CancelOthers>(self.SharedAs<Probe>());
                 ctx->ScheduleActivity(self.declared[0], cancelOthers);
                 ctx->ScheduleActivity(self.declared[1], cancelOthers);
             };
             auto instance = StartInstance(p);
             instance->Run(0);
             EXPECT_EQ(b->closes, 1);
             EXPECT_TRUE(p->Context()->get_Children().empty());
         },
         {"CS: Executing activity P", "CS: Executing activity A", "CS: Closing activity B", "CS: Closing activity A"}},

        {"the same element scheduled twice: pending once, the second close finds no callback",
         [] {
             auto x = MakeProbe("X");
             auto p = MakeProbe("P");
             p->declared = {x};
             p->onExecute = [](Probe& self, const ContextPtr& ctx) {
                 // Each call adds a child context, yet the pending list holds the element once.
                 // When the first run of X ends, nothing is pending, so P closes although a second
                 // X is still queued. That run then executes and closes, but leaves no second
                 // "callback X" line.
                 ctx->ScheduleActivity(self.declared[0], self.Callback());
                 ctx->ScheduleActivity(self.declared[0], self.Callback());
                 EXPECT_EQ(ctx->get_Pending().size(), 1u);
                 EXPECT_EQ(ctx->get_Children().size(), 2u);
             };
             // R waits on its own bookmark, so the end of P does not end the instance and the
             // second run of X still gets its turn.
             auto root = MakeParent("R", {p}, true);
             auto instance = StartInstance(root);
             instance->Run(0);
             EXPECT_TRUE(instance->get_IsRunning());
         },
         {"CS: Executing activity R", "CS: Executing activity P", "CS: Executing activity X", "callback X",
          "callback P", "CS: Closing activity P", "CS: Closing activity X", "CS: Executing activity X",
          "CS: Closing activity X"}},

        {"a context held after its instance has gone finds no instance and schedules nothing",
         [] {
             auto w = MakeProbe("W", true);
             auto instance = StartInstance(MakeParent("P", {w}));
             instance->Run(0);
             // A strong reference to the context does not keep its instance alive, as the null
             // get_Instance further down shows.
             ContextPtr kept = w->Context();
             ASSERT_TRUE(kept);
             EXPECT_EQ(kept->get_Instance(), instance);
             instance->Stop();
             instance.reset();  // the last reference: the instance goes, the context stays
             EXPECT_EQ(kept->get_Instance(), nullptr);
             EXPECT_THROW(kept->ScheduleActivity(MakeProbe("Late")), gamecore::InvalidOperationError);
         },
         {"CS: Executing activity P", "CS: Executing activity W", "CS: Closing activity P",
          "CS: Closing activity W"}},

        {"scheduling a null element changes nothing, not even the callback",
         [] {
             auto w = MakeProbe("W", true);
             auto p = MakeProbe("P");
             p->declared = {w};
             p->onExecute = [](Probe& self, const ContextPtr& ctx) {
                 ctx->ScheduleActivity(self.declared[0], self.Callback());
                 // This call passes no callback, so if null were handled like an element it could
                 // wipe the completion set one line earlier. The two checks that follow show that
                 // neither the completion nor the child list changed.
                 ctx->ScheduleActivity(nullptr);
                 EXPECT_TRUE(static_cast<bool>(ctx->get_Completion()));
                 EXPECT_EQ(ctx->get_Children().size(), 1u);
             };
             StartInstance(p)->Run(0);
         },
         {"CS: Executing activity P", "CS: Executing activity W"}},

        {"CancelChildren on an Executing context: it closes during the first child's cancellation",
         [] {
             auto w1 = MakeProbe("W1", true);
             auto w2 = MakeProbe("W2", true);
             // P has no wait of its own, so its life depends entirely on W1 and W2. That is what
             // lets it close in the middle of the cancellation.
             auto p = MakeParent("P", {w1, w2});
             auto root = MakeParent("R", {p}, true);
             StartInstance(root)->Run(0);
             gamecore::Trace("-- cancel");
             // The pending list is already empty while W1 is being cancelled, so P counts as done:
             // R's callback and P's Close come before the closing lines of W1 and W2. No "callback
             // W1" or "callback W2" appears, because cancelled children do not report to their
             // parent. Code that runs after this call must expect P to be closed.
             p->Context()->CancelChildren();
         },
         {"CS: Executing activity R", "CS: Executing activity P", "CS: Executing activity W1",
          "CS: Executing activity W2", "-- cancel", "callback P", "CS: Closing activity P", "CS: Closing activity W1",
          "CS: Closing activity W2"}},

        {"fault with running children: the subtree is marked Faulted, gives up its waits, closes nothing",
         [] {
             auto w1 = MakeProbe("W1", true);
             auto w2 = MakeProbe("W2", true);
             auto p = MakeParent("P", {w1, w2});
             auto root = MakeParent("R", {p}, true);
             auto instance = StartInstance(root);
             instance->Run(0);
             // The contexts are held before the fault because it empties the child lists, and
             // their final state has to be read afterwards.
             ContextPtr pc = p->Context();
             ContextPtr c1 = w1->Context();
             ContextPtr c2 = w2->Context();
             gamecore::Trace("-- fault");
             pc->Fault(gamecore::InvalidOperationError("boom"), p);
             for (const auto& ctx : {pc, c1, c2}) {
                 EXPECT_EQ(ctx->get_Status(), ActivityExecutionStatus::Faulted);
                 EXPECT_TRUE(ctx->get_Bookmarks().empty());
                 EXPECT_TRUE(ctx->get_Children().empty());
             }
             // Faulted elements are told through abandoned and not through Close, so the close
             // counters stay at zero and the trace has no closing line after the marker.
             EXPECT_TRUE(w1->abandoned && w2->abandoned && p->abandoned);
             EXPECT_EQ(w1->closes + w2->closes + p->closes, 0);
             EXPECT_TRUE(root->Context()->get_Children().empty());
             EXPECT_EQ(root->Context()->get_Status(), ActivityExecutionStatus::Faulted);  // the fault climbed
             // A fault that reaches the root does not end the instance; it has to be stopped
             // separately.
             EXPECT_TRUE(instance->get_IsRunning());
         },
         {"CS: Executing activity R", "CS: Executing activity P", "CS: Executing activity W1",
          "CS: Executing activity W2", "-- fault",
          "CS: Faulted activity P: System.InvalidOperationException: boom", "Workflow Instance Faulted: R"}},

        {"fault of a child still in the run queue: it is skipped when it comes up",
         [] {
             auto a = MakeProbe("A");
             auto p = MakeProbe("P");
             p->declared = {a};
             p->onExecute = [](Probe& self, const ContextPtr& ctx) {
                 // A is queued here and the throw follows in the same Execute, so the fault hits a
                 // child that has not begun. The queue is empty after Run and A has no executing
                 // line: its entry was taken out and passed over.
                 ctx->ScheduleActivity(self.declared[0], self.Callback());
                 gamecore::Throw<gamecore::ArgumentError>("bad {0}", 7);
             };
             auto root = MakeParent("R", {p}, true);
             auto instance = StartInstance(root);
             instance->Run(0);
             EXPECT_EQ(instance->QueueLength(), 0u);
             EXPECT_TRUE(instance->get_IsRunning());
         },
         {"CS: Executing activity R", "CS: Executing activity P",
          "CS: Faulted activity P: System.ArgumentException: bad 7", "Workflow Instance Faulted: R"}},

        {"root fault: traced by the instance once; it stays running and runs nothing more",
         [] {
             auto root = MakeProbe("X");
             root->onExecute = [](Probe&, const ContextPtr&) {
                 gamecore::Throw<gamecore::InvalidOperationError>("no");
             };
             auto instance = StartInstance(root);
             instance->Run(0);
             // The second Run must add nothing to the trace, neither another executing line nor
             // another fault line.
             instance->Run(0);
             EXPECT_TRUE(instance->get_IsRunning());
             EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
             EXPECT_EQ(instance->get_RootContext()->get_Status(), ActivityExecutionStatus::Faulted);
             // Stop still closes a faulted root, which accounts for the closing line at the end.
             // The root's fault itself shows up as the instance's line alone, without a "CS:
             // Faulted activity" line.
             instance->Stop();
         },
         {"CS: Executing activity X", "Workflow Instance Faulted: X", "CS: Closing activity X"}},

        {"a callback that throws inside the child's close faults the child, which is not closed, and the instance",
         [] {
             auto a = MakeProbe("A");
             auto p = MakeProbe("P", true);
             p->declared = {a};
             struct Thrower : gamecore::Object {
                 // Runs as A's completion callback, between A's status change and A's Close. The
                 // exception therefore prevents that Close, which is why a->closes stays 0, and
                 // the fault is charged to A although the failing code belongs to neither A nor P.
                 void Fail(const ContextPtr&, const ElementPtr&) {
                     gamecore::Throw<gamecore::InvalidOperationError>("callback failed");
                 }
             };
             auto thrower = std::make_shared<Thrower>();
             // Capturing the pointer keeps the thrower alive as long as P keeps this lambda, so
             // the bound callback has its target when A ends.
             p->onExecute = [thrower](Probe& self, const ContextPtr& ctx) {
                 ctx->ScheduleActivity(self.declared[0], CompletionCallback::Bind<&Thrower::Fail>(thrower));
             };
             StartInstance(p)->Run(0);
             EXPECT_EQ(a->closes, 0);
         },
         {"CS: Executing activity P", "CS: Executing activity A",
          "CS: Faulted activity A: System.InvalidOperationException: callback failed", "Workflow Instance Faulted: P"}},

        {"closing a bookmark twice changes nothing the second time",
         [] {
             auto w = MakeProbe("W", true);
             auto root = MakeParent("R", {w}, true);
             StartInstance(root)->Run(0);
             // Taken before the first Close, so that both calls reach the same object whatever the
             // probe does with its own member.
             auto bookmark = w->bookmark;
             ContextPtr wc = w->Context();
             bookmark->Close();
             bookmark->Close();
             EXPECT_EQ(wc->get_Status(), ActivityExecutionStatus::Closed);
         },
         {"CS: Executing activity R", "CS: Executing activity W", "callback W", "CS: Closing activity W"}},
    };

    for (const ContextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows leave their instance running, and the root fault row expects exactly one
        // running instance, so the module state must start afresh for each row. Clearing the
        // console afterwards also drops any line written during the reset.
        gamecore::InitializeModuleState();
        Console().Clear();
        c.run();
        EXPECT_EQ(TakeTrace(), c.trace);
    }
}

TEST_F(ContextRulesTest, DescendantClosesNormallyWhileItsLastChildIsMarkedFaulted) {
    // P waits on its bookmark and on child Q; Q waits only for its child W. When P's fault
    // has reached the root, W is marked first; Q then has nothing pending and closes
    // normally before it is marked.
    auto w = MakeProbe("W", true);
    auto q = MakeParent("Q", {w});
    auto p = MakeParent("P", {q}, true);
    auto root = MakeParent("R", {p}, true);
    StartInstance(root)->Run(0);
    ContextPtr qc = q->Context();
    // Drops the lines of the start-up, so the comparison covers the fault alone.
    Console().Clear();
    p->Context()->Fault(gamecore::InvalidOperationError("x"), p);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Faulted activity P: System.InvalidOperationException: x",
                                                     "callback Q", "CS: Closing activity Q",
                                                     "Workflow Instance Faulted: R"}));
    // The normal close shown in the trace is not Q's last state: the marking goes on and
    // overwrites it with Faulted. Code that sees Q's callback must not take Closed as final here.
    EXPECT_EQ(qc->get_Status(), ActivityExecutionStatus::Faulted);
    // W was marked and not closed, which also explains why the trace has no "callback W".
    EXPECT_EQ(w->closes, 0);
}


TEST_F(ContextRulesTest, AReferenceKeepsAnEndedContextAndAWeakOneFindsItGoneAfterwards) {
    auto w = MakeProbe("W", true);
    auto root = MakeParent("R", {w}, true);
    auto instance = StartInstance(root);
    instance->Run(0);
    // The weak pointer watches the context's lifetime without prolonging it; held is then the one
    // strong reference the test controls.
    GameCore::Workflow::ContextWeakPtr weak = w->Context();
    ContextPtr held = w->Context();
    w->bookmark->Close();  // W ends; its parent and the queue let go of it
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock(), held);
    // An ended context that is still held keeps its answers: the final status, its element and,
    // while the instance lives, the instance.
    EXPECT_EQ(held->get_Status(), ActivityExecutionStatus::Closed);
    EXPECT_EQ(held->get_Element(), w);
    EXPECT_EQ(held->get_Instance(), instance);
    held = nullptr;
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.lock(), nullptr);

    // A context held past its instance no longer finds it, and schedules nothing more.
    ContextPtr rootContext = root->Context();
    instance->Stop();
    instance = nullptr;
    EXPECT_EQ(rootContext->get_Instance(), nullptr);
    EXPECT_THROW(rootContext->ScheduleActivity(MakeProbe("X")), InvalidOperationError);
}

/// A probe whose text may change, so that it keeps neither its text nor its lines.
struct RenamedProbe : Probe {
    using Probe::Probe;
    [[nodiscard]] std::string_view KeptText() const override { return {}; }
};

// Close is called on a bare element without any instance, since only the trace line matters. A
// text or line kept from the first call would show A again after the rename.
TEST_F(ContextRulesTest, AnElementWhoseTextChangesIsTracedWithItsCurrentText) {
    auto probe = std::make_shared<RenamedProbe>("A");
    probe->Close();
    probe->name = "B";
    probe->Close();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Closing activity A", "CS: Closing activity B"}));
}

TEST_F(ContextRulesTest, ABookmarkNamesItsOwnerWhileItIsOpenAndTheOwnerRuns) {
    // Open: its owner. Closed, given up by a fault, or its owner gone: none.
    auto w = MakeProbe("W", true);
    auto instance = StartInstance(MakeParent("P", {w}));
    instance->Run(0);
    std::shared_ptr<Bookmark> bookmark = w->bookmark;
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmark->get_Owner(), w->Context());
    w->Close();
    // The test still holds the bookmark here, so the null owner comes from its closing and not
    // from the bookmark having gone.
    EXPECT_EQ(bookmark->get_Owner(), nullptr);

    auto faulting = MakeProbe("F", true);
    auto second = StartInstance(MakeParent("Q", {faulting}, true));
    second->Run(0);
    bookmark = faulting->bookmark;
    ASSERT_TRUE(bookmark);
    // The fault gives up the wait without closing F, a second way for a bookmark to lose its
    // owner.
    faulting->Context()->Fault(InvalidOperationError("x"), faulting);
    EXPECT_EQ(bookmark->get_Owner(), nullptr);
    second->Stop();

    // An element that leaves its bookmark open when its run is cancelled.
    struct Forgetful : Probe {
        using Probe::Probe;
        // Goes past Probe::Close straight to the base class, so the probe's handling of its
        // bookmark is skipped and the bookmark is still open after the run is cancelled.
        void Close() override { WorkflowElement::Close(); }
    };
    auto kept = std::make_shared<Forgetful>("K", true);
    auto third = StartInstance(MakeParent("R", {kept}, true));
    third->Run(0);
    bookmark = kept->bookmark;
    ASSERT_TRUE(bookmark);
    // Held weakly on purpose: a strong reference would keep the context alive and the case of a
    // vanished owner could not arise.
    GameCore::Workflow::ContextWeakPtr owner = kept->Context();
    EXPECT_EQ(bookmark->get_Owner(), owner.lock());
    third->Stop();
    third = nullptr;
    ASSERT_TRUE(owner.expired()) << "the owner has gone, the bookmark still open";
    EXPECT_EQ(bookmark->get_Owner(), nullptr);
    Console().Clear();
}

// ---- the elements a pending list holds ----

/// A probe that fails to declare its children the first time it is asked.
struct FailingOnceProbe : Probe {
    using Probe::Probe;
    bool failed = false;
    // The flag is set before the throw, so the failure happens once and a later call declares the
    // children as usual.
    void OnGetChildren(std::vector<ElementPtr>& children) override {
        if (!failed) {
            failed = true;
            throw InvalidOperationError("no children this time");
        }
        Probe::OnGetChildren(children);
    }
};

// Four ways an element can be left to the workflow alone. The pattern in each block is the same:
// the test drops its own pointer, keeps a weak one, and checks when that one expires.
TEST_F(ContextRulesTest, AnElementThatOnlyTheWorkflowHoldsLivesWhilePendingOrRunning) {
    // Whether the dump of the running workflows lists the element among a context's pending
    // children.
    const auto DumpedAsPending = [](const std::string& name) {
        // Throws away what was traced so far, so the search sees the dump alone. A caller loses
        // its earlier trace lines by asking.
        TakeTrace();
        WorkflowInstance::DumpAll();
        const std::vector<std::string> lines = TakeTrace();
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
                   // Matches the end of a line, whatever stands in front; 7 is the length of
                   // "Child: ". For the name "W" and a line of 10 characters such as "  Child: W",
                   // the comparison starts at 10 - 1 - 7 = 2. The size test comes first because
                   // the unsigned subtraction would wrap on a shorter line.
                   return line.size() >= name.size() + 7 && line.compare(line.size() - name.size() - 7, std::string::npos, "Child: " + name) == 0;
               }) != lines.end();
    };
    // Each element below is held by nothing but the workflow once its parent has scheduled
    // it: it lives while it is pending or runs, shows in the dump while pending, and goes
    // once every context of it has ended.
    {
        SCOPED_TRACE("declared, run, ended");
        auto w = MakeProbe("W", true);
        std::weak_ptr<Probe> weak = w;
        auto p = MakeProbe("P", true);
        p->declared = {w};
        p->onExecute = [](Probe& self, const ContextPtr& ctx) {
            // The local pointer carries the element through the clear and the scheduling call.
            // When the lambda returns, neither the parent nor the test holds it any more.
            ElementPtr child = self.declared[0];
            self.declared.clear();
            ctx->ScheduleActivity(child);
        };
        w = nullptr;
        auto instance = StartInstance(p);
        instance->Run(0);
        ASSERT_FALSE(weak.expired());
        EXPECT_TRUE(DumpedAsPending("W"));
        // The temporary from lock() keeps the element alive until the whole statement ends, so
        // Close can finish even though the workflow lets go of it meanwhile. The next line may
        // therefore expect it to be gone.
        weak.lock()->Close();
        EXPECT_TRUE(weak.expired()) << "its run over, nothing holds it";
        EXPECT_FALSE(DumpedAsPending("W"));
        instance->Stop();
    }
    {
        SCOPED_TRACE("its declaration fails: it stays pending");
        auto x = std::make_shared<FailingOnceProbe>("X");
        std::weak_ptr<Probe> weak = x;
        auto p = MakeProbe("P", true);
        p->declared = {x};
        p->onExecute = [](Probe& self, const ContextPtr& ctx) {
            ElementPtr child = self.declared[0];
            self.declared.clear();
            ctx->ScheduleActivity(child);  // throws: P faults
        };
        x = nullptr;
        // The weak pointer was made and the test's own pointer dropped before this start, so what
        // survives the fault below survives through the pending list.
        auto instance = StartInstance(p);
        instance->Run(0);
        ASSERT_TRUE(p->Context());
        EXPECT_EQ(p->Context()->get_Status(), ActivityExecutionStatus::Faulted);
        EXPECT_FALSE(weak.expired()) << "the pending list holds it again";
        EXPECT_TRUE(DumpedAsPending("X"));
        instance->Stop();
    }
    {
        SCOPED_TRACE("scheduled twice: the second run waits for the first");
        auto w = MakeProbe("W", true);
        std::weak_ptr<Probe> weak = w;
        auto p = MakeProbe("P", true);
        p->declared = {w};
        p->onExecute = [](Probe& self, const ContextPtr& ctx) {
            ElementPtr child = self.declared[0];
            self.declared.clear();
            // Both calls name the same element, so two contexts share it. P waits on its own
            // bookmark and, unlike P in the table row on double scheduling, is still there when
            // the first run ends.
            ctx->ScheduleActivity(child);
            ctx->ScheduleActivity(child);
        };
        w = nullptr;
        auto instance = StartInstance(p);
        instance->Run(0);
        ASSERT_FALSE(weak.expired());
        weak.lock()->Close();  // the first run ends; the second takes the element
        instance->Run(0);
        ASSERT_FALSE(weak.expired()) << "the second run holds it";
        // The first context has left the child list and the second is still in it.
        EXPECT_EQ(p->Context()->get_Children().size(), 1u);
        weak.lock()->Close();
        EXPECT_TRUE(weak.expired());
        instance->Stop();
    }
    {
        SCOPED_TRACE("scheduled without being declared");
        auto p = MakeProbe("P", true);
        std::weak_ptr<Probe> weak;
        p->onExecute = [&weak](Probe&, const ContextPtr& ctx) {
            // T is created inside Execute and is not among P's declared elements, so the workflow
            // is its sole holder once this lambda returns.
            auto t = MakeProbe("T", true);
            weak = t;
            ctx->ScheduleActivity(t);
        };
        auto instance = StartInstance(p);
        instance->Run(0);
        ASSERT_FALSE(weak.expired());
        EXPECT_TRUE(DumpedAsPending("T"));
        weak.lock()->Close();
        EXPECT_TRUE(weak.expired());
        instance->Stop();
    }
}

// ---- a run ended from inside an engine call of its own set-up ----

/// A probe that asks the engine for the hash of a name as it declares its children, or as
/// it makes its text.
struct AskingProbe : Probe {
    // The two pointers name the hash asked for at each moment, and null means that the moment
    // passes without a call. They are stored and not copied, so pass string literals or text that
    // outlives the probe.
    AskingProbe(std::string name, const char* asksWhenDeclaring, const char* asksForItsText = nullptr)
        : Probe(std::move(name)), declaring(asksWhenDeclaring), text(asksForItsText) {}
    const char* declaring;
    const char* text;
    void OnGetChildren(std::vector<ElementPtr>& children) override {
        // The hash value is thrown away; the call exists as a point where the test's host can step
        // in. It comes before the base adds the children, so the host acts while the declaration
        // is half done.
        if (declaring != nullptr) GameCore::Hash::Hash32Of(declaring);
        Probe::OnGetChildren(children);
    }
    [[nodiscard]] std::string ToString() const override {
        if (text != nullptr) GameCore::Hash::Hash32Of(text);
        return name;
    }
};

// Ends the run at three moments of the set-up: as the first child declares its children, as the
// second does, and as the first child's text is made. In the second of these A has already been
// handled, so its work must be undone too and not merely cut short.
TEST_F(ContextRulesTest, ARunEndedFromInsideAnEngineCallOfItsSetUpRunsNothingMoreAndRecordsNothing) {
    struct Case {
        const char* name;
        const char* hash;  // the engine call the host acts in
        // The host's action, given the root, the instance and the two children.
        std::function<void(Probe& root, WorkflowInstance& instance)> act;
    };
    const Case cases[] = {
        {"the parent cancelled while its first child declares its own", "A declares",
         [](Probe& root, WorkflowInstance&) { root.Context()->Cancel(); }},
        {"the instance stopped while the first child declares its own", "A declares",
         [](Probe&, WorkflowInstance& instance) { instance.Stop(); }},
        {"the parent cancelled while the second child declares its own", "B declares",
         [](Probe& root, WorkflowInstance&) { root.Context()->Cancel(); }},
        {"the parent cancelled while the first child's text is made", "A's text",
         [](Probe& root, WorkflowInstance&) { root.Context()->Cancel(); }},
        {"the instance stopped while the first child's text is made", "A's text",
         [](Probe&, WorkflowInstance& instance) { instance.Stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A makes a call at both of its moments, but the host acts at the one named by c.hash, so
        // the same two probes serve all the cases.
        auto a = std::make_shared<AskingProbe>("A", "A declares", "A's text");
        auto b = std::make_shared<AskingProbe>("B", "B declares");
        int executed = 0;
        a->onExecute = b->onExecute = [&executed](Probe&, const ContextPtr&) { ++executed; };
        auto root = MakeParent("R", {a, b}, true);
        auto instance = StartInstance(root);
        {
            // The host exists for this block alone, so the Run after it goes through without
            // interference.
            ActInHash host(c.hash, [&] { c.act(*root, *instance); });
            instance->Run(0);
            ASSERT_TRUE(ActInHash::Acted());
        }
        // A second run would pick up any child left behind in the queue, so the counter is read
        // after it and not before.
        instance->Run(0);
        EXPECT_EQ(executed, 0) << "neither child runs";
        // The root may have no context left after being stopped or cancelled, so the child list is
        // checked if there still is one.
        if (ContextPtr context = root->Context()) {
            EXPECT_TRUE(context->get_Children().empty()) << "no child is left recorded";
        }
        EXPECT_EQ(instance->QueueLength(), 0u);
        instance->Stop();
        Console().Clear();
    }
}

TEST_F(ContextRulesTest, AnInstanceStoppedOrDisposedWhileItsRootDeclaresItsChildrenDoesNotStart) {
    const struct {
        const char* name;
        // A pointer to member, so that Stop and Dispose go through the same steps.
        void (WorkflowInstance::*end)();
    } cases[] = {{"stopped", &WorkflowInstance::Stop}, {"disposed, as its runner's close does", &WorkflowInstance::Dispose}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<AskingProbe>("R", "R declares");
        root->declared = {MakeProbe("A")};
        root->wait = true;
        // Create and Start are separate here because the root declares its children during Start,
        // and the host has to be in place before that.
        auto instance = WorkflowInstance::Create(root);
        {
            ActInHash host("R declares", [&] { ((*instance).*c.end)(); });
            instance->Start();
            ASSERT_TRUE(ActInHash::Acted());
        }
        EXPECT_FALSE(instance->get_IsRunning());
        EXPECT_TRUE(WorkflowInstance::Running().empty());
        // Runs whatever is registered as running, which would reach the instance if the
        // interrupted start had left it there.
        WorkflowInstance::RunAll(0);
        EXPECT_EQ(root->Context(), nullptr) << "the root never ran";
        // The host has gone by now, so this start declares the children undisturbed. It shows that
        // neither way of ending the first attempt stops the instance from being started again.
        instance->Start();  // a later start runs it
        instance->Run(0);
        EXPECT_NE(root->Context(), nullptr);
        EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
        instance->Stop();
    }
}

}  // namespace
}  // namespace gamecore::testing
