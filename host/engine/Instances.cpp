// World instances, the instance catalogue and the engine's cursor over instances.

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

namespace {
// Characters, markers, milestones, triggers and the other instance classes below share this one
// host type, so the InternalInstance calls work on each of them.
HostInstance* Instance(void* self) { return TheWorld().objects.Get<HostInstance>(self); }
InstanceState& Instances() { return TheWorld().instances; }
/// Instances the engine placed are never released; one the module made (a Character) is.
void ReleaseInstance(void* self) { ReleaseCopy<HostInstance>(TheWorld().objects, self); }
}  // namespace

namespace engine {

void* GameCore__Character__Character__25(uint32_t a, uint32_t b) {
    // A character the module makes, not placed in the catalogue; the engine keeps the two
    // values as its registration value and its flag word.
    auto* instance = TheWorld().objects.Make<HostInstance>();
    instance->type = kCharacter;
    instance->registerValue = a;
    instance->flags = b;
    // Set at once, so IsValid accepts the character without a LoadSync call.
    instance->loaded = true;
    return instance;
}
void GameCore__Character___Character__26(void* self) { ReleaseInstance(self); }

void GameCore__InstanceCatalog__95(void*) {}
void* GameCore__InstanceCatalog__Get__96() { return &Instances().Catalog(); }
void GameCore__InstanceCatalog__ReconnectInstances__97(void* self) {
    if (TheWorld().objects.Get<HostCatalog>(self) == nullptr) return;
    // Counted before the work starts, and only for a valid catalogue handle.
    ++Instances().reconnects;
    Instances().Reconnect();
}
void* GameCore__InstanceCatalog__Find__98(void* self, uint32_t collectionKey) {
    if (TheWorld().objects.Get<HostCatalog>(self) == nullptr) return nullptr;
    return Instances().Find(collectionKey);
}

void GameCore__InstanceIterator__99(void* self) {
    // The list's storage serves the next iterator made.
    InstanceState& instances = Instances();
    // Keeps the list only while there is room for another spare, which bounds the memory held
    // back. Beyond that limit it goes away with the iterator.
    if (auto* iterator = TheWorld().objects.Get<HostInstanceIterator>(self); iterator != nullptr && instances.spareLists.size() < InstanceState::kSpareLists) {
        // Clearing drops the old instance pointers but in practice keeps the vector's capacity,
        // which is the point of reusing it.
        iterator->items.clear();
        instances.spareLists.push_back(std::move(iterator->items));
    }
    // Has to follow the move above, which still reads the iterator. It runs whether or not the
    // list was kept.
    TheWorld().objects.Release<HostInstanceIterator>(self);
}
namespace {
// (type): the catalogued instances of that object type; (type, mask): those that also have
// every bit of the mask set.
HostInstanceIterator* MakeIterator(uint32_t type, uint32_t mask) {
    // Fills the whole result up front, so the iterator is a snapshot: flags changed or instances
    // added later don't alter what it walks over.
    auto* iterator = TheWorld().objects.Make<HostInstanceIterator>();
    if (auto& spare = Instances().spareLists; !spare.empty()) {
        // Spare lists were emptied before they were stored, so filling starts from zero. The pop
        // removes the moved-from vector left behind.
        iterator->items = std::move(spare.back());
        spare.pop_back();
    }
    // Results keep the catalogue's order. With mask 6, flags 7 pass because both bits are set,
    // while flags 2 fail.
    for (HostInstance* instance : Instances().order)
        if (static_cast<uint32_t>(instance->type) == type && (instance->flags & mask) == mask) iterator->items.push_back(instance);
    return iterator;
}
}  // namespace
// A mask of 0 asks for no bits, so the type alone decides.
void* GameCore__InstanceIterator__InstanceIterator__100(uint32_t a) { return MakeIterator(a, 0); }
void* GameCore__InstanceIterator__InstanceIterator__101(uint32_t a, uint32_t b) { return MakeIterator(a, b); }
void GameCore__InstanceIterator__Advance__102(void* self) {
    auto* iterator = TheWorld().objects.Get<HostInstanceIterator>(self);
    // Stops at the size of the list, so further calls at the end change nothing. A caller loops on
    // IsValid, GetInstance and Advance in that order.
    if (iterator != nullptr && iterator->position < iterator->items.size()) ++iterator->position;
}
uint8_t GameCore__InstanceIterator__IsValid__103(void* self) {
    auto* iterator = TheWorld().objects.Get<HostInstanceIterator>(self);
    return iterator != nullptr && iterator->position < iterator->items.size();
}
void* GameCore__InstanceIterator__GetInstance__104(void* self) {
    auto* iterator = TheWorld().objects.Get<HostInstanceIterator>(self);
    // At the end, or for an empty result, there is no current instance and the answer is null.
    if (iterator == nullptr || iterator->position >= iterator->items.size()) return nullptr;
    return iterator->items[iterator->position];
}

void GameCore__InternalAnnouncement__105(void* self) { ReleaseInstance(self); }
void GameCore__InternalInstance__166(void* self) { ReleaseInstance(self); }
void GameCore__InternalInstance__Register__167(void* self, uint32_t value) {
    if (HostInstance* instance = Instance(self)) {
        // Registering again overwrites the value. A made character already carries one from its
        // constructor, before it is registered.
        instance->registered = true;
        instance->registerValue = value;
    }
}
void GameCore__InternalInstance__UnRegister__168(void* self) {
    // Clears only the flag; the value from the last registration stays.
    if (HostInstance* instance = Instance(self)) instance->registered = false;
}
uint8_t GameCore__InternalInstance__IsValid__169(void* self) {
    HostInstance* instance = Instance(self);
    return instance != nullptr && instance->loaded;
}
void GameCore__InternalInstance__LoadSync__170(void* self) {
    // Loading takes effect at once: the next IsValid returns 1.
    if (HostInstance* instance = Instance(self)) instance->loaded = true;
}
uint8_t GameCore__InternalInstance__IsTypeOf__171(void* self, int32_t type) {
    HostInstance* instance = Instance(self);
    return instance != nullptr && instance->type == type;
}
uint8_t GameCore__InternalInstance__IsFlagExplicit__172(void* self, uint32_t flag) {
    HostInstance* instance = Instance(self);
    // Tests the explicit flags, which are stored apart from the ones IsFlagSet reads.
    return instance != nullptr && (instance->explicitFlags & flag) != 0;
}
uint8_t GameCore__InternalInstance__IsFlagSet__173(void* self, uint32_t flag) {
    HostInstance* instance = Instance(self);
    // One shared bit is enough, unlike the iterator's mask, which needs them all: flag 6 against
    // flags 2 gives 1 here. A flag of 0 gives 0.
    return instance != nullptr && (instance->flags & flag) != 0;
}
uint32_t GameCore__InternalInstance__GetConnectionCount__174(void* self) {
    HostInstance* instance = Instance(self);
    return instance ? static_cast<uint32_t>(instance->connections.size()) : 0;
}
void* GameCore__InternalInstance__GetConnectionAt__175(void* self, uint32_t index) {
    HostInstance* instance = Instance(self);
    // The index is unsigned, so the upper bound is the only one to check; a negative number passed
    // in arrives as a large value and gives null.
    if (instance == nullptr || index >= instance->connections.size()) return nullptr;
    return instance->connections[index];
}
void* GameCore__InternalInstance__BehaviorOwner__176(void* self) {
    HostInstance* instance = Instance(self);
    return instance ? instance->owner : nullptr;
}
int32_t GameCore__InternalInstance__GetInstanceCount__177(int32_t type) {
    int32_t count = 0;
    // Each comparison adds 0 or 1. Only instances in the catalogue's order list are counted,
    // whether loaded or not.
    for (HostInstance* instance : Instances().order) count += instance->type == type;
    return count;
}
void GameCore__InternalMarker__186(void* self) { ReleaseInstance(self); }
void GameCore__InternalMilestone__187(void* self) { ReleaseInstance(self); }
void GameCore__InternalTrigger__244(void* self) { ReleaseInstance(self); }
void GameCore__PointOfInterestDefinition__268(void* self) { ReleaseInstance(self); }

}  // namespace engine
}  // namespace gchost
