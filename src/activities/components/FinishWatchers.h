#pragma once
// How an entrant's race ends: the watcher of its finish reason that moves its graph on, the
// step that gives it a reason, and the listeners that give one when the event times out or
// the host extrapolates the remaining drivers.

#include <cstdint>
#include <memory>

#include "activities/components/CallbackWait.h"
#include "activities/components/Component.h"
#include "bus/messages/LocalMessages.h"
#include "core/EventArgs.h"
#include "types/FinishReason.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore {
class ScoringState;
}

namespace GameCore::Activities::Entrant::Components {

/// Ends when the entrant's finish reason falls inside the mask: a reason matches when it is
/// not 0 and has no bit outside the mask. A reason that matches when the run starts ends it
/// at once, with no wait; otherwise every write of the reason is tested. Closing withdraws
/// its handler; a write that reaches it after that (within the same notification) is
/// ignored.
class EntrantFinished : public CallbackWait<Component> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EntrantFinished")
    EntrantFinished(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, FinishReason mask)
        : CallbackWait(event, entrant), Mask(mask) {}

    /// Whether the reason matches the mask.
    [[nodiscard]] static bool Matches(FinishReason reason, FinishReason mask);

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void OnFinishReasonChanged(const std::shared_ptr<ScoringState>& sender, const std::shared_ptr<gamecore::EventArgs>& args);

private:
    /// Takes the handler off the state it was added to.
    void StopListening() override;

    FinishReason Mask;
    std::weak_ptr<ScoringState> Watched;  // the state the handler was added to, while it is
};

/// Gives the entrant the reason (every watcher of the entrant hears it at once). Made to
/// keep an earlier reason, it leaves an entrant that already has one as it is: a team
/// escape's all-busted barrier finishes only those still racing, never rewriting how the
/// others ended when they finished in the same frame.
class FinishEntrant : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.FinishEntrant")
    FinishEntrant(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, FinishReason reason,
                  bool keepEarlierReason = false)
        : Component(event, entrant), Reason(reason), KeepEarlierReason(keepEarlierReason) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    FinishReason Reason;
    bool KeepEarlierReason;
};

/// Every interrupt message on its port gives the entrant the reason, whoever the entrant
/// is; never ends by itself.
class EntrantInterupt : public MessageHandler<GameCore::Messages::OnInterupt> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EntrantInterupt")
    EntrantInterupt(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t port,
                    FinishReason reason)
        : MessageHandler(event, entrant, port), Reason(reason) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnInterupt>& message) override;

private:
    FinishReason Reason;
};

/// Every extrapolate message on its port gives a local artificial driver
/// kReason_DidNotFinish, whatever it held; other entrants keep theirs. Never ends by itself.
class EntrantExtrapolate : public MessageHandler<GameCore::Messages::OnExtrapolate> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EntrantExtrapolate")
    using MessageHandler::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnExtrapolate>& message) override;
};

}  // namespace GameCore::Activities::Entrant::Components
