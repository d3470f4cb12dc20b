#pragma once
// GameCore.Collision.Trigger: the module's half of a collision volume the engine simulates.
// Each trigger owns one engine volume, gives it a run-wide id (1, 2, 3, ... never reused)
// with its shape, and stands in the registry under that id from its construction until its
// Dispose. The host reports an object (a car, by its driver's persona id) entering or
// leaving a volume to the static DispatchStimulus; the trigger keeps the objects inside and
// raises Inside on every entry, Entered on an object's first entry, Exited on every exit.
//
// The registry holds every undisposed trigger, so a trigger lives until it is disposed (or
// the module state goes, which drops every handler first).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/Object.h"
#include "types/TriggerStimulus.h"
#include "types/TriggerType.h"

namespace UMath {
class Vector3;
}

namespace GameCore::Collision {

class InternalTrigger;

class TriggerEventArgs : public gamecore::EventArgs {
public:
    GC_CLASS_NAME("GameCore.Collision.TriggerEventArgs")
    explicit TriggerEventArgs(int64_t objectId) : ObjectId(objectId) {}
    [[nodiscard]] int64_t get_ObjectId() const { return ObjectId; }

private:
    int64_t ObjectId;
};

class Trigger : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Collision.Trigger")
    using TriggerHandlers = gamecore::Handlers<const std::shared_ptr<Trigger>&, const std::shared_ptr<TriggerEventArgs>&>;

    /// A registered trigger whose volume is shaped by type: a cylinder or a plane with the
    /// position and the two values; any other type leaves the volume without a shape (the
    /// engine then never learns the id).
    static std::shared_ptr<Trigger> Create(TriggerType type, const std::shared_ptr<UMath::Vector3>& position, float extent,
                                           float parameter);
    /// A registered trigger whose volume is a box, whatever the type says.
    static std::shared_ptr<Trigger> CreateBox(TriggerType type, const std::shared_ptr<UMath::Vector3>& position,
                                              const std::shared_ptr<UMath::Vector3>& size, float parameter);
    /// Use Create or CreateBox: a trigger registers itself once it is shared.
    Trigger();
    ~Trigger() override;
    /// Takes the next id and enters the trigger into the registry (construction only).
    void Register();

    /// Everyone inside counts as outside again, then the engine volume is switched on (or
    /// off). Nothing after Dispose.
    void Enable();
    void Disable();

    /// Hands the stimulus to the trigger registered under the id; an unknown id (never
    /// given, or disposed) and a stimulus other than entry and exit do nothing.
    static void DispatchStimulus(uint32_t id, int64_t objectId, TriggerStimulus stimulus);

    /// Drops every handler, disables the volume and leaves the registry; once.
    void Dispose() { Dispose(true); }
    virtual void Dispose(bool disposing);

    GC_EVENT_MEMBER(Entered, !disposed)
    GC_EVENT_MEMBER(Inside, !disposed)
    GC_EVENT_MEMBER(Exited, !disposed)

    [[nodiscard]] uint32_t get_Id() const { return id; }
    [[nodiscard]] bool IsInside(int64_t objectId) const;
    [[nodiscard]] bool IsDisposed() const { return disposed; }
    /// The objects its handlers belong to, which a stimulus of its volume reaches.
    [[nodiscard]] std::vector<gamecore::ObjectPtr> Subscribers() const;
    /// Drops the handlers without the engine: the module state is going.
    void DropHandlers();

protected:
    virtual void OnEntered(const std::shared_ptr<TriggerEventArgs>& args);
    virtual void OnInside(const std::shared_ptr<TriggerEventArgs>& args);
    virtual void OnExited(const std::shared_ptr<TriggerEventArgs>& args);

private:
    void ProcessStimulus(int64_t objectId, TriggerStimulus stimulus);
    void Raise(TriggerHandlers& handlers, const std::shared_ptr<TriggerEventArgs>& args);

    std::shared_ptr<InternalTrigger> internalTrigger;  // owned; released when the trigger goes
    uint32_t id = 0;
    std::vector<int64_t> inside;  // objects inside, without duplicates, in order of entry
    bool disposed = false;
    TriggerHandlers Entered;
    TriggerHandlers Inside;
    TriggerHandlers Exited;
};

}  // namespace GameCore::Collision
