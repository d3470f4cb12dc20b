#pragma once
// The workflow engine's statics, the workflow share of the module state: the running
// instances, the active simulation ticks, the signal table and the game-timer queue and
// registry.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace GameCore {
class IListable;
namespace Timers {
class Timer;
}
namespace Workflow {
class WorkflowInstance;
class Signal;
namespace Activities {
class SimulationTick;
}
}  // namespace Workflow
}  // namespace GameCore

namespace gamecore {

struct TimerPair {
    float due = 0;                                   // 0 once neutralised
    std::shared_ptr<GameCore::Timers::Timer> timer;  // null once neutralised
};

struct WorkflowState {
    WorkflowState();
    ~WorkflowState();

    // The registry of every timer not yet disposed: addresses only, it keeps none alive.
    std::vector<GameCore::IListable*> timerRegistry;
    std::vector<TimerPair> timerQueue;  // latest due first, soonest last
    std::map<uint32_t, std::shared_ptr<GameCore::Workflow::Signal>> signals;
    std::vector<std::shared_ptr<GameCore::Workflow::Activities::SimulationTick>> activeTicks;
    std::vector<std::shared_ptr<GameCore::Workflow::WorkflowInstance>> running;
};

/// The workflow statics of the current module state.
WorkflowState& Workflow();
/// The same, or null while no module state exists (destructors).
WorkflowState* WorkflowIfAlive() noexcept;

}  // namespace gamecore
