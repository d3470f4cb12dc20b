#pragma once
// The strike gate of a team escape's pursuit: the entrants of the event share a number of
// strikes (the event's strike limit), and a busted entrant goes on to spectate and come
// back only by taking one of them.

#include <memory>

#include "bus/messages/LocalMessages.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore::Activities::Entrant::Components {

/// Takes one strike for its entrant when the strikes taken by all entrants together are
/// below the event's strike limit, and ends at once; otherwise stays open, taking nothing,
/// until its state is left (a final-strike message does not end it). An entrant whose
/// scoring state is not a team-escape state has taken no strike, and such an entrant of
/// its own never takes one.
class WaitForAvailableStrike : public MessageHandler<GameCore::Messages::OnFinalStrike> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.WaitForAvailableStrike")
    using MessageHandler::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnFinalStrike>& message) override;
};

}  // namespace GameCore::Activities::Entrant::Components
