/*
 * Drives the path of a message from Subscribe through Post and Dispatch to the listeners. Post
 * only puts the message on a queue; Dispatch takes messages off in order, finds the handler list
 * of the message's kind, and passes the message to the port handler whose port matches, which
 * calls its handlers in subscription order. Much of the code is about what happens when a handler
 * posts, dispatches, throws or changes subscriptions while a delivery is running. The queue and
 * the handler table are shared static state, so a test that needs a clean start within its body
 * resets the module.
 */
#include <gtest/gtest.h>

#include <map>

#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Hash.h"
#include "support/MessageListener.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

using GameCore::Messenger;
using GameCore::Messages::OnEnterSafeHouse;
using GameCore::Messages::OnEnterWorld;
using GameCore::Messages::OnEventReady;
using GameCore::Messages::OnInterupt;
using GameCore::Messages::OnTriggerEnter;
using GameCore::Messages::OnTriggerExit;
using testing::Listener;
using testing::MessageLog;

constexpr uint32_t P = 7;
constexpr uint32_t Q = 9;

// Listeners made here share one log, so the order of its lines shows the order of delivery across
// listeners. A line is the listener's name, a colon and the full class name.
struct MessengerTest : testing::ModuleTest {
    std::shared_ptr<MessageLog> log = std::make_shared<MessageLog>();
    std::shared_ptr<Listener> Make(const std::string& name) { return std::make_shared<Listener>(log, name); }
    std::vector<std::string>& Lines() { return log->lines; }
    // Gets the kind from the static class name, so no message has to be built to look up its
    // handlers.
    template <typename T>
    static uint32_t KindOf() {
        return GameCore::Hash::Hash32(std::string(T::kFullName));
    }
};

TEST_F(MessengerTest, DeliversAtTheNextDispatchToEveryHandlerOfTheClassOnThePortInSubscriptionOrder) {
    auto a = Make("A");
    auto b = Make("B");
    auto other = Make("other");
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterWorld>(b->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterSafeHouse>(other->Handler<OnEnterSafeHouse>(), P);

    auto message = std::make_shared<OnEnterWorld>();
    message->Post(P);
    EXPECT_TRUE(Lines().empty()) << "posting never delivers";
    EXPECT_EQ(Messenger::QueueLength(), 1u);

    Messenger::Dispatch();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:GameCore.Messages.OnEnterWorld", "B:GameCore.Messages.OnEnterWorld"}));
    ASSERT_EQ(a->received.size(), 1u);
    EXPECT_EQ(a->received[0], message) << "delivered by reference";
    EXPECT_EQ(Messenger::QueueLength(), 0u);

    Lines().clear();
    std::make_shared<OnEnterWorld>()->Post(Q);  // another port: nobody
    Messenger::Dispatch();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MessengerTest, MessagesPostedDuringDispatchArriveInTheSameDispatchAfterTheQueuedOnes) {
    auto a = Make("A");
    // The counter lives in the lambda and lets only the first call post. It runs during delivery,
    // when B and C are still queued, so the new message goes in behind them.
    a->then = [posts = 0]() mutable {
        if (posts++ == 0) std::make_shared<OnInterupt>()->Post(P);  // D, posted while A is delivered
    };
    auto d = Make("D");
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterSafeHouse>(d->Handler<OnEnterSafeHouse>(), P);
    Messenger::Subscribe<OnEventReady>(d->Handler<OnEventReady>(), P);
    Messenger::Subscribe<OnInterupt>(d->Handler<OnInterupt>(), P);

    std::make_shared<OnEnterWorld>()->Post(P);      // A
    std::make_shared<OnEnterSafeHouse>()->Post(P);  // B
    std::make_shared<OnEventReady>()->Post(P);      // C
    Messenger::Dispatch();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:GameCore.Messages.OnEnterWorld", "D:GameCore.Messages.OnEnterSafeHouse",
                                                 "D:GameCore.Messages.OnEventReady", "D:GameCore.Messages.OnInterupt"}));
    EXPECT_EQ(Messenger::QueueLength(), 0u);
}

