#pragma once
// The simulation clock, kept in whole ticks of 100 ns (the platform's tick) and advanced by
// the same whole number of ticks every frame: the milliseconds between two frames then
// depend only on how many frames lie between them, never on when in the run they are.
// Stamps (GetTick) are ticks; differences (GetTickDifference) are milliseconds, rounded to
// the nearest. The seconds (read as a Single) and the milliseconds since the start are kept
// beside the ticks for the host's own readers.

#include <cstdint>

namespace gchost {

constexpr int64_t kClockTicksPerSecond = 10'000'000;
constexpr int64_t kClockTicksPerMillisecond = 10'000;

struct ClockState {
    int64_t stamp = 0;   // ticks of 100 ns since the start of the run
    double seconds = 0;  // stamp / kClockTicksPerSecond
    int64_t ticks = 0;   // milliseconds since the start of the run (stamp rounded to the nearest)
};

/// The longest frame step the clock takes, in seconds (a day); a longer one counts as a day.
constexpr int64_t kClockLongestStep = 86400;

/// The whole ticks a frame step of `seconds` lasts (at least 1 for a positive step, at most
/// kClockLongestStep seconds); 0 for a negative, zero or non-finite step.
int64_t ClockTicksOf(double seconds);
/// Moves the clock on by one frame step of ClockTicksOf(step) ticks (negative or non-finite
/// steps are ignored). The stamp stops at its largest value rather than overflow.
void AdvanceClock(double step);
/// Sets the clock to a time (tests).
void SetClock(double seconds);

}  // namespace gchost
