/*
 * Drives an engine object frame by frame against a simulated host and reads the outcome back from
 * the console trace. The fixture builds a new engine for each test, and a game flow stored in a
 * file-level variable reaches it through a static factory that Ready calls. Each frame writes a
 * numbered marker, advances the host clock and then updates the engine, so a later search can tell
 * in which frame a trace line was written. Flow and factory must therefore be in place before
 * Ready, and the flow's first step waits for the next frame. The closing tests go through the
 * module's exported entries with raw handles, and look at the state that static initialisation
 * leaves.
 */
#include <gtest/gtest.h>

#include "activities/components/Timer.h"
#include "core/Errors.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "gameplay/Engine.h"
#include "gameplay/FlasherManager.h"
#include "workflow/Sequence.h"
#include "workflow/SimulationTick.h"
#include "workflow/WorkflowFixture.h"
#include "world/Clock.h"
#include "world/Gameplay.h"

namespace gamecore::testing {
namespace {

using GameCore::Engine;
using GameCore::Workflow::Activities::Sequence;
using GameCore::Workflow::Activities::SimulationTick;

struct TraceTick : SimulationTick {
    using SimulationTick::SimulationTick;
    // Set before the flow starts to make the tick throw after it has traced, so a failing tick
    // still leaves its "tick" line to count.
    bool fail = false;
    void OnExecute(const ContextPtr&) override {}
    void Tick(float) override {
        gamecore::Trace("tick");
        if (fail) gamecore::Throw<gamecore::InvalidOperationError>("tick failed");
    }
};

// The game flow the engine builds in Ready, per case.
ElementPtr g_flow;
// A plain function, since the factory is installed by address. It reads g_flow when called, so the
// flow has to be assigned before Ready.
ElementPtr Flow(const std::shared_ptr<GameCore::Manager>&) { return g_flow; }

struct EngineTest : WorkflowTest {
    // Belongs to the engine made last: a second MakeEngine call redirects it, and the counters of
    // the earlier manager are then out of reach here.
    gchost::HostInternalManager* hostManager = nullptr;
    std::shared_ptr<Engine> engine;
    int frame = 0;

