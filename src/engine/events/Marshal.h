#pragma once
// The session bridge (GameCore.Marshal), fetched from the engine before each use, and the
// static power-up system (GameCore.Powerups). Neither holds state; every wrapper is unowned.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"
#include "types/DriverSkill.h"
#include "types/EventGridPacket.h"
#include "types/PowerupConfiguration.h"
#include "types/TutorialSource.h"

namespace Interop {
class EntrantArbitratedPacket;
}

namespace GameCore {

class Marshal : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Marshal")
    GC_FACADE_WRAPPERS(Marshal, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Marshal, GameCore__Marshal__48)

    /// The engine's bridge: a new unowned wrapper on every call; null for a null pointer.
    static std::shared_ptr<Marshal> Get() { return gamecore::Unowned<Marshal>(gamecore::engine::GameCore__Marshal__Get__49()); }

    void HandleTutorial(TutorialSource source) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__HandleTutorial__50, Pointer(), source); }
    bool IsSkillLearned(DriverSkill skill) { return gamecore::Forward<bool>(gamecore::engine::GameCore__Marshal__IsSkillLearned__51, Pointer(), skill); }
    bool CheckFirstClick(gamecore::NullableString text) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__Marshal__CheckFirstClick__52, Pointer(), text);
    }
    void EnableGhosting(bool on, float duration) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__EnableGhosting__53, Pointer(), on, duration);
    }
    void SetBuff(int32_t buff, float value) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__SetBuff__54, Pointer(), buff, value); }
    void ClearBuff(int32_t buff) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__ClearBuff__55, Pointer(), buff); }
    void SetDebuff(int32_t debuff, float value) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__SetDebuff__56, Pointer(), debuff, value); }
    void ClearDebuff(int32_t debuff) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__ClearDebuff__57, Pointer(), debuff); }
    void EnableKeyboard(bool enable) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__EnableKeyboard__58, Pointer(), enable); }
    void LaunchEvent(uint32_t a, uint32_t b) { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__LaunchEvent__59, Pointer(), a, b); }
    /// Asks the engine to order the starting grid; it answers in a later frame with the
    /// grid-ordered message. The engine needs the packet only during the call.
    void OrderEventGrid(const std::shared_ptr<EventGridPacket>& packet) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__OrderEventGrid__60, Pointer(), packet);
    }
    bool GetIsMetricUnits() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Marshal__GetIsMetricUnits__61, Pointer()); }
    void OnEventArbitrated() { gamecore::Forward<void>(gamecore::engine::GameCore__Marshal__OnEventArbitrated__62, Pointer()); }
};

class Powerups : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Powerups")
    GC_FACADE_WRAPPERS(Powerups, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Powerups, GameCore__Powerups__269)

    static void AssignPowerupConfiguration(PowerupConfiguration configuration) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Powerups__AssignPowerupConfiguration__270, configuration);
    }
    static void RechargeAllPowerups() { gamecore::Forward<void>(gamecore::engine::GameCore__Powerups__RechargeAllPowerups__271); }
    /// The engine writes the player's power-up use into the result line (its pointer).
    template <typename L = Interop::EntrantArbitratedPacket>
    static void FillEntrantArbitratedPacket(const std::shared_ptr<L>& line) {
        gamecore::engine::GameCore__Powerups__FillEntrantArbitratedPacket__272(line ? line->Pointer() : nullptr);
    }
};

}  // namespace GameCore
