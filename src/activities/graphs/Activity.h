#pragma once
// The base of every entrant graph: an activity that drives one entrant of the event in
// progress from loading to the end of the event. Its body, a state graph named after the
// entrant's driver, is built when the graph is scheduled, so every effect of its elements'
// construction (a waiter registered on a barrier signal) happens before any graph of the
// event runs a step.
//
// The event and the entrant are borrowed: the event owns the flow that owns the graph.
//
// What an event takes of its entrant and of the player (the keyboard, the loading screen
// left up by the flow, the car pinned at the start or under override control, the HUD
// gadgets, the entrant's scoring state and driver) is given back by steps of the graph's
// own run. A graph that the event's end cuts short (the event disposed, or its flow
// faulted, before the graph reached the end of its final state), or that reaches its final
// state by a path that skips some of them, still gives it back: the graph keeps those
// steps, and its runner has it apply, when the event's graphs end, each of them that has
// not run and that its run is not still to run (see ReleaseEntrant).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "types/FinishReason.h"
#include "workflow/Sequence.h"
#include "workflow/StateGraph.h"
#include "workflow/WorkflowElement.h"

namespace GameCore {
class EntrantInfo;
class Event;
}  // namespace GameCore

namespace GameCore::Activities::Entrant::Components {
class NavigateToGPSUpdater;
}
namespace GameCore::Activities::Event::Components {
class TearDownStep;
}
namespace GameCore::Workflow {
class WorkflowInstance;
}

namespace GameCore::Activities::Entrant {

class Activity : public GameCore::Workflow::Activity {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Activity")

    Activity() = default;
    Activity(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant)
        : Event_(event), Entrant_(entrant) {}

    [[nodiscard]] std::shared_ptr<GameCore::Event> get_Event() const { return Event_.lock(); }
    [[nodiscard]] std::shared_ptr<GameCore::EntrantInfo> get_Entrant() const { return Entrant_.lock(); }
    /// Only the runner sets them, before it schedules the graph.
    virtual void set_Event(const std::shared_ptr<GameCore::Event>& event) { Event_ = event; }
    virtual void set_Entrant(const std::shared_ptr<GameCore::EntrantInfo>& entrant) { Entrant_ = entrant; }

    /// Stops the GPS guidance that the updaters of this graph's bodies started when they
    /// were built and that none of them has stopped (an updater in a state the graph never
    /// entered, or one whose run faulted). The runner calls it when the event's graphs end.
    void StopGuidance();
    /// The event's graphs have ended, however the event ended; `run` is the workflow
    /// instance that ran them (null: none). Each kept step that has not run is applied, in
    /// order, outside the workflow and each on its own (a step that fails is traced and the
    /// others still run), after one trace line: the steps a graph cut short never reached,
    /// and those a graph that completed passed by (a path to its final state that skips a
    /// state of its release). A step the run has still to run (the exit of the state the
    /// graph left for its final state, which goes on after the graph has completed) is left
    /// to it; should the run end before it gets there, the step is applied as the run ends
    /// (see WorkflowInstance::RunEnded). So a graph that ran, or goes on to run, every step
    /// of its release makes no call here and traces nothing, and no step is applied both
    /// here and by the run. Once.
    void ReleaseEntrant(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>& run);
    /// Whether a body of this graph has kept its release steps (the body was built that
    /// far): from then on the graph gives back what the event takes, the loading screen the
    /// flow put up among it.
    [[nodiscard]] bool get_KeptRelease() const { return ReleaseKept; }

protected:
    /// The event and the entrant, for a builder; the null-reference error when one is gone.
    [[nodiscard]] std::shared_ptr<GameCore::Event> RequireEvent() const;
    [[nodiscard]] std::shared_ptr<GameCore::EntrantInfo> RequireEntrant() const;
    /// Whether the entrant's driver is the local human player.
    [[nodiscard]] bool IsLocalPlayer() const;
    /// A new state graph named by the format with the driver's name as {0}, holding the
    /// states in this order, with the initial state "initial" and the final state "done".
    [[nodiscard]] std::shared_ptr<GameCore::Workflow::Activities::StateGraph> MakeGraph(
        const char* nameFormat, std::initializer_list<const char*> states) const;
    /// Keeps a GPS updater the body being built has made: its guidance starts as it is made,
    /// whether or not it ever runs.
    void KeepGuidance(std::shared_ptr<Components::NavigateToGPSUpdater> updater);
    /// Keeps the steps of the body being built that give back what the event took, in the
    /// order a run to the end takes them; the last is the entrant's clean-up of the final
    /// state.
    void KeepRelease(std::initializer_list<std::shared_ptr<GameCore::Activities::Event::Components::TearDownStep>> steps);

private:
    using Steps = std::vector<std::shared_ptr<GameCore::Activities::Event::Components::TearDownStep>>;
    /// Applies the steps of the list not yet run, after the trace line, and returns those
    /// the run (when not null) has still to run, unapplied.
    Steps ApplyNotRun(const Steps& steps, const GameCore::Workflow::WorkflowInstance* run);
    /// The run has ended: the steps left to it that it did not reach are applied.
    void OnRunEnded(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>& run);

    std::vector<std::shared_ptr<Components::NavigateToGPSUpdater>> Guides;
    Steps Release;
    Steps LeftToRun;  // steps of the release the run had still to run when the graphs ended
    bool ReleaseKept = false;
    std::weak_ptr<GameCore::Event> Event_;
    std::weak_ptr<GameCore::EntrantInfo> Entrant_;
};

/// A finish-reason mask of the entrant waits, written as its unsigned bit pattern
/// (0xffffffff: any reason).
constexpr GameCore::FinishReason Reasons(uint32_t mask) {
    return static_cast<GameCore::FinishReason>(static_cast<int32_t>(mask));
}

/// A sequence of the steps, in the order they run (a flow's body, a graph's listener).
std::shared_ptr<GameCore::Workflow::Activities::Sequence> SequenceOf(std::initializer_list<GameCore::Workflow::ElementPtr> steps);

/// A state of the graph by name (the invalid-operation error for a name it lacks).
GameCore::Workflow::Activities::State& StateOf(GameCore::Workflow::Activities::StateGraph& graph, const char* name);

// Filling a state, in the order of the calls: its entry and exit sequences, and its
// transitions (to a target on the trigger's completion; a listener, whose trigger runs for
// as long as the state does and moves nothing; an immediate one, taken as soon as armed).
void AddEntry(GameCore::Workflow::Activities::State& state, GameCore::Workflow::ElementPtr element);
void AddExit(GameCore::Workflow::Activities::State& state, GameCore::Workflow::ElementPtr element);
void AddTransition(GameCore::Workflow::Activities::State& state, const char* target, GameCore::Workflow::ElementPtr trigger);
void AddListener(GameCore::Workflow::Activities::State& state, GameCore::Workflow::ElementPtr trigger);
void AddImmediate(GameCore::Workflow::Activities::State& state, const char* target);

}  // namespace GameCore::Activities::Entrant
