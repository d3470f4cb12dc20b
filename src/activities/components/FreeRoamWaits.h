#pragma once
// The game flow's waits: for a message of one class whatever it holds (entering the world
// or the safe house, any player busted), for a pursuit request of an accepted cause, and
// for the engine to finish loading.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "bus/messages/LocalMessages.h"
#include "bus/messages/PursuitMessages.h"
#include "core/GenericName.h"
#include "core/Ledger.h"
#include "types/PursuitInstigator.h"
#include "workflow/MessageHandlerActivity.h"
#include "workflow/SimulationTick.h"

namespace GameCore::Activities::Components {

/// Ends on the first message of class T on its port, whatever the message holds.
template <typename T>
class CloseOnReceive : public GameCore::Workflow::Activities::MessageHandler<T>, private gamecore::KeepsLedger {
public:
    static constexpr auto kFullNameText = gamecore::JoinNames("GameCore.Activities.Components.CloseOnReceive<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    using GameCore::Workflow::Activities::MessageHandler<T>::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr&) override {}
    void OnMessage(const std::shared_ptr<T>&) override {
        // A bust ends the engine's pursuit: its launch has nothing left to give back.
        if constexpr (std::is_same_v<T, GameCore::Messages::OnPursuitBusted>) this->GaveBack({gamecore::Taken::Pursuit});
        this->Close();
    }
};

extern template class CloseOnReceive<GameCore::Messages::OnEnterWorld>;
extern template class CloseOnReceive<GameCore::Messages::OnEnterSafeHouse>;
extern template class CloseOnReceive<GameCore::Messages::OnPursuitBusted>;

/// Ends on a pursuit request that shares a cause with its mask and was forced or caused
/// by a collision; force is always part of the mask. A request for trespass alone never
/// ends it.
class PursuitRequested : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnPursuitRequested> {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.PursuitRequested")
    PursuitRequested(uint32_t port, PursuitInstigator mask);
    [[nodiscard]] PursuitInstigator get_Mask() const { return Mask; }
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnPursuitRequested>& message) override;

private:
    PursuitInstigator Mask;
};

/// Asks the engine's loading monitor at every tick (the first in the frame after it
/// starts) and ends at the first tick at which nothing loads.
class WaitForLoading : public GameCore::Workflow::Activities::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.WaitForLoading")
    using SimulationTick::SimulationTick;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void Tick(float elapsed) override;
};

}  // namespace GameCore::Activities::Components
