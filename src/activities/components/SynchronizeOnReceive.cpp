/*
 * Both handlers act only on messages that carry their own entrant's persona id; one forwards the
 * message and stays open, the other ends its step. Their OnExecute bodies are empty, so all work
 * waits for a message. The template bodies live here, so a new message class needs an
 * instantiation below and its extern declaration in the header.
 */
#include "activities/components/SynchronizeOnReceive.h"

#include "activities/components/EntrantParts.h"
#include "activities/components/Pursuit.h"
#include "gameplay/EntrantInfo.h"

namespace GameCore::Activities::Entrant::Components {

template <typename T>
void SynchronizeOnReceive<T>::OnExecute(const Workflow::ContextPtr&) {}

template <typename T>
void SynchronizeOnReceive<T>::OnMessage(const std::shared_ptr<T>& message) {
    std::shared_ptr<EntrantInfo> entrant = this->RequireEntrant();
    if (message->get_PersonaId() != entrant->get_PersonaId()) return;
    // This keeps a copy from being sent again: on a machine where the entrant is not the local
    // player, the handler stops here.
    if (gamecore::components::LocalPlayerOf(*entrant) == nullptr) return;
    message->Synchronize(this->get_Port());
}

template class SynchronizeOnReceive<GameCore::Messages::OnTriggerEnter>;
template class SynchronizeOnReceive<GameCore::Messages::OnTriggerExit>;
template class SynchronizeOnReceive<GameCore::Messages::OnPursuitEngaged>;
template class SynchronizeOnReceive<GameCore::Messages::OnPursuitCooldown>;
template class SynchronizeOnReceive<GameCore::Messages::OnPursuitEvaded>;
template class SynchronizeOnReceive<GameCore::Messages::OnPursuitBusted>;

template <typename T>
void CloseOnReceive<T>::OnExecute(const Workflow::ContextPtr&) {}

// Only the evaded and busted variants settle the launch's ledger entry, chosen at compile time.
// After engaged or cooldown this step leaves the entry in place, so the pursuit can still be given
// back.
template <typename T>
void CloseOnReceive<T>::OnMessage(const std::shared_ptr<T>& message) {
    if (message->get_PersonaId() != this->RequireEntrant()->get_PersonaId()) return;
    // The entrant evaded or was busted: the engine's pursuit is over, its launch has nothing
    // left to give back.
    if constexpr (std::is_same_v<T, GameCore::Messages::OnPursuitEvaded> || std::is_same_v<T, GameCore::Messages::OnPursuitBusted>)
        this->GaveBack(GameCore::Activities::Entrant::Components::PursuitLaunched());
    this->Close();
}

template class CloseOnReceive<GameCore::Messages::OnPursuitEngaged>;
template class CloseOnReceive<GameCore::Messages::OnPursuitCooldown>;
template class CloseOnReceive<GameCore::Messages::OnPursuitEvaded>;
template class CloseOnReceive<GameCore::Messages::OnPursuitBusted>;

}  // namespace GameCore::Activities::Entrant::Components
