// The game flow: its states and their trace, the engine calls of free roam's entry and exit
// in order, the hand-off into an event and back, and what becomes of an event whose flow
// fails or that is running when the engine is cleaned up.

#include "activities/components/ComponentFixture.h"
#include "activities/components/EventOpponents.h"
#include "activities/flows/Gameflow.h"
#include "activities/flows/Running.h"
#include "activities/graphs/Activity.h"
#include "bus/Messenger.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnTeleportTo.h"
#include "bus/Ports.h"
#include "core/Format.h"
#include "engine/Journal.h"
#include "gameplay/PointOfInterest.h"
#include "support/EngineOverride.h"

#include <optional>
#include "types/Vector3.h"
#include "workflow/Signal.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

using GameCore::ConnectionSupport;
namespace Messages = GameCore::Messages;

/// A graph that fails as soon as it runs.
class FailingGraph : public GameCore::Activities::Entrant::Activity {
public:
    GC_CLASS_NAME("Tests.FailingGraph")
    static std::shared_ptr<FailingGraph> CreateDefault() { return std::make_shared<FailingGraph>(); }
    ElementPtr CreateBody() override {
        auto body = MakeProbe("FailingBody");
        body->onExecute = [](Probe&, const ContextPtr&) { gamecore::Throw<gamecore::InvalidOperationError>("graph failed"); };
        return body;
    }
};

/// A flow that makes the queued drivers its entrants and runs a failing graph for each.
class FaultingFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("Tests.FaultingFlow")
    ElementPtr CreateBody() override {
        auto body = std::make_shared<GameCore::Workflow::Activities::Sequence>();
        body->get_Children() = {std::make_shared<GameCore::Activities::Event::Components::AddOpponents>(get_Event()),
                                std::make_shared<GameCore::Activities::Event::Components::Running<FailingGraph>>(
                                    get_Event(), std::vector<gamecore::NullableString>{"Entrants.Loading"}),
                                MakeProbe("LaterStep")};
        return body;
    }
};

struct GameflowTest : ComponentTest {
    void SetUp() override {
        ComponentTest::SetUp();
        ReadyTheGameFlow();
        Load(EventRecord("Tests.TestFlow", "Tests.NamedScoring"));
        Console().Clear();
    }
    void TearDown() override {
        Journal().enabled = false;
        ComponentTest::TearDown();
    }
    template <typename M, typename... A>
    static void Post(A... arguments) {
        GameCore::Messenger::Post(std::make_shared<M>(arguments...), GameCore::Ports::get_Gameplay());
    }
    /// Posts, then runs one frame.
    template <typename M, typename... A>
    void Send(A... arguments) {
        Post<M>(arguments...);
        Frame();
    }
    void ToFreeRoam() {
        Frame();  // enters "initial"
        Send<Messages::OnEnterSafeHouse>();
        Send<Messages::OnEnterWorld>();
    }
    static std::vector<std::string> StateTrace() { return LinesWith({"Stategraph Gameflow.StateGraph"}); }
    static std::string Moved(const char* from, const char* to) {
        return gamecore::Format("CS: Stategraph Gameflow.StateGraph is transitioning from {0} to {1}", from, to);
    }
    /// The world and session calls of the journal, in order, each as "Name args" without the
    /// engine object an instance call is made on.
    static std::vector<std::string> WorldCalls() {
        static const std::pair<const char*, bool> kCalls[] = {
            {"BlackBoard__Change", true},          {"World__ResetProps", false},
            {"InternalEventRepository__RefreshEvents", true}, {"Cops__SetPursuitHeat", false},
            {"Net__ConnectToRoaming", false},      {"Net__DisconnectFromRoaming", false},
            {"Powerups__AssignPowerupConfiguration", false}, {"Powerups__RechargeAllPowerups", false},
            {"LoadingMonitor__EnableLoadingScreen", false},  {"Marshal__LaunchEvent", true},
            {"Icon__Enable", true},                {"Icon__Disable", true},
        };
        std::vector<std::string> out;
        for (const gchost::JournalEntry& entry : Journal().entries)
            for (const auto& [name, instance] : kCalls) {
                if (entry.name.find(name) == std::string::npos) continue;
                std::string arguments = entry.arguments;
                if (instance) arguments = arguments.find(", ") == std::string::npos ? "" : arguments.substr(arguments.find(", ") + 2);
                out.push_back(std::string(name) + (arguments.empty() ? "" : " " + arguments));
            }
        return out;
    }
    /// The calls that are among the expected ones, in the order they were made.
    static std::vector<std::string> Among(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (std::find(expected.begin(), expected.end(), call) != expected.end()) out.push_back(call);
        return out;
    }
    static std::string Board(int channel, uint32_t key) { return gamecore::Format("BlackBoard__Change {0}, {1}", channel, key); }
    static std::string Board(int channel, const char* name) { return Board(channel, gchost::Hash32(name)); }
};

