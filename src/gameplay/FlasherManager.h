#pragma once
// GameCore.FlasherManager: the one queue of heads-up flashers of the run, made by static
// initialisation. The queue and its operations come with the flasher classes.

#include <memory>

#include "core/Object.h"
#include "gameplay/GameplayState.h"

namespace GameCore {

class FlasherManager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.FlasherManager")

    /// The run's queue.
    static std::shared_ptr<FlasherManager> get_Instance() { return gamecore::Gameplay().flasherManager; }
};

}  // namespace GameCore
