#pragma once
// Game timers: a timer raises Elapsed once its interval of simulation time has passed. All
// timers share one queue of due times that the frame update checks against the simulation
// clock: pairs fire soonest first, and among equal due times the one queued last fires
// first. A timer can have several pairs queued; re-scheduling it neutralises them all at
// once (its generation moves on), so neither queuing nor neutralising walks the queue.

#include <memory>
#include <vector>

#include "core/Delegate.h"
#include "workflow/Listable.h"

namespace GameCore::Timers {

class ElapsedEventArgs : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Timers.ElapsedEventArgs")
    explicit ElapsedEventArgs(float signalTime) : SignalTime(signalTime) {}
    [[nodiscard]] float get_SignalTime() const { return SignalTime; }

private:
    float SignalTime;
};

class Timer;
/// Elapsed handlers: (the timer that fired, the arguments). Subscribers are held by address
/// and remove themselves before they go; one removed while the timer fires is not called.
using ElapsedHandlers = gamecore::Handlers<const std::shared_ptr<Timer>&, const std::shared_ptr<ElapsedEventArgs>&>;

class Timer : public GameCore::Listable<Timer> {
public:
    GC_CLASS_NAME("GameCore.Timers.Timer")

    explicit Timer(float interval) : Interval(interval) {}

    template <auto Method, typename C>
    void add_Elapsed(C* subscriber) {
        Elapsed.AddUnowned<Method>(subscriber);
    }
    template <auto Method, typename C>
    void remove_Elapsed(const C* subscriber) {
        Elapsed.Remove<Method>(subscriber);
    }

    [[nodiscard]] bool get_Enabled() const { return Enabled; }
    void set_Enabled(bool value);
    [[nodiscard]] float get_Interval() const { return Interval; }
    void set_Interval(float value);
    void Start();
    void Stop() { set_Enabled(false); }
    void Reschedule();
    void RemoveFromQueue();
    /// Stops the timer and takes its pairs out of the queue, which then holds it no longer
    /// (a timer an event ends with goes with the event); outside a firing only.
    void Withdraw();
    void Fire();

    /// Queues a pair for the timer, which the pair then holds (a reference handed over
    /// moves into it).
    static void Enqueue(float interval, std::shared_ptr<Timer> timer);
    /// Fires every pair due strictly before the time and drops the fired pairs. A handler's
    /// error still drops the pairs fired so far, its own included, before it leaves. A pair
    /// whose due time is not a number never falls due. Pairs queued by a handler wait for
    /// the next update.
    static void Update(float now);
    /// The due times of the pairs queued and not neutralised, latest first (diagnostics).
    static std::vector<float> QueuedDueTimes();
    /// The queue's bookkeeping: pairs queued under another generation are neutralised.
    [[nodiscard]] uint64_t QueueGeneration() const { return Generation; }

private:
    bool Enabled = false;
    float Interval;
    ElapsedHandlers Elapsed;
    uint64_t Generation = 0;  // pairs queued under another generation are neutralised
    size_t Queued = 0;        // pairs queued under this generation
};

class StopWatch : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Timers.StopWatch")

    StopWatch() { Reset(); }
    void Start();
    void Stop();
    void Reset();
    [[nodiscard]] uint32_t get_ElapsedTicks() const;
    [[nodiscard]] float get_ElapsedSeconds() const;
    [[nodiscard]] bool get_IsRunning() const { return Running; }

private:
    uint32_t AccumulatedTicks = 0;
    int64_t StartTick = 0;
    bool Running = false;
};

}  // namespace GameCore::Timers
