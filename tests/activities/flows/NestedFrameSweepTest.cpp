// A race run by the game flow while the host runs a frame from inside the module's engine
// calls. The race is played once as it is, then again once for every engine call it makes
// from the frame the game flow takes the enter-event message in, with the host making one
// `Update` from inside that call. Every run must end as the undisturbed one does: the
// player's graph complete, the event disposed, the game flow back in free roam, the cars,
// the controls, the keyboard, the loading screen and the HUD as a race run to its end
// leaves them. Every call the host makes goes through the module's surface.

#include "activities/flows/EventFlowsFixture.h"

namespace gamecore::testing {
namespace {

/// The host's side of a sweep run.
struct FrameInsideHost {
    static inline int64_t calls = 0;    // engine calls since the enter-event frame began
    static inline int64_t frameAt = 0;  // the call the host runs its frame in; 0: none
    static inline bool framed = false;  // the host has run it
    static inline void* engineHandle = nullptr;
    static inline const gchost::Module* module = nullptr;

    static void Update() { module->Entry<void (*)(void*, float)>("GameCore.Engine", "Update(Single)")(engineHandle, 0.1f); }
    /// Inside every engine call, before the engine's own work.
    static void OnCall() {
        if (++calls != frameAt) return;
        framed = true;
        Update();
    }
};

struct NestedFrameSweepTest : EventFlowsTest {
    void SetUp() override {
        EventFlowsTest::SetUp();
        FrameInsideHost::engineHandle = gamecore::State().handles.Add(engine);
        FrameInsideHost::module = module.get();
    }
    void TearDown() override {
        Journal().enabled = false;
        Journal().onCall = nullptr;
        EventFlowsTest::TearDown();
    }
    void Frame() override {
        gchost::StepSession(*module, 0.1);
        gchost::AdvanceClock(0.1f);
        FrameInsideHost::Update();
    }
    /// The race from free roam, with the host's frame armed for the Nth engine call from
    /// the enter-event frame on.
    void RaceFromFreeRoam(int64_t frameAt) {
        LoadRace(0.3f);
        JoinDrivers();
        ToFreeRoamInTheGameFlow();
        FrameInsideHost::calls = 0;
        FrameInsideHost::frameAt = frameAt;
        FrameInsideHost::framed = false;
        Journal().enabled = true;
        Journal().onCall = &FrameInsideHost::OnCall;
        RaceFromTheEnterEventMessage();
        Journal().onCall = nullptr;
    }
    /// What a run must end with.
    void ExpectTheRaceEnded() {
        EXPECT_EQ(GraphTrace("OpponentNormal: Player").back(), Complete("OpponentNormal: Player"));
        ASSERT_FALSE(World().gameplay.events.empty());
        EXPECT_TRUE(World().gameplay.events.back()->disposed);
        EXPECT_EQ(LinesWith({"Stategraph Gameflow.StateGraph"}).back(), Moved("Gameflow.StateGraph", "event", "freeroam"));
        EXPECT_EQ(Left(), RanToItsEnd());
        EXPECT_EQ(LinesWith({" failed"}), std::vector<std::string>{});
    }
};

TEST_F(NestedFrameSweepTest, ARaceRunByTheGameFlowEndsWhateverEngineCallTheHostRunsAFrameIn) {
    RaceFromFreeRoam(0);
    ExpectTheRaceEnded();
    const int64_t calls = FrameInsideHost::calls;
    ASSERT_GT(calls, 0);
    for (int64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("a frame inside engine call " + std::to_string(n) + " of " + std::to_string(calls));
        TearDown();
        SetUp();
        RaceFromFreeRoam(n);
        EXPECT_TRUE(FrameInsideHost::framed);
        ExpectTheRaceEnded();
        if (HasFailure()) break;  // one disturbed run tells the fault; the others repeat it
    }
}

}  // namespace
}  // namespace gamecore::testing
