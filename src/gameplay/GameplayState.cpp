#include "gameplay/GameplayState.h"

#include "engine/events/Localizer.h"
#include "gameplay/FlasherManager.h"

namespace gamecore {

std::unique_ptr<GameplayState> CreateGameplayState() {
    auto state = std::make_unique<GameplayState>();
    state->lapTimeFormat = GameCore::Localizer::GetLocalizedString(NullableString("ID_COMMON_LAP_TIME_FORMAT"));
    state->flasherManager = std::make_shared<GameCore::FlasherManager>();
    return state;
}

}  // namespace gamecore
