#include "activities/components/EventOpponents.h"

#include "activities/components/Records.h"
#include "core/Trace.h"
#include "gameplay/Event.h"
#include "gameplay/OpponentManager.h"

namespace GameCore::Activities::Event::Components {

void AddOpponents::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const OpponentManager::OpponentList opponents = gamecore::components::OpponentsOf(*event)->Snapshot();
    for (const std::shared_ptr<Opponent>& opponent : opponents) {
        if (!opponent->IsStatus(OpponentStatus::kOpponent_Queued)) continue;
        gamecore::Trace("CS: Adding opponent {0} to event", opponent->get_OpponentName());
        event->AddEntrant(opponent);
    }
}

void RemoveFlaggedOpponents::Apply() {
    gamecore::components::OpponentsOf(*RequireEvent())->RemoveFlaggedOpponents();
}

}  // namespace GameCore::Activities::Event::Components