    void SetUp() override {
        WorkflowTest::SetUp();
        g_flow = nullptr;
        engine = MakeEngine();
    }
    void TearDown() override {
        // The engine and the flow are let go before the base fixture is torn down, the reverse of
        // the order in SetUp.
        engine = nullptr;
        g_flow = nullptr;
        WorkflowTest::TearDown();
    }
    std::shared_ptr<Engine> MakeEngine() {
        hostManager = World().objects.MakePermanent<gchost::HostInternalManager>();
        auto repository = GameCore::InternalEventRepository::FromPointer(
            World().objects.MakePermanent<gchost::HostEventRepository>());
        return Engine::Create(repository, GameCore::InternalManager::FromPointer(hostManager));
    }
    void ReadyWith(std::vector<ElementPtr> children) {
        auto sequence = std::make_shared<Sequence>();
        sequence->get_Children() = std::move(children);
        g_flow = sequence;
        // The children are in g_flow by now; Ready builds the game flow through this factory, so
        // installing it later would have no effect on this engine.
        Engine::SetGameFlowFactory(&Flow);
        engine->Ready();
    }
    void Frame(float dt) {
        ++frame;
        // The marker comes before the clock and the update, so that whatever the update traces is
        // counted to this frame.
        gamecore::Trace("-- frame {0}", frame);
        // The clock moves first, so the update already sees the new time: the first frame of 0.25
        // s runs at 0.25, not at 0.
        gchost::AdvanceClock(dt);
        engine->Update(dt);
    }
    /// The frames (by marker) in which a trace line appears.
    static std::vector<int> FramesOf(const std::string& line) {
        std::vector<int> frames;
        int current = 0;
        for (const std::string& text : Console().lines) {
            // The prefix is nine characters long and the rest is the number. Lines written before
            // the first marker count as frame 0.
            if (text.rfind("-- frame ", 0) == 0) current = std::stoi(text.substr(9));
            // Repeats are kept: a line traced twice in frame 4 gives {4, 4}, so the result checks
            // the count as well as the frame.
            if (text == line) frames.push_back(current);
        }
        return frames;
    }
};

// The frames stand at 0.25, 0.5, 0.75, 1.0 and 1.25 s. Frame 3 is exactly at the due time and does
// not fire; frame 4 does. These values are exact in binary, so rounding cannot shift the result.
TEST_F(EngineTest, ATimerDueInStepOneLetsTheNextActivityRunInStepFiveOfTheSameFrame) {
    auto duration = std::make_shared<GameCore::Workflow::InArgument<float>>(
        GameCore::Workflow::InArgumentHandler<float>([] { return 0.5f; }));
    ReadyWith({std::make_shared<GameCore::Activities::Components::Timer>(duration), MakeProbe("After")});
    for (int i = 0; i < 5; ++i) Frame(0.25f);
    // Executed at 0.25 s, due at 0.75 s; fires in the first frame whose time is above that.
    EXPECT_EQ(FramesOf("CS: Executing activity GameCore.Activities.Components.Timer"), std::vector<int>{1});
    EXPECT_EQ(FramesOf("CS: Closing activity GameCore.Activities.Components.Timer"), (std::vector<int>{4, 4}));
    // The activity after the timer starts in the frame that closes the timer, without losing a
    // frame in between.
    EXPECT_EQ(FramesOf("CS: Executing activity After"), std::vector<int>{4});
}

// The activity starts in frame 1 at 0.125 s. Its first tick comes one frame later, at 0.25 s, and
// the next ones at 0.5 and 0.75 s, each two frames apart; frame 7 stays without one.
TEST_F(EngineTest, ATickOfAQuarterSecondAtAnEighthPerFrameFiresOnFramesOneThreeFiveAfterItsStart) {
    ReadyWith({std::make_shared<TraceTick>(0.25f)});
    for (int i = 0; i < 7; ++i) Frame(0.125f);
    EXPECT_EQ(FramesOf("CS: Executing activity GameCore.Workflow.Activities.SimulationTick"), std::vector<int>{1});
    EXPECT_EQ(FramesOf("tick"), (std::vector<int>{2, 4, 6}));
}

TEST_F(EngineTest, AFailingTickFaultsItsRunOnceAndTheFrameGoesOn) {
    auto tick = std::make_shared<TraceTick>(0.1f);
    tick->fail = true;
    auto after = MakeProbe("After");
    auto root = MakeParent("Flow", {tick, after});  // both run side by side
    g_flow = root;
    Engine::SetGameFlowFactory(&Flow);
    engine->Ready();
    Frame(0.1f);  // the flow starts
    Frame(0.1f);  // the tick fails: its run faults, within the ticks step
    Frame(0.1f);  // and it ticks no more
    EXPECT_EQ(FramesOf("CS: Faulted activity GameCore.Workflow.Activities.SimulationTick: System.InvalidOperationException: tick failed"),
              (std::vector<int>{2}));
    // The fault of the child takes the whole instance with it, and is reported once although a
    // third frame follows.
    EXPECT_EQ(FramesOf("Workflow Instance Faulted: Flow"), (std::vector<int>{2}));
    EXPECT_EQ(FramesOf("tick"), (std::vector<int>{2}));
    // The error is dealt with inside the run. Had it escaped to the engine's frame step, this line
    // would be in the trace.
    EXPECT_TRUE(FramesOf("CS: Frame step ticks failed: System.InvalidOperationException: tick failed").empty());
}

TEST_F(EngineTest, FramesBeforeReadyRunTheStepsAndReadyOnlyQueuesTheGameFlow) {
    Frame(0.1f);  // no game flow yet: nothing to run, nothing fails
    // The marker is the single line, so an update without a game flow neither fails nor traces.
    EXPECT_EQ(Console().lines, std::vector<std::string>{"-- frame 1"});
    ReadyWith({MakeProbe("First", true)});
    EXPECT_EQ(hostManager->readyCalls, 1);
    ASSERT_EQ(WorkflowInstance::Running().size(), 1u);
    // Ready has put the instance on the running list, but its root has not been executed; that is
    // left to the next frame.
    EXPECT_EQ(engine->get_GameFlow()->get_RootContext()->get_Status(), ActivityExecutionStatus::Initialized);
    Frame(0.1f);
    // Frame 2, because the counter had already advanced once before Ready.
    EXPECT_EQ(FramesOf("CS: Executing activity First"), std::vector<int>{2});
}

TEST_F(EngineTest, WithoutAFactoryTheGameFlowIsEmptyAndCompletesInTheFirstFrame) {
    Engine::SetGameFlowFactory(nullptr);  // the module's entry installed the game flow's
    engine->Ready();
    Frame(0.1f);
    EXPECT_EQ(FramesOf("Workflow Instance Completed: GameCore.Workflow.Activities.Sequence"), std::vector<int>{1});
}

TEST_F(EngineTest, CleanupStopsTheGameFlowAndTellsTheManagerEachTime) {
    ReadyWith({MakeProbe("Waiting", true)});
    auto other = StartInstance(MakeProbe("Other", true));
    Frame(0.1f);
    engine->Cleanup();
    engine->Cleanup();
    // The manager is told on the second call too, although the game flow has already stopped by
    // then.
    EXPECT_EQ(hostManager->cleanupCalls, 2);
    EXPECT_FALSE(engine->get_GameFlow()->get_IsRunning());
    // Cleanup reaches just the game flow; an instance started on its own goes on, unlike in
    // Shutdown.
    EXPECT_TRUE(other->get_IsRunning());
    EXPECT_EQ(Engine::get_Instance(), engine);
}

TEST_F(EngineTest, CleanupBeforeReadyOnlyCleansTheManager) {
    engine->Cleanup();
    EXPECT_EQ(hostManager->cleanupCalls, 1);
    EXPECT_EQ(engine->get_GameFlow(), nullptr);
}

TEST_F(EngineTest, ShutdownStopsEveryRunningInstanceInOrder) {
    for (const char* name : {"A", "B", "C"}) StartInstance(MakeProbe(name, true));
    // One round gets the three probes executing, so that each has something to close; clearing the
    // console then leaves just the closing lines to compare.
    WorkflowInstance::RunAll(0);
    Console().Clear();
    engine->Shutdown();
    EXPECT_TRUE(WorkflowInstance::Running().empty());
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"CS: Closing activity A", "CS: Closing activity B",
                                                     "CS: Closing activity C"}));
    // With nothing left running, a repeated shutdown has to pass without an error.
    engine->Shutdown();
}

