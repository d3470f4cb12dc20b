// Events that end early, whatever engine call the host ends them in. Each case is played
// once as it is, then again and again with a host that ends the event from inside the Nth
// engine call the module makes from the event's creation on, for every N: it disposes the
// event, gives back its last reference to it, or cleans up or shuts down the engine. The
// run must end clean, leave the cars, the controls, the keyboard, the loading screen and
// the HUD as the event run to its end leaves them, and make no call on the engine-side
// event after its dispose. Every call the host makes goes through the module's surface, as
// an engine makes it.

#include <map>
#include <utility>

#include "activities/flows/EventFlowsFixture.h"

namespace gamecore::testing {
namespace {

/// How the host ends the event inside the engine call.
enum class HostEnd { Dispose, ReleaseLastHandle, Cleanup, Shutdown, DisposeThenCleanup };

/// The host's side of a sweep run.
struct SweepHost {
    static inline int64_t calls = 0;   // engine calls since the event's creation began
    static inline int64_t endAt = 0;   // the call the host ends the event in; 0: none
    static inline HostEnd how = HostEnd::Dispose;
    static inline void* handle = nullptr;  // the host's own reference to the event, once Create has returned
    static inline void* engine = nullptr;  // the host's reference to the engine object
    static inline bool ended = false;      // the host has ended the event inside a call
    static inline const gchost::Module* module = nullptr;
    static inline std::vector<bool>* couldEnd = nullptr;  // the reference run's record: for each call, whether the host could end the event in it

    /// The module's event the engine-side event holds (from Ready to its Dispose), or null.
    static void* HeldEvent() {
        const std::vector<gchost::HostInternalEvent*>& events = gchost::TheWorld().gameplay.events;
        return events.empty() ? nullptr : events.back()->event;
    }
    /// Whether the host can end the event now: an engine-side event holds it, and for a
    /// release, Create has given the host its reference.
    static bool CanEnd() { return HeldEvent() != nullptr && (how != HostEnd::ReleaseLastHandle || handle != nullptr); }
    /// Inside every engine call, before the engine's own work.
    static void OnCall() {
        ++calls;
        if (couldEnd != nullptr) couldEnd->push_back(CanEnd());
        if (calls != endAt || !CanEnd()) return;
        ended = true;
        auto engineCall = [](const char* signature) { module->Entry<void (*)(void*)>("GameCore.Engine", signature)(engine); };
        switch (how) {
            case HostEnd::Dispose: DisposeHeldEvent(); break;
            case HostEnd::ReleaseLastHandle: module->Release(std::exchange(handle, nullptr)); break;
            case HostEnd::Cleanup: engineCall("Cleanup()"); break;
            case HostEnd::Shutdown: engineCall("Shutdown()"); break;
            case HostEnd::DisposeThenCleanup:
                DisposeHeldEvent();
                engineCall("Cleanup()");
                break;
        }
    }
    static void DisposeHeldEvent() { module->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(HeldEvent()); }
};

/// What an event leaves of the game that the host can see: for the player's car, then the
/// other player's, whether it is pinned and its control override, and whether its driver
/// still has the event's status bit 0x1000; whether the keyboard is on (it is unless
/// switched off), the loading screen up; the event's HUD gadgets left.
struct WorldLeft {
    std::vector<bool> pinned;
    std::vector<gchost::ControlOverride> control;
    std::vector<bool> eventStatus;
    bool keyboard = true;
    bool loadingScreen = false;
    std::map<std::string, bool> gadgets;
    bool operator==(const WorldLeft&) const = default;
    friend void PrintTo(const WorldLeft& left, std::ostream* out) {
        *out << "pinned " << ::testing::PrintToString(left.pinned) << ", control ";
        for (gchost::ControlOverride control : left.control) *out << static_cast<int>(control) << ' ';
        *out << ", status 0x1000 " << ::testing::PrintToString(left.eventStatus) << ", keyboard " << left.keyboard << ", loading screen " << left.loadingScreen << ", gadgets "
             << ::testing::PrintToString(left.gadgets);
    }
};

struct EarlyEndSweepTest : EventFlowsTest {
    void* engineHandle = nullptr;

