/*
 * Assembles the team escape as a two-state graph in which only the end of the entrants' runner
 * leads from "running" to "done". The set-up steps become the entry of the first state and the
 * tear-down steps the entry of the second, with TearDown_ keeping the latter for a run that never
 * gets there. The shared signal is held from the constructor until the first of close, fault or
 * destruction, with Declared making sure it is given back once.
 */
#include "activities/flows/TeamEscapeFlow.h"

#include <vector>

#include "activities/components/LoadBlackBoards.h"
#include "activities/components/ScriptTriggers.h"
#include "activities/flows/EventFlows.h"
#include "activities/flows/Running.h"
#include "activities/graphs/Activity.h"
#include "activities/graphs/EntrantTeamEscape.h"
#include "bus/Ports.h"
#include "engine/world/BlackBoard.h"
#include "workflow/StateGraph.h"

namespace GameCore::Activities::Event::Modes {

using GameCore::Workflow::ElementPtr;
using GameCore::Workflow::Signal;
namespace Steps = GameCore::Activities::Event::Components;
namespace Graph = GameCore::Activities::Entrant;

namespace {
constexpr uint32_t kFinalStrikeAudio = 0x99d53563;  // the audio board of the final strike
}  // namespace

// A declaration that throws leaves no object, so the destructor doesn't run and the name stays
// with the flow that holds it.
TeamEscapeFlow::TeamEscapeFlow() : AllBustedSignal(Signal::Declare(std::string(kAllBusted))), Declared(true) {}

TeamEscapeFlow::~TeamEscapeFlow() {
    try {
        UndeclareSignal();
    } catch (...) {  // the module is being torn down: there is no table left
    }
}

ElementPtr TeamEscapeFlow::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = EventOf(*this);
    const gamecore::Ledger::BuildScope building(event->get_Ledger());  // the set-up records in the event's ledger
    auto graph = std::make_shared<GameCore::Workflow::Activities::StateGraph>(std::string("TeamEscapeFlow"));
    auto running = std::make_shared<GameCore::Workflow::Activities::State>(std::string("running"));
    auto done = std::make_shared<GameCore::Workflow::Activities::State>(std::string("done"));

    // Every component exists before the first runs: the script listener reads its table of
    // actions and the runner declares its names now.
    std::vector<ElementPtr> setUp = RaceSetUpSteps(event);
    const uint32_t port = Ports::get_Gameplay();
    auto scripts = std::make_shared<Steps::ScriptTriggerListener>(event, port);
    auto finalStrike = std::make_shared<Steps::LoadFinalStrikeBlackboard>(
        event, port, std::vector<GameCore::InternalBlackboardSlot>{{BlackBoardChannel::kBlackBoard_Audio, kFinalStrikeAudio}});
    // "TeamEscape.AllBusted" is left out of this list because the flow has declared it already; a
    // second declaration would throw.
    auto runner = std::make_shared<Steps::Running<Graph::Graphs::EntrantTeamEscape>>(
        event, std::vector<gamecore::NullableString>{"Entrants.Countdown", "Entrants.Loading"});
    std::vector<ElementPtr> tearDown = RaceTearDownSteps(event);
    // Must come before the loop that fills "done", which moves the pointers out and leaves this
    // vector holding nulls.
    TearDown_.Keep(event, tearDown);

    for (ElementPtr& step : setUp) Graph::AddEntry(*running, std::move(step));
    // Both listeners get a transition without a target, so neither can take the graph out of
    // "running".
    Graph::AddListener(*running, scripts);
    Graph::AddListener(*running, finalStrike);
    Graph::AddTransition(*running, "done", runner);
    for (ElementPtr& step : tearDown) Graph::AddEntry(*done, std::move(step));

    graph->set_InitialState(std::string("running"));
    graph->set_FinalState(std::string("done"));
    graph->get_States().push_back(running);
    graph->get_States().push_back(done);
    return graph;
}

void TeamEscapeFlow::Close() {
    UndeclareSignal();
    Mode::Close();
}

void TeamEscapeFlow::Abandon() {
    UndeclareSignal();
    TearDown_.ApplyRemaining(*this, "faulted");
}

void TeamEscapeFlow::UndeclareSignal() {
    if (!Declared) return;
    Declared = false;
    // The flag is cleared before this call, so a later call can't remove the same name once
    // another flow has declared it.
    Signal::Undeclare(AllBustedSignal);
}

}  // namespace GameCore::Activities::Event::Modes