TEST_F(GameflowTest, MovesThroughItsStatesWithTheEngineCallsOfEachEntryAndExitInOrder) {
    Join(gchost::OpponentKind::LocalHuman, 5);
    // Free-roam points of interest with a map icon: free roam switches their kind on and off.
    // The host has disposed the first (it stays listed): the switch goes past it.
    Load(nlohmann::json::parse(R"({"records": [ { "key": "0xc577d2f1", "attributes": [ { "key": "0x5f25a445", "type": "word", "value": "0x1" } ] } ],
        "instances": [ { "key": "0xc577d2f1" } ]})"));
    auto place = [&] { return engine->get_PoiManager()->Add(5, 0xc577d2f1, std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f), 0.0f); };
    auto disposed = place();
    ASSERT_NE(disposed, nullptr);
    ASSERT_NE(place(), nullptr);
    disposed->Dispose();
    Journal().enabled = true;
    Frame();
    EXPECT_EQ(WorldCalls(), (std::vector<std::string>{Board(1, "frontend_initial"), Board(1, "frontend_safehouse")}));
    Send<Messages::OnEnterWorld>();  // not heard in "initial"
    Send<Messages::OnEnterSafeHouse>();
    Journal().Clear();
    Send<Messages::OnEnterWorld>();
    const std::vector<std::string> freeRoamEntry = {
        Board(0, 0xa5c371e0),
        Board(2, "ai_freeroam"),
        Board(1, "frontend_freeroam"),
        Board(3, "worldmap_freeroam"),
        "World__ResetProps",
        "InternalEventRepository__RefreshEvents",
        "Cops__SetPursuitHeat 0",
        "Icon__Enable",
        "Net__ConnectToRoaming",
        "Powerups__AssignPowerupConfiguration 0",
        "Powerups__RechargeAllPowerups",
    };
    EXPECT_EQ(WorldCalls(), freeRoamEntry);
    Journal().Clear();
    Send<Messages::OnEnterSafeHouse>();
    // Free roam's listeners still run at the win, so its exit runs beside the safe house's
    // entry (the state graph's hand-over): each in its own order.
    const std::vector<std::string> freeRoamExit = {"Net__DisconnectFromRoaming", "Icon__Disable", "Powerups__RechargeAllPowerups"};
    const std::vector<std::string> safeHouseEntry = {Board(0, 0x840f1fb0), Board(1, "frontend_safehouse")};
    EXPECT_EQ(Among(WorldCalls(), freeRoamExit), freeRoamExit);
    EXPECT_EQ(Among(WorldCalls(), safeHouseEntry), safeHouseEntry);
    EXPECT_EQ(WorldCalls().size(), 5u);
    EXPECT_EQ(StateTrace(), (std::vector<std::string>{Moved("initial", "safehouse"), Moved("safehouse", "freeroam"),
                                                      Moved("freeroam", "safehouse")}));
    Console().Clear();
    Post<Messages::OnEnterWorld>();
    Post<Messages::OnEnterSafeHouse>();
    Frame();
    EXPECT_EQ(StateTrace(), (std::vector<std::string>{Moved("safehouse", "freeroam")})) << "a message for the next state, "
                                                                                         "dispatched with the one that enters it, is dropped";
}

