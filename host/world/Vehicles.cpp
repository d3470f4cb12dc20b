/*
 * Creates the cars, moves them step by step and answers questions about them. StepVehicles handles
 * loading, pins and control overrides first, then hands a scripted car to MoveScripted or pushes
 * an unscripted one along its heading. For a scripted car the distance along the path is what
 * counts: its position and heading are recomputed from it in each step that moves it, so
 * WarpVehicle has to update that distance too.
 */
#include "world/Vehicles.h"

#include <algorithm>
#include <cmath>

#include "runtime/Runtime.h"
#include "world/MovingWorld.h"
#include "world/World.h"

namespace gchost {

// Outside the profile the nearest end's speed holds, and an empty profile gives 0, so the car
// stands still. With pairs (0, 10) and (100, 30), a driven distance of 50 gives 20 and one of 150
// gives 30.
float DriveScript::SpeedAt(float drivenDistance) const {
    if (speedProfile.empty()) return 0.0f;
    if (drivenDistance <= speedProfile.front().first) return speedProfile.front().second;
    for (size_t i = 1; i < speedProfile.size(); ++i) {
        const auto& [d0, s0] = speedProfile[i - 1];
        const auto& [d1, s1] = speedProfile[i];
        if (drivenDistance <= d1) {
            const float span = d1 - d0;
            return span > 0.0f ? s0 + (s1 - s0) * (drivenDistance - d0) / span : s1;
        }
    }
    return speedProfile.back().second;
}

// The direction is stored as given, not normalized as in WarpVehicle; an unscripted car moves by
// direction times speed, so a longer vector would make it faster.
HostVehicle* VehiclesState::Add(const std::string& name, std::array<float, 3> position, std::array<float, 3> direction) {
    auto* car = TheWorld().objects.MakePermanent<HostVehicle>();
    car->name = name;
    car->worldId = nextWorldId++;
    car->key = static_cast<int32_t>(Hash32(name));
    car->position = position;
    car->direction = direction;
    cars.push_back(car);
    return car;
}

VehicleKind VehiclesState::KindOf(const std::string& name) const {
    auto it = kinds.find(name);
    if (it != kinds.end()) return it->second;
    // An unknown name still has a stable kind: tier 1 to 3 and a rating in [0.3, 0.8).
    const uint32_t hash = Hash32(name);
    // Different bits of the hash feed the two values: a hash of 1000 gives tier 2 (1000 % 3 is 1)
    // and rating 0.303 (1000 >> 8 is 3).
    VehicleKind kind;
    kind.tier = 1 + hash % 3;
    kind.rating = 0.3f + static_cast<float>((hash >> 8) % 500) / 1000.0f;
    kind.model = name;
    return kind;
}

HostVehicle* VehiclesState::Find(void* pointer) const { return TheWorld().objects.Get<HostVehicle>(pointer); }

HostVehicle* VehiclesState::FindByWorldId(int32_t worldId) const {
    for (HostVehicle* car : cars)
        if (car->worldId == worldId) return car;
    return nullptr;
}

bool WarpVehicle(HostVehicle& car, std::array<float, 3> position, std::array<float, 3> direction, float speed) {
    if (!std::all_of(position.begin(), position.end(), [](float c) { return std::isfinite(c); })) {
        ++TheWorld().moving.vehicles.refusedWarps;
        return false;
    }
    car.position = position;
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // A zero or non-finite direction leaves the old heading in place, which avoids dividing by
    // zero.
    if (length > 0.0f && std::isfinite(length)) car.direction = {direction[0] / length, direction[1] / length, direction[2] / length};
    car.speed = std::isfinite(speed) ? speed : 0.0f;
    car.airborneTime = 0.0f;
    car.warps.push_back({TheWorld().clock.ticks, car.position});
    // Without this the next step would put the car back on its old place on the path. The driven
    // total and the laps stay, so the speed profile goes on from where it was.
    if (car.hasScript) car.script.distance = car.script.path.Project(position);
    return true;
}

bool IsFacingWrongWay(const HostVehicle& car) {
    const Polyline* course = ActiveCourse();
    if (course == nullptr || course->SegmentCount() == 0) return car.hasScript && car.speed < 0.0f;
    Point3 at{}, along{};
    course->At(course->Project(car.position), at, along);
    // The sign of the dot product in the x-z plane decides, so slopes don't matter; a car exactly
    // across the course is not facing the wrong way.
    return car.direction[0] * along[0] + car.direction[2] * along[2] < 0.0f;
}

namespace {

void MoveScripted(HostVehicle& car, float seconds) {
    DriveScript& script = car.script;
    // Under an override the speed StepVehicles has just set must stand, so the profile is not
    // read.
    if (car.control == ControlOverride::kNone) car.speed = script.SpeedAt(script.driven);
    const float length = script.path.Length();
    float step = car.speed * seconds;
    // Reversing also advances the driven total, while the distance along the path goes back.
    script.driven += std::abs(step);
    script.distance += step;
    if (script.loop && length > 0.0f) {
        // Laps are counted before fmod drops them: on a path of 100, a distance of 205 adds 2 laps
        // and leaves 5. fmod keeps the sign, so -5 needs the correction below to become 95.
        if (script.distance >= length) script.laps += static_cast<int>(script.distance / length);
        script.distance = std::fmod(script.distance, length);
        if (script.distance < 0.0f) script.distance += length;
    } else if (script.distance >= length) {
        script.distance = length;
        if (car.control == ControlOverride::kNone) car.speed = 0.0f;
    } else if (script.distance < 0.0f) {
        script.distance = 0.0f;
    }
    Point3 direction{};
    script.path.At(script.distance, car.position, direction);
    // The path gives its forward direction; a reversing car faces the other way.
    car.direction = car.speed < 0.0f ? Point3{-direction[0], -direction[1], -direction[2]} : direction;
    bool inAir = false;
    // Ranges include their start but not their end, so a jump from 10 to 20 has landed at 20.
    for (const auto& [from, to] : script.jumps) inAir = inAir || (script.distance >= from && script.distance < to);
    car.airborneTime = inAir ? car.airborneTime + seconds : 0.0f;
}

}  // namespace

void StepVehicles(double seconds) {
    const auto dt = static_cast<float>(seconds);
    for (HostVehicle* car : TheWorld().moving.vehicles.cars) {
        if (car->loadingFrames > 0) {
            // A count of 1 still costs this whole step; the car first moves in the next one.
            --car->loadingFrames;
            continue;  // a loading car does not move yet
        }
        // A pin wins over any control override and also stops the script from advancing.
        if (car->pinned) {
            car->speed = 0.0f;
        } else {
            if (car->control == ControlOverride::kStop) car->speed = 0.0f;
            if (car->control == ControlOverride::kCoast) {
                // Slowing the magnitude and restoring the sign lets a reversing car coast too: -10
                // over half a second becomes -8. The floor of 0 keeps it from changing direction.
                const float slowed = std::max(std::abs(car->speed) - kCoastDeceleration * dt, 0.0f);
                car->speed = std::copysign(slowed, car->speed);
            }
            if (car->hasScript) {
                MoveScripted(*car, dt);
            } else {
                for (int i = 0; i < 3; ++i) car->position[static_cast<size_t>(i)] += car->direction[static_cast<size_t>(i)] * car->speed * dt;
            }
        }
    }
}

// Cars without the engine's staging mark keep their pins. The release time is not touched here.
void EndStaging() {
    for (HostVehicle* car : TheWorld().moving.vehicles.cars) {
        if (!car->stagedByEngine) continue;
        car->stagedByEngine = false;
        car->pinned = false;
        car->staging = false;
    }
}

}  // namespace gchost
