#include "workflow/Timer.h"

#include <algorithm>

#include "core/EngineBinding.h"
#include "core/Errors.h"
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

using Pair = gamecore::TimerQueue::Pair;

gamecore::TimerQueue& Queue() { return gamecore::Workflow().timerQueue; }

/// Whether pair a fires before pair b: the sooner due time first (one that is not a number
/// last), and among equal due times the pair queued later.
bool FiresBefore(const Pair& a, const Pair& b) {
    if (a.due < b.due) return true;
    if (b.due < a.due) return false;
    const bool aNumber = a.due == a.due;
    const bool bNumber = b.due == b.due;
    if (aNumber != bNumber) return aNumber;
    return a.order > b.order;
}
/// The heap's comparison: the pair that fires first comes to the front.
struct FiresAfter {
    bool operator()(const Pair& a, const Pair& b) const { return FiresBefore(b, a); }
};

bool IsNeutralised(const Pair& pair) { return pair.generation != pair.timer->QueueGeneration(); }

void Push(gamecore::TimerQueue& queue, Pair pair) {
    queue.heap.push_back(std::move(pair));
    std::push_heap(queue.heap.begin(), queue.heap.end(), FiresAfter{});
}

Pair PopFront(gamecore::TimerQueue& queue) {
    std::pop_heap(queue.heap.begin(), queue.heap.end(), FiresAfter{});
    Pair front = std::move(queue.heap.back());
    queue.heap.pop_back();
    return front;
}

/// Drops the neutralised pairs once they make up most of the queue.
void DropNeutralised(gamecore::TimerQueue& queue) {
    if (queue.neutralised < 64 || queue.neutralised * 2 < queue.heap.size() || !queue.deferred.empty()) return;
    const size_t before = queue.heap.size();
    std::erase_if(queue.heap, IsNeutralised);
    std::make_heap(queue.heap.begin(), queue.heap.end(), FiresAfter{});
    queue.neutralised -= before - queue.heap.size();
}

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
    if (!Enabled) return;  // stopped from inside the engine call of that queuing
    Enqueue(Interval, SharedAs<Timer>());
}

void Timer::Reschedule() {
    RemoveFromQueue();
    if (Enabled) Enqueue(Interval, SharedAs<Timer>());
}

void Timer::RemoveFromQueue() {
    gamecore::TimerQueue& queue = Queue();
    queue.neutralised += Queued;
    Queued = 0;
    ++Generation;
    // A pair that is the heap's last leaf (a timer queued and rescheduled at once, whose pair
    // has not moved up) goes now: taking a last leaf keeps the heap whole. The queue may
    // hold the last reference to this timer: it is let go of on return.
    std::shared_ptr<Timer> kept;
    while (!queue.firing && !queue.heap.empty() && queue.heap.back().timer.get() == this &&
           IsNeutralised(queue.heap.back())) {
        kept = std::move(queue.heap.back().timer);
        queue.heap.pop_back();
        --queue.neutralised;
    }
}

void Timer::Withdraw() {
    set_Enabled(false);
    RemoveFromQueue();
    gamecore::TimerQueue& queue = Queue();
    if (queue.firing) return;
    const size_t before = queue.heap.size();
    std::shared_ptr<Timer> kept = SharedAs<Timer>();  // the queue may hold the last reference
    std::erase_if(queue.heap, [this](const Pair& pair) { return pair.timer.get() == this; });
    if (queue.heap.size() == before) return;
    queue.neutralised -= before - queue.heap.size();
    std::make_heap(queue.heap.begin(), queue.heap.end(), FiresAfter{});
}

void Timer::Fire() {
    if (Elapsed.Empty()) return;
    Elapsed.Raise(SharedAs<Timer>(), std::make_shared<ElapsedEventArgs>(Clock::GetTime()));
}

void Timer::Enqueue(float interval, std::shared_ptr<Timer> timer) {
    Timer& target = gamecore::Deref(timer, "GameCore.Timers.Timer.Enqueue timer");
    const uint64_t generation = target.Generation;
    const float now = Clock::GetTime();
    // The host may stop or reschedule the timer from inside that call: that neutralised the
    // pairs queued so far, and this one with them.
    if (target.Generation != generation) return;
    gamecore::TimerQueue& queue = Queue();
    Pair pair{now + interval, queue.queued++, generation, std::move(timer)};
    ++target.Queued;
    if (queue.firing) {
        queue.deferred.push_back(std::move(pair));
        return;
    }
    Push(queue, std::move(pair));
    DropNeutralised(queue);
}

void Timer::Update(float now) {
    gamecore::TimerQueue& queue = Queue();
    if (queue.heap.empty() || !(now > queue.heap.front().due)) return;  // nothing due
    struct Firing {
        gamecore::TimerQueue& queue;
        explicit Firing(gamecore::TimerQueue& q) : queue(q) { queue.firing = true; }
        ~Firing() {
            queue.firing = false;
            for (Pair& pair : queue.deferred) Push(queue, std::move(pair));
            queue.deferred.clear();
        }
    } firing(queue);
    while (!queue.heap.empty()) {
        const Pair& front = queue.heap.front();
        if (!(now > front.due)) break;  // due exactly now: waits for a later frame
        if (IsNeutralised(front)) {
            PopFront(queue);
            --queue.neutralised;
            continue;
        }
        // Dropped before it fires: a handler's error leaves it dropped.
        std::shared_ptr<Timer> timer = PopFront(queue).timer;
        --timer->Queued;
        timer->Fire();
    }
}

std::vector<float> Timer::QueuedDueTimes() {
    const gamecore::TimerQueue& queue = Queue();
    std::vector<Pair> live;
    for (const auto* list : {&queue.heap, &queue.deferred})
        for (const Pair& pair : *list)
            if (!IsNeutralised(pair)) live.push_back(pair);
    std::sort(live.begin(), live.end(), FiresAfter{});
    std::vector<float> dues;
    for (const Pair& pair : live) dues.push_back(pair.due);
    return dues;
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
