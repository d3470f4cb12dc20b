/*
 * Reaches the records that the engine has placed in the world. A caller gets an instance from
 * InstanceCatalog::Find by collection key, from an InstanceIterator, or from another instance
 * through GetConnectionAt. The instance is then read like any InternalCollection, with extra
 * questions about its type, flags and connections. Lookups wrap the engine's pointer without
 * taking it over, so dropping a result leaves the instance in place.
 */
#pragma once
// World instances: attribute records the engine has placed in the world, with an object
// type, a flag word, ordered connections and a behaviour owner; the catalogue that finds
// them by collection key, and the engine's cursor over them. Instance facades are unowned
// except a Character or an iterator made by its public constructor.

#include <cstdint>
#include <memory>

#include "engine/world/Facade.h"
#include "engine/world/IInternalBehaviorOwner.h"
#include "engine/world/InternalCollection.h"
#include "types/ObjType.h"

namespace GameCore {

// Derives from InternalCollection so that code reading attributes, such as Collection, can take an
// instance wherever it takes a record.
class InternalInstance : public InternalCollection {
public:
    GC_CLASS_NAME("GameCore.InternalInstance")
    GC_FACADE_WRAPPERS(InternalInstance, InternalCollection)
    GC_FACADE_RELEASE(InternalInstance, GameCore__InternalInstance__166)

    bool IsValid() override { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalInstance__IsValid__169, Pointer()); }
    // Reached through the virtual call even when the caller holds an InternalCollection pointer.
    // The facade that FindOrMakeLocal puts over an instance is a plain InternalCollection, though,
    // and runs the base's call instead.
    void LoadSync() override { gamecore::Forward<void>(gamecore::engine::GameCore__InternalInstance__LoadSync__170, Pointer()); }
    // The owner remains the engine's: releasing the returned pointer drops the facade alone.
    virtual std::shared_ptr<IInternalBehaviorOwner> BehaviorOwner() {
        return gamecore::Unowned<IInternalBehaviorOwner>(gamecore::engine::GameCore__InternalInstance__BehaviorOwner__176(Pointer()));
    }
    bool IsTypeOf(ObjType type) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalInstance__IsTypeOf__171, Pointer(), type); }
    // Whether a flag is set and whether it is explicit are separate engine questions, so one
    // answer does not replace the other.
    bool IsFlagSet(uint32_t flag) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalInstance__IsFlagSet__173, Pointer(), flag); }
    bool IsFlagExplicit(uint32_t flag) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalInstance__IsFlagExplicit__172, Pointer(), flag); }
    // With a count of 3 the valid indexes are 0, 1 and 2. The count is unsigned, so subtracting 1
    // from a count of 0 gives 4294967295; loops should compare index < count.
    uint32_t GetConnectionCount() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalInstance__GetConnectionCount__174, Pointer()); }
    // Two facades may wrap the same instance, so identity is compared by Pointer() and not by the
    // address of the facade.
    std::shared_ptr<InternalInstance> GetConnectionAt(uint32_t index) {
        return gamecore::Unowned<InternalInstance>(gamecore::engine::GameCore__InternalInstance__GetConnectionAt__175(Pointer(), index));
    }
    void Register(uint32_t value) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalInstance__Register__167, Pointer(), value); }
    void UnRegister() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalInstance__UnRegister__168, Pointer()); }
    // Static and asked per object type, not per instance. The result is signed, unlike
    // GetConnectionCount, which matters when it is compared with an unsigned index.
    static int32_t GetInstanceCount(ObjType type) { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalInstance__GetInstanceCount__177, type); }
};

/// The instance subclasses, one per object type; they add nothing but their release.
#define GC_INSTANCE_SUBCLASS(Class, Name, Release)            \
    class Class : public InternalInstance {                   \
    public:                                                   \
        GC_CLASS_NAME(Name)                                   \
        GC_FACADE_WRAPPERS(Class, InternalInstance)           \
        GC_FACADE_RELEASE(Class, Release)                     \
    };