// The outer Dispatch has taken OnEnterWorld off the queue and is between A and B when A calls
// Dispatch again. If the inner call delivered, C's line would come before B's.
TEST_F(MessengerTest, ADispatchCalledWhileOneIsUnderWayLeavesTheQueueToItSoEachMessageReachesAllItsHandlersFirst) {
    auto a = Make("A");
    auto b = Make("B");
    auto c = Make("C");
    size_t queuedAfterTheInnerCall = 0;
    a->then = [&, calls = 0]() mutable {
        if (calls++ != 0) return;
        Messenger::Dispatch();  // as a frame the host runs from inside an engine call of this handler
        // The 1 expected here is OnEnterSafeHouse still waiting; OnEnterWorld left the queue
        // before its handlers were called.
        queuedAfterTheInnerCall = Messenger::QueueLength();
    };
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterWorld>(b->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterSafeHouse>(c->Handler<OnEnterSafeHouse>(), P);

    std::make_shared<OnEnterWorld>()->Post(P);
    std::make_shared<OnEnterSafeHouse>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:GameCore.Messages.OnEnterWorld", "B:GameCore.Messages.OnEnterWorld",
                                                 "C:GameCore.Messages.OnEnterSafeHouse"}));
    EXPECT_EQ(queuedAfterTheInnerCall, 1u) << "the inner call delivered nothing";
    EXPECT_EQ(Messenger::QueueLength(), 0u);

    // The mark that a dispatch is under way must be gone once the outer call returns, or this
    // message would stay queued. Three lines from before plus one make 4.
    std::make_shared<OnEnterSafeHouse>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines().size(), 4u) << "the next dispatch delivers again";
}

TEST_F(MessengerTest, DropsMessagesNobodyListensTo) {
    Messenger::Dispatch();  // empty queue
    std::make_shared<OnEventReady>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Messenger::QueueLength(), 0u);
    EXPECT_EQ(Messenger::HandlersOf(KindOf<OnEventReady>()), nullptr);
}

// One failing handler doesn't cost the others the message: A throws, late is still called, and
// then the error leaves Dispatch. The failed message has already left the queue, while
// OnEnterSafeHouse stays for the next call.
TEST_F(MessengerTest, AHandlerErrorLeavesTheDispatchAndKeepsTheRestQueued) {
    auto a = Make("A");
    auto late = Make("late");
    a->then = [] { Throw<InvalidOperationError>("handler failed"); };
    auto b = Make("B");
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterWorld>(late->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterSafeHouse>(b->Handler<OnEnterSafeHouse>(), P);

    std::make_shared<OnEnterWorld>()->Post(P);
    std::make_shared<OnEnterSafeHouse>()->Post(P);
    EXPECT_THROW(Messenger::Dispatch(), InvalidOperationError);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:GameCore.Messages.OnEnterWorld", "late:GameCore.Messages.OnEnterWorld"}))
        << "the handlers after it still get the message";
    EXPECT_EQ(Messenger::QueueLength(), 1u);

    Messenger::Dispatch();
    EXPECT_EQ(Lines().back(), "B:GameCore.Messages.OnEnterSafeHouse");
    EXPECT_EQ(Lines().size(), 3u) << "the failed message is not delivered again";
}

// A kind's list holds one port handler per port, and each port handler holds the subscribed
// handlers. Port handlers are added and reused but stay when their last handler goes, so a
// position in the list keeps its port.
TEST_F(MessengerTest, SubscriptionsKeepOnePortHandlerPerPortAndAppendOnly) {
    auto a = Make("A");
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), Q);
    const auto* list = Messenger::HandlersOf(KindOf<OnEnterWorld>());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->get_Port(), P);
    EXPECT_EQ((*list)[1]->get_Port(), Q);

    // The same listener is subscribed on P and Q but gets one line, because only the port handler
    // of P delivers.
    std::make_shared<OnEnterWorld>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines().size(), 1u);

    // Unsubscribing the only handler of P keeps P's port handler, which then delivers nothing.
    Messenger::Unsubscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    EXPECT_EQ(list->size(), 2u);
    std::make_shared<OnEnterWorld>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines().size(), 1u);
    // Subscribing again reuses it.
    auto held = (*list)[0];
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], held);
}

