/*
 * Lets the module read and steer the engine's drivers through thin wrappers that hold no driver
 * state of their own. Calls hand the wrapper's Pointer() to an engine function, so two wrappers
 * over one driver see the same data. The base class carries the operations common to all drivers,
 * mostly virtual, and the local player's class overrides the heat query and adds its own
 * operations. Cars and pursuit records are reached through templates, which keeps their headers
 * out of this one.
 */
#pragma once
// GameCore.InternalOpponent: the module's handle on one of the engine's drivers (the local
// player, a local artificial driver or another player), always unowned. The engine owns
// every opponent and its car. The three subclasses say which kind of driver it is; the
// local player's adds its own heat, driver level, skills and pursuit record.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"
#include "types/DriverSkill.h"
#include "types/OpponentStatus.h"
#include "types/Vector3.h"

namespace GameCore {
// Declared only, to serve as default template arguments below. Code that calls GetWrappedVehicle,
// GetPursuitData or GetPursuitDataLocal must include the full definition of the type it uses.
class Vehicle;
class Pursuit;
}  // namespace GameCore

namespace GameCore {

// Virtual calls follow the C++ type of the wrapper, not the kind of driver the engine holds, so
// the class chosen when wrapping a pointer decides which engine functions are reached.
class InternalOpponent : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalOpponent")
    GC_FACADE_WRAPPERS(InternalOpponent, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalOpponent, GameCore__InternalOpponent___InternalOpponent__193)

