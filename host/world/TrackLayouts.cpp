#include "world/TrackLayouts.h"

#include <algorithm>

#include "world/World.h"

namespace gchost {

void HostTrackLayoutData::ReleasePoints() {
    // The point vectors belong to the data and go with it.
    Objects& objects = TheWorld().objects;
    for (auto* list : {&pathPositions, &pathDirections, &alternatePositions, &alternateDirections})
        for (HostVector3* v : *list)
            if (v != nullptr) objects.Release<HostVector3>(v);
    for (auto* list : {&pathPositions, &pathDirections, &alternatePositions, &alternateDirections}) list->assign(list->size(), nullptr);
}

float HostTrackLayout::LapLength(int32_t lapNumber) const {
    if (!resolved || lapNumber < 0) return 0.0f;
    return lap.Length();
}

float HostTrackLayout::Length(int32_t lapCount) const {
    // The length of the laps run, each as long as the others; no laps (a sprint) is one run.
    // Counted in one product, not lap by lap: the count is the module's, up to 2^31 - 1.
    return LapLength(0) * static_cast<float>(std::max(lapCount, 1));
}

int32_t ResolveLayout(HostTrackLayout& layout, const HostTrackLayoutData& data) {
    layout.lap = Polyline{};
    layout.checkpointDistances.clear();
    for (size_t i = 0; i < data.pathPositions.size(); ++i) {
        if (!data.pathSet[i]) continue;
        const HostVector3* p = data.pathPositions[i];
        layout.lap.points.push_back({p->x, p->y, p->z});
    }
    layout.laps = data.laps;
    layout.lap.closed = data.laps > 0;
    for (size_t i = 0; i < layout.lap.points.size(); ++i) layout.checkpointDistances.push_back(layout.lap.DistanceToPoint(i));
    layout.resolved = true;
    ++layout.resolves;
    TheWorld().moving.layouts.active = &layout;
    // The number of path points the course runs through.
    return static_cast<int32_t>(layout.lap.points.size());
}

}  // namespace gchost
