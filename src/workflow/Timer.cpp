#include "workflow/Timer.h"

#include "core/EngineBinding.h"
#include "workflow/WorkflowState.h"

namespace GameCore::Timers {

namespace {
/// The simulation clock, read through its engine functions: its facade
/// (GameCore.Simulation) lies with the world facades, above the workflow layer.
struct Clock {
    static float GetTime() { return gamecore::engine::GameCore__Simulation__GetTime__331(); }
    static int64_t GetTick() { return gamecore::engine::GameCore__Simulation__GetTick__332(); }
    static uint32_t GetTickDifference(int64_t start) {
        return gamecore::engine::GameCore__Simulation__GetTickDifference__333(start);
    }
};

std::vector<gamecore::TimerPair>& Queue() { return gamecore::Workflow().timerQueue; }
}  // namespace

void Timer::set_Enabled(bool value) {
    if (value == Enabled) return;
    Enabled = value;
    Reschedule();
}

void Timer::set_Interval(float value) {
    Interval = value;
    Reschedule();
}

void Timer::Start() {
    set_Enabled(true);
    Enqueue(Interval, SharedAs<Timer>());
}

void Timer::Reschedule() {
    RemoveFromQueue();
    if (Enabled) Enqueue(Interval, SharedAs<Timer>());
}

void Timer::RemoveFromQueue() {
    for (gamecore::TimerPair& pair : Queue()) {
        if (pair.timer.get() == this) {
            pair.timer = nullptr;
            pair.due = 0;
        }
    }
}

void Timer::Fire() {
    if (Elapsed.Empty()) return;
    Elapsed.Raise(SharedAs<Timer>(), std::make_shared<ElapsedEventArgs>(Clock::GetTime()));
}

void Timer::Enqueue(float interval, const std::shared_ptr<Timer>& timer) {
    auto& queue = Queue();
    queue.push_back(gamecore::TimerPair{Clock::GetTime() + interval, timer});
    for (size_t at = queue.size() - 1; at > 0 && queue[at - 1].due < queue[at].due; --at) std::swap(queue[at - 1], queue[at]);
}

void Timer::Update(float now) {
    auto& queue = Queue();
    size_t position = queue.size();
    auto drop = [&] {
        if (position < queue.size()) queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(position), queue.end());
    };
    try {
        while (position > 0 && now > queue[position - 1].due) {
            --position;
            std::shared_ptr<Timer> timer = queue[position].timer;
            if (timer) timer->Fire();
        }
    } catch (...) {
        drop();  // a pair whose handler failed is not fired again next frame
        throw;
    }
    drop();
}

// ---- StopWatch ----

void StopWatch::Start() {
    if (Running) return;
    Running = true;
    StartTick = Clock::GetTick();
}

void StopWatch::Stop() {
    if (!Running) return;
    AccumulatedTicks = get_ElapsedTicks();
    Running = false;
}

void StopWatch::Reset() {
    if (Running) return;
    StartTick = Clock::GetTick();
    AccumulatedTicks = 0;
}

uint32_t StopWatch::get_ElapsedTicks() const {
    uint32_t ticks = AccumulatedTicks;
    if (Running) ticks += Clock::GetTickDifference(StartTick);  // wraps at 2^32
    return ticks;
}

float StopWatch::get_ElapsedSeconds() const { return static_cast<float>(get_ElapsedTicks()) / 1000.0f; }

}  // namespace GameCore::Timers
