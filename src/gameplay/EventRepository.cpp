/*
 * Wraps the engine's event definitions so that each can show or withdraw a marker on the map, and
 * keeps the wrappers in a catalogue. The catalogue stores one shared wrapper in both a map, for
 * lookup by event id, and a vector, for walks in entry order; AddEvent has to keep the two in
 * step. Activate and Deactivate pair up through the active flag and the held point of interest.
 * The world manager is held weakly, so it is locked before use.
 */
#include "gameplay/EventRepository.h"

#include "core/Errors.h"
#include "gameplay/Manager.h"
#include "gameplay/PointOfInterest.h"

namespace GameCore {

// ---- EventDefinition ----

EventDefinition::EventDefinition(std::shared_ptr<InternalEventDefinition> definition, const std::shared_ptr<Manager>& manager)
    : internalDefinition(std::move(definition)), manager(manager) {}

uint32_t EventDefinition::get_EventId() { return gamecore::Deref(internalDefinition.get(), "event definition").GetEventId(); }
uint32_t EventDefinition::get_CollectionKey() { return gamecore::Deref(internalDefinition.get(), "event definition").GetCollection(); }
std::shared_ptr<Math::Vector3> EventDefinition::get_Position() {
    return gamecore::Deref(internalDefinition.get(), "event definition").GetPosition();
}
float EventDefinition::get_Rotation() { return gamecore::Deref(internalDefinition.get(), "event definition").GetRotation(); }

void EventDefinition::Activate() {
    if (active) return;
    // A manager that is gone is an error here, since no marker can be placed without it;
    // Deactivate copes with that case.
    std::shared_ptr<Manager> owner = manager.lock();
    PoiManager& points = *gamecore::Deref(owner.get(), "world manager").get_PoiManager();
    const uint32_t collectionKey = get_CollectionKey();
    std::shared_ptr<Math::Vector3> position = get_Position();
    const float rotation = get_Rotation();
    pointOfInterest = points.Add(collectionKey, kMarkerInstanceKey, position, rotation);
    if (pointOfInterest == nullptr) return;  // no marker in the world: a later Activate tries again
    // The definition needs no further null check: get_CollectionKey has already dereferenced it.
    pointOfInterest->LoadBehaviors(internalDefinition->BehaviorOwner());
    pointOfInterest->Enable();
    active = true;
}

void EventDefinition::Deactivate() {
    if (!active) return;
    if (pointOfInterest != nullptr) {
        pointOfInterest->Disable();
        // The local keeps the marker alive through the removal, while the member is already null
        // for any code that runs inside it.
        std::shared_ptr<PointOfInterest> point = std::move(pointOfInterest);
        pointOfInterest = nullptr;
        // With the manager gone there is no registry to take the marker out of, so it is disposed
        // of directly.
        if (std::shared_ptr<Manager> owner = manager.lock()) owner->get_PoiManager()->Remove(point);
        else point->Dispose();
    }
    active = false;
}

// ---- EventRepository ----

EventRepository::EventRepository(std::shared_ptr<InternalEventRepository> repository, const std::shared_ptr<Manager>& manager)
    : manager(manager), internalRepository(std::move(repository)) {
    // Only the null check matters here; it must come before Count is called below.
    gamecore::Deref(internalRepository.get(), "engine event repository");
    // The engine's count only sizes the containers; the catalogue itself starts empty.
    const size_t expected = InternalEventRepository::CapacityHint(internalRepository->Count());
    definitions.reserve(expected);
    entered.reserve(expected);
}

void EventRepository::RefreshEvents() { internalRepository->RefreshEvents(); }

void EventRepository::AddEvent(const std::shared_ptr<InternalEventDefinition>& definition) {
    const uint32_t eventId = gamecore::Deref(definition.get(), "event definition").GetEventId();
    auto entry = std::make_shared<EventDefinition>(definition, manager.lock());
    entered.reserve(entered.size() + 1);  // before the map changes: a failure leaves both as they were
    // A duplicate throws before the vector is touched: after ids 7 and 9, a second 7 leaves both
    // containers with two entries.
    if (!definitions.emplace(eventId, entry).second)
        gamecore::Throw<gamecore::ArgumentError>("GameCore.EventRepository.AddEvent: event id {0} is already in the catalogue", eventId);
    entered.push_back(std::move(entry));
}

std::shared_ptr<EventDefinition> EventRepository::FindByEventId(uint32_t eventId) {
    auto it = definitions.find(eventId);
    return it == definitions.end() ? nullptr : it->second;
}

std::shared_ptr<EventDefinition> EventRepository::FindByCollectionKey(uint32_t collectionKey) {
    // By index, re-reading the length, each definition held: the host may enter one from
    // inside the key's engine call.
    for (size_t i = 0; i < entered.size(); ++i) {
        std::shared_ptr<EventDefinition> definition = entered[i];
        if (definition->get_CollectionKey() == collectionKey) return definition;
    }
    return nullptr;
}

}  // namespace GameCore
