#pragma once
// The gameplay share of the module state: the engine singleton, the builder of the game
// flow's root, and the class statics of the gameplay model that static initialisation
// makes: the lap-time format, the flasher queue, the tracker manager and the registry of
// collision triggers.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/LayerState.h"
#include "core/Object.h"
#include "core/Text.h"

namespace GameCore {
class Engine;
class Event;
class FlasherManager;
class Manager;
class ObjectiveMonitor;
class OpponentManager;
class TrackerManager;
class Trigger;
namespace Collision {
class Trigger;
}
namespace Workflow {
class WorkflowElement;
}
}  // namespace GameCore

namespace gamecore {

/// Builds the root of the game flow over the manager; later subsystems install theirs.
using GameFlowFactory = std::shared_ptr<GameCore::Workflow::WorkflowElement> (*)(
    const std::shared_ptr<GameCore::Manager>& manager);

/// The collision triggers of the run by id, and the last id handed out (0 before the
/// first); the triggers register themselves when they are made and leave when disposed.
struct TriggerRegistry {
    std::unordered_map<uint64_t, std::shared_ptr<GameCore::Collision::Trigger>> triggers;
    uint32_t lastId = 0;
};

struct GameplayState {
    GameplayState();
    /// Drops the handlers of the triggers still registered first: a handler may keep the
    /// trigger that holds it alive.
    ~GameplayState();

    std::shared_ptr<GameCore::Engine> engine;
    GameFlowFactory gameFlowFactory = nullptr;

    NullableString lapTimeFormat;  // the localised text of "ID_COMMON_LAP_TIME_FORMAT"
    std::shared_ptr<GameCore::FlasherManager> flasherManager;
    std::shared_ptr<GameCore::TrackerManager> trackerManager;
    TriggerRegistry triggers;
    /// Crossings whose notice could not be posted when the car crossed (an engine call on the
    /// way failed), in the order the cars crossed: each is posted at the start of a later
    /// frame's dispatch, in turn, until it goes through (GameCore::Trigger::PostHeldCrossings).
    /// One made before an event took the engine's event, or gave it back, is dropped: it
    /// belongs to what was running when the car crossed.
    struct HeldCrossing {
        std::weak_ptr<GameCore::Trigger> trigger;
        int64_t objectId = 0;
        bool entered = false;
        uint64_t eventTurn = 0;  // engineEventTurns when the car crossed
    };
    std::vector<HeldCrossing> heldCrossings;
    bool postingHeldCrossings = false;  // a walk of heldCrossings is under way
    /// The objective monitor the engine's one monitor holds now (the last one readied and
    /// not yet disposed); compared by address only.
    const GameCore::ObjectiveMonitor* readiedObjectiveMonitor = nullptr;
    /// Which of the module's events holds the engine's current event and its objective
    /// monitor (null event: none): an event claims them before it makes any engine call,
    /// and gives the claim up once its disposal has given both back (or its creation
    /// failed). The key and session name the holder in a refusal without asking the engine.
    struct EngineEventHolder {
        const GameCore::Event* event = nullptr;
        uint32_t eventKey = 0;
        int64_t sessionId = 0;
    };
    EngineEventHolder engineEventHolder;
    /// Counts each change of the holder above (an event taking the engine's event, or giving
    /// it back): a held crossing is posted only while the turn it was made in lasts.
    uint64_t engineEventTurns = 0;
    /// An event has ended: the workflow's free lists go back to the heap at the end of the
    /// engine's frame (core/Recycler.h).
    bool trimPools = false;
};

/// The gameplay share of the current module state.
inline GameplayState& Gameplay() { return CurrentState<GameplayState>(); }

/// Static initialisation of the gameplay model: looks the lap-time format up with the
/// engine's localizer and makes the flasher queue and the tracker manager.
std::unique_ptr<GameplayState> CreateGameplayState();

}  // namespace gamecore
