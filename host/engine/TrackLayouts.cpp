// Track layouts: the data of a course, its resolution into a polyline and the distances
// measured along it.

#include <algorithm>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// Builds courses in two stages: a data object collects the start, the checkpoints, the finish and
// the alternate points, and a layout resolves that data into the line of one lap and measures
// along it. The data should therefore be filled before Resolve is called. Points are objects of
// their own that belong to the data, and the getters hand out pointers to them. The world also
// remembers one active layout, which is forgotten when that layout is reset or released.
HostTrackLayoutData* Data(void* self) { return TheWorld().objects.Get<HostTrackLayoutData>(self); }
HostTrackLayout* Layout(void* self) { return TheWorld().objects.Get<HostTrackLayout>(self); }

/// Stores one point; an index beyond the data's list or a missing vector is ignored.
void SetPoint(std::vector<HostVector3*>& positions, std::vector<HostVector3*>& directions, uint32_t index, void* position,
              void* direction, std::vector<bool>* set) {
    if (index >= positions.size()) return;
    const HostVector3* p = FindVector3(position);
    // The direction is optional: without one the point faces along positive z, and a direction
    // stored earlier is overwritten.
    const HostVector3* d = FindVector3(direction);
    if (p == nullptr) return;
    *positions[index] = *p;
    *directions[index] = d ? *d : HostVector3(0.0f, 0.0f, 1.0f);
    // Only path points keep a mark of having been stored; alternates pass null.
    if (set != nullptr) (*set)[index] = true;
}
// Hands out the data's own vector, not a copy, so a write through it changes the course and the
// pointer must not outlive the data.
void* PointOf(const std::vector<HostVector3*>& list, uint32_t index) { return index < list.size() ? list[index] : nullptr; }
}  // namespace

