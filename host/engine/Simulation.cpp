// The simulation clock.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

namespace {

int64_t RoundedMilliseconds(uint64_t ticks) { return static_cast<int64_t>((ticks + kClockTicksPerMillisecond / 2) / kClockTicksPerMillisecond); }

void Show(ClockState& clock) {
    clock.seconds = static_cast<double>(clock.stamp) / static_cast<double>(kClockTicksPerSecond);
    clock.ticks = RoundedMilliseconds(static_cast<uint64_t>(clock.stamp));
}

/// Whole ticks of a positive span of seconds, at least 1 and at most `longest` seconds' worth.
int64_t TicksOf(double seconds, double longest) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return std::max<int64_t>(1, std::llround(std::min(seconds, longest) * static_cast<double>(kClockTicksPerSecond)));
}

}  // namespace

int64_t ClockTicksOf(double seconds) {
    // The host takes no longer step (--step), and the longest run of them fits the stamp.
    return TicksOf(seconds, static_cast<double>(kClockLongestStep));
}

void AdvanceClock(double step) {
    // A run steps by one length frame after frame: its ticks are worked out when it changes.
    static double lastStep = 0;
    static int64_t lastTicks = 0;
    if (step != lastStep) {  // also every time for a step that is not a number
        lastTicks = ClockTicksOf(step);
        lastStep = step;
    }
    const int64_t ticks = lastTicks;
    if (ticks == 0) return;
    ClockState& clock = TheWorld().clock;
    clock.stamp = clock.stamp > std::numeric_limits<int64_t>::max() - ticks ? std::numeric_limits<int64_t>::max() : clock.stamp + ticks;
    Show(clock);
}

void SetClock(double seconds) {
    ClockState& clock = TheWorld().clock;
    clock.stamp = TicksOf(seconds, 365.0 * 86400.0);  // times beyond a year are taken as a year
    Show(clock);
}

namespace engine {

void GameCore__Simulation__330(void*) {}
float GameCore__Simulation__GetTime__331() { return static_cast<float>(TheWorld().clock.seconds); }
int64_t GameCore__Simulation__GetTick__332() { return TheWorld().clock.stamp; }
uint32_t GameCore__Simulation__GetTickDifference__333(int64_t start) {
    // Milliseconds from the stamp to now, rounded to the nearest, wrapping at 2^32 like the
    // engine's counter (a stamp from the future wraps too).
    const uint64_t ticks = static_cast<uint64_t>(TheWorld().clock.stamp) - static_cast<uint64_t>(start);
    return static_cast<uint32_t>(RoundedMilliseconds(ticks));
}
int32_t GameCore__Simulation__Deprecated_GetTick__334() { return static_cast<int32_t>(TheWorld().clock.ticks); }
float GameCore__Simulation__Deprecated_GetTickDifference__335(int32_t start) {
    int32_t now = static_cast<int32_t>(TheWorld().clock.ticks);
    return static_cast<float>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start)) / 1000.0f;
}

}  // namespace engine
}  // namespace gchost
