// Into an event and back: the enter-event wait hands its three values on, the run-event
// step builds, runs and disposes the event of them (or traces why it cannot and ends), and
// the launch request reaches the session bridge.

#include "activities/components/ComponentFixture.h"
#include "activities/components/RunEvent.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "core/CoreState.h"
#include "support/HostActs.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
using GameCore::ConnectionSupport;
using GameCore::Workflow::InArgument;
using GameCore::Workflow::OutArgument;
using GameCore::Workflow::Variable;

/// A flow that cannot build its body.
class BrokenFlow : public GameCore::Workflow::Mode {
public:
    // The name must match the flow class given to the "events.broken" record in SetUp, since the
    // event finds its flow by that string. CreateBody throws only when a body is asked for, so the
    // event itself can be made and the failure comes at its start.
    GC_CLASS_NAME("Tests.BrokenFlow")
    ElementPtr CreateBody() override { gamecore::Throw<gamecore::InvalidOperationError>("no body"); }
};

/// A Completed handler added after the run-event step's: notes whether the event was
/// still whole when the raise reached it.
struct LateWatcher : gamecore::Object {
    // One entry per call, so comparing with a one-element vector checks both that the raise
    // arrived once and that the event was undisposed at that moment.
    std::vector<bool> disposedWhenCalled;
    void OnCompleted(const std::shared_ptr<GameCore::Event>& sender, const std::shared_ptr<GameCore::EventCompletedArgs>&) {
        disposedWhenCalled.push_back(sender->get_IsDisposed());
    }
};

struct RunEventTest : ComponentTest {
    // The step's inputs bind to these variables, not to copies of their values. A later Enter
    // therefore changes what the same step reads at its next run, as the second run in the first
    // test shows.
    std::shared_ptr<Variable<int64_t>> session = std::make_shared<Variable<int64_t>>(0);
    std::shared_ptr<Variable<uint32_t>> eventId = std::make_shared<Variable<uint32_t>>(0);
    std::shared_ptr<Variable<ConnectionSupport>> connection = std::make_shared<Variable<ConnectionSupport>>(ConnectionSupport::kConnectionNone);

    void SetUp() override {
        ComponentTest::SetUp();
        // Registered as a Mode and as a WorkflowElement, so that the activator can make the flow
        // from the class name in a record. This must be done before a test runs a step on
        // "events.broken".
        GameCore::Activator::Register<BrokenFlow, GameCore::Workflow::Mode, GameCore::Workflow::WorkflowElement>(&ConstructTest<BrokenFlow>);
        Load(EventRecord("Tests.TestFlow", "Tests.NamedScoring"));
        Load(EventRecord("Tests.BrokenFlow", "Tests.NamedScoring", "", "events.broken"));
        // Written out in full because this record carries no event id. The event can still be made
        // from its flow and scoring classes, but it reads its own id as 0, which the trace test
        // expects.
        Load(nlohmann::json::parse(R"({"records": [ { "key": "events.noid", "attributes": [
            { "key": "0x8b0aa26b", "type": "stringkey", "value": "Tests.TestFlow" },
            { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.NamedScoring" },
            { "key": "0x7668d5a9", "type": "key", "value": "layouts.test" } ] } ]})"));
    }
    /// A run-event step over the engine's manager with its three inputs bound to the variables.
    std::shared_ptr<C::RunEvent> MakeRun(bool withEventId = true) {
        auto run = std::make_shared<C::RunEvent>(engine->get_Manager());
        run->set_SessionId(std::make_shared<InArgument<int64_t>>(session));
        // Without the flag the input stays unset altogether, which is a different case from an
        // input bound to a variable holding 0.
        if (withEventId) run->set_EventId(std::make_shared<InArgument<uint32_t>>(eventId));
        run->set_ConnectionSupport(std::make_shared<InArgument<ConnectionSupport>>(connection));
        return run;
    }
    // Sets what the next run reads, so it must come before the run; whether it comes before or
    // after MakeRun does not matter. The record name is turned into its key here, as the step
    // takes a number.
    void Enter(int64_t sessionId, const char* key, ConnectionSupport kind) {
        session->set_Value(sessionId);
        eventId->set_Value(Key(key));
        connection->set_Value(kind);
    }
};

