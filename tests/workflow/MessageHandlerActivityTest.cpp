/*
 * Exercises workflow steps that wait for a bus message, from the subscription made when the step
 * runs to the end of its wait by message, cancellation or failure. A test starts a workflow
 * instance and runs it so the step subscribes, then posts and dispatches, and compares the step's
 * counters and the traced console lines with what it expects. The harder cases let the host act
 * from inside the hash that subscribing or unsubscribing asks for, so runs are closed or begun
 * halfway through that work. The last tests drive the engine frame by frame and read from the
 * trace in which frame a line was written. Order matters throughout: a message dispatched before
 * the step has run is lost to it, and clearing the console sets where a compared trace begins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnGridOrdered.h"
#include "bus/messages/PursuitMessages.h"
#include "core/Errors.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "gameplay/Engine.h"
#include "workflow/MessageHandlerActivity.h"
#include "support/EngineOverride.h"
#include "support/HostActs.h"
#include "types/EventGridPacket.h"
#include "workflow/Sequence.h"
#include "workflow/WorkflowFixture.h"
#include "world/Clock.h"
#include "world/Gameplay.h"

namespace gamecore::testing {
namespace {

using GameCore::Messenger;
using GameCore::Messages::OnEnterWorld;
using GameCore::Messages::OnPursuitBusted;

/// Waits for T; traces each message; optionally ends its wait from OnMessage or OnExecute.
template <typename T>
class Waiter : public GameCore::Workflow::Activities::MessageHandler<T> {
public:
    // With the default closeOnMessage the wait ends on the first message, so received stops at 1
    // however many follow. Passing false keeps the step subscribed, and received then counts each
    // message that reaches it.
    Waiter(std::string name, uint32_t port, bool closeOnMessage = true)
        : GameCore::Workflow::Activities::MessageHandler<T>(port), name(std::move(name)), closeOnMessage(closeOnMessage) {}
    std::string name;
    bool closeOnMessage;
    bool closeOnExecute = false;
    bool failOnExecute = false;
    int received = 0;
    int started = 0;  // OnExecute calls
    [[nodiscard]] std::string ToString() const override { return name; }
    // The count goes up before the step fails or closes, so a start that does not last is still
    // counted. If both flags are set the failure wins, since the throw leaves before Close.
    void OnExecute(const ContextPtr&) override {
        ++started;
        if (failOnExecute) gamecore::Throw<gamecore::InvalidOperationError>("no start");
        if (closeOnExecute) this->Close();
    }
    // The count and the trace come before Close, so the "message" line stands ahead of the
    // callback and closing lines that Close brings about.
    void OnMessage(const std::shared_ptr<T>&) override {
        ++received;
        gamecore::Trace("message {0}", name);
        if (closeOnMessage) this->Close();
    }
};

constexpr uint32_t kPort = 7;

struct MessageHandlerActivityTest : WorkflowTest {
    // Queues and dispatches in one go, so handlers have run when this returns. A test that wants
    // several messages in a single dispatch calls Messenger itself.
    static void Post(const std::shared_ptr<GameCore::Message>& message, uint32_t port = kPort) {
        Messenger::Post(message, port);
        Messenger::Dispatch();
    }
    /// The handlers subscribed to OnEnterWorld on the port.
    static size_t SubscribedToEnterWorld(uint32_t port = kPort) {
        size_t subscribed = 0;
        // The list is found by the hash of the class name, which is what lets the holders be cast
        // to the OnEnterWorld handler type below. With no list for that class the count stays 0;
        // otherwise the handlers of the holders on this port are added up.
        if (const auto* list = Messenger::HandlersOf(gchost::Hash32(OnEnterWorld::kFullName)))
            for (const auto& holder : *list)
                if (holder->get_Port() == port)
                    subscribed += static_cast<const GameCore::PortHandler<OnEnterWorld>&>(*holder).HandlerCount();
        return subscribed;
    }
};

TEST_F(MessageHandlerActivityTest, OnlyItsClassOnItsPortReachesItAndItsOwnCloseEndsTheWait) {
    auto waiter = std::make_shared<Waiter<OnEnterWorld>>("W", kPort);
    EXPECT_EQ(waiter->get_Port(), kPort);
    EXPECT_STREQ(waiter->FullTypeName(), "GameCore.Workflow.Activities.MessageHandler<GameCore.Messages.OnEnterWorld>");
    Post(std::make_shared<OnEnterWorld>());  // before Execute: lost for it
    StartInstance(MakeParent("R", {waiter}, true))->Run(0);
    Console().Clear();
    // The right class on the wrong port, then another class on the right port: both are
    // dispatched, and the count must still be 0.
    Post(std::make_shared<OnEnterWorld>(), kPort + 1);
    Post(std::make_shared<GameCore::Messages::OnEnterSafeHouse>());
    EXPECT_EQ(waiter->received, 0);
    Post(std::make_shared<OnEnterWorld>());
    // The post before this one ended the wait, so this one finds no subscription and received
    // stays at 1.
    Post(std::make_shared<OnEnterWorld>());
    EXPECT_EQ(waiter->received, 1);
    // One run gives two closing lines: the step's own Close writes one, and the run's context
    // closes the step once more as it ends. The parent's callback comes before both.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"message W", "callback W", "CS: Closing activity W",
                                                     "CS: Closing activity W"}));
    EXPECT_EQ(waiter->get_Bookmark(), nullptr);
}

TEST_F(MessageHandlerActivityTest, CancelledWaitWritesOneLineAndHearsNothingMore) {
    auto waiter = std::make_shared<Waiter<OnEnterWorld>>("W", kPort);
    auto root = MakeParent("R", {waiter}, true);
    StartInstance(root)->Run(0);
    Console().Clear();
    // Cancelling goes through the parent's context and not through the step's own Close, so the
    // step is closed once: a single line and no callback.
    root->Context()->CancelChildren();
    Post(std::make_shared<OnEnterWorld>());
    EXPECT_EQ(waiter->received, 0);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Closing activity W"}));

    auto never = std::make_shared<Waiter<OnEnterWorld>>("N", kPort);
    never->Close();  // never ran: only the line
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Closing activity N"}));
}

// Shows that a delivery goes on to a handler that was subscribed when it began, even if an earlier
// handler's work cancels it meanwhile. The cancellation counts from the next message on.
TEST_F(MessageHandlerActivityTest, ASecondHandlerCancelledDuringTheDeliveryStillGetsThatMessage) {
    auto a = std::make_shared<Waiter<OnEnterWorld>>("A", kPort);
    auto b = std::make_shared<Waiter<OnEnterWorld>>("B", kPort);
    auto root = MakeProbe("R", true);
    root->declared = {a, b};
    root->onExecute = [](Probe& self, const ContextPtr& ctx) {
        // Both children share this completion callback, so whichever ends first cancels the other.
        // Here A hears the message first, and its Close cancels B while the same message is still
        // being delivered.
        auto cancel = CompletionCallback::Bind<&Probe::CancelOthers>(self.SharedAs<Probe>());
        for (const auto& child : self.declared) ctx->ScheduleActivity(child, cancel);
    };
    StartInstance(root)->Run(0);
    Console().Clear();
    Post(std::make_shared<OnEnterWorld>());
    // By now A has closed and B is cancelled, so neither counts this second message and both stay
    // at 1.
    Post(std::make_shared<OnEnterWorld>());
    EXPECT_EQ(a->received, 1);
    EXPECT_EQ(b->received, 1);
    // B is closed twice: first by the cancellation inside A's Close, before A's own two lines,
    // then by its own Close when the message still reaches it. That last Close has no run left to
    // end, so it adds one line and no callback.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"message A", "CS: Closing activity B", "CS: Closing activity A",
                                                     "CS: Closing activity A", "message B", "CS: Closing activity B"}));
}

TEST_F(MessageHandlerActivityTest, OnExecuteMayEndTheRunAtOnceAndAFailedStartGivesUpItsSubscription) {
    auto quick = std::make_shared<Waiter<OnEnterWorld>>("Q", kPort);
    quick->closeOnExecute = true;
    auto failing = std::make_shared<Waiter<OnEnterWorld>>("F", kPort);
    failing->failOnExecute = true;
    StartInstance(MakeParent("R", {quick, failing}, true))->Run(0);
    // Posted after both steps are done, one closed in its OnExecute and one faulted there. Neither
    // may still be subscribed.
    Post(std::make_shared<OnEnterWorld>());
    // The counters never go down, so a sum of 0 means that neither step heard the message.
    EXPECT_EQ(quick->received + failing->received, 0);
    // Q runs its full course, callback and both closing lines, before F begins. F's failure then
    // climbs to R, which does not contain it, so the whole instance faults.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Executing activity R", "CS: Executing activity Q",
                                                     "callback Q", "CS: Closing activity Q", "CS: Closing activity Q",
                                                     "CS: Executing activity F",
                                                     "CS: Faulted activity F: System.InvalidOperationException: no start",
                                                     "Workflow Instance Faulted: R"}));
}

TEST_F(MessageHandlerActivityTest, ScheduledAgainWhileWaitingTheSecondRunWaitsForTheFirstToEnd) {
    // The second run left to wait, or cancelled while it waits: that cancellation closes
    // nothing of the first run.
    for (const bool cancelSecond : {false, true}) {
        SCOPED_TRACE(cancelSecond ? "the waiting run cancelled" : "the second run left to wait");
        auto waiter = std::make_shared<Waiter<OnEnterWorld>>("W", kPort);
        auto root = MakeProbe("R", true);
        root->declared = {waiter};
        // Scheduling the same step object twice gives the root two child contexts for one step, so
        // the two runs compete for one subscription and one bookmark.
        root->onExecute = [](Probe& self, const ContextPtr& ctx) {
            ctx->ScheduleActivity(self.declared[0], self.Callback());
            ctx->ScheduleActivity(self.declared[0], self.Callback());
        };
        auto instance = StartInstance(root);
        instance->Run(0);
        EXPECT_EQ(SubscribedToEnterWorld(), 1u) << "one run at a time";
        ASSERT_EQ(root->Context()->get_Children().size(), 2u);
        if (cancelSecond) {
            // Index 1 is the later schedule, the run still held back. Cancelling it must not reach
            // through the shared step object and drop the first run's subscription.
            root->Context()->get_Children().at(1)->Cancel();
            EXPECT_EQ(SubscribedToEnterWorld(), 1u) << "the first run still waits";
        }
        Post(std::make_shared<OnEnterWorld>());
        EXPECT_EQ(waiter->received, 1) << "one subscription, not two";
        instance->Run(0);  // the second run begins once the first has ended
        // If the second run was cancelled nothing is left to subscribe, so 0; otherwise it has
        // just begun its own wait, so 1.
        EXPECT_EQ(SubscribedToEnterWorld(), cancelSecond ? 0u : 1u);
        Post(std::make_shared<OnEnterWorld>());
        // Without the cancellation each run hears one post, 1 + 1 = 2. With it the second post
        // finds no handler and the count stays at 1.
        EXPECT_EQ(waiter->received, cancelSecond ? 1 : 2);
        EXPECT_TRUE(root->Context()->get_Children().empty()) << "both runs ended";
        instance->Stop();
    }
}

TEST_F(MessageHandlerActivityTest, EventAndEntrantLevelsCarryTheirReferences) {
    // A pointer of the entrant-level base type, so the event and the entrant are read through that
    // level and not through the derived step.
    GameCore::Activities::Entrant::MessageHandler<OnPursuitBusted>* entrantLevel = nullptr;
    struct Busted : GameCore::Activities::Entrant::MessageHandler<OnPursuitBusted> {
        using GameCore::Activities::Entrant::MessageHandler<OnPursuitBusted>::MessageHandler;
        void OnExecute(const ContextPtr&) override {}
        void OnMessage(const std::shared_ptr<OnPursuitBusted>&) override { Close(); }
    };
    // Both references are null on purpose: the getters must hand the nulls back, and the wait must
    // still work without an event or an entrant.
    auto busted = std::make_shared<Busted>(nullptr, nullptr, kPort);
    entrantLevel = busted.get();
    EXPECT_EQ(entrantLevel->get_Event(), nullptr);
    EXPECT_EQ(entrantLevel->get_Entrant(), nullptr);
    EXPECT_STREQ(busted->FullTypeName(), "GameCore.Activities.Entrant.MessageHandler<GameCore.Messages.OnPursuitBusted>");
    StartInstance(busted)->Run(0);
    Post(std::make_shared<OnPursuitBusted>(5));
    // The step is the root of its instance here, so its Close on the message completes the
    // instance.
    EXPECT_EQ(Console().Count("Workflow Instance Completed"), 1u);
}

// Each row interrupts a subscription at the point where the message class name is being hashed,
// when the step is executing but its wait has not begun.
TEST_F(MessageHandlerActivityTest, ClosedWhileTheEngineNamesItsMessageClassItLeavesNothingSubscribed) {
    struct Case {
        const char* name;
        // What the host does inside the hash of the waiter's subscription; the waiter runs
        // under `root` in `instance`.
        std::function<void(const std::shared_ptr<Probe>& root, const std::shared_ptr<WorkflowInstance>& instance,
                           const std::shared_ptr<Waiter<OnEnterWorld>>& waiter)>
            act;
        // Serves as the expected value three times below: for the subscriptions, the OnExecute
        // calls and the messages received.
        int runsLeft;  // runs of the waiter waiting afterwards
    };
    const Case cases[] = {
        {"its context cancelled", [](auto& root, auto&, auto&) { root->Context()->CancelChildren(); }, 0},
        {"its instance stopped", [](auto&, auto& instance, auto&) { instance->Stop(); }, 0},
        {"closed by itself", [](auto&, auto&, auto& waiter) { waiter->Close(); }, 0},
        {"its run faulted", [](auto& root, auto&, auto& waiter) {
             // Faults the run from outside through its context, naming the waiter as the element
             // that failed. It is the root's first and only child, hence index 0.
             root->Context()->get_Children().at(0)->Fault(gamecore::InvalidOperationError("failed"), waiter);
         }, 0},
        {"cancelled, then run again by another instance", [](auto& root, auto&, auto& waiter) {
             // The old run must be cancelled first. The new instance then asks for the same step
             // object while the old run's subscription is still on the call stack, so its run is
             // put off until that one has unwound.
             root->Context()->CancelChildren();
             StartInstance(waiter)->Run(0);
         }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiter = std::make_shared<Waiter<OnEnterWorld>>("W", kPort);
        auto root = MakeParent("R", {waiter}, true);
        auto instance = StartInstance(root);
        {
            // The scope ends the host's interference before the checks below, so later hashes of
            // the same name go through undisturbed.
            ActInHash host(OnEnterWorld::kFullName, [&] { c.act(root, instance, waiter); });
            instance->Run(0);
            ASSERT_TRUE(ActInHash::Acted()) << "the host acted inside the subscription's hash";
        }
        WorkflowInstance::RunAll(0);  // a run begun meanwhile has waited for the old one to end

        EXPECT_EQ(SubscribedToEnterWorld(), static_cast<size_t>(c.runsLeft));
        EXPECT_EQ(waiter->started, c.runsLeft) << "the wait begins only for a run still open";
        // Lets the message be counted without ending the wait, so the explicit Close below is what
        // ends a run that is left. In the first four rows no run is left, and that Close has
        // nothing to end.
        waiter->closeOnMessage = false;
        Post(std::make_shared<OnEnterWorld>());
        EXPECT_EQ(waiter->received, c.runsLeft);
        waiter->Close();
        // Stopped inside the loop so that no subscription or instance of this row carries over
        // into the counts of the next.
        instance->Stop();
        Console().Clear();
    }
}

TEST_F(MessageHandlerActivityTest, RunAgainFromInsideTheHashOfItsUnsubscriptionTheNewRunBeginsOnceTheOldHasEnded) {
    auto waiter = std::make_shared<Waiter<OnEnterWorld>>("W", kPort, false);
    auto root = MakeParent("R", {waiter}, true);
    StartInstance(root)->Run(0);
    ASSERT_EQ(SubscribedToEnterWorld(), 1u);
    std::shared_ptr<WorkflowInstance> again;
    {
        // Starts a second instance on the same step while the first run is still unsubscribing.
        // This Run cannot begin the wait yet, which is why Run is called again further down.
        ActInHash host(OnEnterWorld::kFullName, [&] {
            again = StartInstance(waiter);
            again->Run(0);
        });
        root->Context()->CancelChildren();  // the close unsubscribes, which asks the engine
        ASSERT_TRUE(ActInHash::Acted());
    }
    EXPECT_EQ(SubscribedToEnterWorld(), 0u) << "the new run waits for the old one to end";
    again->Run(0);
    EXPECT_EQ(SubscribedToEnterWorld(), 1u) << "the new run's subscription";
    ASSERT_NE(waiter->get_Bookmark(), nullptr) << "the new run still waits";
    // Executing and not closed: the end of the old run must not have taken the new run down with
    // it, although both share the one step object.
    EXPECT_EQ(again->get_RootContext()->get_Status(), ActivityExecutionStatus::Executing);
    Post(std::make_shared<OnEnterWorld>());
    EXPECT_EQ(waiter->received, 1);
}

TEST_F(MessageHandlerActivityTest, ARunBegunInsideTheUnsubscriptionOfItsOwnCloseWaitsForThatCloseThenWaitsForItsMessage) {
    // The host runs the waiter again, in an instance of its own, from inside the hash that
    // the unsubscription of the waiter's own Close asks for; the old run's context then
    // closes, and with it the waiter once more; the new run begins in its instance's next
    // run, once the old run has ended.
    const struct {
        const char* name;
        // Also passed to the waiter as closeOnMessage, so in the second row a message alone would
        // not end the wait.
        bool byMessage;  // its Close ends the wait on a message, else the host closes it
    } cases[] = {{"closed on its message", true}, {"closed by the host", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiter = std::make_shared<Waiter<OnEnterWorld>>("W", kPort, c.byMessage);
        auto root = MakeParent("R", {waiter}, true);
        auto first = StartInstance(root);
        first->Run(0);
        ASSERT_EQ(SubscribedToEnterWorld(), 1u);
        std::shared_ptr<WorkflowInstance> again;
        {
            // Acts on the one name whose hash the unsubscription asks for, compared by its text,
            // so hashes of other names pass without starting the new run.
            ActInHash host([](const char* text) { return std::strcmp(text, OnEnterWorld::kFullName) == 0; }, [&] {
                again = StartInstance(waiter);
                again->Run(0);
            });
            if (c.byMessage) Post(std::make_shared<OnEnterWorld>());
            else waiter->Close();
            ASSERT_TRUE(ActInHash::Acted());
        }
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(SubscribedToEnterWorld(), 0u) << "the new run waits for the old one to end";
        again->Run(0);
        EXPECT_EQ(SubscribedToEnterWorld(), 1u) << "the new run's subscription";
        EXPECT_NE(waiter->get_Bookmark(), nullptr) << "the new run still waits";
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again->get_RootContext(), nullptr) << "the new run's instance still runs";
        EXPECT_EQ(again->get_RootContext()->get_Status(), ActivityExecutionStatus::Executing);
        // Already 1 in the row closed by its message and still 0 in the row closed by the host, so
        // the check below compares with this value: 1 to 2, or 0 to 1.
        const int received = waiter->received;
        // The second row was built with this off. Turned on, the next message ends the new run in
        // both rows, and the subscription count can be expected to be 0.
        waiter->closeOnMessage = true;
        Post(std::make_shared<OnEnterWorld>());
        EXPECT_EQ(waiter->received, received + 1) << "the new run hears the next message";
        EXPECT_EQ(SubscribedToEnterWorld(), 0u);
        first->Stop();
        again->Stop();
    }
}

// A step whose engine call fails as it handles a message (in its own work, or in the Close
// that ends its wait, whose unsubscription asks the engine) ends faulted and told, its fault
// climbing (here to a root that contains it), and leaves nothing subscribed; the message's
// other handlers still get it, and the dispatch goes on with the next message.
TEST_F(MessageHandlerActivityTest, AnEngineCallThatFailsInItsHandlingOrItsCloseEndsTheRunFaultedAndTheDispatchGoesOn) {
    struct Failing : Waiter<OnEnterWorld> {
        Failing(std::string name, bool inClose) : Waiter<OnEnterWorld>(std::move(name), kPort), inClose(inClose) {}
        bool inClose;
        // Borrowed, not owned: the test sets it before the run and declares the override ahead of
        // the step, so the override outlives it.
        EngineOverride* engine = nullptr;
        void OnMessage(const std::shared_ptr<OnEnterWorld>&) override {
            ++received;
            if (!inClose) gamecore::Throw<gamecore::InvalidOperationError>("engine call failed");
            // Set right before Close, so that the next call of the hash is the one made by the
            // unsubscription and not one made earlier in the dispatch.
            engine->FailNext(gamecore::engine::GameCore__Hash__Hash32__78);  // the unsubscription's hash
            Close();
        }
    };
    for (const bool inClose : {false, true}) {
        SCOPED_TRACE(inClose ? "its close fails" : "its handling fails");
        gamecore::InitializeModuleState();
        EngineOverride engine;
        auto failing = std::make_shared<Failing>("F", inClose);
        failing->engine = &engine;
        auto other = std::make_shared<Waiter<OnEnterWorld>>("O", kPort, false);
        auto instance = StartInstance(std::make_shared<FaultContainer>("R", std::vector<ElementPtr>{failing, other}));
        instance->Run(0);
        ASSERT_NE(failing->get_Bookmark(), nullptr);
        // The run is held by its own pointer, so its status can still be read after it has ended,
        // whatever becomes of the step's bookmark.
        ContextPtr run = failing->get_Bookmark()->get_Owner();
        ASSERT_NE(run, nullptr);
        Console().Clear();
        // Both messages are queued before the single dispatch, so the first one's failure happens
        // with the second still pending. The failing step must end with 1 and the other with 2.
        Messenger::Post(std::make_shared<OnEnterWorld>(), kPort);
        Messenger::Post(std::make_shared<OnEnterWorld>(), kPort);
        EXPECT_NO_THROW(Messenger::Dispatch());
        EXPECT_EQ(run->get_Status(), ActivityExecutionStatus::Faulted);
        EXPECT_EQ(failing->received, 1) << "the faulted run hears nothing more";
        EXPECT_EQ(other->received, 2) << "the other handler got both messages";
        EXPECT_EQ(SubscribedToEnterWorld(), 1u) << "only the other handler stays subscribed";
        // In the close case this is only the start of the line; the name of the engine function
        // that failed follows it.
        const std::string told = inClose ? "CS: Faulted activity F: System.InvalidOperationException: engine function "
                                         : "CS: Faulted activity F: System.InvalidOperationException: engine call failed";
        EXPECT_EQ(Console().Count(told), 1u);
        EXPECT_EQ(Console().Count("contained F"), 1u);
        instance->Stop();
    }
}

// An answer built from engine reads that fail (a host that lacks a reader of its grid packet)
// is still a message, carrying the failure and no grid, its partial copy released; the step
// that waits for it fails with that failure instead of handling it, its run ending faulted.
TEST_F(MessageHandlerActivityTest, AMessageThatCouldNotBeBuiltFaultsTheRunThatWaitsForIt) {
    using GameCore::Messages::OnGridOrdered;
    EngineOverride engine;
    auto waiter = std::make_shared<Waiter<OnGridOrdered>>("W", kPort);
    auto instance = StartInstance(MakeParent("R", {waiter}, true));
    instance->Run(0);
    ContextPtr run = waiter->get_Bookmark()->get_Owner();
    auto source = std::make_shared<GameCore::EventGridPacket>();
    // Two opponents give the copy of the grid something to read, so the failing persona read comes
    // up while the copy is being built.
    source->AddOpponent(100, 1);
    source->AddOpponent(200, 2);
    Console().Clear();

    // Must be set before the message is made: the constructor reads the grid through the engine,
    // and it keeps the failure in the message instead of throwing.
    engine.FailNext(gamecore::engine::GameCore__EventGridPacket__GetPersonaId__476);
    auto answer = std::make_shared<OnGridOrdered>(source);
    EXPECT_EQ(answer->get_Grid(), nullptr);
    ASSERT_NE(answer->get_BuildFailure(), nullptr);
    EXPECT_EQ(World().objects.Live("GameCore.EventGridPacket"), 1u) << "the source alone";
    Post(answer);
    // OnMessage is never called for such a message. The run faults in its place, so the step's own
    // handling never meets the missing grid.
    EXPECT_EQ(waiter->received, 0);
    EXPECT_EQ(run->get_Status(), ActivityExecutionStatus::Faulted);
    EXPECT_EQ(Console().Count("CS: Faulted activity W: System.InvalidOperationException: engine function "
                              "_Vornic_expose___GameCore__EventGridPacket__GetPersonaId__476"),
              1u);
    EXPECT_EQ(Console().Count("Workflow Instance Faulted: R"), 1u);
}

// ---- the frame: receive in step 3, dispatch in step 4, workflows in step 5 ----

ElementPtr g_flow;
// The factory is handed over as a plain function address and cannot capture anything, so the flow
// of the current test travels through the global.
ElementPtr Flow(const std::shared_ptr<GameCore::Manager>&) { return g_flow; }

/// Posts a message on the gameplay port when it executes.
struct Poster : WorkflowElement {
    [[nodiscard]] std::string ToString() const override { return "Poster"; }
    // Posting here only queues the message; it reaches a handler at a later dispatch, not within
    // this call.
    void Execute(const ContextPtr&) override {
        std::make_shared<OnEnterWorld>()->Post(GameCore::Ports::get_Gameplay());
    }
};

struct FrameTest : MessageHandlerActivityTest {
    std::shared_ptr<GameCore::Engine> engine;
    int frame = 0;
    void SetUp() override {
        MessageHandlerActivityTest::SetUp();
        // The base SetUp must come first, as the repository and the manager are made from host
        // objects that live in the fixture's world.
        auto repository = GameCore::InternalEventRepository::FromPointer(
            World().objects.MakePermanent<gchost::HostEventRepository>());
        auto manager =
            GameCore::InternalManager::FromPointer(World().objects.MakePermanent<gchost::HostInternalManager>());
        engine = GameCore::Engine::Create(repository, manager);
    }
    void TearDown() override {
        // The engine and the flow are released before the base fixture is torn down, and clearing
        // the global keeps one test's steps from living on into the next.
        engine = nullptr;
        g_flow = nullptr;
        MessageHandlerActivityTest::TearDown();
    }
    void Ready(ElementPtr flow) {
        // Set before the engine is made ready, because the factory returns whatever the global
        // holds at the moment it is called.
        g_flow = std::move(flow);
        GameCore::Engine::SetGameFlowFactory(&Flow);
        engine->Ready();
    }
    void Frame() {
        ++frame;
        // The marker is written before the update, so everything the frame traces stands below its
        // own number. FrameOf relies on that order.
        gamecore::Trace("-- frame {0}", frame);
        gchost::AdvanceClock(0.1f);
        engine->Update(0.1f);
    }
    // Walks the console from the top, remembering the last frame marker, and stops at the first
    // line equal to the one sought. The marker's text is 9 characters long, so "-- frame 3" yields
    // 3. The result is 0 for a line above the first marker and -1 for one that is absent; clearing
    // the console would lose the markers as well.
    static int FrameOf(const std::string& line) {
        int current = 0;
        for (const std::string& text : Console().lines) {
            if (text.rfind("-- frame ", 0) == 0) current = std::stoi(text.substr(9));
            if (text == line) return current;
        }
        return -1;
    }
};

TEST_F(FrameTest, AMessageReceivedFromTheNetworkIsDeliveredInTheSameFrameAndTheNextActivityRuns) {
    uint32_t gameplay = GameCore::Ports::get_Gameplay();
    auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
    sequence->get_Children() = {std::make_shared<Waiter<OnPursuitBusted>>("W", gameplay), MakeProbe("After")};
    Ready(sequence);
    Frame();
    Frame();
    // A record as another player's machine sends it: synchronised here, then handed back in.
    std::make_shared<OnPursuitBusted>(42)->Synchronize(gameplay);
    ASSERT_EQ(World().net.sent.size(), 1u);
    // The record that was sent is fed back as incoming before frame 3. That frame receives it,
    // dispatches it and then runs the workflows, so the waiter's message and the start of the next
    // activity both fall in frame 3.
    World().net.incoming.push_back(World().net.sent.back());
    Frame();
    EXPECT_EQ(FrameOf("message W"), 3);
    EXPECT_EQ(FrameOf("CS: Executing activity After"), 3);
}

TEST_F(FrameTest, AMessagePostedWhileTheWorkflowsRunIsDeliveredInTheNextFrame) {
    uint32_t gameplay = GameCore::Ports::get_Gameplay();
    auto listener = std::make_shared<Waiter<OnEnterWorld>>("L", gameplay);
    auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
    sequence->get_Children() = {MakeProbe("Gap"), std::make_shared<Poster>()};
    auto root = MakeParent("Root", {listener, sequence});  // the listener subscribes before the post
    Ready(root);
    Frame();
    Frame();
    // The post happens in the workflow step of frame 1, after that frame's dispatch is over. The
    // message therefore stays queued until the dispatch of frame 2.
    EXPECT_EQ(FrameOf("CS: Executing activity Poster"), 1);
    EXPECT_EQ(FrameOf("message L"), 2);
}

// A handler that fails faults its run, as a step that fails in its Execute does: told, the
// fault climbing to the root, whose instance tells it; nothing leaves the frame's dispatch.
TEST_F(FrameTest, AFailingMessageHandlerFaultsItsRunAndTheWorkflowsStillRun) {
    struct Failing : Waiter<OnEnterWorld> {
        using Waiter<OnEnterWorld>::Waiter;
        void OnMessage(const std::shared_ptr<OnEnterWorld>&) override {
            gamecore::Throw<gamecore::InvalidOperationError>("handler failed");
        }
    };
    uint32_t gameplay = GameCore::Ports::get_Gameplay();
    auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
    sequence->get_Children() = {MakeProbe("Gap"), MakeProbe("Late", true)};
    Ready(MakeParent("Root", {std::make_shared<Failing>("F", gameplay), sequence}));
    Frame();
    // Posted between the frames: frame 1 let the handler subscribe, and the dispatch of frame 2
    // delivers the message and faults the run.
    std::make_shared<OnEnterWorld>()->Post(gameplay);
    Frame();
    EXPECT_EQ(FrameOf("CS: Faulted activity F: System.InvalidOperationException: handler failed"), 2);
    EXPECT_EQ(FrameOf("Workflow Instance Faulted: Root"), 2);
    EXPECT_EQ(Console().Count("CS: Frame step"), 0u);
    EXPECT_EQ(FrameOf("CS: Executing activity Late"), 1);
}

// The handler of a workflow instance's fault fails (an engine call it makes fails as the
// step's did): the rest of the frame's workflows still run, the instances after it included.
TEST_F(FrameTest, AnErrorOfOneWorkflowsFaultLeavesTheRestOfTheFramesWorkflowsToRun) {
    // Throws from the instance's fault event, so a second error arises while the first is still
    // being told.
    struct FailsToo : gamecore::Object {
        void OnFaulted(const std::shared_ptr<WorkflowInstance>&) { gamecore::Throw<gamecore::InvalidOperationError>("its handler failed"); }
    };
    auto fails = MakeProbe("Fails");
    fails->onExecute = [](Probe&, const ContextPtr&) { gamecore::Throw<gamecore::InvalidOperationError>("step failed"); };
    auto first = WorkflowInstance::Create(fails);
    auto handler = std::make_shared<FailsToo>();
    first->Faulted.Add<&FailsToo::OnFaulted>(handler);
    // Started ahead of the second instance, so the failure comes while the other is still due in
    // the same frame. Ready is not called in this test; Frame runs the instances that were started
    // directly.
    first->Start();
    auto second = WorkflowInstance::Create(MakeParent("Second", {MakeProbe("After")}, true));
    second->Start();
    Frame();
    EXPECT_EQ(FrameOf("Workflow Instance Faulted: Fails"), 1);
    // Frame 1 and not a later one: the error in the fault handler did not cut short the pass over
    // the instances.
    EXPECT_EQ(FrameOf("CS: Executing activity After"), 1);
    EXPECT_EQ(Console().Count("CS: Frame step"), 0u);
    first->Stop();
    second->Stop();
}

}  // namespace
}  // namespace gamecore::testing