TEST_F(GameflowTest, AnEventRunsFromFreeRoamAndTheGameReturnsToFreeRoamWhenItCompletes) {
    auto body = MakeProbe("EventBody", true);
    TestFlow::body = body;
    Join(gchost::OpponentKind::LocalHuman, 5);
    ToFreeRoam();
    Journal().enabled = true;
    Send<Messages::OnEnterEvent>(int64_t{4242}, Key("events.test"), ConnectionSupport::kConnectionOnline);
    const std::vector<std::string> calls = WorldCalls();
    EXPECT_EQ(Among(calls, {"Net__DisconnectFromRoaming", "Powerups__RechargeAllPowerups"}),
              (std::vector<std::string>{"Net__DisconnectFromRoaming", "Powerups__RechargeAllPowerups"}));
    EXPECT_EQ(Among(calls, {"Net__DisconnectFromRoaming", "World__ResetProps"}),
              (std::vector<std::string>{"Net__DisconnectFromRoaming", "World__ResetProps"}));
    EXPECT_EQ(LinesWith({"Running Event"}), std::vector<std::string>{"CS: Running Event Id : 1001"});
    auto flow = std::dynamic_pointer_cast<GameCore::Activities::Gameflow>(engine->get_GameFlow()->get_Root());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->get_SessionId(), 4242);
    EXPECT_EQ(flow->get_EventId(), Key("events.test"));
    EXPECT_EQ(flow->get_ConnectionSupport(), ConnectionSupport::kConnectionOnline);
    ASSERT_EQ(World().gameplay.events.size(), 1u);
    Frame();
    ASSERT_NE(body->bookmark, nullptr) << "the event's flow runs";

    Send<Messages::OnEnterSafeHouse>();  // heard by nothing while the event runs
    Send<Messages::OnEnterEvent>(int64_t{1}, Key("events.test"), ConnectionSupport::kConnectionOnline);
    EXPECT_EQ(World().gameplay.events.size(), 1u);
    Journal().Clear();
    body->bookmark->Close();  // the event's flow completes
    Frame();
    EXPECT_TRUE(EngineEvent().disposed);
    EXPECT_EQ(WorldCalls().size(), 10u) << "free roam's whole entry runs again";
    EXPECT_EQ(WorldCalls().front(), Board(0, 0xa5c371e0));
    EXPECT_EQ(StateTrace(), (std::vector<std::string>{Moved("initial", "safehouse"), Moved("safehouse", "freeroam"),
                                                      Moved("freeroam", "event"), Moved("event", "freeroam")}));
}

TEST_F(GameflowTest, AFaultInsideTheEventsFlowEndsTheEventAndTheGameReturnsToFreeRoam) {
    GameCore::Activator::Register<FaultingFlow, GameCore::Workflow::Mode, GameCore::Workflow::WorkflowElement>(&ConstructTest<FaultingFlow>);
    Load(EventRecord("Tests.FaultingFlow", "Tests.NamedScoring", "", "events.faulting"));
    Peer(Join(gchost::OpponentKind::LocalHuman, 5)).status |= 0x8;  // queued for the event
    ToFreeRoam();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first event" : "a second event declares the names again");
        Send<Messages::OnEnterEvent>(int64_t{7}, Key("events.faulting"), ConnectionSupport::kConnectionOnline);
        Frame();
        EXPECT_EQ(LinesWith({"graph failed"}).size(), 1u);
        EXPECT_TRUE(LinesWith({"Executing activity LaterStep"}).empty()) << "the flow goes no further";
        EXPECT_TRUE(World().gameplay.events.back()->disposed) << "the event ended and was disposed";
        EXPECT_EQ(GameCore::Workflow::Signal::Find(std::string("Entrants.Loading")), nullptr);
        EXPECT_EQ(StateTrace().back(), Moved("event", "freeroam"));
        EXPECT_EQ(WorkflowInstance::Running().size(), 1u) << "only the game flow runs";
        Console().Clear();
    }
}

TEST_F(GameflowTest, CleaningUpTheEngineDuringAnEventStopsAndDisposesTheEvent) {
    TestFlow::body = MakeProbe("EventBody", true);
    ToFreeRoam();
    Send<Messages::OnEnterEvent>(int64_t{7}, Key("events.test"), ConnectionSupport::kConnectionOnline);
    Frame();
    ASSERT_EQ(WorkflowInstance::Running().size(), 2u);
    engine->Cleanup();
    EXPECT_TRUE(EngineEvent().disposed);
    EXPECT_TRUE(WorkflowInstance::Running().empty());
}

