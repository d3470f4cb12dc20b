#pragma once
// The relay of the local player's own messages to the other players: on their machines the
// copies of the player's graph see them as if posted there. A copy received from another
// machine is never sent on, so a message crosses the network once. Beside it, the wait that
// ends on one such message for its own entrant, whether the engine posted it here or it
// arrived as a copy from the player's machine.

#include <memory>
#include <type_traits>

#include "bus/IPersonaMessage.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/GenericName.h"
#include "core/Ledger.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore::Activities::Entrant::Components {

/// Sends each message of class T on its port that carries the entrant's persona id, when
/// the entrant is the local player; never ends by itself. Instantiated for the trigger
/// messages and the four pursuit messages.
template <typename T>
class SynchronizeOnReceive : public MessageHandler<T> {
    static_assert(std::is_base_of_v<GameCore::Interfaces::IPersonaMessage, T>, "the relay matches messages by persona");

public:
    static constexpr auto kFullNameText =
        gamecore::JoinNames("GameCore.Activities.Entrant.Components.SynchronizeOnReceive<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    using MessageHandler<T>::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<T>& message) override;
};

extern template class SynchronizeOnReceive<GameCore::Messages::OnTriggerEnter>;
extern template class SynchronizeOnReceive<GameCore::Messages::OnTriggerExit>;
extern template class SynchronizeOnReceive<GameCore::Messages::OnPursuitEngaged>;
extern template class SynchronizeOnReceive<GameCore::Messages::OnPursuitCooldown>;
extern template class SynchronizeOnReceive<GameCore::Messages::OnPursuitEvaded>;
extern template class SynchronizeOnReceive<GameCore::Messages::OnPursuitBusted>;

/// Ends on the first message of class T on its port that carries the entrant's persona id;
/// messages for other players are ignored. Instantiated for the four pursuit messages.
template <typename T>
class CloseOnReceive : public MessageHandler<T>, private gamecore::KeepsLedger {
    static_assert(std::is_base_of_v<GameCore::Interfaces::IPersonaMessage, T>, "the wait matches messages by persona");

public:
    static constexpr auto kFullNameText =
        gamecore::JoinNames("GameCore.Activities.Entrant.Components.CloseOnReceive<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    using MessageHandler<T>::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<T>& message) override;
};

extern template class CloseOnReceive<GameCore::Messages::OnPursuitEngaged>;
extern template class CloseOnReceive<GameCore::Messages::OnPursuitCooldown>;
extern template class CloseOnReceive<GameCore::Messages::OnPursuitEvaded>;
extern template class CloseOnReceive<GameCore::Messages::OnPursuitBusted>;

}  // namespace GameCore::Activities::Entrant::Components
