/*
 * Turns object type text into numbers, catalogues placed instances by collection key and links
 * them to one another. Place fills the map and the list; Reconnect walks the list and looks
 * targets up through Find, so it must run after the placements it should link.
 */
#include "world/Instances.h"

#include <charconv>

#include "world/World.h"

namespace gchost {

namespace {
// Indexed by HostObjType value, so the order must match that enum.
constexpr const char* kTypeNames[] = {"TrackLayout", "Event", "Trigger", "Marker", "Character",
                                      "Milestone", "Announcement", "PointOfInterestDefinition"};
}  // namespace

bool ParseObjType(const std::string& text, int32_t& type) {
    std::string name = text.rfind("kObjType_", 0) == 0 ? text.substr(9) : text;
    for (int32_t i = 0; i < kObjTypeCount; ++i) {
        if (name == kTypeNames[i]) {
            type = i;
            return true;
        }
    }
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "3x"; "3" gives 3, while "8" is out of range and
    // leaves type untouched.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value >= kObjTypeCount) return false;
    type = value;
    return true;
}

HostInstance& InstanceState::Place(uint32_t classKey, uint32_t collectionKey, int32_t type) {
    HostInstance* instance = TheWorld().objects.MakePermanent<HostInstance>();
    instance->classKey = classKey;
    instance->collectionKey = collectionKey;
    instance->type = type;
    instance->loaded = true;
    // On a duplicate key the first instance stays catalogued; the new one is still returned, but
    // Find and Reconnect don't see it.
    if (byKey.emplace(collectionKey, instance).second) order.push_back(instance);
    return *instance;
}

HostInstance* InstanceState::Find(uint32_t collectionKey) const {
    auto it = byKey.find(collectionKey);
    return it == byKey.end() ? nullptr : it->second;
}

size_t InstanceState::Reconnect() {
    size_t made = 0;
    for (HostInstance* instance : order) {
        // Clearing first lets a repeated call rebuild the links without doubling them.
        instance->connections.clear();
        for (uint32_t key : instance->connectionKeys) {
            if (HostInstance* target = Find(key)) {
                instance->connections.push_back(target);
                ++made;
            }
        }
    }
    return made;
}

HostRecord* RecordTheModuleReads(uint32_t collectionKey) {
    World& world = TheWorld();
    // A catalogued instance settles the answer, even if its record is null.
    if (const HostInstance* instance = world.instances.Find(collectionKey)) return instance->Record();
    return world.attributes.FindDerived(kGameplayClass, collectionKey);
}

HostCatalog& InstanceState::Catalog() {
    if (catalog == nullptr) catalog = TheWorld().objects.MakePermanent<HostCatalog>();
    return *catalog;
}

}  // namespace gchost
