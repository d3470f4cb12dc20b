// The HUD's tracker list: markers by their engine pointer, added once, updated each frame,
// removed once. Each hand-over is sampled with the position of the car the marker follows.

#include <algorithm>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

namespace {
std::vector<HostTrackerMarker>::iterator Listed(void* entity) {
    auto& list = TheWorld().moving.trackers.list;
    return std::find_if(list.begin(), list.end(), [&](const HostTrackerMarker& m) { return m.entity == entity; });
}

/// The marker as it stands, and where the car of the driver it follows is.
void Sample(void* entity, ShownTracker& shown) {
    World& world = TheWorld();
    TrackerSample sample;
    sample.step = world.moving.steps;
    sample.tick = world.clock.ticks;
    const HostOpponent* driver = nullptr;
    if (const auto* marker = world.objects.Get<HostTrackerEntity>(entity)) {
        shown.id = marker->id;
        shown.name = marker->name;
        sample.x = marker->x;
        sample.y = marker->y;
        sample.distance = marker->distance;
        sample.visible = marker->visible;
        driver = marker->driver;
    }
    if (const HostVehicle* car = driver ? world.moving.vehicles.FindByWorldId(driver->car) : nullptr) {
        sample.hasCar = true;
        sample.car = car->position;
    }
    shown.samples.push_back(sample);
}
}  // namespace

namespace engine {

void GameCore__TrackerSystem__350(void*) {}
void GameCore__TrackerSystem__AddEntity__351(void* entity) {
    TrackersState& trackers = TheWorld().moving.trackers;
    if (entity == nullptr || Listed(entity) != trackers.list.end()) {
        ++trackers.refused;
        return;
    }
    trackers.list.push_back({entity, 0, trackers.shown.size()});
    trackers.shown.emplace_back();
    Sample(entity, trackers.shown.back());
    ++trackers.adds;
}
void GameCore__TrackerSystem__UpdateEntity__352(void* entity) {
    TrackersState& trackers = TheWorld().moving.trackers;
    auto it = entity ? Listed(entity) : trackers.list.end();
    if (it == trackers.list.end()) {
        ++trackers.refused;
        return;
    }
    ++it->updates;
    ++trackers.updates;
    Sample(entity, trackers.shown[it->shown]);
}
void GameCore__TrackerSystem__RemoveEntity__353(void* entity) {
    TrackersState& trackers = TheWorld().moving.trackers;
    auto it = entity ? Listed(entity) : trackers.list.end();
    if (it == trackers.list.end()) {
        ++trackers.refused;
        return;
    }
    ShownTracker& shown = trackers.shown[it->shown];
    Sample(entity, shown);
    shown.listed = false;
    trackers.list.erase(it);
    ++trackers.removes;
}

}  // namespace engine
}  // namespace gchost
