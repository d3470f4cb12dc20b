#pragma once
// GameCore.Opponent and its kinds: one driver of the session as gameplay sees it. Each wraps
// the engine's driver (its peer, never released) and that driver's car; nearly every
// operation forwards to the peer. The kinds add where the car is simulated (LocalOpponent,
// RemoteOpponent, which also serve as kind tests), the local player's heads-up display and
// the loading rule of each kind (IsLoaded).
//
// The opponent registry creates every opponent; entrant records share them, so an opponent
// lives while either refers to it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Object.h"
#include "core/Text.h"
#include "types/OpponentStatus.h"

namespace Interop {
class VehicleInfo;
}
namespace UMath {
class Vector3;
}
namespace GameCore {
class Hud;
class InternalOpponent;
class InternalLocalHumanOpponent;
class Pursuit;
class Vehicle;
}  // namespace GameCore

namespace GameCore {

/// Marker interface of the drivers; nothing tests for it.
class IOpponent {
public:
    GC_INTERFACE_NAME("GameCore.IOpponent")
    virtual ~IOpponent() = default;
};

class Opponent : public gamecore::Object, public IOpponent {
public:
    GC_CLASS_NAME("GameCore.Opponent")

    [[nodiscard]] const std::shared_ptr<GameCore::InternalOpponent>& get_InternalOpponent() const { return InternalOpponent_; }
    /// The peer's car. The car is read when the opponent is made; while the engine has
    /// none, every call asks again, so a car that arrives later is found.
    std::shared_ptr<GameCore::Vehicle> get_Vehicle();
    /// The car as last read, asking the engine nothing (null while it has none).
    [[nodiscard]] const std::shared_ptr<GameCore::Vehicle>& get_CachedVehicle() const { return Vehicle_; }
    /// The peer's name; null when the engine gives none.
    gamecore::NullableString get_OpponentName();
    /// The name (the empty text for a null name).
    [[nodiscard]] std::string ToString() const override;
    /// The peer's motto; the empty text when the engine gives none.
    std::string get_Motto();
    int64_t get_PersonaId();
    uint32_t get_Id();
    uint32_t get_Level();
    uint32_t get_IconIndex();
    int32_t get_GridIndex();
    void set_GridIndex(int32_t gridIndex);
    bool IsStatus(OpponentStatus flags);
    void SetStatus(OpponentStatus flags);
    void ClearStatus(OpponentStatus flags);
    void EnableCollisions(bool enable);
    /// The peer loads the behaviour with the two names' ids (first name hashed first and
    /// passed first); a null name is the null-reference error before the engine is called.
    void LoadBehavior(const gamecore::NullableString& channel, const gamecore::NullableString& behavior);
    void ReleaseBehavior(const gamecore::NullableString& channel);
    void SetNextPathPoint(const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction);
    void Prepare();
    /// Clears kOpponent_Loaded on the peer, then has the engine clean its driver up: two
    /// calls of a give-back (gamecore::GiveBackCall), each made once whatever becomes of the
    /// other.
    void Cleanup();
    /// The record's heat from the peer first, then the car fills the rest (nothing more
    /// while the driver has no car).
    void FillVehicleInfo(const std::shared_ptr<Interop::VehicleInfo>& info);
    /// Whether the driver has finished loading; polled every tick by the loading step.
    /// Local artificial drivers (and every kind without its own rule): loaded once the car
    /// exists and is no longer loading.
    virtual bool IsLoaded();

protected:
    /// Keeps the peer and reads its car. A null peer is the argument-null error.
    explicit Opponent(std::shared_ptr<GameCore::InternalOpponent> peer);

    /// The rule every kind starts from: a car that is not loading.
    bool CarIsLoaded();

private:
    std::shared_ptr<GameCore::InternalOpponent> InternalOpponent_;  // the engine's; never released
    std::shared_ptr<GameCore::Vehicle> Vehicle_;                    // the engine's; null until it has one
};

}  // namespace GameCore

namespace GameCore::Opponents {

/// A driver simulated on this machine: the local player or a local artificial driver.
class LocalOpponent : public Opponent {
public:
    GC_CLASS_NAME("GameCore.Opponents.LocalOpponent")

protected:
    using Opponent::Opponent;
};

/// A driver simulated on another machine.
class RemoteOpponent : public Opponent {
public:
    GC_CLASS_NAME("GameCore.Opponents.RemoteOpponent")

protected:
    using Opponent::Opponent;
};

/// The local player, with its heads-up display.
class LocalHumanOpponent : public LocalOpponent {
public:
    GC_CLASS_NAME("GameCore.Opponents.LocalHumanOpponent")

    /// Keeps the peer, reads its car and makes the player's HUD with the engine constructor.
    explicit LocalHumanOpponent(std::shared_ptr<GameCore::InternalOpponent> peer);

    [[nodiscard]] const std::shared_ptr<GameCore::Hud>& get_Hud() const { return Hud_; }
    /// The peer as the engine's local player; null when it is another kind of driver.
    [[nodiscard]] std::shared_ptr<GameCore::InternalLocalHumanOpponent> get_InternalLocalHumanOpponent() const;
    /// The player's pursuit record (the engine's, unowned); null when the peer is not the
    /// engine's local player or the engine has none.
    std::shared_ptr<GameCore::Pursuit> GetPursuitData();
    /// The same, for a caller that reads it within one operation: an unowned facade in the
    /// caller's frame, over null where GetPursuitData gives null.
    GameCore::Pursuit GetPursuitDataLocal();

    /// Each poll once loading has ended sets kOpponent_Loaded (hitting the loading block
    /// on the first such poll only); loaded when the car is, the flag is set and the
    /// loading monitor no longer blocks.
    bool IsLoaded() override;

private:
    std::shared_ptr<GameCore::Hud> Hud_;  // owned
};

/// An artificial driver simulated on this machine, made for a free grid slot.
class LocalArtificalOpponent : public LocalOpponent {
public:
    GC_CLASS_NAME("GameCore.Opponents.LocalArtificalOpponent")

    /// The key of the driver's attribute record is kept and never read.
    LocalArtificalOpponent(uint32_t collectionKey, std::shared_ptr<GameCore::InternalOpponent> peer)
        : LocalOpponent(std::move(peer)), collectionKey_(collectionKey) {}

private:
    [[maybe_unused]] uint32_t collectionKey_;
};

/// Another player.
class RemoteHumanOpponent : public RemoteOpponent {
public:
    GC_CLASS_NAME("GameCore.Opponents.RemoteHumanOpponent")

    explicit RemoteHumanOpponent(std::shared_ptr<GameCore::InternalOpponent> peer) : RemoteOpponent(std::move(peer)) {}

    /// A player who has left counts as loaded; one not yet marked loaded waits while the
    /// loading monitor blocks; otherwise the car decides.
    bool IsLoaded() override;
};

}  // namespace GameCore::Opponents
