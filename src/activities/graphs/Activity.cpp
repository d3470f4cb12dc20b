#include "activities/graphs/Activity.h"

#include "activities/components/RouteFollowing.h"
#include "activities/components/TearDownStep.h"
#include "core/Trace.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "workflow/BorrowedLink.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore::Activities::Entrant {

using GameCore::Workflow::Activities::State;
using GameCore::Workflow::Activities::StateGraph;
using GameCore::Workflow::Activities::Transition;

std::shared_ptr<GameCore::Event> Activity::RequireEvent() const { return GameCore::Workflow::RequireLink(Event_, *this, "event"); }

std::shared_ptr<GameCore::EntrantInfo> Activity::RequireEntrant() const {
    return GameCore::Workflow::RequireLink(Entrant_, *this, "entrant");
}

bool Activity::IsLocalPlayer() const {
    return std::dynamic_pointer_cast<GameCore::Opponents::LocalHumanOpponent>(RequireEntrant()->get_Opponent()) != nullptr;
}

void Activity::KeepGuidance(std::shared_ptr<Components::NavigateToGPSUpdater> updater) {
    if (updater) Guides.push_back(std::move(updater));
}

void Activity::StopGuidance() {
    std::vector<std::shared_ptr<Components::NavigateToGPSUpdater>> guides = std::move(Guides);
    Guides.clear();
    for (const auto& guide : guides) {
        try {
            guide->StopGuidance();
        } catch (const std::exception& error) {
            gamecore::Trace("CS: {0}: the GPS guidance could not be stopped: {1}", this, gamecore::DescribeError(error));
        }
    }
}

void Activity::KeepRelease(std::initializer_list<std::shared_ptr<GameCore::Activities::Event::Components::TearDownStep>> steps) {
    Release.assign(steps);
    ReleaseKept = true;
}

void Activity::ReleaseEntrant(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>& run) {
    Steps steps = std::move(Release);
    Release.clear();
    if (steps.empty()) return;
    LeftToRun = ApplyNotRun(steps, run != nullptr && run->get_IsRunning() ? run.get() : nullptr);
    if (!LeftToRun.empty()) run->RunEnded.Add<&Activity::OnRunEnded>(SharedAs<Activity>());
}

void Activity::OnRunEnded(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>&) {
    Steps steps = std::move(LeftToRun);
    LeftToRun.clear();
    ApplyNotRun(steps, nullptr);
}

Activity::Steps Activity::ApplyNotRun(const Steps& steps, const GameCore::Workflow::WorkflowInstance* run) {
    // A graph that reached its final state by a path that skips some of them (a pursuit
    // ended at once goes straight to "done", past the state that switches the HUD off)
    // left those undone as surely as a graph the event's end cut short.
    const bool ranToItsEnd = steps.back()->get_Applied();
    Steps leftToRun;
    Steps toApply;
    for (const auto& step : steps) {
        if (step->get_Applied()) continue;
        const auto* element = dynamic_cast<const GameCore::Workflow::WorkflowElement*>(step.get());
        if (run != nullptr && element != nullptr && run->StillToRun(*element)) leftToRun.push_back(step);
        else toApply.push_back(step);
    }
    GameCore::Activities::Event::Components::ApplyRemaining(
        toApply,
        [this, ranToItsEnd] {
            std::shared_ptr<GameCore::EntrantInfo> entrant = get_Entrant();
            const std::string name = entrant ? entrant->ToString() : std::string();
            if (ranToItsEnd) gamecore::Trace("CS: The graph of {0} ended without giving back all that the event took of its entrant: the rest is released", name);
            else gamecore::Trace("CS: The event ended before the graph of {0} did: its entrant is released", name);
        },
        [this](const GameCore::Activities::Event::Components::TearDownStep& step, const std::exception& error) {
            gamecore::Trace("CS: {0}: the release step {1} failed: {2}", this, dynamic_cast<const GameCore::Workflow::WorkflowElement*>(&step),
                            gamecore::DescribeError(error));
        });
    return leftToRun;
}

std::shared_ptr<StateGraph> Activity::MakeGraph(const char* nameFormat, std::initializer_list<const char*> states) const {
    Opponent& opponent = gamecore::Deref(RequireEntrant()->get_Opponent(), "the entrant's driver");
    auto graph = std::make_shared<StateGraph>(gamecore::Format(nameFormat, opponent.get_OpponentName()));
    graph->get_States().reserve(states.size());
    for (const char* name : states) graph->get_States().push_back(std::make_shared<State>(std::string(name)));
    graph->set_InitialState(std::string("initial"));
    graph->set_FinalState(std::string("done"));
    return graph;
}

std::shared_ptr<GameCore::Workflow::Activities::Sequence> SequenceOf(std::initializer_list<GameCore::Workflow::ElementPtr> steps) {
    auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
    sequence->get_Children().assign(steps.begin(), steps.end());
    return sequence;
}

State& StateOf(StateGraph& graph, const char* name) {
    // The first state of the name, as the graph's own look-up finds it, without a copy of
    // the name or of the state's reference.
    const std::string_view wanted(name);
    for (const std::shared_ptr<State>& state : graph.get_States())
        if (state && state->get_Name() && *state->get_Name() == wanted) return *state;
    gamecore::Throw<gamecore::InvalidOperationError>("the graph {0} has no state {1}", graph.get_Name(), name);
}

namespace {
// A graph's sequences and transition lists mostly hold a few elements each: room for as
// many is made at the first, so that they grow once, not at every doubling.
constexpr size_t kFirstRoom = 8;

template <typename T>
void Append(std::vector<T>& list, T item) {
    if (list.capacity() == 0) list.reserve(kFirstRoom);
    list.push_back(std::move(item));
}
}  // namespace

void AddEntry(State& state, GameCore::Workflow::ElementPtr element) { Append(state.get_Entry()->get_Children(), std::move(element)); }

void AddExit(State& state, GameCore::Workflow::ElementPtr element) { Append(state.get_Exit()->get_Children(), std::move(element)); }

void AddTransition(State& state, const char* target, GameCore::Workflow::ElementPtr trigger) {
    Append(state.get_Transitions(), std::make_shared<Transition>(std::string(target), std::move(trigger)));
}

void AddListener(State& state, GameCore::Workflow::ElementPtr trigger) {
    Append(state.get_Transitions(), std::make_shared<Transition>(std::move(trigger)));
}

void AddImmediate(State& state, const char* target) {
    Append(state.get_Transitions(), std::make_shared<Transition>(gamecore::NullableString(target)));
}

}  // namespace GameCore::Activities::Entrant
