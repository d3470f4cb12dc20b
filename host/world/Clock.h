#pragma once
// The simulated clock: seconds (read as a Single) and ticks at 1000 a second, both
// advanced by the host's frame step.

#include <cstdint>

namespace gchost {

struct ClockState {
    double seconds = 0;  // kept in double so that many small steps do not drift
    int64_t ticks = 0;   // milliseconds since the start of the run
};

/// Moves the clock on by one frame step (seconds; negative or non-finite steps are ignored).
void AdvanceClock(float step);

}  // namespace gchost
