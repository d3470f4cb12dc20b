/*
 * Passes gameplay's questions and orders about one driver on to the engine's peer object, and
 * works out when that driver counts as loaded. The constructor refuses a null peer, so the methods
 * use it untested, while the car may be missing and is fetched through get_Vehicle. The human
 * drivers' loading rules combine the car with the peer's kOpponent_Loaded flag and the state of
 * LoadingMonitor.
 */
#include "gameplay/Opponent.h"

#include "core/Errors.h"
#include "core/Hash.h"
#include "core/Ledger.h"
#include "engine/events/Hud.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/LoadingMonitor.h"
#include "engine/world/Pursuit.h"
#include "engine/world/Vehicle.h"
#include "net/ResultDetails.h"

namespace GameCore {

Opponent::Opponent(std::shared_ptr<GameCore::InternalOpponent> peer) : InternalOpponent_(std::move(peer)) {
    // Must come before the car is read, which dereferences the peer. The member is tested because
    // the parameter has already been moved from.
    if (!InternalOpponent_) gamecore::Throw<gamecore::ArgumentNullError>("{0}: the engine's driver is null", FullTypeName());
    Vehicle_ = InternalOpponent_->GetWrappedVehicle<GameCore::Vehicle>();
}

std::shared_ptr<GameCore::Vehicle> Opponent::get_Vehicle() {
    // Only a null result is asked for again: once a car is found it is kept for this opponent's
    // lifetime.
    if (!Vehicle_) Vehicle_ = InternalOpponent_->GetWrappedVehicle<GameCore::Vehicle>();
    return Vehicle_;
}

gamecore::NullableString Opponent::get_OpponentName() { return InternalOpponent_->GetOpponentName(); }

std::string Opponent::ToString() const { return InternalOpponent_->GetOpponentName().value_or(std::string()); }

std::string Opponent::get_Motto() { return InternalOpponent_->GetMotto().value_or(std::string()); }

int64_t Opponent::get_PersonaId() { return InternalOpponent_->GetPersonaId(); }
uint32_t Opponent::get_Id() { return InternalOpponent_->Id(); }
uint32_t Opponent::get_Level() { return InternalOpponent_->GetLevel(); }
uint32_t Opponent::get_IconIndex() { return InternalOpponent_->GetIconIndex(); }
int32_t Opponent::get_GridIndex() { return InternalOpponent_->GetGridIndex(); }
void Opponent::set_GridIndex(int32_t gridIndex) { InternalOpponent_->SetGridIndex(gridIndex); }
bool Opponent::IsStatus(OpponentStatus flags) { return InternalOpponent_->IsStatus(flags); }
void Opponent::SetStatus(OpponentStatus flags) { InternalOpponent_->SetStatus(flags); }
void Opponent::ClearStatus(OpponentStatus flags) { InternalOpponent_->ClearStatus(flags); }
void Opponent::EnableCollisions(bool enable) { InternalOpponent_->EnableCollisions(enable); }

void Opponent::LoadBehavior(const gamecore::NullableString& channel, const gamecore::NullableString& behavior) {
    // Hashed in separate statements because C++ does not fix the order in which a call's arguments
    // are evaluated.
    const uint32_t channelId = Hash::Hash32(channel);
    const uint32_t behaviorId = Hash::Hash32(behavior);
    InternalOpponent_->LoadBehavior(channelId, behaviorId);
}

void Opponent::ReleaseBehavior(const gamecore::NullableString& channel) { InternalOpponent_->ReleaseBehavior(Hash::Hash32(channel)); }

void Opponent::SetNextPathPoint(const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction) {
    InternalOpponent_->SetNextPathPoint(position, direction);
}

void Opponent::Prepare() { InternalOpponent_->Prepare(); }

void Opponent::Cleanup() {
    const uint64_t driver = reinterpret_cast<uintptr_t>(InternalOpponent_->Pointer());
    gamecore::GiveBackCall("InternalOpponent.ClearStatus", driver, [this] { InternalOpponent_->ClearStatus(OpponentStatus::kOpponent_Loaded); });
    gamecore::GiveBackCall("InternalOpponent.Cleanup", driver, [this] { InternalOpponent_->Cleanup(); });
}

void Opponent::FillVehicleInfo(const std::shared_ptr<Interop::VehicleInfo>& info) {
    gamecore::Deref(info.get(), "vehicle information").set_Heat(InternalOpponent_->GetHeat());
    if (std::shared_ptr<GameCore::Vehicle> car = get_Vehicle()) car->Fill(info);
}

bool Opponent::IsLoaded() { return CarIsLoaded(); }

bool Opponent::CarIsLoaded() {
    // Goes through get_Vehicle rather than the cached field, so polling alone is enough to pick up
    // a car that arrives late.
    std::shared_ptr<GameCore::Vehicle> car = get_Vehicle();
    return car != nullptr && !car->IsLoading();
}

}  // namespace GameCore

namespace GameCore::Opponents {

// The base is built first, so a null peer throws before any HUD is made.
LocalHumanOpponent::LocalHumanOpponent(std::shared_ptr<GameCore::InternalOpponent> peer)
    : LocalOpponent(std::move(peer)), Hud_(std::make_shared<GameCore::Hud>()) {}

std::shared_ptr<GameCore::InternalLocalHumanOpponent> LocalHumanOpponent::get_InternalLocalHumanOpponent() const {
    return gamecore::As<GameCore::InternalLocalHumanOpponent>(get_InternalOpponent());
}

std::shared_ptr<GameCore::Pursuit> LocalHumanOpponent::GetPursuitData() {
    std::shared_ptr<GameCore::InternalLocalHumanOpponent> player = get_InternalLocalHumanOpponent();
    return player ? player->GetPursuitData<GameCore::Pursuit>() : nullptr;
}

GameCore::Pursuit LocalHumanOpponent::GetPursuitDataLocal() {
    std::shared_ptr<GameCore::InternalLocalHumanOpponent> player = get_InternalLocalHumanOpponent();
    // A value cannot be a null pointer, so the caller must check what the facade wraps before
    // reading it.
    if (!player) return gamecore::OverLocal<GameCore::Pursuit>(nullptr);
    return player->GetPursuitDataLocal<GameCore::Pursuit>();
}

bool LocalHumanOpponent::IsLoaded() {
    GameCore::InternalOpponent& peer = *get_InternalOpponent();
    if (!LoadingMonitor::IsLoading()) {
        // The flag must be tested before it is set, or the block would never be hit. With the flag
        // clear, poll one hits and sets it, and poll two finds it set and skips the hit; after
        // Cleanup clears it, the next such poll hits again.
        if (!peer.IsStatus(OpponentStatus::kOpponent_Loaded)) LoadingMonitor::HitBlock();
        peer.SetStatus(OpponentStatus::kOpponent_Loaded);
    }
    return CarIsLoaded() && peer.IsStatus(OpponentStatus::kOpponent_Loaded) && !LoadingMonitor::IsBlocking();
}

bool RemoteHumanOpponent::IsLoaded() {
    GameCore::InternalOpponent& peer = *get_InternalOpponent();
    // Tested first, so neither a missing car nor the block holds up loading for a player who has
    // left.
    if (peer.IsStatus(OpponentStatus::kOpponent_Disconnected)) return true;
    // The flag matters only while the monitor blocks: flag clear and blocking gives false, while
    // flag set, or no block, leaves the answer to the car.
    if (!peer.IsStatus(OpponentStatus::kOpponent_Loaded) && LoadingMonitor::IsBlocking()) return false;
    return CarIsLoaded();
}

}  // namespace GameCore::Opponents
