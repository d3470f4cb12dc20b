/*
 * Gives the module static calls into the engine's police system. Each operation converts its
 * arguments through Forward and returns at once with the engine's answer, if there is one. The
 * class keeps no pursuit state of its own, so every query asks the engine again.
 */
#pragma once
// GameCore.Cops: the static facade over the engine's police (blocking reasons, permission
// for new pursuits and police cars, the pursuit, its heat, spawned units).

#include <cstdint>
#include <memory>

#include "core/Text.h"
#include "engine/world/Facade.h"
#include "types/Vectors.h"
#include "types/ePursuitBlockingFlags.h"

namespace GameCore {

// The static operations pass no engine pointer, so callers need no instance; the release slot
// matters only to a facade object that is actually constructed.
class Cops : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Cops")
    GC_FACADE_WRAPPERS(Cops, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Cops, GameCore__Cops__28)

    static void SetPursuitBlockingFlag(ePursuitBlockingFlags flag) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__SetPursuitBlockingFlag__29, flag); }
    // The flag crosses as its underlying integer, as it does when it is set.
    static void ClearPursuitBlockingFlag(ePursuitBlockingFlags flag) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__ClearPursuitBlockingFlag__30, flag); }
    static bool CopsCanPursue() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Cops__CopsCanPursue__31); }
    static bool IsPursuitActive() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Cops__IsPursuitActive__32); }
    static void AllowNewPursuitsAndCops(bool allow) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__AllowNewPursuitsAndCops__33, allow); }
    // The heat level is an integer here but a float in SetPursuitHeat: an argument of 2.5 would be
    // cut to 2 by the implicit conversion.
    static void LaunchPursuit(int32_t heatLevel, bool flag) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__LaunchPursuit__34, heatLevel, flag); }
    static void ReinitiatePursuit(bool flag) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__ReinitiatePursuit__35, flag); }
    static void KillPursuit() { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__KillPursuit__36); }
    static void SetPursuitHeat(float heat) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__SetPursuitHeat__37, heat); }
    static float GetPursuitHeat() { return gamecore::Forward<float>(gamecore::engine::GameCore__Cops__GetPursuitHeat__38); }
    // A null a or b reaches the engine as a null pointer, but a null text raises the
    // null-reference error before the engine is called.
    static void SpawnCop(std::shared_ptr<Vornic::ExposedCommonBase> a, std::shared_ptr<Vornic::ExposedCommonBase> b, gamecore::NullableString text, bool flag1, bool flag2) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Cops__SpawnCop__39, a, b, text, flag1, flag2);
    }
    // Null vectors cross as null pointers and each flag as one byte, 0 or 1; the result is true
    // when the low byte of the answer is nonzero.
    static bool CreateRoadblock(std::shared_ptr<UMath::Vector3> position, std::shared_ptr<UMath::Vector3> direction, bool flag1, bool flag2) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__Cops__CreateRoadblock__40, position, direction, flag1, flag2);
    }
    static bool CreateRhino(std::shared_ptr<UMath::Vector3> position, std::shared_ptr<UMath::Vector3> velocity) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__Cops__CreateRhino__41, position, velocity);
    }
    static void EnablePursuitSynchronization(bool enable) { gamecore::Forward<void>(gamecore::engine::GameCore__Cops__EnablePursuitSynchronization__42, enable); }
};

}  // namespace GameCore
