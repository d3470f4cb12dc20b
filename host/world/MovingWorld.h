#pragma once
// The moving part of the simulated world: vehicles, track layouts, streaming, trigger
// volumes, traffic, barriers and props, the HUD tracker list, and the engine's math
// constants. Step(seconds) advances it by one frame: cars move, streaming reports
// changes, volumes report entries and exits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/Collision.h"
#include "world/Streaming.h"
#include "world/TrackLayouts.h"
#include "world/Vehicles.h"

namespace gchost {

struct TrafficState {
    int32_t density = 0;
    std::vector<int32_t> densities;  // every SetTrafficDensity, in order
    int flushes = 0;
};

struct PropsState {
    std::map<std::string, bool> barriers;  // enabled barriers by name, with their flag
    struct Call {
        std::string name;
        bool enable;
        bool flag;
    };
    std::vector<Call> calls;  // every EnableBarrier and DisableBarrier, in order
    int disableAll = 0, propResets = 0;
};

struct HostTrackerMarker {
    void* entity;
    int updates;
    size_t shown = 0;  // its entry in TrackersState::shown
};

/// A marker as the HUD's list was handed it (added, updated or removed), with the car of
/// the driver the marker names at that moment.
struct TrackerSample {
    int64_t step = 0;  // the moving world's step (one a frame)
    int64_t tick = 0;  // the simulation clock's milliseconds
    float x = 0, y = 0, distance = 0;
    bool visible = false;
    bool hasCar = false;
    std::array<float, 3> car{};
};

/// Every marker the list has shown, with its samples in order.
struct ShownTracker {
    int32_t id = 0;
    std::string name;
    bool listed = true;
    std::vector<TrackerSample> samples;
};

struct TrackersState {
    std::vector<HostTrackerMarker> list;  // markers in the HUD's list, in order of addition
    std::vector<ShownTracker> shown;      // every marker added, in order, also after its removal
    int adds = 0, updates = 0, removes = 0;
    int refused = 0;  // adds of a marker already listed, updates and removes of one not listed
};

struct MovingWorld {
    VehiclesState vehicles;
    LayoutsState layouts;
    StreamingState streaming;
    CollisionState collision;
    TrafficState traffic;
    PropsState props;
    TrackersState trackers;
    double seconds = 0.0;  // time stepped so far
    int64_t steps = 0;
    // The engine's math constants, made on first use and kept for the run.
    void* zeroVector4 = nullptr;
    void* identityVector4 = nullptr;
    void* zeroMatrix4 = nullptr;
    void* identityMatrix4 = nullptr;
    void* zeroMatrix3 = nullptr;
    void* identityMatrix3 = nullptr;
};

/// Advances the moving world by one frame of `seconds` (a non-finite or negative step does
/// nothing): cars move, then streaming and trigger volumes report what changed.
void Step(double seconds);
/// The simulation clock in seconds, as the moving world reads it.
double ClockSeconds();
/// The course of the last resolved layout, or null.
const Polyline* ActiveCourse();

}  // namespace gchost