TEST_F(GameflowTest, AnEventWhoseOwnDisposalFailsInOneEngineCallEndsAllTheSame) {
    // The host disposes a running event between frames while one engine call of the event's
    // own disposal fails: that failure is traced, the other calls are still made, and the
    // game flow goes back to free roam, where it takes the next enter-event message.
    struct Row {
        const char* failing;
        void (*fail)(EngineOverride&);
        const char* traced;
    };
    const Row rows[] = {
        {"InternalEvent__UnRegisterArbitrationListener",
         [](EngineOverride& host) { host.Answer(engine::GameCore__InternalEvent__UnRegisterArbitrationListener__139, nullptr); },
         "its arbitration listener could not be unregistered"},
        {"InternalEvent__Dispose", [](EngineOverride& host) { host.Answer(engine::GameCore__InternalEvent__Dispose__140, nullptr); },
         "the engine-side event could not be disposed"},
        {"InternalObjectiveMonitor__Cleanup",
         [](EngineOverride& host) { host.Answer(engine::GameCore__InternalObjectiveMonitor__Cleanup__191, nullptr); },
         "its objective monitor could not be disposed"},
    };
    const std::vector<std::string> disposal = {"InternalEvent__UnRegisterArbitrationListener", "InternalEvent__Dispose",
                                               "InternalObjectiveMonitor__Cleanup"};
    bool first = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        TestFlow::body = MakeProbe("EventBody", true);
        ToFreeRoam();
        Send<Messages::OnEnterEvent>(int64_t{7}, Key("events.test"), ConnectionSupport::kConnectionOnline);
        Frame();
        ASSERT_EQ(World().gameplay.events.size(), 1u);
        Journal().enabled = true;
        {
            EngineOverride failing;
            row.fail(failing);
            module->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(World().gameplay.events.back()->event);
        }
        EXPECT_EQ(LinesWith({row.traced}).size(), 1u);
        std::vector<std::string> made;
        for (const gchost::JournalEntry& entry : Journal().entries)
            for (const std::string& name : disposal)
                if (entry.name.find(name + "__") != std::string::npos) made.push_back(name);
        std::vector<std::string> others = disposal;
        others.erase(std::find(others.begin(), others.end(), row.failing));
        EXPECT_EQ(made, others);
        Frame();
        EXPECT_EQ(StateTrace().back(), Moved("event", "freeroam"));
        Frame();
        Send<Messages::OnEnterEvent>(int64_t{8}, Key("events.test"), ConnectionSupport::kConnectionOnline);
        EXPECT_EQ(LinesWith({"Running Event"}).size(), 2u) << "the next enter-event message is taken";
    }
}

