// The HUD's tracker list: markers by their engine pointer, added once, updated each frame,
// removed once.

#include <algorithm>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

namespace {
std::vector<HostTrackerMarker>::iterator Listed(void* entity) {
    auto& list = TheWorld().moving.trackers.list;
    return std::find_if(list.begin(), list.end(), [&](const HostTrackerMarker& m) { return m.entity == entity; });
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
    trackers.list.push_back({entity, 0});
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
}
void GameCore__TrackerSystem__RemoveEntity__353(void* entity) {
    TrackersState& trackers = TheWorld().moving.trackers;
    auto it = entity ? Listed(entity) : trackers.list.end();
    if (it == trackers.list.end()) {
        ++trackers.refused;
        return;
    }
    trackers.list.erase(it);
    ++trackers.removes;
}

}  // namespace engine
}  // namespace gchost
