#pragma once
// GameCore.Vehicle: the module's handle on one engine vehicle. Always unowned (the engine
// makes, keeps and removes vehicles); every operation is one engine call. Positions and
// directions come back as new owned copies in simulation coordinates.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/world/Facade.h"
#include "net/ResultDetails.h"
#include "types/Vector3.h"

namespace GameCore {

class Vehicle : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Vehicle")
    GC_FACADE_WRAPPERS(Vehicle, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Vehicle, GameCore__Vehicle__384)

    bool IsValid() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Vehicle__IsValid__399, Pointer()); }
    uint32_t GetRacingTier() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__Vehicle__GetRacingTier__404, Pointer()); }
    /// The tier of a kind of vehicle by name; a null name is the null-reference error.
    static uint32_t GetRacingTier(const gamecore::NullableString& name) {
        return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__Vehicle__GetRacingTier__413, name);
    }
    float GetPerformanceRating() { return gamecore::Forward<float>(gamecore::engine::GameCore__Vehicle__GetPerformanceRating__403, Pointer()); }
    static float GetPerformanceRating(const gamecore::NullableString& name) {
        return gamecore::Forward<float>(gamecore::engine::GameCore__Vehicle__GetPerformanceRating__412, name);
    }
    int32_t GetTopSpeed() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Vehicle__GetTopSpeed__405, Pointer()); }
    int32_t GetAcceleration() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Vehicle__GetAcceleration__406, Pointer()); }
    int32_t GetHandling() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Vehicle__GetHandling__407, Pointer()); }
    int32_t GetDurability() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Vehicle__GetDurability__408, Pointer()); }
    int32_t GetVehicleKey() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Vehicle__GetVehicleKey__400, Pointer()); }
    gamecore::NullableString GetManufacturer() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__Vehicle__GetManufacturer__401, Pointer());
    }
    gamecore::NullableString GetModel() { return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__Vehicle__GetModel__402, Pointer()); }
    int32_t GetWorldID() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Vehicle__GetWorldID__398, Pointer()); }
    /// The engine writes this car's data into the result line (null crosses as null).
    void Fill(const std::shared_ptr<Interop::VehicleInfo>& info) { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__Fill__409, Pointer(), info); }
    bool IsLoading() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Vehicle__IsLoading__387, Pointer()); }
    bool IsStaging() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Vehicle__IsStaging__388, Pointer()); }
    float GetSpeed() { return gamecore::Forward<float>(gamecore::engine::GameCore__Vehicle__GetSpeed__392, Pointer()); }
    float GetCurrentAirborneTime() { return gamecore::Forward<float>(gamecore::engine::GameCore__Vehicle__GetCurrentAirborneTime__393, Pointer()); }
    bool IsFacingWrongWay() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Vehicle__IsFacingWrongWay__394, Pointer()); }
    /// A new owned copy of the car's position, whatever pointer the engine returns.
    std::shared_ptr<UMath::Vector3> GetPosition() { return gamecore::Owned<UMath::Vector3>(gamecore::engine::GameCore__Vehicle__GetPosition__397(Pointer())); }
    /// GetPosition with the copy's facade made in place, for a caller that drops it within one operation.
    UMath::Vector3 GetPositionLocal() { return gamecore::OwnedLocal<UMath::Vector3>(gamecore::engine::GameCore__Vehicle__GetPosition__397(Pointer())); }
    std::shared_ptr<UMath::Vector3> GetDirection() { return gamecore::Owned<UMath::Vector3>(gamecore::engine::GameCore__Vehicle__GetDirection__396(Pointer())); }
    void WarpTo(const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction, float speed) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__WarpTo__385, Pointer(), position, direction, speed);
    }
    void PinInPlace(bool pin) { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__PinInPlace__386, Pointer(), pin); }
    void ForceCoast() { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__ForceCoast__389, Pointer()); }
    void ForceStop() { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__ForceStop__390, Pointer()); }
    void ReleaseControlOverride() { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__ReleaseControlOverride__391, Pointer()); }
    void RepairTires() { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__RepairTires__410, Pointer()); }
    bool TryPerfectLaunch() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Vehicle__TryPerfectLaunch__395, Pointer()); }
    static void CommitRenderingAssets() { gamecore::Forward<void>(gamecore::engine::GameCore__Vehicle__CommitRenderingAssets__411); }
};

}  // namespace GameCore
