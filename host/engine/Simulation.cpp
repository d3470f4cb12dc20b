// The simulation clock.

#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

void AdvanceClock(float step) {
    if (!std::isfinite(step) || step <= 0) return;
    ClockState& clock = TheWorld().clock;
    clock.seconds += step;
    clock.ticks = static_cast<int64_t>(std::llround(clock.seconds * 1000.0));
}

namespace engine {

void GameCore__Simulation__330(void*) {}
float GameCore__Simulation__GetTime__331() { return static_cast<float>(TheWorld().clock.seconds); }
int64_t GameCore__Simulation__GetTick__332() { return TheWorld().clock.ticks; }
uint32_t GameCore__Simulation__GetTickDifference__333(int64_t start) {
    // Milliseconds from the stamp to now, wrapping at 2^32 like the engine's counter.
    return static_cast<uint32_t>(static_cast<uint64_t>(TheWorld().clock.ticks) - static_cast<uint64_t>(start));
}
int32_t GameCore__Simulation__Deprecated_GetTick__334() { return static_cast<int32_t>(TheWorld().clock.ticks); }
float GameCore__Simulation__Deprecated_GetTickDifference__335(int32_t start) {
    int32_t now = static_cast<int32_t>(TheWorld().clock.ticks);
    return static_cast<float>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start)) / 1000.0f;
}

}  // namespace engine
}  // namespace gchost
