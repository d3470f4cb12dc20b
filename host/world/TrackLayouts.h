#pragma once
// Track layouts: the data of a course under construction (path points start, checkpoints,
// finish, and alternate points, each with a position and a direction, and a lap count)
// and the resolved layout, a polyline through the path points along which distances are
// measured. A layout with laps is a circuit: each lap runs from the start through the
// checkpoints to the finish and back to the start; without laps it is one run from the
// start to the finish. Every lap has the same length and the course of n laps is n of them.

#include <cstdint>
#include <vector>

#include "world/Objects.h"
#include "world/Polyline.h"
#include "world/Vectors.h"

namespace gchost {

struct HostTrackLayoutData final : HostObject {
    GCHOST_OBJECT_KIND("TrackLayoutData")
    uint32_t requestedCheckpoints = 0;    // as the constructor was given it
    uint32_t checkpoints = 0, alternates = 0;  // as kept, within the cap on points
    int32_t laps = 0;
    // The points as engine vectors the data keeps (handed out unowned by the queries).
    std::vector<HostVector3*> pathPositions, pathDirections;
    std::vector<HostVector3*> alternatePositions, alternateDirections;
    std::vector<bool> pathSet;
    /// Releases the point vectors (called by the engine's release of the data).
    void ReleasePoints();
};

struct HostTrackLayout final : HostObject {
    GCHOST_OBJECT_KIND("TrackLayout")
    bool resolved = false;
    int32_t laps = 0;
    Polyline lap;                  // one lap through the path points
    std::vector<float> checkpointDistances;  // from the lap start to each path point
    int resolves = 0, resets = 0;
    struct ResolveCall {
        bool first;
        int32_t value;
        bool second;
    };
    std::vector<ResolveCall> resolveCalls;

    [[nodiscard]] float LapLength(int32_t lap) const;
    [[nodiscard]] float Length(int32_t laps) const;
};

struct LayoutsState {
    HostTrackLayout* active = nullptr;  // the last layout resolved, for wrong-way tests
    int barrierResolves = 0, barrierResets = 0;
};

/// Makes the data's points into the layout's course.
int32_t ResolveLayout(HostTrackLayout& layout, const HostTrackLayoutData& data);

}  // namespace gchost
