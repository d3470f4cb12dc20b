/*
 * Keeps a HUD marker over the car of each opponent shown. An entity works out its marker's screen
 * position and distance, and the manager passes the returned marker to TrackerSystem to be added,
 * updated or removed. CreateEntity only builds an entity; it must go through AddEntity before the
 * manager's Update reaches it.
 */
#include "gameplay/Trackers.h"

#include <algorithm>
#include <limits>

#include "core/Errors.h"
#include "engine/events/TrackerEntity.h"
#include "engine/world/Cameras.h"
#include "engine/world/TrackerSystem.h"
#include "engine/world/Vehicle.h"
#include "gameplay/GameplayState.h"
#include "gameplay/Opponent.h"
#include "types/Vectors.h"

namespace GameCore {

TrackerEntity::TrackerEntity(int32_t id, std::shared_ptr<Opponent> opponent)
    : Opponent_(std::move(opponent)), Marker(std::make_shared<Interop::TrackerEntity>()) {
    if (!Opponent_) gamecore::Throw<gamecore::ArgumentNullError>("a tracker follows an opponent");
    Marker->set_mId(id);
    Marker->SetEntityName(Opponent_->ToString());  // a null name is the empty text
    Marker->SetClipName(std::string("TeamMate"));
    Marker->set__x(0.0f);
    Marker->set__y(0.0f);
    Marker->set_distance(0.0f);
    Marker->set__visible(true);
}

TrackerEntity::~TrackerEntity() = default;

std::shared_ptr<Interop::TrackerEntity> TrackerEntity::Update() {
    std::shared_ptr<Vehicle> vehicle = Opponent_->get_Vehicle();
    // Without a car the marker keeps its last position and distance. hidden_ remembers the state,
    // so visibility is written only when it changes, not on each frame.
    if (!vehicle) {
        if (!hidden_) Marker->set__visible(false);
        hidden_ = true;
        return Marker;
    }
    if (hidden_) Marker->set__visible(true);
    hidden_ = false;
    // Every frame: the vectors are facades in this frame, released in the order they were
    // before (the car's position right after its copy, then the screen position, then the copy).
    const Math::Vector3 position = Math::Vector3::CopyLocal(vehicle->GetPositionLocal());
    const Math::Vector2 screen = Cameras::WorldToScreenPositionLocal(position);
    Marker->set__x(screen.get_x());
    Marker->set__y(screen.get_y());
    Marker->set_distance(Cameras::GetDistanceToCameraLocal(position));
    return Marker;
}

std::shared_ptr<TrackerManager> TrackerManager::get_Instance() { return gamecore::Gameplay().trackerManager; }

std::shared_ptr<TrackerEntity> TrackerManager::CreateEntity(const std::shared_ptr<Opponent>& opponent) {
    // The counter returns to 1 after 2147483647, which avoids signed overflow and keeps 0 and
    // negative ids out.
    NextId = NextId == std::numeric_limits<int32_t>::max() ? 1 : NextId + 1;
    return std::make_shared<TrackerEntity>(NextId, opponent);
}

void TrackerManager::AddEntity(const std::shared_ptr<TrackerEntity>& entity) {
    if (!entity) gamecore::Throw<gamecore::ArgumentNullError>("no tracker entity to show");
    if (std::find(Entities.begin(), Entities.end(), entity) != Entities.end()) return;
    // Listed before the engine calls, so a nested AddEntity for the same entity finds it and
    // returns.
    Entities.push_back(entity);
    TrackerSystem::AddEntity(entity->Update());
}

void TrackerManager::RemoveEntity(const std::shared_ptr<TrackerEntity>& entity) {
    auto it = std::find(Entities.begin(), Entities.end(), entity);
    if (it == Entities.end() || !entity) return;
    // Taken off the list first, so a nested RemoveEntity for the same entity finds nothing to do.
    Entities.erase(it);
    TrackerSystem::RemoveEntity(entity->Update());
}

void TrackerManager::Update(float) {
    // By index: an engine call may have the host add or remove an entity meanwhile.
    for (size_t i = 0; i < Entities.size(); ++i) {
        // The copied pointer keeps the entity alive if a nested call erases it from the list.
        std::shared_ptr<TrackerEntity> entity = Entities[i];
        TrackerSystem::UpdateEntity(entity->Update());
    }
}

}  // namespace GameCore