// Unsubscribe is given a newly built handler value, so it has to match by the listener behind it
// and not by the identity of the value. With duplicates the latest one goes: A, B, A minus A
// leaves A, B; removing the first would leave B, A.
TEST_F(MessengerTest, UnsubscribeTakesOutTheLatestEqualHandler) {
    struct Case {
        const char* name;
        std::vector<std::string> subscribe;    // listeners, in order
        std::vector<std::string> unsubscribe;  // fresh handler values, in order
        std::vector<std::string> expected;     // who receives one message
    };
    const Case cases[] = {
        {"twice then once", {"A", "A"}, {"A"}, {"A"}},
        {"twice then twice", {"A", "A"}, {"A", "A"}, {}},
        {"A B A minus A", {"A", "B", "A"}, {"A"}, {"A", "B"}},
        {"another object of the class", {"A"}, {"A2"}, {"A"}},
        {"never subscribed", {}, {"A"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeModuleState();  // a fresh handler table per case
        Lines().clear();
        // A2 is a separate listener that logs under the name A. Its handler must not match the one
        // A subscribed, so A still receives the message.
        std::map<std::string, std::shared_ptr<Listener>> listeners{{"A", Make("A")}, {"B", Make("B")}, {"A2", Make("A")}};
        for (const auto& n : c.subscribe) Messenger::Subscribe<OnEnterWorld>(listeners[n]->Handler<OnEnterWorld>(), P);
        for (const auto& n : c.unsubscribe) Messenger::Unsubscribe<OnEnterWorld>(listeners[n]->Handler<OnEnterWorld>(), P);
        if (c.subscribe.empty()) {
            EXPECT_EQ(Messenger::HandlersOf(KindOf<OnEnterWorld>()), nullptr) << "no entry is made";
        }
        std::make_shared<OnEnterWorld>()->Post(P);
        Messenger::Dispatch();
        std::vector<std::string> expected;
        for (const auto& n : c.expected) expected.push_back(n + ":GameCore.Messages.OnEnterWorld");
        EXPECT_EQ(Lines(), expected);
    }
}

TEST_F(MessengerTest, ADeliveryReachesTheHandlersPresentWhenItBegan) {
    auto a = Make("A");
    auto b = Make("B");
    auto c = Make("C");
    Listener* rawB = b.get();
    Listener* rawC = c.get();
    // While A is being called, B is removed and C added, yet B still gets this message and C
    // doesn't. The change counts from the next delivery, which reaches A and C.
    a->then = [rawB, rawC] {
        Messenger::Unsubscribe<OnEnterWorld>(rawB->Handler<OnEnterWorld>(), P);
        Messenger::Subscribe<OnEnterWorld>(rawC->Handler<OnEnterWorld>(), P);
    };
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnEnterWorld>(b->Handler<OnEnterWorld>(), P);

    std::make_shared<OnEnterWorld>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:GameCore.Messages.OnEnterWorld", "B:GameCore.Messages.OnEnterWorld"}));

    a->then = nullptr;
    Lines().clear();
    std::make_shared<OnEnterWorld>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:GameCore.Messages.OnEnterWorld", "C:GameCore.Messages.OnEnterWorld"}));
}

// Subscribing on a port the kind already has leaves its list of port handlers alone, but a new
// port adds to the list being walked, and the walk then fails. The subscription itself stays, so
// the list has 2 entries, and OnEnterSafeHouse is left in the queue.
TEST_F(MessengerTest, ASubscriptionOnANewPortOfTheKindBeingDeliveredFailsTheWalk) {
    auto a = Make("A");
    auto b = Make("B");
    Listener* rawB = b.get();
    a->then = [rawB] { Messenger::Subscribe<OnEnterWorld>(rawB->Handler<OnEnterWorld>(), Q); };
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    std::make_shared<OnEnterWorld>()->Post(P);
    std::make_shared<OnEnterSafeHouse>()->Post(P);
    EXPECT_THROW(Messenger::Dispatch(), InvalidOperationError) << "also when the handler was the last in the list";
    EXPECT_EQ(Messenger::QueueLength(), 1u);
    EXPECT_EQ(Messenger::HandlersOf(KindOf<OnEnterWorld>())->size(), 2u);
}

TEST_F(MessengerTest, ANullHandlerMakesThePortHandlerAndNoEntry) {
    // An empty handler still creates the entry for the kind and the port handler for P, but that
    // holds nothing to call, so delivery goes through without effect.
    Messenger::Subscribe<OnEnterWorld>(GameCore::MessageHandler<OnEnterWorld>(), P);
    ASSERT_NE(Messenger::HandlersOf(KindOf<OnEnterWorld>()), nullptr);
    EXPECT_EQ(Messenger::HandlersOf(KindOf<OnEnterWorld>())->size(), 1u);
    std::make_shared<OnEnterWorld>()->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Messenger::QueueLength(), 0u);
}

TEST_F(MessengerTest, EachClassReachesOnlyItsOwnSubscribers) {
    auto enter = Make("enter");
    auto exit = Make("exit");
    Messenger::Subscribe<OnTriggerEnter>(enter->Handler<OnTriggerEnter>(), P);
    Messenger::Subscribe<OnTriggerExit>(exit->Handler<OnTriggerExit>(), P);
    std::make_shared<OnTriggerExit>(1, 2)->Post(P);
    Messenger::Dispatch();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"exit:GameCore.Messages.OnTriggerExit"}));
}

