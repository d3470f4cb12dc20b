#pragma once
// Vehicles of the simulated world. Each car has a pose (position and unit heading in
// simulation coordinates, y up), a speed, an airborne time, a loading countdown, and the
// states the module can set: pinned, a control override (coast or stop), burst tyres. A
// car can follow a driving script: a polyline of waypoints driven at a speed profile.
// Step(seconds) moves every car.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/Objects.h"
#include "world/Polyline.h"

namespace gchost {

/// What the engine knows of a kind of vehicle by name.
struct VehicleKind {
    uint32_t tier = 1;
    float rating = 0.5f;
    int32_t topSpeed = 50, acceleration = 50, handling = 50, durability = 100;
    std::string manufacturer = "Generic";
    std::string model;
};

/// A driving script: follow the path from `startDistance`, at the speed of the profile for
/// the distance driven (piecewise linear between (distance, speed) pairs; a single pair is
/// a constant speed). `loop` wraps around a closed path; otherwise the car stops at the end.
/// `jumps` are distance ranges driven in the air.
struct DriveScript {
    Polyline path;
    std::vector<std::pair<float, float>> speedProfile;  // (distance, speed), rising distance
    bool loop = false;
    std::vector<std::pair<float, float>> jumps;
    float distance = 0.0f;  // along the path, within one pass
    float driven = 0.0f;    // in total, for the speed profile
    int laps = 0;           // times a looping car came round to the start of its path
    [[nodiscard]] float SpeedAt(float drivenDistance) const;
};

enum class ControlOverride { kNone, kCoast, kStop };

struct HostVehicle final : HostObject {
    GCHOST_OBJECT_KIND("Vehicle")
    std::string name;       // the kind of vehicle
    int32_t worldId = 0;
    int32_t key = 0;
    std::array<float, 3> position{};
    std::array<float, 3> direction{0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    float airborneTime = 0.0f;
    int loadingFrames = 0;  // frames until the car counts as loaded
    bool pinned = false;
    bool staging = false;   // pinned at the start and not yet released
    bool stagedByEngine = false;  // pinned by the engine's own staging for the next event, which no PinInPlace has taken over
    ControlOverride control = ControlOverride::kNone;
    bool tyresBurst = false;
    int tyreRepairs = 0;
    double releasedAt = -1.0;   // clock seconds of the last release from a pin
    bool hasScript = false;
    DriveScript script;
    int fills = 0;
    struct Warp {
        int64_t tick = 0;  // the simulation clock's milliseconds
        std::array<float, 3> position{};
    };
    std::vector<Warp> warps;  // every warp, in order
};

/// Deceleration of a coasting car, in distance units per second squared.
inline constexpr float kCoastDeceleration = 4.0f;
/// How long after the release from the start a launch counts as perfect, in seconds.
inline constexpr double kPerfectLaunchWindow = 0.25;

/// A car the module put somewhere (WarpTo): the driver, when a driver drives it, and where.
struct VehiclePlacement {
    std::string driver;    // empty for a car nobody drives
    int32_t worldId = 0;   // 0 for a driver's stand-in car
    std::array<float, 3> position{};
};

struct VehiclesState {
    std::vector<HostVehicle*> cars;             // in the order they were added
    std::vector<VehiclePlacement> placements;   // every WarpTo, in order
    std::map<std::string, VehicleKind> kinds;   // by vehicle name
    int renderingCommits = 0;
    int refusedWarps = 0;   // warps to a position that is not finite, left undone
    int32_t nextWorldId = 1;

    /// A new car of a kind, placed at a pose; permanent (the engine keeps its vehicles).
    HostVehicle* Add(const std::string& name, std::array<float, 3> position, std::array<float, 3> direction);
    /// The kind of a vehicle name: the scenario's, else one derived from the name's bytes.
    [[nodiscard]] VehicleKind KindOf(const std::string& name) const;
    HostVehicle* Find(void* pointer) const;
    HostVehicle* FindByWorldId(int32_t worldId) const;
};

/// Whether the car faces against the resolved course (without one: a scripted car driven
/// backwards).
bool IsFacingWrongWay(const HostVehicle& car);
/// Moves every car by one step of `seconds`, then counts loading down.
void StepVehicles(double seconds);
/// The event the engine staged its cars for has ended: every car still held by that staging
/// (pinned by the engine, not by the module) is freed.
void EndStaging();
/// Puts a car at a pose with a speed; a scripted car continues from the path point nearest to it.
/// A position that is not finite is refused (counted in refusedWarps): the car keeps its
/// pose and speed, as a world without that place would leave it.
bool WarpVehicle(HostVehicle& car, std::array<float, 3> position, std::array<float, 3> direction, float speed);

}  // namespace gchost
