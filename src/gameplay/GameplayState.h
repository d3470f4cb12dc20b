#pragma once
// The gameplay share of the module state: the engine singleton and the builder of the game
// flow's root.

#include <memory>

#include "core/LayerState.h"

namespace GameCore {
class Engine;
class Manager;
namespace Workflow {
class WorkflowElement;
}
}  // namespace GameCore

namespace gamecore {

/// Builds the root of the game flow over the manager; later subsystems install theirs.
using GameFlowFactory = std::shared_ptr<GameCore::Workflow::WorkflowElement> (*)(
    const std::shared_ptr<GameCore::Manager>& manager);

struct GameplayState {
    std::shared_ptr<GameCore::Engine> engine;
    GameFlowFactory gameFlowFactory = nullptr;
};

/// The gameplay share of the current module state.
inline GameplayState& Gameplay() { return CurrentState<GameplayState>(); }

}  // namespace gamecore
