#pragma once
// GameCore.Trigger: turns the crossings of one collision volume into gameplay messages. The
// host makes one per world trigger with the trigger's key (the collection key of its world
// record), shape and size; for every first entry and every exit of a car simulated on this
// machine (the local player or a local artificial driver) it posts OnTriggerEnter or
// OnTriggerExit with the key and the driver's persona id on the gameplay port, delivered at
// the next dispatch of the message queue. Cars simulated elsewhere are reported there.
// A crossing whose notice cannot be made (finding the driver or the port fails in the engine)
// is not lost: it is held, the failure still leaves the stimulus entry, and it is posted at a
// later frame, after every crossing held before it.

#include <cstdint>
#include <memory>

#include "core/Object.h"
#include "types/TriggerType.h"

namespace UMath {
class Vector3;
}

namespace GameCore {

namespace Collision {
class Trigger;
class TriggerEventArgs;
}  // namespace Collision

class Trigger : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Trigger")

    /// Builds the volume by type (a cylinder with the x of the size and 0; a box with the
    /// size and the parameter; a plane with the x of the size and the parameter) and
    /// listens to its entries and exits. Any other type is the argument error, raised
    /// before any volume is made.
    static std::shared_ptr<Trigger> Create(uint32_t key, TriggerType type, const std::shared_ptr<UMath::Vector3>& position,
                                           const std::shared_ptr<UMath::Vector3>& size, float parameter);
    /// Use Create.
    explicit Trigger(uint32_t key) : key(key) {}
    ~Trigger() override;

    [[nodiscard]] uint32_t get_Key() const { return key; }
    /// The volume's Enable and Disable; nothing after Dispose.
    void Enable();
    void Disable();
    /// Stops listening and disposes the volume; once.
    void Dispose() { Dispose(true); }
    virtual void Dispose(bool disposing);

    /// The volume (null after Dispose).
    [[nodiscard]] const std::shared_ptr<Collision::Trigger>& get_Volume() const { return volume; }

    /// Posts the crossings held so far, in the order the cars crossed, stopping at the first
    /// that fails again (it and those behind it wait for the next frame). A crossing of a
    /// trigger disposed meanwhile, or made before an event took or gave back the engine's event,
    /// is dropped. Called by the engine's frame before its dispatch.
    static void PostHeldCrossings() noexcept;

private:
    void OnVolumeEntered(const std::shared_ptr<Collision::Trigger>& sender, const std::shared_ptr<Collision::TriggerEventArgs>& args);
    void OnVolumeExited(const std::shared_ptr<Collision::Trigger>& sender, const std::shared_ptr<Collision::TriggerEventArgs>& args);
    /// The message for a crossing by a car simulated here; nothing for any other object.
    template <typename M>
    void PostForLocalCar(int64_t objectId) const;
    void PostCrossing(int64_t objectId, bool entered) const;
    /// A crossing reported now: posted at once, or held behind those held before it.
    void OnCrossing(int64_t objectId, bool entered);

    std::shared_ptr<Collision::Trigger> volume;  // owned
    uint32_t key;
    bool disposed = false;
};

}  // namespace GameCore
