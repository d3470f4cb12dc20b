#pragma once
// The catalogue of the events the world offers, over the engine's event repository: one
// definition per event id, entered by the host one at a time and kept for the whole run.
// An active definition shows its event's marker on the map as a point of interest.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Object.h"
#include "engine/events/InternalEventDefinition.h"
#include "engine/events/InternalEventRepository.h"
#include "types/Vector3.h"

namespace GameCore {

class Manager;
class PointOfInterest;

class EventDefinition : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.EventDefinition")

    /// The collection key of the world instance that serves as every event's marker.
    static constexpr uint32_t kMarkerInstanceKey = 0xc577d2f1;

    EventDefinition(std::shared_ptr<InternalEventDefinition> definition, const std::shared_ptr<Manager>& manager);

    /// Places, loads and enables the marker; stays inactive when the world has no marker.
    void Activate();
    /// Disables and removes the marker.
    void Deactivate();

    // Asked of the engine at every use.
    uint32_t get_EventId();
    uint32_t get_CollectionKey();
    std::shared_ptr<Math::Vector3> get_Position();
    float get_Rotation();

    [[nodiscard]] bool get_IsActive() const { return active; }
    [[nodiscard]] const std::shared_ptr<PointOfInterest>& get_PointOfInterest() const { return pointOfInterest; }

private:
    bool active = false;
    std::shared_ptr<InternalEventDefinition> internalDefinition;  // the engine's; never released
    std::weak_ptr<Manager> manager;                               // not owned
    std::shared_ptr<PointOfInterest> pointOfInterest;             // also in the registry's list
};

class EventRepository : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.EventRepository")

    EventRepository(std::shared_ptr<InternalEventRepository> repository, const std::shared_ptr<Manager>& manager);

    /// Asks the engine to refresh its definitions; the catalogue changes only through AddEvent.
    void RefreshEvents();
    /// Enters a definition under its event id; an id already entered is the argument error
    /// and the catalogue keeps the first.
    void AddEvent(const std::shared_ptr<InternalEventDefinition>& definition);
    /// The definition of the id, or null.
    std::shared_ptr<EventDefinition> FindByEventId(uint32_t eventId);
    /// The first definition, in the order they were entered, whose collection key is the key
    /// (one engine call per definition visited), or null.
    std::shared_ptr<EventDefinition> FindByCollectionKey(uint32_t collectionKey);

    [[nodiscard]] size_t get_Count() const { return entered.size(); }

private:
    std::unordered_map<uint32_t, std::shared_ptr<EventDefinition>> definitions;  // owned for the run, by event id
    // The same definitions in the order they were entered: the walks go by index over it,
    // since the host may enter a definition from inside a walk's engine call, which may
    // rehash the map.
    std::vector<std::shared_ptr<EventDefinition>> entered;
    std::weak_ptr<Manager> manager;                                              // not owned
    std::shared_ptr<InternalEventRepository> internalRepository;                 // the engine's
};

}  // namespace GameCore
