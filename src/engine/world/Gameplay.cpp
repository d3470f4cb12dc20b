/*
 * Turns typed questions about a gameplay record into reads of the engine's attribute storage. An
 * accessor passes the shared collection_ and an attribute key to the Read function for its result
 * type, while Get, IsDerivedFrom and GetCollection go to the record itself. Collection supplies
 * the record: it looks a collection key up in the instance catalogue and makes a new record when
 * no placed instance answers. FindOrLoad starts the load of such a new record, FindOrMakeLocal
 * leaves that to its caller.
 */
#include "engine/world/Gameplay.h"

#include "engine/world/AttributeReader.h"

namespace Attrib::Gen {

using namespace gamecore::attrib;

std::shared_ptr<GameCore::Math::Vector3> gameplay::get_Position() { return ReadRecord<GameCore::Math::Vector3>(collection_, kPosition); }
float gameplay::get_Rotation() { return ReadSingle(collection_, kRotation); }
std::shared_ptr<GCollectionKey> gameplay::get_ResetPoint() { return ReadRecord<GCollectionKey>(collection_, kResetPoint); }
std::shared_ptr<GCollectionKey> gameplay::get_StartLocation() { return ReadRecord<GCollectionKey>(collection_, kStartLocation); }
// Reads the same kStartLocation attribute as get_StartLocation, so a change to one applies to the
// other.
GCollectionKey gameplay::get_StartLocationLocal() { return ReadRecordLocal<GCollectionKey>(collection_, kStartLocation); }
std::shared_ptr<GameCore::StringKey> gameplay::get_SpectateMethod() { return ReadRecord<GameCore::StringKey>(collection_, kSpectateMethod); }
std::shared_ptr<GameCore::StringKey> gameplay::get_Mode() { return ReadRecord<GameCore::StringKey>(collection_, kMode); }
std::shared_ptr<GameCore::StringKey> gameplay::get_ScoringMethod() { return ReadRecord<GameCore::StringKey>(collection_, kScoringMethod); }
std::shared_ptr<GameCore::StringKey> gameplay::get_RoutingMethod() { return ReadRecord<GameCore::StringKey>(collection_, kRoutingMethod); }
std::shared_ptr<GCollectionKey> gameplay::get_Layout() { return ReadRecord<GCollectionKey>(collection_, kLayout); }
int32_t gameplay::get_StrikeLimit() { return ReadInt32(collection_, kStrikeLimit); }
uint32_t gameplay::get_MinTier() { return ReadUInt32(collection_, kMinTier); }
uint32_t gameplay::get_MaxTier() { return ReadUInt32(collection_, kMaxTier); }
float gameplay::get_TimeLimit() { return ReadSingle(collection_, kTimeLimit); }
float gameplay::get_TimerUrgentTime() { return ReadSingle(collection_, kTimerUrgentTime); }
float gameplay::get_StartLockTime() { return ReadSingle(collection_, kStartLockTime); }
float gameplay::get_RhinoSpeed() { return ReadSingle(collection_, kRhinoSpeed); }
bool gameplay::get_RoadblockFlag1() { return ReadBoolean(collection_, kRoadblockFlag1); }
bool gameplay::get_RoadblockFlag2() { return ReadBoolean(collection_, kRoadblockFlag2); }
uint32_t gameplay::GetChildCount() { return ReadLength(collection_, kChildren); }
// The cast would turn -1 into 4294967295, so the index counts from 0 and stays below
// GetChildCount(), which measures the same kChildren attribute.
std::shared_ptr<GCollectionKey> gameplay::GetChildKey(int32_t index) {
    return ReadRecord<GCollectionKey>(collection_, kChildren, static_cast<uint32_t>(index));
}
std::string gameplay::GetVehicle(int32_t index) { return ReadText(collection_, kVehicles, static_cast<uint32_t>(index)); }
// The engine makes a handle even for an absent attribute, so getting one proves nothing;
// Collection::Has tests for presence.
std::shared_ptr<GameCore::Attribute> gameplay::Get(uint32_t key) { return RecordOf(collection_).Get(key); }
bool gameplay::IsDerivedFrom(uint32_t classKey) { return RecordOf(collection_).IsDerivedFrom(classKey); }
uint32_t gameplay::GetCollection() { return RecordOf(collection_).GetCollection(); }

}  // namespace Attrib::Gen

namespace GameCore::Data {

// Only the number inside the key is used, and the key object is not kept. Deref runs before the
// delegated constructor, so a null key fails before any lookup.
Collection::Collection(const std::shared_ptr<GCollectionKey>& key)
    : Collection(gamecore::Deref(key.get(), "collection key").GetCollectionKey()) {}

int32_t Collection::GetLapCountAttribute() { return gamecore::attrib::ReadInt32(GetInternalCollection(), kLapCount); }
std::shared_ptr<GCollectionKey> Collection::GetInstanceKey() {
    return gamecore::attrib::ReadRecord<GCollectionKey>(GetInternalCollection(), kInstanceKey);
}
std::shared_ptr<GCollectionKey> Collection::GetEventKey() {
    return gamecore::attrib::ReadRecord<GCollectionKey>(GetInternalCollection(), kEventKey);
}
// Tests the address of element 0, not its value: a stored 0 or false still counts as present,
// whereas a lap count of 0 may also mean absent.
bool Collection::Has(uint32_t key) {
    return gamecore::attrib::RecordOf(GetInternalCollection()).GetAttributePointer(key, 0) != nullptr;
}

std::shared_ptr<InternalCollection> Collection::FindOrLoad(uint32_t collectionKey) {
    std::shared_ptr<InstanceCatalog> catalog = InstanceCatalog::Get();
    std::shared_ptr<InternalInstance> instance = gamecore::Deref(catalog.get(), "instance catalogue").Find(collectionKey);
    // A placed instance wins over a fresh record and is returned without a Load call. It keeps its
    // InternalInstance class behind the base pointer, so virtual calls reach the instance's
    // overrides.
    if (instance != nullptr) return instance;
    auto collection = std::make_shared<InternalCollection>(Attrib::Gen::gameplay::kClassKey, collectionKey);
    collection->Load();
    return collection;
}

InternalCollection Collection::FindOrMakeLocal(uint32_t collectionKey) {
    // The calls of FindOrLoad; the catalogue's and the instance's facades are unowned, so
    // that passing their pointers on releases nothing.
    InstanceCatalog catalog = gamecore::OverLocal<InstanceCatalog>(gamecore::engine::GameCore__InstanceCatalog__Get__96());
    // A facade held by value cannot itself be null, so a null engine pointer becomes a null found,
    // and Deref then reports it under the same name as in FindOrLoad.
    InstanceCatalog* found = catalog.Pointer() != nullptr ? &catalog : nullptr;
    void* instance = gamecore::engine::GameCore__InstanceCatalog__Find__98(gamecore::Deref(found, "instance catalogue").Pointer(), collectionKey);
    if (instance != nullptr) return gamecore::OverLocal<InternalCollection>(instance);
    // This facade is owned, unlike the one over an instance; that difference tells the caller
    // whether to call Load.
    return InternalCollection(Attrib::Gen::gameplay::kClassKey, collectionKey);
}

}  // namespace GameCore::Data