// A step of the game flow that fails (its engine function fails from free roam on, every
// time) is told, and the game flow goes on: in free roam, it takes the next enter-event
// message, the event runs and the game comes back to free roam, twice; its root never faults.
TEST_F(GameflowTest, AStepThatFailsIsToldAndTheGameFlowGoesOnInFreeRoam) {
    const struct {
        const char* name;
        void (*fail)(EngineOverride&);
        std::vector<std::string> told;  // each line written at least once
    } rows[] = {
        {"free roam's entry: the heat's reset",
         [](EngineOverride& host) { host.Answer(engine::GameCore__Cops__SetPursuitHeat__37, nullptr); },
         {"CS: Faulted activity GameCore.Activities.Components.ResetHeat: ",
          "CS: Stategraph Gameflow.StateGraph: the entry of freeroam failed; its transitions start"}},
        {"the props' reset, in free roam's entry and the event's",
         [](EngineOverride& host) { host.Answer(engine::GameCore__World__ResetProps__418, nullptr); },
         {"CS: Stategraph Gameflow.StateGraph: the entry of freeroam failed; its transitions start",
          "CS: Stategraph Gameflow.StateGraph: the entry of event failed; its transitions start"}},
        {"free roam's exit: leaving the roaming session",
         [](EngineOverride& host) { host.Answer(engine::GameCore__Net__DisconnectFromRoaming__260, nullptr); },
         {"CS: Faulted activity GameCore.Activities.Components.DisconnectFromRoaming: ",
          "CS: Stategraph Gameflow.StateGraph: the exit of freeroam failed"}},
        {"a listener of free roam: the teleport",
         [](EngineOverride& host) { host.Answer(engine::GameCore__InternalOpponent__TeleportTo__228, nullptr); },
         {"CS: Faulted activity GameCore.Activities.Components.TeleportTo: ",
          "CS: Stategraph Gameflow.StateGraph: a transition of freeroam failed; it is armed again in the next frame"}},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        Join(gchost::OpponentKind::LocalHuman, 5);
        Frame();  // enters "initial"
        Send<Messages::OnEnterSafeHouse>();
        EngineOverride failing;
        row.fail(failing);
        Send<Messages::OnEnterWorld>();
        Send<Messages::OnTeleportTo>(1.0f, 2.0f, 3.0f, 4.0f);
        for (int64_t session : {7, 8}) {
            TestFlow::body = MakeProbe("EventBody");  // the event's flow completes as it runs
            Send<Messages::OnEnterEvent>(session, Key("events.test"), ConnectionSupport::kConnectionOnline);
            Frame();
            EXPECT_EQ(LinesWith({"Gameflow.StateGraph is transitioning"}).back(), Moved("event", "freeroam"));
        }
        EXPECT_EQ(LinesWith({"CS: Running Event Id"}).size(), 2u) << "both enter-event messages were taken";
        for (const std::string& told : row.told) EXPECT_FALSE(LinesWith({told}).empty()) << told;
        EXPECT_EQ(LinesWith({"Workflow Instance Faulted"}), std::vector<std::string>{});
        EXPECT_TRUE(engine->get_GameFlow()->get_IsRunning());
    }
}

/// Answers the power-up recharge as the host does, then has every engine call fail: what
/// free roam does after its entry fails, until the test lets go of the override.
struct FailAfterFreeRoamsEntry {
    FailAfterFreeRoamsEntry() {
        auto resolve = reinterpret_cast<GcResolveFn>(ModuleRecord().runtimeServices[GC_SERVICE_RESOLVE]);
        host = reinterpret_cast<void (*)()>(resolve(GC_LIBRARY_ENGINE, engine::GameCore__Powerups__RechargeAllPowerups__271.Name()));
        failing.emplace();
        failing->Answer(engine::GameCore__Powerups__RechargeAllPowerups__271, &Recharge);
    }
    ~FailAfterFreeRoamsEntry() { failing.reset(); }
    static void Recharge() {
        host();
        failing->FailEverything(true);
    }
    static inline void (*host)() = nullptr;
    static inline std::optional<EngineOverride> failing;
};

// Every transition of free roam fails as it is armed (every engine call fails from the end
// of free roam's entry to the end of that frame): each is armed again in the next frame, and
// the listeners and the transitions to other states then act as ever.
TEST_F(GameflowTest, FreeRoamsTransitionsThatFailedAreArmedAgainInTheNextFrame) {
    Join(gchost::OpponentKind::LocalHuman, 5);
    Frame();  // enters "initial"
    Send<Messages::OnEnterSafeHouse>();
    {
        const FailAfterFreeRoamsEntry failing;
        Send<Messages::OnEnterWorld>();
    }
    EXPECT_EQ(LinesWith({"CS: Stategraph Gameflow.StateGraph: a transition of freeroam failed; it is armed again in the next frame"}).size(), 6u);
    Frame();  // armed again
    Journal().enabled = true;
    Send<Messages::OnPursuitRequested>(::PursuitInstigator::kInstigator_Force);
    EXPECT_EQ(World().session.bridge.launches, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}}));
    Send<Messages::OnTeleportTo>(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(Journal().Count("InternalOpponent__TeleportTo"), 1u);
    TestFlow::body = MakeProbe("EventBody");
    Send<Messages::OnEnterEvent>(int64_t{7}, Key("events.test"), ConnectionSupport::kConnectionOnline);
    EXPECT_EQ(LinesWith({"CS: Running Event Id"}).size(), 1u);
    EXPECT_EQ(LinesWith({"Workflow Instance Faulted"}), std::vector<std::string>{});
}

