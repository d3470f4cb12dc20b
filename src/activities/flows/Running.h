#pragma once
// The event flow's step that hands the event to its entrants: one entrant graph of class
// TGraph per entrant, in the order of the event's entrant list, all run side by side; the
// step ends when the last graph has ended (at once when there is none).
//
// The runner owns the barrier signals the graphs meet at: it declares their names when it
// is built (with the flow's body, before the flow's first step) and undeclares them when it
// ends, whether it completes, is cancelled (the event stopped) or faults (a graph failed),
// so that the next event can declare them again; at the same moments it stops the GPS
// guidance its graphs started and left on. A name that is still declared cannot be
// declared: the duplicate-key error leaves the constructor, and the names this runner had
// declared before it are undeclared again.
//
// At those same moments what the event's own ledger still holds of what the flow's set-up
// took (the loading screen, the drivers the grid prepared) and no graph took over (an event
// without entrants, an entrant whose graph's body was never built) is given back (see
// GiveBackEventLedger), so that the event ends as a completed one with entrants ends; and
// each graph gives back what its ledger still holds of what its steps took (the event was disposed, or its flow faulted, first; or its path to its final
// state skipped a step that gives something back; see Activity): at once, or, when the
// graphs' run is being stopped (the runner closes before its graphs' contexts are ended) or
// an exit of a graph's states is still to run, once the run has ended, when nothing of the
// graph can act any more. A runner whose graphs all gave back everything they took makes no
// call for them.
//
// The graphs live as long as the runner, and their elements with them (see Activity): a
// waiter in a graph that has ended still counts, and so does what that graph set. Each
// graph arrives at each barrier once: the loading step leaves its signal, taking its own
// arrival back, when it ends before the release, and the countdown's exit, which holds the
// start barrier, runs whichever way the countdown is left.

#include <exception>
#include <memory>
#include <vector>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"
#include "core/Errors.h"
#include "core/GenericName.h"
#include "core/Text.h"
#include "core/Trace.h"
#include "gameplay/Event.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/Signal.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore::Activities::Event::Components {

/// Gives back what the event's own ledger still holds (what no entrant's graph took over),
/// newest first, outside the workflow and each once, after one trace line naming `by`; a
/// give-back that fails is traced and tried again at each frame's end. From then on the ledger
/// records nothing more. Nothing for no event.
void GiveBackEventLedger(const std::shared_ptr<GameCore::Event>& event, const GameCore::Workflow::WorkflowElement& by);

template <typename TGraph>
class Running : public GameCore::Activities::Event::Component {
public:
    static constexpr auto kFullNameText = gamecore::JoinNames("GameCore.Activities.Event.Components.Running<", TGraph::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    Running(const std::shared_ptr<GameCore::Event>& event, const std::vector<gamecore::NullableString>& signalNames)
        : Component(event) {
        try {
            for (const gamecore::NullableString& name : signalNames) Signals.push_back(GameCore::Workflow::Signal::Declare(name));
        } catch (...) {
            UndeclareSignals();
            throw;
        }
    }

    /// A runner that never ran (its flow failed before it, or was stopped) still gives its
    /// names back when its flow goes.
    ~Running() override {
        try {
            UndeclareSignals();
        } catch (...) {  // the module is being torn down: there is no table left
        }
    }

    /// Makes one graph per entrant (event, then entrant) and lists them, in entrant order.
    void OnGetChildren(std::vector<GameCore::Workflow::ElementPtr>& children) override {
        std::shared_ptr<GameCore::Event> event = RequireEvent();
        // By index, each entrant held: making a graph reaches the engine, where a frame the
        // host runs may add an entrant.
        for (size_t i = 0; i < event->get_EntrantCount(); ++i) {
            const std::shared_ptr<GameCore::EntrantInfo> entrant = event->EntrantAt(i);
            std::shared_ptr<TGraph> graph = TGraph::CreateDefault();
            graph->set_Event(event);
            graph->set_Entrant(entrant);
            Graphs.push_back(std::move(graph));
        }
        for (const auto& graph : Graphs) children.push_back(graph);
    }

    /// Schedules every graph at once; scheduling builds each graph's body.
    void Execute(const GameCore::Workflow::ContextPtr& context) override {
        Run = context->get_Instance();
        ForEachGraph([&](const std::shared_ptr<TGraph>& graph) { context->ScheduleActivity(graph, GameCore::Workflow::CompletionCallback()); });
    }

    void Close() override {
        End();
        Component::Close();
    }

    /// A graph faulted: the names are given back all the same, and so are the entrants.
    void Abandon() override { End(); }

    [[nodiscard]] const std::vector<std::shared_ptr<TGraph>>& get_Graphs() const { return Graphs; }
    [[nodiscard]] const std::vector<std::shared_ptr<GameCore::Workflow::Signal>>& get_Signals() const { return Signals; }

private:
    /// Every part of the runner's end runs, and for every graph, whatever fails in another
    /// (an engine call a give-back or a name needs): one entrant's failure keeps no other
    /// entrant, and not the event's own ledger, from being given back.
    void End() {
        gamecore::RunEvery([this] { UndeclareSignals(); }, [this] { StopGuidance(); }, [this] { ReleaseEntrants(); },
                           [this] { GiveBackEventLedger(get_Event(), *this); });
    }

    /// The graphs' bodies start the GPS guidance as they are built; whatever of it no
    /// element has stopped ends with the graphs, whether they completed, were stopped or
    /// faulted.
    void StopGuidance() {
        ForEachGraph([](const std::shared_ptr<TGraph>& graph) { graph->StopGuidance(); });
    }

    /// In graph order; each graph does it once, leaving to the run what it has still to run.
    /// Every graph has its turn whatever fails in another; then the first failure is raised.
    void ReleaseEntrants() {
        const std::shared_ptr<GameCore::Workflow::WorkflowInstance> run = Run.lock();
        std::exception_ptr first;
        ForEachGraph([&run, &first](const std::shared_ptr<TGraph>& graph) {
            try {
                graph->ReleaseEntrant(run);
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        });
        if (first) std::rethrow_exception(first);
    }

    /// By index, re-reading the length, each graph held: every step reaches the engine, where
    /// the host may run a frame that lists this runner's graphs again.
    template <typename F>
    void ForEachGraph(F&& action) {
        for (size_t i = 0; i < Graphs.size(); ++i) {
            const std::shared_ptr<TGraph> graph = Graphs[i];
            action(graph);
        }
    }

    /// In declaration order; each once, so that a second close cannot remove a signal that
    /// a later runner declared under the same name.
    void UndeclareSignals() {
        std::vector<std::shared_ptr<GameCore::Workflow::Signal>> signals = std::move(Signals);
        Signals.clear();
        for (const auto& signal : signals) GameCore::Workflow::Signal::Undeclare(signal);
    }

    std::vector<std::shared_ptr<TGraph>> Graphs;  // filled once, when the runner is scheduled
    std::weak_ptr<GameCore::Workflow::WorkflowInstance> Run;  // the instance running this runner, from its start
    std::vector<std::shared_ptr<GameCore::Workflow::Signal>> Signals;
};

}  // namespace GameCore::Activities::Event::Components
