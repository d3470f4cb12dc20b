#include "activities/components/Strikes.h"

#include <cstdint>
#include <limits>

#include "core/Errors.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "scoring/ScoringStates.h"

namespace GameCore::Activities::Entrant::Components {

namespace {
/// The entrant's team-escape scoring state, or null for any other state or none.
std::shared_ptr<Scoring::TeamEscapeScoringState> TeamEscapeStateOf(const std::shared_ptr<EntrantInfo>& entrant) {
    if (entrant == nullptr) return nullptr;
    return gamecore::As<Scoring::TeamEscapeScoringState>(entrant->get_ScoringState());
}
}  // namespace

void WaitForAvailableStrike::OnExecute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    int64_t taken = 0;  // 64 bits: the counts come from many entrants
    for (size_t i = 0; i < event->get_EntrantCount(); ++i)
        if (std::shared_ptr<Scoring::TeamEscapeScoringState> state = TeamEscapeStateOf(event->EntrantAt(i))) taken += state->get_Strikes();
    std::shared_ptr<Scoring::TeamEscapeScoringState> own = TeamEscapeStateOf(RequireEntrant());
    if (own == nullptr) return;
    if (taken >= event->get_StrikeLimit()) return;  // no strike is free
    if (own->get_Strikes() == std::numeric_limits<int32_t>::max()) return;
    own->set_Strikes(own->get_Strikes() + 1);
    Close();
}

void WaitForAvailableStrike::OnMessage(const std::shared_ptr<Messages::OnFinalStrike>&) {}

}  // namespace GameCore::Activities::Entrant::Components
