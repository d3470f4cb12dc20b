#pragma once
// The game flow: the one state graph, "Gameflow.StateGraph", that moves the game between
// its initial state, the safe house, free roam and the event state for as long as the
// module is loaded. The engine object builds it with its manager when the host readies the
// engine, and stops it at the clean-up; it never completes by itself.
//
//   initial   --OnEnterSafeHouse-->  safehouse  --OnEnterWorld-->  freeroam
//   freeroam  --OnEnterEvent-->      event      --the event completed-->  freeroam
//   freeroam  --OnEnterSafeHouse-->  safehouse
//
// Free roam listens, besides, for the local player's car entering and leaving the triggers
// of events, for pursuit requests (each launches an event through the engine) and for
// teleports (behind the loading screen). "disconnected", "matchmaking" and "done" stay
// empty; nothing leads to them.
//
// The graph is built once: every element is made once and reused on every visit of its
// state, the variables keep their last values, blackboard names are hashed and the gameplay
// port read (once per message element) while it is built.
//
// The game flow outlives every step of its own: a step that fails (its fault traced where it
// happened) ends alone, and the state it is part of goes on without it. A failed entry counts
// as run, so the state's transitions start (the entry's later steps wait for the next visit);
// a failed exit changes nothing. A transition of free roam whose trigger or listener failed
// is armed again in the next frame's workflow step (a message dispatched before then finds
// it unarmed, as it finds any transition not yet armed), and free roam failed as a whole is
// entered again in the next frame: one failure costs free roam the messages of two frames. A transition of another
// state that failed is out of that visit's race, never taken; a state whose transitions have
// all ended without one being taken goes back to free roam. A failure of an event's own
// steps ends that event (see RunEvent), and the game goes back to free roam. So no step's
// failure reaches the game flow's root, and the game flow always comes back to free roam
// ready to take the next enter-event message.

#include <cstdint>
#include <memory>

#include "types/ConnectionSupport.h"
#include "workflow/Arguments.h"
#include "workflow/StateGraph.h"

namespace UMath {
class Vector3;
}
namespace GameCore {
class Manager;
}

namespace GameCore::Activities {

class Gameflow : public GameCore::Workflow::Activities::StateGraph {
public:
    GC_CLASS_NAME("GameCore.Activities.Gameflow")
    using Vector = std::shared_ptr<UMath::Vector3>;

    explicit Gameflow(const std::shared_ptr<GameCore::Manager>& manager);
    static std::shared_ptr<Gameflow> Create(const std::shared_ptr<GameCore::Manager>& manager);
    /// The engine's builder of the game flow's root.
    static std::shared_ptr<GameCore::Workflow::WorkflowElement> CreateRoot(const std::shared_ptr<GameCore::Manager>& manager);

    /// Builds the seven states; the graph's states are built once, whatever asks again.
    void BuildGraph() override;
    /// A failure that reaches the graph itself (not one of its states' steps, which each
    /// state outlives): a state that failed as a whole goes back to free roam (free roam
    /// itself in the next frame); the exit of a state already left changes nothing by failing.
    [[nodiscard]] bool ContainsFaults() const override { return true; }
    void OnFaultContained(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& failed) override;

    [[nodiscard]] int64_t get_SessionId() const { return SessionId->get_Value(); }
    [[nodiscard]] uint32_t get_EventId() const { return EventId->get_Value(); }
    [[nodiscard]] ConnectionSupport get_ConnectionSupport() const { return ConnectionSupport_->get_Value(); }

private:
    /// Every child the graph schedules itself ends here (a context has one completion
    /// callback): a state, or the wait before free roam is entered again.
    void OnChildCompleted(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& element);

    std::weak_ptr<GameCore::Manager> Manager_;  // the engine's
    std::shared_ptr<GameCore::Workflow::Variable<int64_t>> SessionId;
    std::shared_ptr<GameCore::Workflow::Variable<uint32_t>> EventId;
    std::shared_ptr<GameCore::Workflow::Variable<ConnectionSupport>> ConnectionSupport_;
    std::shared_ptr<GameCore::Workflow::Variable<int32_t>> Spare;  // read and written by nothing
    std::shared_ptr<GameCore::Workflow::Variable<Vector>> TeleportPosition;
    std::shared_ptr<GameCore::Workflow::Variable<Vector>> TeleportDirection;
    GameCore::Workflow::ElementPtr FreeRoamAgain;  // the wait before free roam, failed as a whole, is entered again
};

}  // namespace GameCore::Activities