    // Lifecycle and identity.
    virtual void Prepare() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__Prepare__194, Pointer()); }
    virtual void Cleanup() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__Cleanup__195, Pointer()); }
    virtual void Disconnect() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__Disconnect__196, Pointer()); }
    // This id is 32 bits wide and separate from the 64-bit persona id below. Passing one where the
    // other is wanted compiles, and a persona id above 4294967295 would lose its high bits on the
    // way into SetId.
    virtual uint32_t Id() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalOpponent__Id__198, Pointer()); }
    virtual void SetId(uint32_t id) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetId__199, Pointer(), id); }
    virtual int64_t GetPersonaId() { return gamecore::Forward<int64_t>(gamecore::engine::GameCore__InternalOpponent__GetPersonaId__200, Pointer()); }
    virtual void SetPersonaId(int64_t personaId) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetPersonaId__201, Pointer(), personaId);
    }
    // The nullable type lets a missing name stay distinct from an empty one, so callers should
    // allow for null before using the text.
    virtual gamecore::NullableString GetOpponentName() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__InternalOpponent__GetOpponentName__206, Pointer());
    }
    virtual void SetOpponentName(gamecore::NullableString name) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetOpponentName__207, Pointer(), name);
    }
    virtual gamecore::NullableString GetMotto() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__InternalOpponent__GetMotto__224, Pointer());
    }
    virtual uint32_t GetLevel() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalOpponent__GetLevel__222, Pointer()); }
    virtual uint32_t GetIconIndex() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalOpponent__GetIconIndex__221, Pointer()); }
    // The local player's class replaces this. The same driver wrapped as a plain InternalOpponent
    // would be asked through this engine function instead.
    virtual float GetHeat() { return gamecore::Forward<float>(gamecore::engine::GameCore__InternalOpponent__GetHeat__223, Pointer()); }

    // Status, grid and standing.
    virtual void SetStatus(OpponentStatus status) {
        // Setting and clearing are separate engine operations, so no caller has to read the
        // current status, change it and write it back.
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetStatus__202, Pointer(), status);
    }
    virtual void ClearStatus(OpponentStatus status) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__ClearStatus__203, Pointer(), status);
    }
    virtual bool IsStatus(OpponentStatus status) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalOpponent__IsStatus__205, Pointer(), status);
    }
    virtual int32_t GetGridIndex() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetGridIndex__208, Pointer()); }
    virtual void SetGridIndex(int32_t gridIndex) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetGridIndex__209, Pointer(), gridIndex);
    }
    // Needs no opponent, so no pointer is passed. The value is asked of the engine rather than
    // fixed here; use this call instead of a literal number.
    static int32_t NOT_IN_GRID() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__NOT_IN_GRID__234); }
    // Not virtual, unlike GetRank: a subclass that declares its own SetRank would hide this one,
    // and calls through the base would still land here. The types differ too, unsigned going in
    // and signed coming out, so a rank of 4294967295 reads as -1 if its bits come back unchanged.
    void SetRank(uint32_t rank) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetRank__217, Pointer(), rank); }
    virtual int32_t GetRank() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetRank__218, Pointer()); }
    // Also not virtual, while its getter is. The reason is a plain integer, and no range is
    // checked here.
    void SetFinishReason(int32_t reason) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetFinishReason__219, Pointer(), reason);
    }
    virtual int32_t GetFinishReason() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetFinishReason__220, Pointer());
    }

    // Driving, AI and car.
    virtual void SetBaseSkill(float skill) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetBaseSkill__197, Pointer(), skill); }
    virtual void SetBaseShortcutTakingChance(float chance) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetBaseShortcutTakingChance__215, Pointer(), chance);
    }
    virtual void SetRankingBiasShortcutChance(float chance) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetRankingBiasShortcutChance__216, Pointer(), chance);
    }
    virtual int32_t GetShortcutsTaken() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetShortcutsTaken__229, Pointer());
    }
    virtual void SetShortcutTaken(int32_t value) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetShortcutTaken__230, Pointer(), value);
    }
    virtual void EnableCollisions(bool enable) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__EnableCollisions__204, Pointer(), enable);
    }
    virtual int32_t GetNumOpponentsCollidedWith() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetNumOpponentsCollidedWith__227, Pointer());
    }
    virtual float GetFractionEventComplete() {
        return gamecore::Forward<float>(gamecore::engine::GameCore__InternalOpponent__GetFractionEventComplete__210, Pointer());
    }
    // The fraction is handed over as given; it is not clamped here, so any limits are the caller's
    // concern.
    virtual void SetFractionEventComplete(float fraction) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetFractionEventComplete__211, Pointer(), fraction);
    }
    // Both arguments have the same type, so swapping them compiles without a warning: the position
    // comes first, then the direction.
    virtual void TeleportTo(const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__TeleportTo__228, Pointer(), position, direction);
    }
    // Takes its vectors in the same order as TeleportTo, but is not virtual and so cannot be
    // overridden by a subclass.
    void SetNextPathPoint(const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetNextPathPoint__225, Pointer(), position, direction);
    }
    // The channel comes first and the behavior second. Both are plain unsigned integers, so the
    // compiler cannot catch a swap.
    virtual void LoadBehavior(uint32_t channel, uint32_t behavior) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__LoadBehavior__213, Pointer(), channel, behavior);
    }
    // Takes the channel alone, without the behavior key that was given to LoadBehavior.
    virtual void ReleaseBehavior(uint32_t channel) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__ReleaseBehavior__214, Pointer(), channel);
    }
    /// The car through GameCore.Vehicle's FromPointer: unowned, null for a null pointer.
    template <typename V = GameCore::Vehicle>
    std::shared_ptr<V> GetWrappedVehicle() {
        // The lookup of FromPointer depends on the template argument, so it is resolved when a
        // caller uses this method, not when this header is read.
        return V::FromPointer(gamecore::engine::GameCore__InternalOpponent__GetWrappedVehicle__226(Pointer()));
    }
    virtual int32_t GetWorldMapFeatureType() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetWorldMapFeatureType__212, Pointer());
    }
    virtual int32_t GetWorldMapFeatureID() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalOpponent__GetWorldMapFeatureID__231, Pointer());
    }
    virtual void SetWorldMapFeatureID(int32_t id) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponent__SetWorldMapFeatureID__232, Pointer(), id);
    }
};

/// A local artificial driver; inherits every operation.
class InternalLocalArtificalOpponent : public InternalOpponent {
public:
    // Overrides nothing, so its calls run the base class's engine functions; what it adds is a
    // type and a class name of its own.
    GC_CLASS_NAME("GameCore.InternalLocalArtificalOpponent")
    GC_FACADE_WRAPPERS(InternalLocalArtificalOpponent, InternalOpponent)
    GC_FACADE_RELEASE(InternalLocalArtificalOpponent, GameCore__InternalLocalArtificalOpponent__453)
};

/// Another player's driver; inherits every operation.
class InternalRemoteHumanOpponent : public InternalOpponent {
public:
    // Has no GetHeat of its own, so a heat query on another player ends in the base class's engine
    // function.
    GC_CLASS_NAME("GameCore.InternalRemoteHumanOpponent")
    GC_FACADE_WRAPPERS(InternalRemoteHumanOpponent, InternalOpponent)
    GC_FACADE_RELEASE(InternalRemoteHumanOpponent, GameCore__InternalRemoteHumanOpponent__464)
};

