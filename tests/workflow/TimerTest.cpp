/*
 * Checks the game timers in three layers: the queue of due times, the workflow step that waits on
 * a timer, and the stopwatch. Time is set in two places: SetClock moves the engine clock, which
 * scheduling and stopwatches read, while Timer::Update takes the current time as its argument and
 * fires what was due before it. Tests of the step move both, the clock first. A Recorder
 * subscribes to timers and notes the order in which they fire; pairs enter the queue either
 * directly through Enqueue or by starting a timer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "activities/components/Timer.h"
#include "core/Errors.h"
#include "core/Hash.h"
#include "engine/world/Simulation.h"
#include "support/HostActs.h"
#include "workflow/Arguments.h"
#include "workflow/Sequence.h"
#include "workflow/Timer.h"
#include "workflow/WorkflowFixture.h"
#include "workflow/WorkflowState.h"

namespace gamecore::testing {
namespace {

using GameCore::Timers::ElapsedEventArgs;
using GameCore::Timers::StopWatch;
using GameCore::Timers::Timer;

void SetClock(double seconds) { gchost::SetClock(seconds); }

/// Records which timers fired, in order; optionally fails on one of them.
struct Recorder : gamecore::Object {
    // Raw pointers, used only to compare identity; watched is what keeps the timers alive.
    std::vector<Timer*> fired;
    Timer* failOn = nullptr;
    std::vector<std::shared_ptr<Timer>> watched;
    void OnElapsed(const std::shared_ptr<Timer>& sender, const std::shared_ptr<ElapsedEventArgs>&) {
        // Recorded before the possible throw, so a firing that fails still appears in the list.
        fired.push_back(sender.get());
        if (sender.get() == failOn) gamecore::Throw<gamecore::InvalidOperationError>("handler failed");
    }
    // Subscribes with a raw pointer to this recorder and keeps the timer in watched, so that the
    // destructor can undo the subscription.
    std::shared_ptr<Timer> Make(float interval) {
        auto timer = std::make_shared<Timer>(interval);
        timer->add_Elapsed<&Recorder::OnElapsed>(this);
        watched.push_back(timer);
        return timer;
    }
    // A timer may outlive the recorder and would then call a destroyed object, so each watched
    // timer loses its handler here. A timer subscribed without Make must be added to watched by
    // hand to be covered.
    ~Recorder() override {
        for (const auto& timer : watched) timer->remove_Elapsed<&Recorder::OnElapsed>(this);
    }
};

std::vector<float> Dues() { return Timer::QueuedDueTimes(); }

struct TimerTest : WorkflowTest {};

TEST_F(TimerTest, QueueKeepsLatestFirstAndFiresDuePairsInOrder) {
    Recorder recorder;
    auto t5 = recorder.Make(5), t10 = recorder.Make(10), t20 = recorder.Make(20);
    // Enqueue takes the due time itself, so neither the clock nor the timer's interval matters
    // here. The pairs go in as 10, 5, 20 to show that the queue sorts them: the next one due
    // stands last.
    Timer::Enqueue(10, t10);
    Timer::Enqueue(5, t5);
    Timer::Enqueue(20, t20);
    EXPECT_EQ(Dues(), (std::vector<float>{20, 10, 5}));
    Timer::Update(10.5f);
    EXPECT_EQ(recorder.fired, (std::vector<Timer*>{t5.get(), t10.get()}));
    EXPECT_EQ(Dues(), (std::vector<float>{20}));
    Timer::Update(20.0f);  // due exactly now: waits for a later frame
    EXPECT_EQ(recorder.fired.size(), 2u);
}

TEST_F(TimerTest, EqualDueTimesFireInReverseOrderOfQueuing) {
    Recorder recorder;
    auto a = recorder.Make(1), b = recorder.Make(1);
    Timer::Enqueue(1, a);
    Timer::Enqueue(1, b);
    // Both pairs are due at 1 and fire in this one update, so the order comes from the queue
    // alone: b went in last and comes out first.
    Timer::Update(2);
    EXPECT_EQ(recorder.fired, (std::vector<Timer*>{b.get(), a.get()}));
}

TEST_F(TimerTest, StoppedTimersAreDroppedWithoutFiringAndEnablingTwiceChangesNothing) {
    Recorder recorder;
    auto timer = recorder.Make(1);
    timer->Start();  // from disabled: two pairs with the same due time
    EXPECT_EQ(Dues().size(), 2u);
    timer->set_Enabled(true);  // already enabled: not even re-scheduled
    EXPECT_EQ(Dues().size(), 2u);
    // The update that follows is well past the due time of both pairs, so they would fire if Stop
    // had left them live.
    timer->Stop();
    Timer::Update(5);
    EXPECT_TRUE(recorder.fired.empty());
    EXPECT_TRUE(Dues().empty());
}

TEST_F(TimerTest, ATimerRescheduledOverAndOverKeepsTheQueueSmallAndItsOrder) {
    // Each reschedule neutralises the timer's pairs; those still at the heap's end go at once.
    Recorder recorder;
    auto early = recorder.Make(1), late = recorder.Make(50);
    late->Start();
    for (int i = 0; i < 200; ++i) late->set_Interval(50);  // each leaves one pair
    early->Start();                                         // two pairs
    // Looks at the heap itself, where neutralised pairs may linger. Three pairs are live, one of
    // late and two of early, so the bound of 8 allows a few leftovers but not one for each of the
    // 200 reschedules.
    EXPECT_LE(gamecore::Workflow().timerQueue.heap.size(), 8u);
    EXPECT_EQ(Dues(), (std::vector<float>{50, 1, 1}));
    Timer::Update(100);
    EXPECT_EQ(recorder.fired, (std::vector<Timer*>{early.get(), early.get(), late.get()}));
}

TEST_F(TimerTest, AFailingHandlerDropsItsPairAndTheOthersStayQueued) {
    Recorder recorder;
    auto early = recorder.Make(1), failing = recorder.Make(2), late = recorder.Make(3);
    recorder.failOn = failing.get();
    Timer::Enqueue(1, early);
    Timer::Enqueue(2, failing);
    Timer::Enqueue(3, late);
    // At 2.5 the pairs due at 1 and 2 are taken. The exception leaves Update, but the failing pair
    // is already out of the queue; if it stayed, later updates would meet it again before reaching
    // the pair due at 3.
    EXPECT_THROW(Timer::Update(2.5f), gamecore::InvalidOperationError);
    EXPECT_EQ(Dues(), (std::vector<float>{3}));
    Timer::Update(2.5f);  // the failed pair is not fired again
    EXPECT_EQ(recorder.fired, (std::vector<Timer*>{early.get(), failing.get()}));
    Timer::Update(4);
    EXPECT_EQ(recorder.fired.back(), late.get());
}

TEST_F(TimerTest, AHandlerDestroyedWhileTheTimerFiresIsNotCalled) {
    // The first handler destroys the second subscriber, which unsubscribes as it goes; the
    // third is still called.
    struct Dropper : gamecore::Object {
        std::unique_ptr<Recorder> victim = std::make_unique<Recorder>();
        // Destroys the second subscriber while Fire is still going through the handlers. Its
        // destructor removes its handler from the same timer, so the list of handlers changes
        // during the walk.
        void OnElapsed(const std::shared_ptr<Timer>&, const std::shared_ptr<ElapsedEventArgs>&) { victim.reset(); }
    };
    auto timer = std::make_shared<Timer>(1);
    auto dropper = std::make_shared<Dropper>();
    Recorder last;
    timer->add_Elapsed<&Dropper::OnElapsed>(dropper.get());
    timer->add_Elapsed<&Recorder::OnElapsed>(dropper->victim.get());
    // The subscription was made without Make, so the timer is added by hand; otherwise the
    // destructor would not unsubscribe and the timer would keep a pointer to a destroyed recorder.
    dropper->victim->watched.push_back(timer);
    timer->add_Elapsed<&Recorder::OnElapsed>(&last);
    last.watched.push_back(timer);
    timer->Fire();
    EXPECT_EQ(dropper->victim, nullptr);
    EXPECT_EQ(last.fired, (std::vector<Timer*>{timer.get()}));
    timer->remove_Elapsed<&Dropper::OnElapsed>(dropper.get());
}

TEST_F(TimerTest, RegistryListsLiveTimersAndKeepsNoneAlive) {
    auto& registry = gamecore::Workflow().timerRegistry;
    // Emptied first, so that the sizes below count only the timers of this test.
    registry.clear();
    std::weak_ptr<Timer> weak;
    {
        auto a = std::make_shared<Timer>(1);
        auto b = std::make_shared<Timer>(1);
        weak = a;
        EXPECT_EQ(registry.size(), 2u);
        // Disposing twice takes out one entry only: b leaves and a stays, although neither timer
        // was ever started.
        b->Dispose();
        b->Dispose();
        EXPECT_EQ(registry.size(), 1u);
    }
    // An owning pointer in the registry would keep a alive past its scope. The entry of a is gone
    // as well, without a call to Dispose.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(registry.empty());
}

TEST_F(TimerTest, TimerActivityClosesInTheFirstFrameAfterItsDuration) {
    SetClock(100);
    auto duration = std::make_shared<GameCore::Workflow::Variable<float>>(3.0f);
    auto timer = std::make_shared<GameCore::Activities::Components::Timer>(
        std::make_shared<GameCore::Workflow::InArgument<float>>(duration));
    auto root = MakeParent("R", {timer}, true);
    StartInstance(root)->Run(0);
    ASSERT_NE(timer->get_Bookmark(), nullptr);
    EXPECT_EQ(timer->get_Bookmark()->get_Options(), GameCore::Workflow::BookmarkOptions::MultiResume);
    Console().Clear();
    // Started at 100 with a duration of 3, the step is due at 103. Neither 101 nor exactly 103
    // closes it, since a pair fires only once the time is past its due time; 103.25 does.
    for (double now : {101.0, 103.0}) {
        SetClock(now);
        Timer::Update(static_cast<float>(now));
    }
    EXPECT_TRUE(Console().lines.empty());
    SetClock(103.25);
    Timer::Update(103.25f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"callback GameCore.Activities.Components.Timer",
                                                     "CS: Closing activity GameCore.Activities.Components.Timer",
                                                     "CS: Closing activity GameCore.Activities.Components.Timer"}));
    EXPECT_TRUE(Dues().empty());  // the second pair was neutralised by Stop and dropped
    EXPECT_EQ(timer->get_Bookmark(), nullptr);
}

// The step is kept with its body after its state is left; its game timer coming due later
// must not reach it.
TEST_F(TimerTest, ATimerActivityCancelledBeforeItsTimeIsNeverCalledByItsTimer) {
    SetClock(100);
    auto timer = std::make_shared<GameCore::Activities::Components::Timer>(
        std::make_shared<GameCore::Workflow::InArgument<float>>(std::make_shared<GameCore::Workflow::Variable<float>>(3.0f)));
    auto parent = MakeParent("P", {timer}, true);
    StartInstance(MakeParent("R", {parent}, true))->Run(0);
    SetClock(101);
    Timer::Update(101);
    Console().Clear();
    parent->Context()->CancelChildren();  // as a state's winning transition cancels the others
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Components.Timer"), 1u);
    EXPECT_FALSE(timer->get_Timer()->get_Enabled());
    Console().Clear();
    // 110 is past the due time of 103, so a timer left live by the cancel would call the closed
    // step here.
    SetClock(110);
    Timer::Update(110);
    EXPECT_TRUE(Console().lines.empty());
    EXPECT_TRUE(Dues().empty());
}

TEST_F(TimerTest, AFaultedTimerActivityGivesUpItsTimerWithoutClosing) {
    SetClock(10);
    auto timer = std::make_shared<GameCore::Activities::Components::Timer>(
        std::make_shared<GameCore::Workflow::InArgument<float>>(std::make_shared<GameCore::Workflow::Variable<float>>(1.0f)));
    auto parent = MakeParent("P", {timer});
    StartInstance(MakeParent("R", {parent}, true))->Run(0);
    // Makes sure that a pair is queued before the fault; without one, the silence checked below
    // would prove nothing.
    ASSERT_FALSE(Dues().empty());
    parent->Context()->Fault(gamecore::InvalidOperationError("x"), parent);
    Console().Clear();
    Timer::Update(20);
    EXPECT_TRUE(Console().lines.empty());  // never fires, never closes
    EXPECT_FALSE(timer->get_Timer()->get_Enabled());
}

// The step reads its duration (a record of the engine, here) and queues its timer, which
// reads the clock twice; the host may close the step from inside any of those calls.
TEST_F(TimerTest, ATimerActivityClosedFromInsideAnEngineCallOfItsStartLeavesItsTimerStopped) {
    for (int at : {1, 2, 3}) {
        SCOPED_TRACE("closed inside engine call " + std::to_string(at));
        SetClock(100);
        // The duration makes an engine call when it is read, which gives the host a first place to
        // act. Its value is at most 4, so the timer would be due by 104 and the update at 110 is
        // past it whatever the hash.
        auto duration = std::make_shared<GameCore::Workflow::InArgument<float>>(GameCore::Workflow::InArgumentHandler<float>(
            std::function<float()>([] { return static_cast<float>(GameCore::Hash::Hash32Of("duration") % 2 + 3); })));
        auto timer = std::make_shared<GameCore::Activities::Components::Timer>(duration);
        auto parent = MakeParent("P", {timer}, true);
        auto instance = StartInstance(MakeParent("R", {parent}, true));
        {
            // Cancels the step from inside the engine call with number at. The inner block ends
            // the host's part before the clock is moved again for the checks.
            ActInCall host(static_cast<size_t>(at), [&parent] { parent->Context()->CancelChildren(); });
            instance->Run(0);
            // Had the start made fewer calls than at, the host would not have acted and the checks
            // below would be testing an untouched step.
            ASSERT_GE(ActInCall::Calls(), static_cast<size_t>(at)) << "the host acted";
        }
        EXPECT_FALSE(timer->get_Timer()->get_Enabled());
        EXPECT_TRUE(Dues().empty());
        Console().Clear();
        SetClock(110);
        Timer::Update(110);
        EXPECT_TRUE(Console().lines.empty()) << "its timer never calls the closed step";
        instance->Stop();
    }
}

TEST_F(TimerTest, StopWatchCountsSimulationTicks) {
    SetClock(1.0);
    StopWatch watch;
    watch.Start();
    watch.Reset();  // ignored while running
    SetClock(2.5);
    watch.Stop();
    EXPECT_EQ(watch.get_ElapsedTicks(), 1500u);
    EXPECT_FLOAT_EQ(watch.get_ElapsedSeconds(), 1.5f);
    SetClock(3.0);
    watch.Start();
    // The half second spent stopped, from 2.5 to 3.0, is not counted: 1500 ticks from the first
    // run plus 500 from this one give 2000, read while the watch still runs.
    SetClock(3.5);
    EXPECT_EQ(watch.get_ElapsedTicks(), 2000u);
    watch.Stop();
    watch.Reset();
    EXPECT_EQ(watch.get_ElapsedTicks(), 0u);

    // Past 2^31 milliseconds the count stays a large positive number.
    watch.Start();
    // 3,000,000 seconds are 3,000,000,000 ticks, above 2^31 (2,147,483,648) but below 2^32, so the
    // count fits only an unsigned 32-bit value. The difference from tick 0 also includes the 3.5
    // seconds before this start, hence 3,000,003,500.
    SetClock(3.5 + 3000000.0);
    EXPECT_EQ(watch.get_ElapsedTicks(), 3000000000u);
    EXPECT_EQ(GameCore::Simulation::GetTickDifference(0), static_cast<uint32_t>(3000003500u));
}

}  // namespace
}  // namespace gamecore::testing
