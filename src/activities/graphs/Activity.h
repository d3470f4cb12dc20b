#pragma once
// The base of every entrant graph: an activity that drives one entrant of the event in
// progress from loading to the end of the event. Its body, a state graph named after the
// entrant's driver, is built when the graph is scheduled, so every effect of its elements'
// construction (a waiter registered on a barrier signal) happens before any graph of the
// event runs a step.
//
// The event and the entrant are borrowed: the event owns the flow that owns the graph.
//
// What an event takes of the world for its entrant and the player (the car pinned at the
// start or under override control, the HUD gadgets, the camera, ghosting, a police
// pursuit, a behaviour, a game timer, the keyboard and the loading screen left up by the
// flow, the driver prepared for the event) is recorded, with its undo, in the graph's
// ledger (core/Ledger.h) by the step that takes it (what the flow's set-up took, the graph
// takes over from the event's ledger as its body is built), and settled by the step of the
// graph's own run that gives it back. The graph's body is built with the ledger as the one being
// built, so each step of it, and of a subgraph it nests, records there. What the ledger
// still holds when the event's graphs end (the event disposed, or its flow faulted, before
// the graph reached its end; or its path to its final state skipped a step that gives
// something back) is given back then, newest first, each once (see ReleaseEntrant); the
// driver's clean-up in the graph's own run first gives back what was taken after it. A
// give-back whose engine call fails is tried again until it goes through (core/Ledger.h).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/Ledger.h"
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
    /// instance that ran them (null: none). What the graph's ledger still holds is given
    /// back, newest first, outside the workflow and each once (an undo that fails is traced
    /// and the others still run), after one trace line; from then on the ledger records
    /// nothing more. While the run is being stopped (its contexts, the graph's among them,
    /// are ended after the runner), or has still to run an exit of the graph's states (the
    /// exit of the state the graph left for its final state, which goes on after the graph
    /// has completed, and settles what it gives back), the graph waits for the run's end
    /// (see WorkflowInstance::RunEnded), listening before anything reaches the engine: no
    /// step of the graph acts while or after its ledger gives back. So a graph that gave
    /// back, or goes on to give back, everything it took makes no call here and traces
    /// nothing.
    void ReleaseEntrant(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>& run);
    /// The graph's ledger (shared with the subgraphs its body nests).
    [[nodiscard]] const std::shared_ptr<gamecore::Ledger>& get_Ledger() const { return Ledger_; }
    /// Builds the body with the graph's ledger as the one being built.
    void OnGetChildren(std::vector<GameCore::Workflow::ElementPtr>& children) override;
    /// Runs the body; the graph that owns its ledger tells it, from now on, whether the run
    /// has still to run an exit of the graph's states.
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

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
    /// What the event's set-up took of the entrant and the player before the graph's body
    /// ran is the graph's from here on, recorded as the oldest entries of its ledger and
    /// settled in the event's (see Event::get_Ledger): the driver prepared for the event
    /// (cleaned up after it); with `loading`, the loading screen the flow put up and the
    /// keyboard, off while the event loads; with `pursuit`, the police pursuit the player
    /// was in when the event began (ended with the event, unless the engine ends it first).
    void TakeOverFromEvent(bool loading, bool pursuit = false);

private:
    /// Gives back what the ledger holds, after the trace line.
    void GiveBackAll();
    /// The run has ended: what the ledger still holds is given back.
    void OnRunEnded(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>& run);

    std::vector<std::shared_ptr<Components::NavigateToGPSUpdater>> Guides;
    // The ledger being built when the graph is made (a subgraph's enclosing graph's), else
    // its own.
    std::shared_ptr<gamecore::Ledger> Ledger_ = OpenLedger();
    bool OwnsLedger = gamecore::Ledger::Building() == nullptr;
    static std::shared_ptr<gamecore::Ledger> OpenLedger();
    bool WaitingForRun = false;  // listening for the run's end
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