/// Answers the blackboard changes as the host does; after the safe house's frontend board,
/// the next hash (the safe house's transition subscribing) fails once.
struct FailTheSafeHousesSubscription {
    FailTheSafeHousesSubscription() {
        auto resolve = reinterpret_cast<GcResolveFn>(ModuleRecord().runtimeServices[GC_SERVICE_RESOLVE]);
        host = reinterpret_cast<void (*)(void*, int32_t, uint32_t)>(resolve(GC_LIBRARY_ENGINE, engine::GameCore__BlackBoard__Change__13.Name()));
        failing.emplace();
        failing->Answer(engine::GameCore__BlackBoard__Change__13, &Change);
    }
    ~FailTheSafeHousesSubscription() { failing.reset(); }
    static void Change(void* self, int32_t channel, uint32_t board) {
        host(self, channel, board);
        if (board == gchost::Hash32("frontend_safehouse")) failing->FailNext(engine::GameCore__Hash__Hash32__78);
    }
    static inline void (*host)(void*, int32_t, uint32_t) = nullptr;
    static inline std::optional<EngineOverride> failing;
};

// The safe house's one transition fails as it subscribes: the safe house goes back to free
// roam as a transition taken would (its exit, then free roam's entry), and free roam takes
// the next enter-event message.
TEST_F(GameflowTest, AStateWhoseTransitionsAllFailedGoesBackToFreeRoam) {
    Frame();  // enters "initial"
    {
        const FailTheSafeHousesSubscription failing;
        Send<Messages::OnEnterSafeHouse>();
    }
    EXPECT_EQ(LinesWith({"CS: Stategraph Gameflow.StateGraph: every transition of safehouse failed; it goes back to freeroam"}).size(), 1u);
    Frame();
    EXPECT_EQ(StateTrace().back(), Moved("safehouse", "freeroam"));
    TestFlow::body = MakeProbe("EventBody");
    Send<Messages::OnEnterEvent>(int64_t{7}, Key("events.test"), ConnectionSupport::kConnectionOnline);
    EXPECT_EQ(LinesWith({"CS: Running Event Id"}).size(), 1u);
}

TEST_F(GameflowTest, FreeRoamLaunchesAPursuitPerAcceptedRequest) {
    ToFreeRoam();
    Send<Messages::OnPursuitRequested>(::PursuitInstigator::kInstigator_Trespass);
    Post<Messages::OnPursuitRequested>(::PursuitInstigator::kInstigator_Collision);
    Send<Messages::OnPursuitRequested>(::PursuitInstigator::kInstigator_Force);
    Send<Messages::OnPursuitRequested>(::PursuitInstigator::kInstigator_Force);
    using Launches = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(World().session.bridge.launches, (Launches{{2, 1}, {2, 1}})) << "two in one dispatch give one launch";
}

TEST_F(GameflowTest, FreeRoamTeleportsThePlayersCarBehindTheLoadingScreen) {
    Join(gchost::OpponentKind::LocalHuman, 5);
    ToFreeRoam();
    Journal().enabled = true;
    Post<Messages::OnTeleportTo>(1.0f, 2.0f, 3.0f, 4.0f);
    Frame();
    Send<Messages::OnTeleportTo>(5.0f, 6.0f, 7.0f, 8.0f);  // while the loading check waits: dropped
    for (int i = 0; i < 8; ++i) {  // the engine loads where the car went
        gchost::StepSession(*module, 0.1);
        Frame();
    }
    std::vector<std::string> calls;
    for (const gchost::JournalEntry& entry : Journal().entries)
        if (entry.name.find("EnableLoadingScreen") != std::string::npos) calls.push_back("screen " + entry.arguments);
        else if (entry.name.find("InternalOpponent__TeleportTo") != std::string::npos) calls.push_back("teleport");
    EXPECT_EQ(calls, (std::vector<std::string>{"screen 1", "teleport", "screen 0"}));
}

}  // namespace
}  // namespace gamecore::testing
