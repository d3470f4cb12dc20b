#pragma once
// Records of the gameplay class read through their generated accessors:
// Attrib.Gen.gameplay holds one collection and reads each attribute anew on every call;
// GameCore.Data.Collection adds the constructors that find a placed instance by key or
// load the record.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Object.h"
#include "engine/world/Attribute.h"
#include "engine/world/GCollectionKey.h"
#include "engine/world/InternalCollection.h"
#include "engine/world/InternalInstance.h"
#include "types/Vectors.h"

namespace Attrib::Gen {

class gameplay : public gamecore::Object {
public:
    GC_CLASS_NAME("Attrib.Gen.gameplay")
    static constexpr uint32_t kClassKey = 0x5cea9d46;

    // Attribute keys of the accessors below.
    static constexpr uint32_t kPosition = 0x9f743a0e;
    static constexpr uint32_t kRotation = 0x5a6a57c6;
    static constexpr uint32_t kResetPoint = 0xc5ec47b6;
    static constexpr uint32_t kStartLocation = 0xebcdc4ee;
    static constexpr uint32_t kSpectateMethod = 0x6c700e8e;
    static constexpr uint32_t kTimeLimit = 0x7585f041;
    static constexpr uint32_t kTimerUrgentTime = 0x49454d07;
    static constexpr uint32_t kStartLockTime = 0xb71e4d35;
    static constexpr uint32_t kRhinoSpeed = 0x0a91596d;
    static constexpr uint32_t kRoadblockFlag1 = 0x1e5a7c9e;
    static constexpr uint32_t kRoadblockFlag2 = 0x078cade4;
    static constexpr uint32_t kChildren = 0x10ecbe24;
    static constexpr uint32_t kVehicles = 0x8a7650f8;
    static constexpr uint32_t kMode = 0x8b0aa26b;
    static constexpr uint32_t kScoringMethod = 0x42791b7f;
    static constexpr uint32_t kRoutingMethod = 0x1de898a0;
    static constexpr uint32_t kLayout = 0x7668d5a9;
    static constexpr uint32_t kStrikeLimit = 0x28cbf1c0;
    static constexpr uint32_t kMinTier = 0xb38fd949;
    static constexpr uint32_t kMaxTier = 0xc3a9c2a4;

    /// Keeps the collection (a null one too: every accessor then fails with the
    /// null-reference error).
    explicit gameplay(std::shared_ptr<GameCore::InternalCollection> collection) : collection_(std::move(collection)) {}

    /// The record's collection.
    [[nodiscard]] const std::shared_ptr<GameCore::InternalCollection>& GetInternalCollection() const { return collection_; }

    std::shared_ptr<GameCore::Math::Vector3> get_Position();
    float get_Rotation();
    std::shared_ptr<GCollectionKey> get_ResetPoint();
    std::shared_ptr<GCollectionKey> get_StartLocation();
    /// get_StartLocation's key made in place, for a caller that drops it at once.
    GCollectionKey get_StartLocationLocal();
    std::shared_ptr<GameCore::StringKey> get_SpectateMethod();
    std::shared_ptr<GameCore::StringKey> get_Mode();
    std::shared_ptr<GameCore::StringKey> get_ScoringMethod();
    std::shared_ptr<GameCore::StringKey> get_RoutingMethod();
    std::shared_ptr<GCollectionKey> get_Layout();
    int32_t get_StrikeLimit();
    uint32_t get_MinTier();
    uint32_t get_MaxTier();
    float get_TimeLimit();
    /// Seconds of time left below which a team escape's timer is urgent.
    float get_TimerUrgentTime();
    /// Seconds from the start during which power-ups are locked.
    float get_StartLockTime();
    float get_RhinoSpeed();
    bool get_RoadblockFlag1();
    bool get_RoadblockFlag2();
    uint32_t GetChildCount();
    std::shared_ptr<GCollectionKey> GetChildKey(int32_t index);
    std::string GetVehicle(int32_t index);
    std::shared_ptr<GameCore::Attribute> Get(uint32_t key);
    bool IsDerivedFrom(uint32_t classKey);
    uint32_t GetCollection();

private:
    std::shared_ptr<GameCore::InternalCollection> collection_;
};

}  // namespace Attrib::Gen

namespace GameCore::Data {

/// Declared for the host; nothing implements or calls it.
class IAttributeChanged {
public:
    GC_INTERFACE_NAME("GameCore.Data.IAttributeChanged")
    virtual ~IAttributeChanged() = default;
    virtual void OnAttributeChanged() = 0;
};

class Collection : public Attrib::Gen::gameplay {
public:
    GC_CLASS_NAME("GameCore.Data.Collection")

    explicit Collection(std::shared_ptr<InternalCollection> collection) : gameplay(std::move(collection)) {}
    explicit Collection(std::shared_ptr<InternalInstance> instance) : gameplay(std::move(instance)) {}
    /// The placed instance with that key, else the record loaded by class and key.
    explicit Collection(uint32_t collectionKey) : gameplay(FindOrLoad(collectionKey)) {}
    /// As above with the key's collection key; a null key is the null-reference error.
    explicit Collection(const std::shared_ptr<GCollectionKey>& key);

    /// The catalogue's instance for the key, or a new owned gameplay-class collection on
    /// which Load has been called (without waiting for it).
    static std::shared_ptr<InternalCollection> FindOrLoad(uint32_t collectionKey);
    /// FindOrLoad's engine calls up to the load, with the record's facade made in place for a
    /// caller that reads it and drops it within one operation: an unowned facade over the
    /// catalogue's instance, or the new owned collection, which the caller loads:
    ///   InternalCollection record = Collection::FindOrMakeLocal(key);
    ///   if (record.Owned()) record.Load();
    /// The facade has the collection's class whichever it wraps; it serves only for reads of
    /// attribute storage, which do not depend on the class.
    static InternalCollection FindOrMakeLocal(uint32_t collectionKey);

    static constexpr uint32_t kLapCount = 0x0ebdc165;
    static constexpr uint32_t kInstanceKey = 0x4fa7244a;
    static constexpr uint32_t kEventKey = 0x277566f3;

    /// The lap count of an event record; 0 when absent.
    int32_t GetLapCountAttribute();
    /// The key of the world instance that a reference record places.
    std::shared_ptr<GCollectionKey> GetInstanceKey();
    /// The key of the event that a start trigger belongs to.
    std::shared_ptr<GCollectionKey> GetEventKey();
    /// Whether the record holds the attribute (its storage address is not null).
    bool Has(uint32_t key);
};

}  // namespace GameCore::Data