    // ---- the host's calls, through the surface ----
    template <typename R = void, typename... A>
    R Call(const char* type, const char* signature, void* self, A... args) {
        return module->Entry<R (*)(void*, A...)>(type, signature)(self, args...);
    }
    void Frame() override {
        gchost::StepSession(*module, 0.1);
        gchost::AdvanceClock(0.1f);
        Call("GameCore.Engine", "Update(Single)", engineHandle, 0.1f);
    }
    /// Arms the host's end for the Nth engine call from here on.
    void Arm(int64_t endAt) {
        engineHandle = gamecore::State().handles.Add(engine);
        SweepHost::calls = 0;
        SweepHost::endAt = endAt;
        SweepHost::ended = false;
        SweepHost::handle = nullptr;
        SweepHost::engine = engineHandle;
        SweepHost::module = module.get();
        Journal().enabled = true;
        Journal().onCall = &SweepHost::OnCall;
    }
    /// Creates and runs the event of the record through the surface, with the host's end
    /// armed for the Nth engine call from here on.
    void CreateAndRun(const char* key, int64_t endAt) {
        Arm(endAt);
        void* created = module->Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)")(
            77, Key(key), static_cast<int32_t>(GameCore::ConnectionSupport::kConnectionOnline));
        ASSERT_NE(created, nullptr);
        SweepHost::handle = created;
        Call("GameCore.Event", "Run()", created);
    }
    /// As the game flow ends an event: disposed (nothing when it is already), let go of,
    /// and a few frames more. A reference the host gave back already is not used again.
    void EndAsTheGameFlowDoes() {
        if (void* handle = std::exchange(SweepHost::handle, nullptr)) {
            Call("GameCore.Event", "Dispose()", handle);
            module->Release(handle);
        }
        for (int i = 0; i < 3; ++i) Frame();
    }
    /// Frames until the condition holds, at most `most`.
    template <typename F>
    void FramesUntil(int most, F done) {
        for (int i = 0; i < most && !done(); ++i) Frame();
    }

    // ---- the cases ----
    void RaceToItsEnd(int64_t endAt) {
        LoadRace(0.3f);
        JoinDrivers();
        CreateAndRun("events.race", endAt);
        FramesUntil(20, [&] { return GraphTrace("OpponentNormal: Player").size() >= 2; });
        FinishThePlayerAndLeaveThePostRaceScreen();
        EndAsTheGameFlowDoes();
    }
    /// A race the game flow runs from the host's enter-event message in free roam.
    void RaceRunByTheGameFlow(int64_t endAt) {
        LoadRace(0.3f);
        JoinDrivers();
        Arm(endAt);
        ToFreeRoamInTheGameFlow();
        RaceFromTheEnterEventMessage();
    }
    void RaceFaultedInItsSetUp(int64_t endAt) {
        LoadRace(0.3f);
        JoinDrivers();
        EngineOverride failing;  // the barrier step cannot reach the engine
        failing.Answer(engine::GameCore__TrackLayout__ResolveBarriers__377, nullptr);
        CreateAndRun("events.race", endAt);
        FramesUntil(10, [&] { return EngineEvent().cleanups > 0 || EngineEvent().disposed; });
        EndAsTheGameFlowDoes();
    }
    void RaceFaultedInItsCountdown(int64_t endAt) {
        LoadRace(5.0f);
        JoinDrivers();
        CreateAndRun("events.race", endAt);
        FramesUntil(30, [&] { return !GraphTrace("OpponentNormal: Player").empty() || EngineEvent().disposed; });
        {
            EngineOverride failing;  // the countdown's tutorial notice cannot reach the engine
            failing.Answer(engine::GameCore__Marshal__HandleTutorial__50, nullptr);
            FramesUntil(30, [&] { return EngineEvent().cleanups > 0 || EngineEvent().disposed; });
        }
        EndAsTheGameFlowDoes();
    }
    void RaceEndedInItsCountdown(int64_t endAt) {
        LoadRace(5.0f);
        JoinDrivers();
        CreateAndRun("events.race", endAt);
        FramesUntil(30, [&] { return !World().session.flashers.showing.empty() || EngineEvent().disposed; });
        EndAsTheGameFlowDoes();
    }
    void MeetingPlace(int64_t endAt) {
        LoadMeeting("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod",
                    "GameCore.Routing.P2PRoutingMethod");
        JoinMeetingDrivers();
        CreateAndRun("events.c", endAt);
        for (int i = 0; i < 10; ++i) Frame();
        if (void* held = SweepHost::HeldEvent())  // the engine's notice, while the event is the engine's
            Call("GameCore.Event", "SetFinishReason(Int64,GameCore.FinishReason)", held, int64_t{5},
                 static_cast<int32_t>(GameCore::FinishReason::kReason_Completed));
        Frame();
        Peer(rival).status |= 0x400;  // disconnected: its graph finishes it
        for (int i = 0; i < 3; ++i) Frame();
        EndAsTheGameFlowDoes();
    }

