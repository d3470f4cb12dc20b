#include "gameplay/OpponentManager.h"

#include <algorithm>

#include "bus/IPersonaMessage.h"
#include "bus/Message.h"
#include "bus/Messenger.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/HostEntries.h"
#include "core/Trace.h"
#include "engine/events/InternalOpponentManager.h"
#include "engine/events/Localizer.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "gameplay/Engine.h"
#include "gameplay/Event.h"

namespace GameCore {

namespace {
constexpr uint32_t kDriverNameKey = 0x25afe084;  // localisation hash of an artificial driver's name

/// The first driver of the type that matches. By index, each driver held: a match asks the
/// engine, and the host may add a driver meanwhile.
template <typename T, typename Match>
std::shared_ptr<T> First(const OpponentManager::OpponentList& opponents, Match&& match) {
    for (size_t i = 0; i < opponents.size(); ++i)
        if (std::shared_ptr<T> typed = gamecore::As<T>(opponents[i]); typed && match(*typed)) return typed;
    return nullptr;
}

/// Whether the driver with the persona id is simulated on this machine as the game knows it
/// now (Event::FindDriver): an entrant of the event in progress is the driver that event took,
/// whatever registry the engine serves meanwhile; any other persona, a driver of the registry
/// the game reads (none while the engine serves none). Without an engine object (before it is
/// made, once it has gone), the registry the engine's manager `engineManager` serves.
bool PlaysHere(const void* engineManager, int64_t personaId) {
    if (Engine::get_Instance() != nullptr) return gamecore::As<Opponents::LocalOpponent>(Event::FindDriver(personaId)) != nullptr;
    const std::shared_ptr<OpponentManager> served = gamecore::As<OpponentManager>(gamecore::HandedOverTo(engineManager));
    return served != nullptr && served->IsLocalPersona(personaId);
}
}  // namespace

std::shared_ptr<OpponentManager> OpponentManager::Create(std::shared_ptr<GameCore::InternalOpponentManager> internalManager) {
    auto manager = std::make_shared<OpponentManager>(Passkey{}, std::move(internalManager));
    manager->InternalOpponentManager_->Reset(manager);
    // The filter belongs to the engine's manager, not to this registry: it reads who plays
    // here when each record arrives, so it outlives any registry the host lets go of.
    Messenger::SetReceiveFilter(manager->InternalOpponentManager_->Pointer(), &OpponentManager::AcceptReceived);
    return manager;
}

OpponentManager::OpponentManager(Passkey, std::shared_ptr<GameCore::InternalOpponentManager> internalManager)
    : InternalOpponentManager_(std::move(internalManager)) {
    if (!InternalOpponentManager_) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.OpponentManager: the engine's opponent manager is null");
}

OpponentManager::~OpponentManager() {
    // The engine's manager is one object that each new registry is handed to, so only the
    // registry it still holds has it reset: an older one going must not forget the live one.
    if (disposed || !HeldByTheEngine()) return;
    try {
        Dispose(false);
    } catch (const std::exception& error) {
        gamecore::Trace("GameCore.OpponentManager: reset at finalisation failed: {0}", gamecore::DescribeError(error));
    }
}

std::shared_ptr<OpponentManager> OpponentManager::get_HandedLast() {
    return gamecore::As<OpponentManager>(gamecore::HandedOverTo(InternalOpponentManager_->Pointer()));
}

bool OpponentManager::HeldByTheEngine() const { return gamecore::HoldsHandedOver(InternalOpponentManager_->Pointer(), this); }

std::shared_ptr<Opponent> OpponentManager::FindByPersonaId(int64_t personaId) const {
    return First<Opponent>(Opponents_, [&](Opponent& opponent) { return opponent.get_PersonaId() == personaId; });
}

std::shared_ptr<Opponent> OpponentManager::FindByPersonaIdInHostOrder(int64_t personaId) const {
    if (gamecore::OrderKept()) return FindByPersonaId(personaId);  // no held call waits: nothing is taken
    return First<Opponent>(Opponents_, [&](Opponent& opponent) {
        return opponent.get_PersonaId() == personaId && !gamecore::TakenByHeldCall(&opponent);
    });
}

std::shared_ptr<Opponent> OpponentManager::FindById(uint32_t id) const {
    return First<Opponent>(Opponents_, [&](Opponent& opponent) { return opponent.get_Id() == id; });
}

std::shared_ptr<Opponent> OpponentManager::FindByIdInHostOrder(uint32_t id) const {
    return First<Opponent>(Opponents_, [&](Opponent& opponent) { return opponent.get_Id() == id && !gamecore::TakenByHeldCall(&opponent); });
}

std::shared_ptr<Opponents::LocalHumanOpponent> OpponentManager::GetLocalHumanOpponent() const {
    return First<Opponents::LocalHumanOpponent>(Opponents_, [](Opponents::LocalHumanOpponent&) { return true; });
}

bool OpponentManager::IsLocalPersona(int64_t personaId) const {
    return First<Opponents::LocalOpponent>(Opponents_, [&](Opponent& opponent) { return opponent.get_PersonaId() == personaId; }) != nullptr;
}

std::shared_ptr<Opponents::LocalHumanOpponent> OpponentManager::AddLocalHumanOpponent(
    const std::shared_ptr<GameCore::InternalLocalHumanOpponent>& player) {
    auto opponent = std::make_shared<Opponents::LocalHumanOpponent>(player);
    Opponents_.push_back(opponent);
    return opponent;
}

std::shared_ptr<Opponents::RemoteHumanOpponent> OpponentManager::AddRemoteHumanOpponent(
    const std::shared_ptr<GameCore::InternalRemoteHumanOpponent>& player) {
    auto opponent = std::make_shared<Opponents::RemoteHumanOpponent>(player);
    Opponents_.push_back(opponent);
    return opponent;
}

std::shared_ptr<Opponents::LocalArtificalOpponent> OpponentManager::AddArtificialOpponent(uint32_t collectionKey, int32_t vehicleIndex) {
    Data::Collection record(collectionKey);
    // A record without the name key gives the engine the hash 0.
    auto name = gamecore::attrib::ReadRecord<LocalizationHash>(record.GetInternalCollection(), kDriverNameKey);
    const uint32_t nameHash = name->Pointer() != nullptr ? name->get_Hash() : 0;
    const std::string vehicle = record.GetVehicle(vehicleIndex);
    std::shared_ptr<InternalLocalArtificalOpponent> driver = InternalOpponentManager_->CreateLocalAI(nameHash, vehicle);
    if (!driver) return nullptr;
    auto opponent = std::make_shared<Opponents::LocalArtificalOpponent>(collectionKey, driver);
    Opponents_.push_back(opponent);
    return opponent;
}

void OpponentManager::RemoveById(uint32_t id) {
    if (const std::shared_ptr<Opponent> found = FindById(id)) {
        auto it = std::find(Opponents_.begin(), Opponents_.end(), found);
        if (it != Opponents_.end()) Opponents_.erase(it);
    }
}

void OpponentManager::RemoveFlaggedOpponents() { InternalOpponentManager_->RemoveFlaggedOpponents(); }

void OpponentManager::Cleanup() { Opponents_.clear(); }

void OpponentManager::Dispose() { Dispose(true); }

void OpponentManager::Dispose(bool) {
    if (disposed) return;
    disposed = true;
    // As at finalisation: only the registry the engine's manager serves has it reset, so an
    // older one disposed beside the live one leaves the engine with the live one.
    if (!HeldByTheEngine()) return;
    InternalOpponentManager_->Reset();
}

bool OpponentManager::AcceptReceived(const void* owner, const Message& message, std::string& why) {
    const auto* about = dynamic_cast<const Interfaces::IPersonaMessage*>(&message);
    if (about == nullptr) return true;
    const int64_t personaId = about->get_PersonaId();
    if (!PlaysHere(owner, personaId)) return true;
    why = gamecore::Format("a {0} about persona {1}, who plays on this machine", message.FullTypeName(), personaId);
    return false;
}

}  // namespace GameCore
