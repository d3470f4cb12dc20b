#pragma once
// World instances: records placed in the world with an object type, a flag word, ordered
// connections to other instances and a behaviour owner; the catalogue that finds them by
// collection key; behaviour owners and containers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/AttributeDatabase.h"
#include "world/Objects.h"

namespace gchost {

/// The object types of instances (the module's ObjType values).
enum HostObjType : int32_t {
    kTrackLayout = 0, kEvent = 1, kTrigger = 2, kMarker = 3, kCharacter = 4,
    kMilestone = 5, kAnnouncement = 6, kPointOfInterestDefinition = 7, kObjTypeCount = 8,
};
/// Parses "kObjType_Trigger", "Trigger" or a number; false when unknown.
bool ParseObjType(const std::string& text, int32_t& type);

/// The engine object that owns an instance's behaviours.
struct HostBehaviorOwner final : HostObject {
    GCHOST_OBJECT_KIND("BehaviorOwner")
    std::string name;
    std::vector<std::string> behaviors;
};

struct HostInstance final : HostRecordView {
    GCHOST_OBJECT_KIND("InternalInstance")
    int32_t type = kMarker;
    uint32_t flags = 0;
    uint32_t explicitFlags = 0;               // the bits the record sets itself (not inherited)
    std::vector<uint32_t> connectionKeys;     // as the data names them
    std::vector<HostInstance*> connections;   // resolved by the catalogue
    HostBehaviorOwner* owner = nullptr;
    bool registered = false;
    uint32_t registerValue = 0;
};

struct HostCatalog final : HostObject {
    GCHOST_OBJECT_KIND("InstanceCatalog")
};

struct HostInstanceIterator final : HostObject {
    GCHOST_OBJECT_KIND("InstanceIterator")
    std::vector<HostInstance*> items;
    size_t position = 0;
};

struct HostBehaviorContainer final : HostObject {
    GCHOST_OBJECT_KIND("InternalBehaviorContainer")
    HostInstance* instance = nullptr;
    HostBehaviorOwner* owner = nullptr;  // what Load was given
    int loads = 0;
    bool active = false;
    int activations = 0;
    int deactivations = 0;
};

struct InstanceState {
    HostCatalog* catalog = nullptr;           // made on first use
    std::map<uint32_t, HostInstance*> byKey;  // the catalogue, by collection key
    std::vector<HostInstance*> order;         // catalogued instances in placement order
    int reconnects = 0;
    /// Lists of released iterators, kept with their storage for the next iterators made.
    std::vector<std::vector<HostInstance*>> spareLists;
    static constexpr size_t kSpareLists = 8;

    /// Places a permanent instance of the record in the world and catalogues it.
    HostInstance& Place(uint32_t classKey, uint32_t collectionKey, int32_t type);
    [[nodiscard]] HostInstance* Find(uint32_t collectionKey) const;
    /// Resolves every instance's connection keys against the catalogue; unknown keys are
    /// dropped. Returns the number of connections made.
    size_t Reconnect();
    HostCatalog& Catalog();
};

/// The record the module reads under a key, found as the module opens a record by key: the
/// record of the placed instance of that key when the catalogue has one, else the record of
/// the gameplay class (or of a class derived from it); null when that finds none. What the
/// host decides about what the module reads (the terms linked hosts compare, the laps raced,
/// the checks of a scenario's events) reads the record this finds, whatever other classes
/// have a record of that key.
[[nodiscard]] HostRecord* RecordTheModuleReads(uint32_t collectionKey);

}  // namespace gchost
