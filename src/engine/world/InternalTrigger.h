#pragma once
// GameCore.Collision.InternalTrigger: the engine's trigger volume (cylinder, box or plane).
// The module only commands it: shape it once with its trigger id, enable and disable it.
// The engine reports objects entering and leaving an enabled volume by that id.

#include <cstdint>
#include <memory>

#include "engine/world/Facade.h"
#include "types/Vector3.h"

namespace GameCore::Collision {

class InternalTrigger : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Collision.InternalTrigger")
    GC_FACADE_WRAPPERS(InternalTrigger, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalTrigger, GameCore__Collision__InternalTrigger___InternalTrigger__521)

    /// A new volume without a shape; owned.
    InternalTrigger() : InternalTrigger(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Collision__InternalTrigger__InternalTrigger__520());
    }

    void ConfigureCylinder(int32_t id, const std::shared_ptr<UMath::Vector3>& position, float a, float b) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Collision__InternalTrigger__ConfigureCylinder__522, Pointer(), id, position, a, b);
    }
    void ConfigureBox(int32_t id, const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& size, float a) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Collision__InternalTrigger__ConfigureBox__523, Pointer(), id, position, size, a);
    }
    void ConfigurePlane(int32_t id, const std::shared_ptr<UMath::Vector3>& position, float a, float b) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Collision__InternalTrigger__ConfigurePlane__524, Pointer(), id, position, a, b);
    }
    void Enable() { gamecore::Forward<void>(gamecore::engine::GameCore__Collision__InternalTrigger__Enable__518, Pointer()); }
    void Disable() { gamecore::Forward<void>(gamecore::engine::GameCore__Collision__InternalTrigger__Disable__519, Pointer()); }
};

}  // namespace GameCore::Collision
