#include "world/Collision.h"

#include <algorithm>
#include <cmath>

#include "world/World.h"

namespace gchost {

bool HostTriggerVolume::Contains(const std::array<float, 3>& point) const {
    const float dx = point[0] - position[0], dy = point[1] - position[1], dz = point[2] - position[2];
    switch (shape) {
        case VolumeShape::kCylinder:
            if (std::hypot(dx, dz) > a) return false;
            return b <= 0.0f || (dy >= 0.0f && dy <= b);
        case VolumeShape::kBox: {
            const float c = std::cos(a), s = std::sin(a);
            const float lx = c * dx - s * dz, lz = s * dx + c * dz;
            return std::abs(lx) <= size[0] / 2 && std::abs(dy) <= size[1] / 2 && std::abs(lz) <= size[2] / 2;
        }
        case VolumeShape::kPlane: {
            const float nx = std::sin(b), nz = std::cos(b);
            const float ahead = dx * nx + dz * nz;
            const float across = dx * nz - dz * nx;
            return ahead >= 0.0f && std::abs(across) <= a;
        }
        case VolumeShape::kNone: return false;
    }
    return false;
}

namespace {
void Report(int32_t id, int64_t object, int32_t stimulus, bool driven) {
    auto& collision = TheWorld().moving.collision;
    collision.stimuli.push_back({id, object, stimulus});
    if (driven && collision.report) collision.report(id, object, stimulus);
}
}  // namespace

void StepCollision() {
    // Snapshots: the module may make, disable or release volumes while it is told.
    const std::vector<HostTriggerVolume*> volumes = TheWorld().moving.collision.volumes;
    const std::vector<HostVehicle*> cars = TheWorld().moving.vehicles.cars;
    for (HostTriggerVolume* volume : volumes) {
        // The module may release or disable a volume while it is told of a report; check
        // again after each one.
        auto watching = [volume] {
            return TheWorld().objects.Get<HostTriggerVolume>(volume) != nullptr && volume->enabled && volume->shape != VolumeShape::kNone;
        };
        if (!watching()) continue;
        for (HostVehicle* car : cars) {
            if (car->loadingFrames > 0) continue;
            // Whether a car is inside is the car's own, whoever drives it: a persona id and a
            // world id may be the same number, and a car keeps its place when its driver leaves.
            const bool nowInside = volume->Contains(car->position);
            const bool wasInside = volume->inside.count(car->worldId) != 0;
            if (nowInside == wasInside) continue;
            if (nowInside) volume->inside.insert(car->worldId);
            else volume->inside.erase(car->worldId);
            const HostOpponent* driver = TheWorld().gameplay.DriverOf(car->worldId);
            const int64_t object = driver != nullptr ? driver->personaId : car->worldId;
            Report(volume->id, object, nowInside ? kStimulusEntry : kStimulusExit, driver != nullptr);
            if (!watching()) break;
        }
    }
}

}  // namespace gchost