TEST_F(RunEventTest, BuildsTheEventOfItsInputsRunsItAndDisposesItOnceItsFlowHasCompleted) {
    auto body = MakeProbe("EventBody", true);
    // The flow is made by class name from the record, so the test cannot pass it the probe
    // directly. The static has to be set before the step runs.
    TestFlow::body = body;
    auto run = MakeRun();
    Enter(4242, "events.test", ConnectionSupport::kConnectionPrivate);
    auto instance = RunAlone(run);
    std::shared_ptr<GameCore::Event> event = run->get_RunningEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->get_EventSessionId(), 4242);
    EXPECT_EQ(event->get_CollectionKey(), Key("events.test"));
    EXPECT_EQ(event->get_ConnectionSupport(), ConnectionSupport::kConnectionPrivate);
    EXPECT_EQ(event->get_Manager(), engine->get_Manager());
    // 1001 is the id stored in the record, not the key the event was looked up by.
    EXPECT_EQ(LinesWith({"Running Event"}), std::vector<std::string>{"CS: Running Event Id : 1001"});
    auto watcher = std::make_shared<LateWatcher>();
    // Added after the run, so the step's own Completed handler is called first. Had that handler
    // disposed the event on the spot, this watcher would have noted true.
    event->add_Completed<&LateWatcher::OnCompleted>(watcher);

    // The frame gives the event's flow its turn to reach the probe, whose bookmark then holds the
    // flow open until the test closes it.
    Frame();
    ASSERT_NE(body->bookmark, nullptr) << "the event's flow runs";
    EXPECT_TRUE(instance->get_IsRunning()) << "the step waits for the event";
    // Everything checked below happens inside this call: the flow completes, Completed is raised,
    // the event is disposed and the step ends. No further frame is needed.
    body->bookmark->Close();  // the flow completes
    EXPECT_EQ(watcher->disposedWhenCalled, std::vector<bool>{false}) << "disposed only once the Completed raise has returned";
    EXPECT_TRUE(event->get_IsDisposed());
    EXPECT_TRUE(EngineEvent().disposed);
    EXPECT_FALSE(instance->get_IsRunning()) << "the step ended";
    EXPECT_EQ(run->get_RunningEvent(), nullptr);

    Enter(4243, "events.test", ConnectionSupport::kConnectionOnline);
    RunAlone(run);
    ASSERT_NE(run->get_RunningEvent(), nullptr);
    // The first event is still held by the local pointer, so its address cannot be reused and the
    // comparison does tell two objects apart.
    EXPECT_NE(run->get_RunningEvent(), event) << "a second run makes a second event";
    EXPECT_EQ(run->get_RunningEvent()->get_EventSessionId(), 4243);
    // The first count covers every engine event made so far, the second just those the engine
    // still lists: two made, one disposed, one left.
    EXPECT_EQ(World().objects.Made("GameCore.InternalEvent"), 2u) << "and a second engine event";
    EXPECT_EQ(World().gameplay.events.size(), 1u) << "the engine forgets the disposed first one";
}

TEST_F(RunEventTest, TracesTheEventsOwnIdAndEndsAtOnceWithoutAnEventIdInput) {
    Enter(1, "events.noid", ConnectionSupport::kConnectionOffline);
    auto run = MakeRun();
    RunAlone(run);
    EXPECT_EQ(run->get_RunningEvent()->get_CollectionKey(), Key("events.noid"));
    EXPECT_EQ(LinesWith({"Running Event"}), std::vector<std::string>{"CS: Running Event Id : 0"}) << "not the id it was looked up by";

    Console().Clear();
    // The count is taken after the first step's run, which has already asked for an event, so only
    // a request by the second step could change it.
    const int requests = hostManager->eventRequests;
    auto instance = RunAlone(MakeRun(false));
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(hostManager->eventRequests, requests) << "no event is made";
    // A missing input is not treated as a failure: the step ends without a trace of either kind.
    EXPECT_EQ(LinesWith({"Running Event", "could not"}), std::vector<std::string>{});
}

