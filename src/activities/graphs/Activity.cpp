#include "activities/graphs/Activity.h"

#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/PostRace.h"
#include "activities/components/Pursuit.h"
#include "activities/components/RouteFollowing.h"
#include "activities/components/TearDownStep.h"
#include "core/Trace.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "workflow/ActivityExecutionContext.h"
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

std::shared_ptr<gamecore::Ledger> Activity::OpenLedger() {
    std::shared_ptr<gamecore::Ledger> building = gamecore::Ledger::Building();
    return building != nullptr ? building : std::make_shared<gamecore::Ledger>();
}

void Activity::OnGetChildren(std::vector<GameCore::Workflow::ElementPtr>& children) {
    gamecore::Ledger::BuildScope building(Ledger_);
    GameCore::Workflow::Activity::OnGetChildren(children);
}

namespace {
/// Whether the run has still to run an exit of a state of the graph, or of a graph nested in
/// it as a transition's trigger.
bool ExitStillToRun(const GameCore::Workflow::WorkflowInstance& run, const GameCore::Workflow::ElementPtr& body) {
    auto* graph = dynamic_cast<StateGraph*>(body.get());
    if (graph == nullptr) return false;
    for (const std::shared_ptr<State>& state : graph->get_States()) {
        if (state == nullptr) continue;
        if (state->get_Exit() != nullptr && run.StillToRun(*state->get_Exit())) return true;
        for (const auto& transition : state->get_Transitions()) {
            const auto* nested = transition != nullptr ? dynamic_cast<const GameCore::Workflow::Activity*>(transition->get_Trigger().get()) : nullptr;
            if (nested != nullptr && ExitStillToRun(run, nested->get_LastBody())) return true;
        }
    }
    return false;
}
}  // namespace

void Activity::Execute(const GameCore::Workflow::ContextPtr& context) {
    if (OwnsLedger) {
        std::weak_ptr<GameCore::Workflow::WorkflowInstance> run = context->get_Instance();
        std::weak_ptr<Activity> graph = SharedAs<Activity>();
        Ledger_->set_StepsPending([run, graph] {
            const std::shared_ptr<GameCore::Workflow::WorkflowInstance> instance = run.lock();
            const std::shared_ptr<Activity> self = graph.lock();
            return instance != nullptr && self != nullptr && ExitStillToRun(*instance, self->get_LastBody());
        });
    }
    GameCore::Workflow::Activity::Execute(context);
}

void Activity::TakeOverFromEvent(bool loading, bool pursuit) {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    gamecore::Ledger::BuildScope outside(nullptr);  // the undos belong to no graph's run
    gamecore::Ledger& eventLedger = *event->get_Ledger();
    Ledger_->Record({gamecore::Taken::Driver, entrant.get()}, std::make_shared<Components::CleanupAfterEvent>(event, entrant));
    eventLedger.Settle({gamecore::Taken::Driver, entrant.get()});
    if (loading) {
        Ledger_->Record({gamecore::Taken::LoadingScreen}, std::make_shared<GameCore::Activities::Components::EnableLoadingScreen>(false));
        Ledger_->Record({gamecore::Taken::Keyboard}, std::make_shared<GameCore::Activities::Components::EnableKeyboard>(true));
        eventLedger.Settle({gamecore::Taken::LoadingScreen});
    }
    if (pursuit) Ledger_->Record(Components::PursuitLaunched(), GameCore::Activities::Components::KillPursuit::CreateDefault());
}

void Activity::ReleaseEntrant(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>& run) {
    if (WaitingForRun) return;
    // A run being stopped ends the graph's contexts after the runner's close: until it has
    // ended, a step of the graph could still be under way.
    if (run != nullptr && (run->get_IsStopping() || (run->get_IsRunning() && ExitStillToRun(*run, get_LastBody())))) {
        // Listening first: an exit that reaches the engine may end the run at once.
        WaitingForRun = true;
        run->RunEnded.Add<&Activity::OnRunEnded>(SharedAs<Activity>());
        return;
    }
    GiveBackAll();
}

void Activity::OnRunEnded(const std::shared_ptr<GameCore::Workflow::WorkflowInstance>&) { GiveBackAll(); }

void Activity::GiveBackAll() {
    const std::shared_ptr<GameCore::Workflow::WorkflowElement> self = SharedAs<Activity>();  // an undo may let go of the event
    const std::shared_ptr<GameCore::EntrantInfo> entrant = get_Entrant();
    // A graph that cleaned its driver up reached its final state by a path that skipped
    // giving something back (a pursuit ended at once goes straight to "done", past the state
    // that switches the HUD off): it left that undone as surely as a graph the event's end
    // cut short.
    const bool ranToItsEnd = entrant == nullptr || !Ledger_->Holds({gamecore::Taken::Driver, entrant.get()});
    const std::shared_ptr<gamecore::Ledger> ledger = Ledger_;
    ledger->GiveBackAll(
        [&entrant, ranToItsEnd] {
            const std::string name = entrant ? gamecore::TextOrName(*entrant) : std::string();
            if (ranToItsEnd) gamecore::Trace("CS: The graph of {0} ended without giving back all that the event took of its entrant: the rest is released", name);
            else gamecore::Trace("CS: The event ended before the graph of {0} did: its entrant is released", name);
        },
        [this](const std::shared_ptr<gamecore::Undo>& undo, const std::exception& error) {
            gamecore::Trace("CS: {0}: the release step {1} failed: {2}", this, GameCore::Activities::Event::Components::DescribeUndo(*undo),
                            gamecore::DescribeError(error));
            gamecore::GiveBackLater(undo, {get_Event(), get_Entrant()}, GameCore::Activities::Event::Components::UndoText(*undo));
        });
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
