#include "world/MovingWorld.h"

#include <cmath>

#include "world/World.h"

namespace gchost {

double ClockSeconds() {
    // The simulation clock the engine loop advances by the frame step.
    return TheWorld().clock.seconds;
}

const Polyline* ActiveCourse() {
    const HostTrackLayout* layout = TheWorld().moving.layouts.active;
    return layout != nullptr && layout->resolved ? &layout->lap : nullptr;
}

void Step(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return;
    MovingWorld& moving = TheWorld().moving;
    moving.seconds += seconds;
    ++moving.steps;
    StepVehicles(seconds);
    StepStreaming();
    StepCollision();
}

}  // namespace gchost
