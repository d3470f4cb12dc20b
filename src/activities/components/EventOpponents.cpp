#include "activities/components/EventOpponents.h"

#include "activities/components/Records.h"
#include "core/Trace.h"
#include "engine/events/InternalOpponentManager.h"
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
    // The engine removes the drivers it flagged (telling the registry it serves, if any): the
    // event's end needs no registry, whatever the host made, disposed or let go of meanwhile.
    gamecore::components::EngineDriversOf(*RequireEvent())->RemoveFlaggedOpponents();
}

}  // namespace GameCore::Activities::Event::Components