TEST_F(RunEventTest, AnEventThatCannotBeBuiltOrStartedIsTracedAndTheStepEnds) {
    // The cases fail at two points: the first before there is an event, the second after it was
    // made, when its flow asks for a body. Both placeholders of the first line take the same key,
    // {0} in decimal and {1:x8} as eight hex digits, so a key of 31 would read 31 and 0x0000001f.
    // The second line has no placeholders and ignores the arguments.
    const struct {
        const char* key;
        const char* line;
    } cases[] = {
        {"events.unknown", "CS: Event {0} could not be created: System.InvalidOperationException: Event 0x{1:x8}: the record names no flow class"},
        {"events.broken", "CS: Event 1001 could not be started: System.InvalidOperationException: no body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Console().Clear();
        Enter(9, c.key, ConnectionSupport::kConnectionOnline);
        const size_t running = WorkflowInstance::Running().size();
        auto run = MakeRun();
        auto instance = RunAlone(run);
        EXPECT_FALSE(instance->get_IsRunning()) << "the game can go back to free roam";
        EXPECT_EQ(run->get_RunningEvent(), nullptr);
        // "Faulted" is searched for too, so a flow that faulted with a trace of its own would add
        // a second line and break the count of one.
        const std::vector<std::string> lines = LinesWith({"could not", "Faulted"});
        ASSERT_EQ(lines.size(), 1u);
        // rfind from position 0 tests for a prefix, so the traced exception may go on with more
        // text after its message.
        EXPECT_EQ(lines[0].rfind(gamecore::Format(c.line, Key(c.key), Key(c.key)), 0), 0u) << lines[0];
        EXPECT_EQ(WorkflowInstance::Running().size(), running) << "no flow is left running";
    }
    EXPECT_TRUE(EngineEvent().disposed) << "the event whose flow could not start is disposed";
}

TEST_F(RunEventTest, CancelledWhileTheEventRunsItStopsAndDisposesTheEvent) {
    TestFlow::body = MakeProbe("EventBody", true);
    Enter(5, "events.test", ConnectionSupport::kConnectionOnline);
    auto run = MakeRun();
    auto instance = RunAlone(run);
    std::shared_ptr<GameCore::Event> event = run->get_RunningEvent();
    Frame();
    // Two instances run here, the one holding the step and the event's own flow. Stopping the
    // first must end both, which the empty list below confirms.
    ASSERT_EQ(WorkflowInstance::Running().size(), 2u);
    instance->Stop();  // as the engine's clean-up stops the game flow
    EXPECT_TRUE(event->get_IsDisposed());
    EXPECT_TRUE(EngineEvent().disposed);
    EXPECT_TRUE(WorkflowInstance::Running().empty()) << "the event's flow stopped with it";
    EXPECT_EQ(run->get_RunningEvent(), nullptr);
}

// The step makes the event, reads its id for the trace and starts it, and the host may end
// the step, or the event, from inside any of those engine calls.
TEST_F(RunEventTest, EndedFromInsideAnEngineCallOfTheEventsMakingItRunsNoEventAndWaitsForNone) {
    const std::string eventId = std::to_string(GameCore::Event::kEventId);
    const struct {
        const char* name;
        const char* call;       // the engine call the host acts in, the first one whose name holds this
        const char* arguments;  // and whose arguments end so
        bool disposeTheEvent;   // the host disposes the event, else it stops the step's instance
    } cases[] = {
        {"the step stopped while the event is made", "InternalManager__GetInternalEvent", "", false},
        {"the event disposed while its id is read", "InternalCollection__GetAttributePointer", ", 0", true},
    };
    // Both runs of a case must make the same engine calls in the same order, so each starts from a
    // newly built fixture. TearDown comes first because the framework has already called SetUp,
    // and its own closing TearDown then matches the last SetUp. The journal is cleared last, so
    // that set-up calls are not counted.
    const auto fresh = [this] {
        TearDown();
        SetUp();
        TestFlow::body = MakeProbe("EventBody", true);
        Enter(5, "events.test", ConnectionSupport::kConnectionOnline);
        Journal().enabled = true;
        Journal().Clear();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference run tells which call it is, counted from the step's run.
        fresh();
        RunAlone(MakeRun())->Stop();
        // An empty ending matches any arguments. For the second case the text is the id
        // attribute's number in decimal followed by ", 0", which picks out the read of the event
        // id among the other attribute reads.
        const std::string wanted = std::string(c.arguments).empty() ? "" : eventId + c.arguments;
        // Counted from 1, so that 0 can mean not found: a match at entry index 4 gives 5. The loop
        // stops at the first match, so calls made by the reference run's Stop do not matter once
        // it is found.
        size_t at = 0;
        for (size_t i = 0; i < Journal().entries.size() && at == 0; ++i)
            if (Journal().entries[i].name.find(c.call) != std::string::npos && Journal().entries[i].arguments.ends_with(wanted)) at = i + 1;
        ASSERT_NE(at, 0u);

        fresh();
        auto run = MakeRun();
        auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
        sequence->get_Children() = {run};
        // Started by hand and not through RunAlone, because the host's action needs the instance
        // before the step runs.
        auto instance = StartInstance(sequence);
        {
            ActInCall host(at, [&] {
                if (!c.disposeTheEvent) {
                    instance->Stop();
                    return;
                }
                const std::vector<gchost::HostInternalEvent*>& events = World().gameplay.events;
                // The newest engine event keeps a handle to its managed Event, so the host can
                // reach the event without asking the step for it.
                std::dynamic_pointer_cast<GameCore::Event>(gamecore::State().handles.Get(events.back()->event))->Dispose();
            });
            instance->Run(0);
            // Guards against an empty pass: if the run made fewer calls than the reference run,
            // the host never acted and the checks below would prove nothing.
            ASSERT_GE(ActInCall::Calls(), at) << "the host acted";
        }
        // A flow left running by mistake would get to its body in this frame, and the search for
        // "Executing activity EventBody" would find its trace.
        Frame();
        EXPECT_TRUE(EngineEvent().disposed);
        EXPECT_EQ(run->get_RunningEvent(), nullptr);
        EXPECT_FALSE(instance->get_IsRunning()) << "the step has ended: the game can go on";
        EXPECT_TRUE(WorkflowInstance::Running().empty()) << "no event's flow runs";
        EXPECT_TRUE(LinesWith({"Executing activity EventBody"}).empty());
    }
}

TEST_F(ComponentTest, EnterEventTriggeredHandsOnTheFirstEnterEventMessage) {
    auto session = std::make_shared<Variable<int64_t>>(0);
    auto eventId = std::make_shared<Variable<uint32_t>>(0);
    auto connection = std::make_shared<Variable<ConnectionSupport>>(ConnectionSupport::kConnectionNone);
    const uint32_t port = GameCore::Ports::get_Gameplay();
    auto wait = std::make_shared<C::EnterEventTriggered>(port);
    wait->set_SessionId(std::make_shared<OutArgument<int64_t>>(session));
    wait->set_EventId(std::make_shared<OutArgument<uint32_t>>(eventId));
    wait->set_ConnectionSupport(std::make_shared<OutArgument<ConnectionSupport>>(connection));
    auto instance = RunAlone(wait);
    // Both messages are queued before one dispatch. The wait completes on the first, so the second
    // must leave the variables alone. The negative session id and the event id close to the 32-bit
    // limit show that sign and full width survive the hand-over.
    GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnEnterEvent>(-7, 0xfffffffe, ConnectionSupport::kConnectionPlayNow), port);
    GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnEnterEvent>(8, 9, ConnectionSupport::kConnectionOffline), port);
    GameCore::Messenger::Dispatch();
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(session->get_Value(), -7);
    EXPECT_EQ(eventId->get_Value(), 0xfffffffeu);
    EXPECT_EQ(connection->get_Value(), ConnectionSupport::kConnectionPlayNow);
}

TEST_F(ComponentTest, LaunchEventAsksTheBridgeWithItsValuesAsGiven) {
    RunAlone(std::make_shared<C::LaunchEvent>(2, 1));
    RunAlone(std::make_shared<C::LaunchEvent>(0xffffffff, 0));
    using Launches = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(World().session.bridge.launches, (Launches{{2, 1}, {0xffffffff, 0}}));

    // With the bridge refused the step still ends, and leaves one trace line. The list keeps its
    // two earlier launches, so nothing was recorded for the third.
    World().session.bridge.refuseBridge = true;
    auto instance = RunAlone(std::make_shared<C::LaunchEvent>(2, 1));
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(World().session.bridge.launches.size(), 2u);
    EXPECT_EQ(LinesWith({"session bridge"}).size(), 1u);
}

}  // namespace
}  // namespace gamecore::testing
