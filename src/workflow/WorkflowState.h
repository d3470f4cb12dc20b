#pragma once
// The workflow engine's statics, the workflow share of the module state: the running
// instances, the active simulation ticks, the signal table and the game-timer queue and
// registry.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Delegate.h"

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

/// The running simulation-tick elements, in the order they started; a pass visits those
/// present when it begins (one started during the pass waits for the next), and ticks none
/// that has closed since it began.
using ActiveTicks = Handlers<float>;

/// The game-timer queue: every queued (due time, timer) pair, soonest first. Among equal due
/// times the pair queued last fires first. A timer's pairs are neutralised by raising its
/// generation; neutralised pairs are dropped when they come up or when they are many.
struct TimerQueue {
    struct Pair {
        float due;
        uint64_t order;       // when it was queued: the later, the earlier among equal due times
        uint64_t generation;  // the timer's generation when it was queued
        std::shared_ptr<GameCore::Timers::Timer> timer;
    };
    std::vector<Pair> heap;      // a binary heap, the next pair to fire at the front
    std::vector<Pair> deferred;  // pairs queued while the queue fires, added afterwards
    uint64_t queued = 0;         // pairs queued so far
    size_t neutralised = 0;      // neutralised pairs still held
    bool firing = false;
};

struct WorkflowState {
    WorkflowState();
    ~WorkflowState();

    // The registry of every timer not yet disposed: addresses only, it keeps none alive.
    std::vector<GameCore::IListable*> timerRegistry;
    TimerQueue timerQueue;
    std::map<uint32_t, std::shared_ptr<GameCore::Workflow::Signal>> signals;
    ActiveTicks activeTicks{RemovedDuringRaise::StillCalled};
    uint64_t tickPasses = 0;  // the tick passes begun so far
    uint64_t tickPass = 0;    // the number of the pass under way; 0 between passes
    std::vector<std::shared_ptr<GameCore::Workflow::WorkflowInstance>> running;
    uint64_t runPasses = 0;  // the run passes over `running` so far
};

/// The workflow statics of the current module state.
WorkflowState& Workflow();
/// The same, or null while no module state exists (destructors).
WorkflowState* WorkflowIfAlive() noexcept;

}  // namespace gamecore