    // ---- what a run leaves ----
    WorldLeft LeftOfTheWorld() const {
        const LeftBehind left = Left();
        std::vector<bool> eventStatus;
        for (const auto& driver : {player, rival}) eventStatus.push_back((Peer(driver).status & 0x1000) != 0);
        return {left.pinned, left.control, eventStatus, left.keyboard.empty() || left.keyboard.back(), left.loadingScreen, left.gadgets};
    }
    /// The calls on the engine-side event after its dispose, and how often it was disposed.
    static std::pair<std::vector<std::string>, size_t> CallsAfterTheDispose() {
        std::vector<std::string> after;
        size_t disposes = 0;
        for (const gchost::JournalEntry& entry : Journal().entries) {
            if (entry.name.rfind("GameCore__InternalEvent__", 0) != 0) continue;
            if (disposes > 0) after.push_back(entry.name);
            if (entry.name.rfind("GameCore__InternalEvent__Dispose__", 0) == 0) ++disposes;
        }
        return {after, disposes};
    }
    /// Trace lines that tell of a step that failed.
    static std::vector<std::string> Failures() {
        return LinesWith({" failed", "could not be stopped whole", "could not give up its waits"});
    }

    /// Plays the case undisturbed, then once for every engine call it makes, ended in it.
    void Sweep(void (EarlyEndSweepTest::*play)(int64_t), HostEnd how = HostEnd::Dispose) {
        SweepHost::how = how;
        // The reference run: the calls the host could end the event in.
        std::vector<bool> couldEnd;
        SweepHost::couldEnd = &couldEnd;
        (this->*play)(0);
        SweepHost::couldEnd = nullptr;
        const WorldLeft completed = LeftOfTheWorld();
        ASSERT_EQ(completed, (WorldLeft{{false, false}, {gchost::ControlOverride::kNone, gchost::ControlOverride::kNone}, {false, false}, true, false, {}}));
        const std::vector<std::string> referenceFailures = Failures();
        std::vector<int64_t> swept;  // counted from 1
        for (size_t i = 0; i < couldEnd.size(); ++i)
            if (couldEnd[i]) swept.push_back(static_cast<int64_t>(i) + 1);
        ASSERT_FALSE(swept.empty());
        for (int64_t n : swept) {
            SCOPED_TRACE("ended inside engine call " + std::to_string(n) + " of " + std::to_string(couldEnd.size()));
            TearDown();
            SetUp();
            (this->*play)(n);
            EXPECT_TRUE(SweepHost::ended);
            EXPECT_TRUE(EngineEvent().disposed);
            EXPECT_EQ(LeftOfTheWorld(), completed);
            const auto [after, disposes] = CallsAfterTheDispose();
            EXPECT_EQ(disposes, 1u);
            EXPECT_EQ(after, std::vector<std::string>{});
            EXPECT_EQ(Failures(), referenceFailures);
            if (HasFailure()) break;  // one disturbed run tells the fault; the others repeat it
        }
    }
};

TEST_F(EarlyEndSweepTest, ARaceRunToItsEnd) { Sweep(&EarlyEndSweepTest::RaceToItsEnd); }
TEST_F(EarlyEndSweepTest, ARaceFaultedInItsSetUp) { Sweep(&EarlyEndSweepTest::RaceFaultedInItsSetUp); }
TEST_F(EarlyEndSweepTest, ARaceFaultedInItsCountdown) { Sweep(&EarlyEndSweepTest::RaceFaultedInItsCountdown); }
TEST_F(EarlyEndSweepTest, ARaceEndedInItsCountdown) { Sweep(&EarlyEndSweepTest::RaceEndedInItsCountdown); }
TEST_F(EarlyEndSweepTest, AMeetingPlace) { Sweep(&EarlyEndSweepTest::MeetingPlace); }
TEST_F(EarlyEndSweepTest, ARaceDroppedByTheHostInItsCountdown) {
    Sweep(&EarlyEndSweepTest::RaceEndedInItsCountdown, HostEnd::ReleaseLastHandle);
}
TEST_F(EarlyEndSweepTest, ARaceRunByTheGameFlowEndedByTheEnginesCleanup) {
    Sweep(&EarlyEndSweepTest::RaceRunByTheGameFlow, HostEnd::Cleanup);
}
TEST_F(EarlyEndSweepTest, ARaceRunByTheGameFlowEndedByTheEnginesShutdown) {
    Sweep(&EarlyEndSweepTest::RaceRunByTheGameFlow, HostEnd::Shutdown);
}
TEST_F(EarlyEndSweepTest, ARaceRunByTheGameFlowDisposedThenCleanedUpInOneCall) {
    Sweep(&EarlyEndSweepTest::RaceRunByTheGameFlow, HostEnd::DisposeThenCleanup);
}

}  // namespace
}  // namespace gamecore::testing
