#pragma once
// GameCore.Cameras: camera bounds, screen projection, distance to the camera and presets.

#include <memory>

#include "core/Text.h"
#include "engine/world/Facade.h"
#include "types/Vectors.h"

namespace GameCore {

class Cameras : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Cameras")
    GC_FACADE_WRAPPERS(Cameras, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Cameras, GameCore__Cameras__19)

    /// The preset names the module sends.
    static constexpr const char kSpectatePreset[] = "QyActionSpectate";
    static constexpr const char kDrivePreset[] = "QyActionDrive";

    static void ClearAllBounds() { gamecore::Forward<void>(gamecore::engine::GameCore__Cameras__ClearAllBounds__20); }
    static void AssignCylinderBounds(float x, float y, float z, float extent1, float extent2) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Cameras__AssignCylinderBounds__21, x, y, z, extent1, extent2);
    }
    /// A new owned screen position (the engine's copy, adopted even when null).
    static std::shared_ptr<Math::Vector2> WorldToScreenPosition(std::shared_ptr<Math::Vector3> position) {
        return gamecore::Owned<Math::Vector2>(gamecore::Forward<void*>(gamecore::engine::GameCore__Cameras__WorldToScreenPosition__22, position));
    }
    /// The same screen position in the caller's frame, for a caller that drops it within one operation.
    static Math::Vector2 WorldToScreenPositionLocal(const Math::Vector3& position) {
        return gamecore::OwnedLocal<Math::Vector2>(gamecore::engine::GameCore__Cameras__WorldToScreenPosition__22(position.Pointer()));
    }
    static float GetDistanceToCameraLocal(const Math::Vector3& position) {
        return gamecore::engine::GameCore__Cameras__GetDistanceToCamera__23(position.Pointer());
    }
    static float GetDistanceToCamera(std::shared_ptr<Math::Vector3> position) {
        return gamecore::Forward<float>(gamecore::engine::GameCore__Cameras__GetDistanceToCamera__23, position);
    }
    static void Set(gamecore::NullableString preset) { gamecore::Forward<void>(gamecore::engine::GameCore__Cameras__Set__24, preset); }
};

}  // namespace GameCore
