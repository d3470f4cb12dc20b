#pragma once
// Points of interest: world instances the gameplay layer switches on for the player (the
// marker of an event, an object an event's records reference). A point may show a map
// icon, and its instance's behaviours run while it is enabled, not hidden and streamed in.
// The points-of-interest manager keeps every live point and disposes each one it removes.
//
// A point's state bits are written before any engine call, so a listener call that the
// streaming monitor makes from inside a refresh already sees the new state.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Object.h"
#include "engine/events/Icons.h"
#include "engine/world/BehaviorContainer.h"
#include "engine/world/Gameplay.h"
#include "engine/world/IInternalBehaviorOwner.h"
#include "engine/world/InternalInstance.h"
#include "engine/world/Streaming.h"
#include "types/PointOfInterestFlags.h"
#include "types/Vector3.h"

namespace GameCore {

class Manager;

class PointOfInterest : public gamecore::Object, public Streaming::ITokenListener {
public:
    GC_CLASS_NAME("GameCore.PointOfInterest")
    using Flags = PointOfInterestFlags;

    /// Attribute of the instance's record: the POI behaviour flags (bit 0: a map icon).
    static constexpr uint32_t kBehaviorFlags = 0x5f25a445;

    /// Makes the point for a placed instance: its record, a streaming token at the position
    /// that reports to the point, its behaviour container and, when the record asks for
    /// one, its map icon. Nothing is loaded, enabled or shown yet; the heading is not used.
    static std::shared_ptr<PointOfInterest> Create(const std::shared_ptr<Manager>& manager, uint32_t ownerKey,
                                                   const std::shared_ptr<InternalInstance>& instance,
                                                   const std::shared_ptr<Math::Vector3>& position, float heading);
    /// Use Create: the point hands itself to its token as the listener.
    PointOfInterest(const std::shared_ptr<Manager>& manager, uint32_t ownerKey);
    /// A point that dies undisposed still gives its map icon and streaming token back.
    ~PointOfInterest() override;

    /// Loads the owner's behaviours into the point's container (nothing once disposed).
    void LoadBehaviors(const std::shared_ptr<IInternalBehaviorOwner>& owner);
    void Enable();
    void Disable();
    void Show();
    void Hide();
    void OnStreamIn() override;
    void OnStreamOut() override;

    /// Whether the point's record is the kind's record or derives from it. A disposed point
    /// (the host may dispose one the manager still lists) has no record and is of no kind,
    /// so the manager's walks over a kind pass it by.
    bool IsKindOf(uint32_t kindKey);
    /// Whether both the owner key and the point's record key agree; never for a disposed point.
    bool Matches(uint32_t ownerKey, uint32_t instanceKey);
    [[nodiscard]] uint32_t get_OwnerKey() const { return ownerKey; }
    [[nodiscard]] const std::shared_ptr<StreamingToken>& get_Token() const { return token; }
    [[nodiscard]] Flags get_State() const { return state; }
    [[nodiscard]] const std::shared_ptr<Icon>& get_Icon() const { return icon; }

    void Dispose() { Dispose(true); }
    /// Once. Disposing gives back the icon and the token; both ways let go of the record and
    /// the behaviour container (without deactivating it).
    virtual void Dispose(bool disposing);
    [[nodiscard]] bool get_IsDisposed() const { return disposed; }

private:
    [[nodiscard]] bool Has(Flags bit) const;
    void Set(Flags bit, bool on);
    /// The icon and the token given back to the engine.
    void DestroyEngineObjects(Manager& owner);

    std::weak_ptr<Manager> manager;                        // the world manager; not owned
    std::shared_ptr<StreamingToken> token;                 // destroyed through the streaming monitor
    std::shared_ptr<Icon> icon;                            // destroyed through the icon manager
    std::shared_ptr<Data::Collection> attributes;          // the instance's record
    std::shared_ptr<InternalBehaviorContainer> behaviors;  // owned engine container
    bool disposed = false;
    Flags state = Flags::None;
    uint32_t ownerKey;
};

class PoiManager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.PoiManager")

    /// The manager that owns this one; it outlives it.
    explicit PoiManager(Manager* owner) : owner(owner) {}

    /// A new point for the placed instance with that key, appended to the list; null (and
    /// nothing added) when the world has no such instance.
    std::shared_ptr<PointOfInterest> Add(uint32_t ownerKey, uint32_t instanceKey, const std::shared_ptr<Math::Vector3>& position,
                                         float heading);
    /// Takes the point out of the list (when it is there) and disposes it; null does nothing.
    void Remove(const std::shared_ptr<PointOfInterest>& point);
    /// Removes every point of the kind.
    void RemoveAll(uint32_t kindKey);
    void EnableAll(uint32_t kindKey);
    void DisableAll(uint32_t kindKey);
    /// Shows the points of the kind on the streaming section; -1 means every section.
    void ShowAll(uint32_t kindKey, int32_t sectionId);
    void HideAllNear(uint32_t kindKey, const std::shared_ptr<Math::Vector3>& position, float radius);

    void Ready() {}
    /// Disposes every point in list order and takes it out of the list.
    void Cleanup();

    /// A copy of the points, in order of adding. While a walk is under way a removed point
    /// leaves an empty slot, taken out when the outermost walk ends. The live list is never
    /// handed out: each step over a point reaches the engine (below).
    [[nodiscard]] std::vector<std::shared_ptr<PointOfInterest>> Snapshot() const { return points; }

private:
    /// A walk over the points listed when it begins. Every step reaches the engine, where the
    /// host may add a point (an event definition activated) or remove one (deactivated):
    /// while any walk is under way a removal only empties the point's slot, so no point
    /// moves, and the outermost walk takes the empty slots out as it ends. By index, each
    /// point held: every point is met once, one removed before its turn is not met, and one
    /// added during the walk is not met either, as if added after it.
    class Walk {
    public:
        explicit Walk(PoiManager& manager) : manager_(manager) { ++manager_.walks; }
        ~Walk() {
            if (--manager_.walks == 0 && manager_.emptied) manager_.Compact();
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        PoiManager& manager_;
    };

    /// Runs the action on each point of the kind, in list order; the kind test comes first.
    template <typename F>
    void ForEachOfKind(uint32_t kindKey, F&& action) {
        const Walk walk(*this);
        const size_t listed = points.size();
        for (size_t i = 0; i < listed; ++i) {
            std::shared_ptr<PointOfInterest> point = points[i];
            if (point != nullptr && point->IsKindOf(kindKey)) action(point);
        }
    }
    /// Takes the empty slots out of the list.
    void Compact() noexcept;

    std::vector<std::shared_ptr<PointOfInterest>> points;  // owned, in order of adding
    Manager* owner;
    uint32_t walks = 0;    // walks under way
    bool emptied = false;  // a slot was emptied during them
};

}  // namespace GameCore
