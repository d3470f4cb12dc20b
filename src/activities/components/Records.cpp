/*
 * Reads typed values out of attribute records and resolves the managers that components work with.
 * Value reads go through one storage lookup that traces an absent attribute, after which the
 * caller substitutes zero. Manager lookups walk from the event to its world manager, or start at
 * the engine object, and check each link with Deref, whose text names the missing one.
 */
#include "activities/components/Records.h"

#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/AttributeReader.h"
#include "gameplay/Engine.h"
#include "gameplay/Event.h"
#include "gameplay/EventRepository.h"
#include "gameplay/Manager.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"
#include "types/CoordSys.h"

namespace gamecore::components {

namespace {
/// The storage of the value, or null with the trace line of an absent value.
void* StorageOrTrace(Attrib::Gen::gameplay& record, uint32_t attribute, uint32_t index) {
    // The index picks an element of an array attribute, and the trace prints it: element 2 shows
    // as [2].
    void* storage = attrib::RecordOf(record.GetInternalCollection()).GetAttributePointer(attribute, index);
    if (storage == nullptr)
        Trace("CS: record 0x{0:x8} has no attribute 0x{1:x8}[{2}]; zero is used", record.GetCollection(), attribute, index);
    return storage;
}
}  // namespace

uint32_t ReadKey(Attrib::Gen::gameplay& record, uint32_t attribute, uint32_t index) {
    void* storage = StorageOrTrace(record, attribute, index);
    // A result of 0 can mean an absent attribute or a stored zero; the trace line alone tells them
    // apart.
    return storage == nullptr ? 0 : Over<GCollectionKey>(storage)->GetCollectionKey();
}

std::shared_ptr<GameCore::Math::Vector3> ReadStoredPosition(Attrib::Gen::gameplay& record) {
    void* storage = StorageOrTrace(record, Attrib::Gen::gameplay::kPosition, 0);
    if (storage == nullptr) return std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f);
    // A view over the record's own storage, whereas the absent case above returns a fresh vector
    // that belongs to the caller.
    return Over<GameCore::Math::Vector3>(storage);
}

Place ReadPlace(Attrib::Gen::gameplay& record) {
    // An absent position still goes through RenderToSim, as the zero vector. The heading takes
    // another route: Vector3Make turns the rotation into a direction.
    return Place{GameCore::Math::CoordSys::RenderToSim(ReadStoredPosition(record)),
                 GameCore::Math::CoordSys::Vector3Make(record.get_Rotation())};
}

Place ReadPlace(uint32_t collectionKey) {
    GameCore::Data::Collection record(collectionKey);
    return ReadPlace(record);
}

// The reference lasts only as long as something keeps the record, since the pointer behind it is
// not handed out.
GameCore::Data::Collection& AttributesOf(GameCore::Event& event) { return Deref(event.get_Attributes().get(), "the event's record"); }
GameCore::Data::Collection& LayoutOf(GameCore::Event& event) { return Deref(event.get_LayoutCollection().get(), "the event's layout record"); }

namespace {
std::shared_ptr<GameCore::OpponentManager> RequireRegistry(std::shared_ptr<GameCore::OpponentManager> registry) {
    // Called only for its null test; the shared pointer itself is returned, so the caller shares
    // ownership.
    Deref(registry.get(), "the opponent registry");
    return registry;
}
}  // namespace

std::shared_ptr<GameCore::OpponentManager> OpponentsOf(GameCore::Event& event) {
    std::shared_ptr<GameCore::Manager> manager = event.get_Manager();
    return RequireRegistry(Deref(manager.get(), "the event's manager").get_OpponentManager());
}

std::shared_ptr<GameCore::InternalOpponentManager> EngineDriversOf(GameCore::Event& event) {
    // Kept in a local so that the manager stays alive while its member is fetched.
    std::shared_ptr<GameCore::Manager> manager = event.get_Manager();
    std::shared_ptr<GameCore::InternalOpponentManager> drivers = Deref(manager.get(), "the event's manager").get_InternalOpponentManager();
    Deref(drivers.get(), "the engine's opponent manager");
    return drivers;
}

GameCore::PoiManager& PointsOfInterestOf(GameCore::Event& event) {
    std::shared_ptr<GameCore::Manager> manager = event.get_Manager();
    // Returns a plain reference, unlike the two lookups above, so the caller holds nothing and
    // must not keep it beyond the world manager.
    return Deref(Deref(manager.get(), "the event's manager").get_PoiManager().get(), "the points-of-interest manager");
}

GameCore::Engine& TheEngine() {
    std::shared_ptr<GameCore::Engine> engine = GameCore::Engine::get_Instance();
    return Deref(engine.get(), "the engine object");  // the engine object keeps itself for the run
}
// Takes the registry from the engine object, so no event is needed, but applies the same null test
// as OpponentsOf.
std::shared_ptr<GameCore::OpponentManager> EngineOpponents() { return RequireRegistry(TheEngine().get_OpponentManager()); }
GameCore::EventRepository& EngineCatalogue() { return Deref(TheEngine().get_EventRepository().get(), "the event catalogue"); }
GameCore::PoiManager& EnginePointsOfInterest() { return Deref(TheEngine().get_PoiManager().get(), "the points-of-interest manager"); }

}  // namespace gamecore::components