/// One driver skill of the local player, as the engine keeps it.
class DriverSkillSlot : public Vornic::ExposedCommonBase {
public:
    // The fields below go through pairs of engine functions rather than C++ members, so a write
    // changes the engine's slot and not a local copy.
    GC_CLASS_NAME("GameCore.DriverSkillSlot")
    GC_FACADE_WRAPPERS(DriverSkillSlot, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(DriverSkillSlot, GameCore__DriverSkillSlot__478)

    GC_FACADE_FIELD(float, value1, GameCore__DriverSkillSlot__value1__480, GameCore__DriverSkillSlot__value1__479)
    GC_FACADE_FIELD(float, value2, GameCore__DriverSkillSlot__value2__482, GameCore__DriverSkillSlot__value2__481)
    GC_FACADE_FIELD(int32_t, rank, GameCore__DriverSkillSlot__rank__484, GameCore__DriverSkillSlot__rank__483)
};

/// The local player's driver.
class InternalLocalHumanOpponent : public InternalOpponent {
public:
    GC_CLASS_NAME("GameCore.InternalLocalHumanOpponent")
    GC_FACADE_WRAPPERS(InternalLocalHumanOpponent, InternalOpponent)
    GC_FACADE_RELEASE(InternalLocalHumanOpponent, GameCore__InternalLocalHumanOpponent__454)

    void SetDriverLevel(int32_t level) {
        // The driver level is signed and has its own engine functions, apart from the unsigned
        // GetLevel that the base class offers. Do not treat the two as interchangeable.
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalLocalHumanOpponent__SetDriverLevel__455, Pointer(), level);
    }
    int32_t GetDriverLevel() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalLocalHumanOpponent__GetDriverLevel__456, Pointer()); }
    // The base class can only read heat. Code that has to change it needs this type, not an
    // InternalOpponent reference.
    void SetHeat(float heat) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalLocalHumanOpponent__SetHeat__457, Pointer(), heat); }
    /// The local player's own heat: a heat query through the base reaches this one.
    float GetHeat() override { return gamecore::Forward<float>(gamecore::engine::GameCore__InternalLocalHumanOpponent__GetHeat__458, Pointer()); }
    void AssignPursuitExcalation(uint32_t escalation) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalLocalHumanOpponent__AssignPursuitExcalation__459, Pointer(), escalation);
    }
    // The two floats sit side by side and can be swapped unnoticed. They match the slot's value1
    // and value2 by name, and the last argument matches its rank.
    void SetDriverSkill(DriverSkill skill, float value1, float value2, int32_t rank) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalLocalHumanOpponent__SetDriverSkill__460, Pointer(), skill, value1, value2, rank);
    }
    /// The engine's slot for the skill, unowned; null when the engine has none.
    std::shared_ptr<DriverSkillSlot> GetDriverSkill(DriverSkill skill) {
        // The engine function is called directly here, so the enum is converted to int32_t by
        // hand; the neighbouring methods give the enum itself to Forward.
        return gamecore::Unowned<DriverSkillSlot>(gamecore::engine::GameCore__InternalLocalHumanOpponent__GetDriverSkill__461(
            Pointer(), static_cast<int32_t>(skill)));
    }
    // Asks the engine about the skill directly, so no slot has to be fetched or tested for null
    // first.
    bool IsDriverSkillActive(DriverSkill skill) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalLocalHumanOpponent__IsDriverSkillActive__462, Pointer(), skill);
    }
    /// The player's pursuit record through GameCore.Pursuit's FromPointer; null for none.
    template <typename P = GameCore::Pursuit>
    std::shared_ptr<P> GetPursuitData() {
        // With no pursuit the result is a null shared_ptr, so test it before use.
        return P::FromPointer(gamecore::engine::GameCore__InternalLocalHumanOpponent__GetPursuitData__463(Pointer()));
    }
    /// The same record as an unowned facade in the caller's frame, over null for none.
    template <typename P = GameCore::Pursuit>
    P GetPursuitDataLocal() {
        // Returned by value, so no shared_ptr is involved. The caller receives an object even when
        // there is no pursuit, which means the test for "none" has to look at its Pointer(),
        // whereas GetPursuitData is tested by its result. Being unowned, it does not keep the
        // engine's record alive.
        return gamecore::OverLocal<P>(gamecore::engine::GameCore__InternalLocalHumanOpponent__GetPursuitData__463(Pointer()));
    }
};

}  // namespace GameCore