TEST_F(EngineTest, ASecondCreateReplacesTheInstanceAndNullArgumentsAreRefused) {
    auto second = MakeEngine();
    EXPECT_EQ(Engine::get_Instance(), second);
    // The null repository is refused before the instance is replaced, so the second engine stays
    // current.
    EXPECT_THROW(Engine::Create(nullptr, GameCore::InternalManager::FromPointer(hostManager)),
                 gamecore::ArgumentNullError);
    EXPECT_EQ(Engine::get_Instance(), second);
}

TEST_F(EngineTest, TheHostReachesTheEngineThroughTheExposedList) {
    using Wrap = void* (*)(int64_t);
    // Calls the exported constructor with the host object's address widened to 64 bits and returns
    // a handle, which is released at the end of the test.
    auto wrap = [&](const char* type, void* pointer) {
        return module->Entry<Wrap>(type, ".ctor(Int64)")(static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)));
    };
    void* repository = wrap("GameCore.InternalEventRepository", World().objects.MakePermanent<gchost::HostEventRepository>());
    void* manager = wrap("GameCore.InternalManager", World().objects.MakePermanent<gchost::HostInternalManager>());
    auto create = module->Entry<void* (*)(void*, void*)>(
        "GameCore.Engine", "Create(GameCore.InternalEventRepository,GameCore.InternalManager)");
    void* handle = create(repository, manager);
    ASSERT_NE(handle, nullptr);
    module->Entry<void (*)(void*)>("GameCore.Engine", "Ready()")(handle);
    module->Entry<void (*)(void*, float)>("GameCore.Engine", "Update(Single)")(handle, 0.1f);
    EXPECT_EQ(Console().Count("CS: Executing activity GameCore.Activities.Gameflow"), 1u) << "the module's game flow runs";
    EXPECT_EQ(Console().Count("Workflow Instance Completed"), 0u) << "and never completes by itself";
    for (const char* getter : {"get_OpponentManager()", "get_EventRepository()", "get_PoiManager()"}) {
        void* registry = module->Entry<void* (*)(void*)>("GameCore.Engine", getter)(handle);
        EXPECT_NE(registry, nullptr) << getter;
        // Each getter hands out a handle of its own that the caller has to release.
        module->Release(registry);
    }
    EXPECT_EQ(World().moving.streaming.Monitor().enables, 1) << "Ready enabled the streaming monitor";
    // Here the refusal does not cross the boundary as an exception: the entry traces the failure
    // and returns null.
    EXPECT_EQ(create(repository, nullptr), nullptr);  // refused, traced, null
    EXPECT_EQ(Console().Count("GameCore.Engine.Create(GameCore.InternalEventRepository,GameCore.InternalManager) failed"), 1u);
    for (void* h : {handle, repository, manager}) module->Release(h);
}

using StaticStateTest = ModuleTest;

TEST_F(StaticStateTest, StaticInitialisationKeepsTheLapTimeFormatAndMakesTheGameplayRegistries) {
    // The text has to be there before the initialisation, which reads it once; the placeholders
    // are kept unfilled.
    World().session.localization.byKey["ID_COMMON_LAP_TIME_FORMAT"] = "{0}:{1:00}.{2:000}";
    gamecore::InitializeModuleState();
    EXPECT_EQ(gamecore::Gameplay().lapTimeFormat, "{0}:{1:00}.{2:000}");
    EXPECT_NE(GameCore::FlasherManager::get_Instance(), nullptr);
    EXPECT_TRUE(gamecore::Gameplay().triggers.triggers.empty());
    EXPECT_EQ(gamecore::Gameplay().triggers.lastId, 0u);
}

}  // namespace
}  // namespace gamecore::testing