// This is the placed record of a trigger; the volume that is shaped and enabled is the separate
// class of the same name in GameCore::Collision. Find and GetConnectionAt ask for InternalInstance
// facades, so a caller tells the kind of instance by IsTypeOf rather than by its C++ class.
GC_INSTANCE_SUBCLASS(InternalTrigger, "GameCore.InternalTrigger", GameCore__InternalTrigger__244)
GC_INSTANCE_SUBCLASS(InternalMarker, "GameCore.InternalMarker", GameCore__InternalMarker__186)
GC_INSTANCE_SUBCLASS(InternalMilestone, "GameCore.InternalMilestone", GameCore__InternalMilestone__187)
GC_INSTANCE_SUBCLASS(InternalAnnouncement, "GameCore.InternalAnnouncement", GameCore__InternalAnnouncement__105)
GC_INSTANCE_SUBCLASS(PointOfInterestDefinition, "GameCore.PointOfInterestDefinition", GameCore__PointOfInterestDefinition__268)
#undef GC_INSTANCE_SUBCLASS

class Character : public InternalInstance {
public:
    GC_CLASS_NAME("GameCore.Character")
    GC_FACADE_WRAPPERS(Character, InternalInstance)
    /// The engine destructor receives the pointer; the bases' releases then receive null.
    GC_FACADE_RELEASE(Character, GameCore__Character___Character__26)

    Character(uint32_t a, uint32_t b) : Character(Vornic::ExposeTag_NoInitOwned{}) {
        // Creates a new engine object, which this facade owns, in contrast to the instances handed
        // out by the catalogue.
        AdoptPointer(gamecore::engine::GameCore__Character__Character__25(a, b));
    }
};

class InstanceCatalog : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InstanceCatalog")
    GC_FACADE_WRAPPERS(InstanceCatalog, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InstanceCatalog, GameCore__InstanceCatalog__95)

    /// The engine's one catalogue, unowned; a new facade on every call.
    static std::shared_ptr<InstanceCatalog> Get() { return gamecore::Unowned<InstanceCatalog>(gamecore::engine::GameCore__InstanceCatalog__Get__96()); }
    /// The instance whose record has the collection key, or null.
    std::shared_ptr<InternalInstance> Find(uint32_t collectionKey) {
        // Null is an ordinary miss here, and FindOrLoad answers it by making a record.
        // FindOrMakeLocal calls the same engine function directly to avoid the shared facade, so a
        // change here does not reach it.
        return gamecore::Unowned<InternalInstance>(gamecore::engine::GameCore__InstanceCatalog__Find__98(Pointer(), collectionKey));
    }
    void ReconnectInstances() { gamecore::Forward<void>(gamecore::engine::GameCore__InstanceCatalog__ReconnectInstances__97, Pointer()); }
};

// A cursor whose position lives in the engine's object. IsValid is asked before each GetInstance,
// and again after Advance, since Advance itself returns nothing to signal the end.
class InstanceIterator : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InstanceIterator")
    GC_FACADE_WRAPPERS(InstanceIterator, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InstanceIterator, GameCore__InstanceIterator__99)

    explicit InstanceIterator(uint32_t a) : InstanceIterator(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__InstanceIterator__InstanceIterator__100(a));
    }
    // Calls a different engine constructor from the one-argument form, so passing 0 as the second
    // argument is not a substitute for leaving it out.
    InstanceIterator(uint32_t a, uint32_t b) : InstanceIterator(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__InstanceIterator__InstanceIterator__101(a, b));
    }
    bool IsValid() { return gamecore::Forward<bool>(gamecore::engine::GameCore__InstanceIterator__IsValid__103, Pointer()); }
    // The instance is not tied to the cursor's ownership: destroying the owned iterator releases
    // the cursor, not the instance it returned.
    std::shared_ptr<InternalInstance> GetInstance() {
        return gamecore::Unowned<InternalInstance>(gamecore::engine::GameCore__InstanceIterator__GetInstance__104(Pointer()));
    }
    void Advance() { gamecore::Forward<void>(gamecore::engine::GameCore__InstanceIterator__Advance__102, Pointer()); }
};

}  // namespace GameCore