namespace engine {

void GameCore__TrackLayoutData__354(void* self) {
    // The points are registered separately, so they have to go while the data still lists them;
    // releasing the data first would lose track of them.
    if (HostTrackLayoutData* data = Data(self)) data->ReleasePoints();
    TheWorld().objects.Release<HostTrackLayoutData>(self);
}
void* GameCore__TrackLayoutData__TrackLayoutData__355(uint32_t checkpoints, uint32_t alternates, int32_t laps) {
    auto* data = TheWorld().objects.Make<HostTrackLayoutData>();
    // Path points: the start, the checkpoints, the finish. Counts beyond what a course can
    // hold are cut to a bound instead of allocating without limit: the first checkpoints
    // are kept, and the start and the finish always.
    constexpr uint32_t kMaxPoints = 4096;
    // The uncut count is kept because the caller goes on numbering by it, and AddPathPoint needs
    // it to recognise the finish.
    data->requestedCheckpoints = checkpoints;
    // Two places are set aside for the start and the finish: 5000 requested checkpoints become
    // 4094, which makes 4096 path points.
    data->checkpoints = std::min(checkpoints, kMaxPoints - 2);
    data->alternates = std::min(alternates, kMaxPoints);
    data->laps = laps;
    // With 3 checkpoints there are 5 points: index 0 is the start, 1 to 3 the checkpoints and 4
    // the finish.
    const uint32_t paths = data->checkpoints + 2;
    for (uint32_t i = 0; i < paths; ++i) {
        // Position and direction are always added in pairs. SetPoint checks an index against the
        // positions alone, so the two lists must stay equally long.
        data->pathPositions.push_back(TheWorld().objects.Make<HostVector3>());
        data->pathDirections.push_back(TheWorld().objects.Make<HostVector3>(0.0f, 0.0f, 1.0f));
    }
    // All points exist from the beginning, so these marks are what tells a stored point from one
    // still at its default.
    data->pathSet.assign(paths, false);
    for (uint32_t i = 0; i < data->alternates; ++i) {
        data->alternatePositions.push_back(TheWorld().objects.Make<HostVector3>());
        data->alternateDirections.push_back(TheWorld().objects.Make<HostVector3>(0.0f, 0.0f, 1.0f));
    }
    return data;
}
// With 5000 checkpoints requested and 4094 kept, index 5001 is the finish and moves to 4095, while
// 4095 to 5000 are dropped. In an uncut course of 3, index 4 stays 4 and 5 is dropped. The sum is
// made in 64 bits because a request for 4294967295 would otherwise wrap to 0 and the start would
// be taken for the finish.
void GameCore__TrackLayoutData__AddPathPoint__356(void* self, uint32_t index, void* position, void* direction) {
    HostTrackLayoutData* data = Data(self);
    if (data == nullptr) return;
    // The finish of a cut course still ends it; a checkpoint beyond the cut is dropped.
    if (uint64_t{index} == uint64_t{data->requestedCheckpoints} + 1) index = data->checkpoints + 1;
    else if (index > data->checkpoints) return;
    SetPoint(data->pathPositions, data->pathDirections, index, position, direction, &data->pathSet);
}
void GameCore__TrackLayoutData__AddAlternatePoint__357(void* self, uint32_t index, void* position, void* direction) {
    // Alternates have no start or finish, so a cut list needs no renumbering: an index past its
    // end is dropped by SetPoint.
    if (HostTrackLayoutData* data = Data(self)) SetPoint(data->alternatePositions, data->alternateDirections, index, position, direction, nullptr);
}
int32_t GameCore__TrackLayoutData__GetNumLaps__358(void* self) {
    HostTrackLayoutData* data = Data(self);
    return data ? data->laps : 0;
}
uint8_t GameCore__TrackLayoutData__IsLoopingLayout__359(void* self) {
    HostTrackLayoutData* data = Data(self);
    // A single lap already counts as looping; zero or a negative number of laps does not.
    return data != nullptr && data->laps > 0;
}
uint32_t GameCore__TrackLayoutData__GetNumPathPoints__360(void* self) {
    HostTrackLayoutData* data = Data(self);
    // Includes the start and the finish, so it is two more than GetNumCheckpoints.
    return data ? static_cast<uint32_t>(data->pathPositions.size()) : 0;
}
uint32_t GameCore__TrackLayoutData__GetNumCheckpoints__361(void* self) {
    HostTrackLayoutData* data = Data(self);
    // The count after the cut, which is the one that fits the stored points, not the number first
    // requested.
    return data ? data->checkpoints : 0;
}
void* GameCore__TrackLayoutData__GetPathPointPosition__362(void* self, uint32_t index) {
    HostTrackLayoutData* data = Data(self);
    return data ? PointOf(data->pathPositions, index) : nullptr;
}
void* GameCore__TrackLayoutData__GetPathPointDirection__363(void* self, uint32_t index) {
    HostTrackLayoutData* data = Data(self);
    return data ? PointOf(data->pathDirections, index) : nullptr;
}
uint32_t GameCore__TrackLayoutData__GetNumAlternatePoints__364(void* self) {
    HostTrackLayoutData* data = Data(self);
    return data ? static_cast<uint32_t>(data->alternatePositions.size()) : 0;
}
void* GameCore__TrackLayoutData__GetAlternatePointPosition__365(void* self, uint32_t index) {
    HostTrackLayoutData* data = Data(self);
    return data ? PointOf(data->alternatePositions, index) : nullptr;
}
void* GameCore__TrackLayoutData__GetAlternatePointDirection__366(void* self, uint32_t index) {
    HostTrackLayoutData* data = Data(self);
    return data ? PointOf(data->alternateDirections, index) : nullptr;
}

void GameCore__TrackLayout__367(void* self) {
    // Cleared before the release, so that the active pointer never refers to a layout that is
    // gone.
    if (self != nullptr && TheWorld().moving.layouts.active == self) TheWorld().moving.layouts.active = nullptr;
    TheWorld().objects.Release<HostTrackLayout>(self);
}
void* GameCore__TrackLayout__TrackLayout__368() { return TheWorld().objects.Make<HostTrackLayout>(); }
int32_t GameCore__TrackLayout__Resolve__369(void* self, void* data, uint8_t first, int32_t value, uint8_t second) {
    HostTrackLayout* layout = Layout(self);
    if (layout == nullptr) return 0;
    // Recorded before the data is looked up, so calls with unknown data are listed too. The value
    // and the two flags go no further than this record.
    layout->resolveCalls.push_back({first != 0, value, second != 0});
    HostTrackLayoutData* source = Data(data);
    return source ? ResolveLayout(*layout, *source) : 0;
}
void GameCore__TrackLayout__Reset__370(void* self) {
    HostTrackLayout* layout = Layout(self);
    if (layout == nullptr) return;
    layout->resolved = false;
    // The lap and the checkpoint distances go together, as the distances are measured on that lap.
    // The layout itself stays and can be resolved again; the list of resolve calls is kept.
    layout->lap = Polyline{};
    layout->checkpointDistances.clear();
    ++layout->resets;
    if (TheWorld().moving.layouts.active == layout) TheWorld().moving.layouts.active = nullptr;
}
float GameCore__TrackLayout__GetSegmentLength__371(void* self, int32_t segment) {
    HostTrackLayout* layout = Layout(self);
    // A negative segment has to be caught before the cast, which would turn -1 into a huge index.
    return layout && segment >= 0 ? layout->lap.SegmentLength(static_cast<size_t>(segment)) : 0.0f;
}
float GameCore__TrackLayout__GetLapLength__372(void* self, int32_t lap) {
    HostTrackLayout* layout = Layout(self);
    return layout ? layout->LapLength(lap) : 0.0f;
}
float GameCore__TrackLayout__GetLength__373(void* self, int32_t laps) {
    HostTrackLayout* layout = Layout(self);
    return layout ? layout->Length(laps) : 0.0f;
}
float GameCore__TrackLayout__GetLapStartToVehicleDistance__374(void* self, void* vehicle) {
    HostTrackLayout* layout = Layout(self);
    HostVehicle* car = TheWorld().moving.vehicles.Find(vehicle);
    if (layout == nullptr || car == nullptr || !layout->resolved) return 0.0f;
    // Measured on the line of a single lap; laps the car has already driven are not added.
    return layout->lap.Project(car->position);
}
float GameCore__TrackLayout__GetLapStartToCheckpointDistance__375(void* self, int32_t index) {
    HostTrackLayout* layout = Layout(self);
    if (layout == nullptr || !layout->resolved || index < 0) return 0.0f;
    const auto& distances = layout->checkpointDistances;
    // An index past the last checkpoint stands for the end of the lap. With checkpoints at 100 and
    // 250 on a lap of 400, indexes 0, 1 and 2 give 100, 250 and 400.
    if (static_cast<size_t>(index) >= distances.size()) return layout->lap.Length();
    return distances[static_cast<size_t>(index)];
}
// Barriers are only counted, here and in the next call; no layout is changed.
void GameCore__TrackLayout__ResetBarriers__376() { ++TheWorld().moving.layouts.barrierResets; }
void GameCore__TrackLayout__ResolveBarriers__377() { ++TheWorld().moving.layouts.barrierResolves; }

void* GameCore__TrackLayoutDefinition__TrackLayoutDefinition__378(uint32_t a, uint32_t b) {
    // A layout instance the module makes, outside the catalogue; the engine keeps the two
    // values as its registration value and its flag word.
    auto* instance = TheWorld().objects.Make<HostInstance>();
    instance->type = kTrackLayout;
    instance->registerValue = a;
    instance->flags = b;
    // Marked as loaded at once, since the instance is complete as made and no load is started for
    // it.
    instance->loaded = true;
    return instance;
}
void GameCore__TrackLayoutDefinition___TrackLayoutDefinition__379(void* self) {
    // Permanent instances stay, so only one made for the module's own use is released.
    if (self == nullptr || TheWorld().objects.IsPermanent(self)) return;
    TheWorld().objects.Release<HostInstance>(self);
}

}  // namespace engine
}  // namespace gchost
