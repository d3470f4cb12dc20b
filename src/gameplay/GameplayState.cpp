/*
 * Builds the gameplay state and breaks its handler cycles when it goes. The creator fills in only
 * the format, the flasher queue and the tracker manager; the other members keep their defaults
 * until other code sets them.
 */
#include "gameplay/GameplayState.h"

#include "engine/events/Localizer.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Trackers.h"

namespace gamecore {

GameplayState::GameplayState() = default;

GameplayState::~GameplayState() {
    for (auto& [id, trigger] : triggers.triggers) trigger->DropHandlers();
}

std::unique_ptr<GameplayState> CreateGameplayState() {
    auto state = std::make_unique<GameplayState>();
    state->lapTimeFormat = GameCore::Localizer::GetLocalizedString(NullableString("ID_COMMON_LAP_TIME_FORMAT"));
    state->flasherManager = std::make_shared<GameCore::FlasherManager>();
    state->trackerManager = std::make_shared<GameCore::TrackerManager>();
    return state;
}

}  // namespace gamecore
