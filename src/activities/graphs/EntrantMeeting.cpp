/*
 * Wires the state graph that carries one entrant through a meeting; the steps made here run later,
 * when the workflow schedules the graph. Control goes from initial to running to done, with no
 * branch and no way back. What was taken for the entrant is returned along that path: the keyboard
 * and the loading screen once loading is over, the car's lock on entering running, the gadgets on
 * leaving it.
 */
#include "activities/graphs/EntrantMeeting.h"

#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/EntrantLoaded.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/EntrantTicks.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/PostRace.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"

namespace GameCore::Activities::Entrant::Graphs {

namespace {
namespace World = GameCore::Activities::Components;
namespace Mine = GameCore::Activities::Entrant::Components;
namespace EventSteps = GameCore::Activities::Event::Components;
// Every bit is set, so the cast gives -1 and no finish reason is left out.
constexpr auto kAnyReason = Reasons(0xffffffffu);
}  // namespace

GameCore::Workflow::ElementPtr EntrantMeeting::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    auto graph = MakeGraph("EntrantMeeting: {0}", {"initial", "running", "done"});
    auto& initial = StateOf(*graph, "initial");
    auto& running = StateOf(*graph, "running");
    auto& done = StateOf(*graph, "done");

    // Each of these gives back what a step took (see Activity): what a graph cut short by
    // the event's end has not given back, its ledger does.
    TakeOverFromEvent(true);
    auto keyboard = std::make_shared<World::EnableKeyboard>(true);
    auto hideLoading = std::make_shared<World::EnableLoadingScreen>(false);
    auto release = std::make_shared<Mine::LockEntrant>(event, entrant, false);
    auto hudOff = std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Dispose);
    auto letGo = std::make_shared<World::OverrideVehicleControl>(entrant->get_Opponent()->get_Vehicle(), ::Control::Release);
    auto cleanup = std::make_shared<Mine::CleanupAfterEvent>(event, entrant);

    AddEntry(initial, std::make_shared<Mine::LockEntrant>(event, entrant, true));
    AddEntry(initial, std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Enable));
    AddEntry(initial, std::make_shared<Mine::PrepareScoringMethod>(event, entrant));
    // The barrier stands before the keyboard and loading screen steps, so the player gets neither
    // back until every entrant has loaded.
    AddEntry(initial, std::make_shared<Mine::EntrantLoaded>(event, entrant, std::string("Entrants.Loading")));
    AddEntry(initial, keyboard);
    AddEntry(initial, hideLoading);
    AddEntry(initial, std::make_shared<EventSteps::LoadBlackBoards>(event, kBlackBoardFlag_Running));
    AddImmediate(initial, "running");

    AddEntry(running, release);
    // The listener moves nothing itself: the reason it gives a disconnected driver completes the
    // trigger below, and the exits run as for any other end.
    AddListener(running, std::make_shared<Mine::EntrantDisconnected>(event, entrant));
    AddTransition(running, "done", std::make_shared<Mine::EntrantFinished>(event, entrant, kAnyReason));
    AddExit(running, std::make_shared<Mine::ArbitrateWithServer>(event, entrant));
    AddExit(running, hudOff);

    AddEntry(done, letGo);
    AddEntry(done, cleanup);
    return graph;
}

}  // namespace GameCore::Activities::Entrant::Graphs
