#pragma once
// Collision trigger volumes. A volume gets one shape with its trigger id:
//   cylinder: vertical, its base centred on the position; first value the radius, second
//             the height (0 or less: unbounded in height);
//   box:      centred on the position; the size vector holds the full extents along x, y
//             and z before the box is turned by the value (a heading in radians about y);
//   plane:    a vertical gate through the position; first value its half-width, second
//             the heading (radians) of its normal; inside is the side the normal points to,
//             within the half-width.
// Every step tests each enabled, shaped volume against the cars that may have come in or
// gone out (those within its reach, found by sort and sweep, and those held inside it; a
// plane reaches without end and is tested against every car): a car that comes inside is
// recorded as an entry, one that leaves as an exit, in volume order and then car order. A car is named by its driver's
// persona id (an undriven car by its world id), and a driven car's stimuli are reported to
// the module's stimulus entry (trigger id, persona id, stimulus). Enable and Disable forget
// who is inside.
//
// The gameplay triggers of a scenario ("triggers") are made through the module at the
// start of a run (runtime/MovingWorldDriver.cpp), each with its key, shape and size.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "world/Objects.h"

namespace gchost {

enum class VolumeShape { kNone, kCylinder, kBox, kPlane };

/// The module's trigger stimuli.
enum TriggerStimulus : int32_t { kStimulusNone = 0, kStimulusEntry = 1, kStimulusExit = 2 };

struct HostTriggerVolume final : HostObject {
    GCHOST_OBJECT_KIND("TriggerVolume")
    VolumeShape shape = VolumeShape::kNone;
    int32_t id = 0;
    std::array<float, 3> position{};
    std::array<float, 3> size{};
    float a = 0.0f, b = 0.0f;
    bool enabled = false;
    int enables = 0, disables = 0, shapings = 0;
    std::set<int64_t> inside;  // world ids of the cars held to be inside

    [[nodiscard]] bool Contains(const std::array<float, 3>& point) const;
};

/// A gameplay trigger the host makes through the module (GameCore.Trigger): the key of its
/// world record, its TriggerType (1 cylinder, 2 box, 3 plane), position, size and parameter,
/// and whether it is enabled at once.
struct ScenarioTrigger {
    uint32_t key = 0;
    int32_t type = 1;
    std::array<float, 3> position{};
    std::array<float, 3> size{};
    float parameter = 0.0f;
    bool enabled = true;
    std::string where;  // its place in the scenario ("triggers[2]"), for errors
};

struct CollisionState {
    std::vector<HostTriggerVolume*> volumes;  // live volumes, in creation order
    struct Stimulus {
        int32_t triggerId;
        int64_t objectId;
        int32_t stimulus;
        bool operator==(const Stimulus&) const = default;
    };
    std::vector<Stimulus> stimuli;  // every entry and exit since stimuliSince, in order
    /// The simulated seconds at which `stimuli` begin: 0, or the start of the latest event
    /// (when a new event begins the host forgets the crossings of the earlier ones).
    double stimuliSince = 0.0;
    /// Forgets the entries and exits so far: the list begins again now.
    void ForgetStimuli();
    /// The module's stimulus entry, for driven cars; unset, stimuli are only recorded.
    std::function<void(int32_t triggerId, int64_t objectId, int32_t stimulus)> report;
    std::vector<ScenarioTrigger> gameplayTriggers;  // the scenario's, made at the start
};

/// One step: every enabled volume against the cars near it.
void StepCollision();

}  // namespace gchost
