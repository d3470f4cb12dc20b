#include "activities/components/ReferencedTriggers.h"

#include <vector>

#include "activities/components/Records.h"
#include "engine/world/ConnectionWalk.h"
#include "gameplay/Event.h"
#include "gameplay/PointOfInterest.h"

namespace GameCore::Activities::Event::Components {

void ActivateReferencedTriggers::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    PoiManager& manager = gamecore::components::PointsOfInterestOf(*event);
    std::vector<std::shared_ptr<PointOfInterest>>& points = event->get_PointsOfInterest();
    std::shared_ptr<InstanceCatalog> catalog = InstanceCatalog::Get();
    std::shared_ptr<InternalInstance> start = gamecore::Deref(catalog.get(), "instance catalogue").Find(event->get_CollectionKey());

    gamecore::WalkConnections(start, [&](const std::shared_ptr<InternalInstance>& instance) {
        if (!instance->IsTypeOf(ObjType::kObjType_Trigger) || !instance->IsFlagSet(kMarkerFlag)) return true;
        Data::Collection marker(instance);
        const uint32_t ownerKey = marker.GetCollection();
        const uint32_t instanceKey = gamecore::components::ReadKey(marker, Data::Collection::kInstanceKey);
        // By index, each point held: the match asks the engine, where the host may run a
        // frame that takes the event's points down.
        for (size_t i = 0; i < points.size(); ++i)
            if (const std::shared_ptr<PointOfInterest> point = points[i]; point->Matches(ownerKey, instanceKey))
                return false;  // active already: neither added nor walked again
        std::shared_ptr<PointOfInterest> point =
            manager.Add(ownerKey, instanceKey, gamecore::components::ReadStoredPosition(marker), marker.get_Rotation());
        if (point != nullptr) {
            point->LoadBehaviors(instance->BehaviorOwner());
            points.push_back(point);
            point->Enable();
        }
        return true;
    });
}

void DeactivateReferencedTriggers::Apply() {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    PoiManager& manager = gamecore::components::PointsOfInterestOf(*event);
    std::vector<std::shared_ptr<PointOfInterest>>& points = event->get_PointsOfInterest();
    const std::vector<std::shared_ptr<PointOfInterest>> removing = points;  // held: each removal reaches the engine
    // Each point leaves the list as it is removed: one whose removal fails stays, and keeps
    // none of the others from being removed.
    for (const std::shared_ptr<PointOfInterest>& point : removing)
        gamecore::GiveBackCall("PoiManager.Remove", reinterpret_cast<uintptr_t>(point.get()), [&] {
            manager.Remove(point);
            std::erase(points, point);
        });
}

}  // namespace GameCore::Activities::Event::Components