// The port handler is used directly here, because through Post and Dispatch the kind keeps other
// classes away from it. The cast fails before a handler is called, so the log stays empty.
TEST_F(MessengerTest, APortHandlerRefusesAMessageOfAnotherClass) {
    GameCore::PortHandler<OnEnterWorld> holder(P);
    auto a = Make("A");
    holder.AddHandler(a->Handler<OnEnterWorld>());
    EXPECT_THROW(holder.OnHandleMessage(std::make_shared<OnInterupt>()), InvalidCastError);
    EXPECT_TRUE(Lines().empty());
    EXPECT_STREQ(holder.FullTypeName(), "GameCore.PortHandler<GameCore.Messages.OnEnterWorld>");
}

TEST_F(MessengerTest, PostingANullMessageIsRefused) {
    // Null is refused when posted, not later in Dispatch, so the queue stays empty.
    EXPECT_THROW(Messenger::Post(nullptr, P), ArgumentNullError);
    EXPECT_EQ(Messenger::QueueLength(), 0u);
}

TEST_F(MessengerTest, EverySubscribeAndUnsubscribeAsksTheEngineForTheKindOfTheClassesFullName) {
    // Both kinds are worked out before the journal is switched on, so these two hashes aren't
    // among the six counted below.
    const uint32_t world = KindOf<OnEnterWorld>();
    const uint32_t exit = KindOf<OnTriggerExit>();
    auto a = Make("A");
    Journal().enabled = true;
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Subscribe<OnTriggerExit>(a->Handler<OnTriggerExit>(), Q);
    Messenger::Subscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);  // the same class again: asked again
    Messenger::Unsubscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    Messenger::Unsubscribe<OnTriggerExit>(a->Handler<OnTriggerExit>(), Q);
    Messenger::Unsubscribe<OnEnterWorld>(a->Handler<OnEnterWorld>(), P);
    std::vector<std::string> asked;
    for (const auto& entry : Journal().Matching("Hash32")) asked.push_back(entry.arguments);
    Journal().enabled = false;
    const std::string w = "GameCore.Messages.OnEnterWorld", x = "GameCore.Messages.OnTriggerExit";
    ASSERT_EQ(asked.size(), 6u) << "one hash per call, nothing kept";
    const std::vector<std::string> names{w, x, w, w, x, w};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_NE(asked[i].find(names[i]), std::string::npos) << asked[i];

    // The entries outlast the unsubscribing, so the ports can still be read. Both subscriptions on
    // OnEnterWorld have been taken out, one per call.
    ASSERT_NE(Messenger::HandlersOf(world), nullptr);
    ASSERT_NE(Messenger::HandlersOf(exit), nullptr);
    EXPECT_EQ(Messenger::HandlersOf(world)->at(0)->get_Port(), P);
    EXPECT_EQ(Messenger::HandlersOf(exit)->at(0)->get_Port(), Q);
    std::make_shared<OnEnterWorld>()->Post(P);
    Messenger::Dispatch();
    EXPECT_TRUE(Lines().empty()) << "unsubscribed under the kind it was filed under";
}

TEST_F(MessengerTest, TheGameplayPortIsAskedAtEveryRead) {
    Journal().enabled = true;
    uint32_t first = GameCore::Ports::get_Gameplay();
    EXPECT_EQ(GameCore::Ports::get_Gameplay(), first);
    // A changed value would expose a stored copy. The three reads make three engine calls; the set
    // isn't among them.
    GameCore::Ports::set_Gameplay(first + 1);
    EXPECT_EQ(GameCore::Ports::get_Gameplay(), first + 1);
    EXPECT_EQ(Journal().Count("GameCore__Ports__Gameplay__76"), 3u);
    Journal().enabled = false;
}

}  // namespace
}  // namespace gamecore
