/*
 * Wires the state graph that carries one entrant through a race. The usual path is countdown,
 * running and raceover, then post for the local player or straight to done for the others. A pause
 * during the countdown diverts the local player to aborted, and some finish reasons lead from
 * running directly to done. All paths meet in done, which releases the car and cleans up. The
 * entrants' graphs meet at two named barriers, so the barrier steps are wired for every entrant,
 * local or not.
 */
#include "activities/graphs/EntrantNormal.h"

#include "activities/components/ChangeBlackBoard.h"
#include "activities/components/Countdown.h"
#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/EntrantLoaded.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/EntrantTicks.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/PostRace.h"
#include "activities/components/RaceControl.h"
#include "activities/components/RouteFollowing.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "bus/Ports.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "types/TutorialSource.h"
#include "workflow/Signal.h"

namespace GameCore::Activities::Entrant::Graphs {

namespace {
namespace World = GameCore::Activities::Components;
namespace Mine = GameCore::Activities::Entrant::Components;
namespace EventSteps = GameCore::Activities::Event::Components;
using namespace GameCore::Workflow::Activities;

constexpr uint32_t kCountdownFlasher = 0x540536ad;
constexpr uint32_t kRaceOverAudio = 0x7a009c63;
const char kLoading[] = "Entrants.Loading";
const char kCountdown[] = "Entrants.Countdown";
}  // namespace

// Some steps act as soon as they are made, as the GPS updater and the barrier waiters do, so
// making one for an entrant that does not need it is not harmless.
GameCore::Workflow::ElementPtr EntrantNormal::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    const bool local = IsLocalPlayer();
    const uint32_t port = Ports::get_Gameplay();
    // The car is read once, so the stop in raceover and the release in done address the same one
    // even if the driver's car changes in between.
    const std::shared_ptr<GameCore::Vehicle> vehicle = entrant->get_Opponent()->get_Vehicle();
    auto graph = MakeGraph("OpponentNormal: {0}", {"initial", "countdown", "running", "raceover", "post", "aborted", "done"});
    auto& initial = StateOf(*graph, "initial");
    auto& countdown = StateOf(*graph, "countdown");
    auto& running = StateOf(*graph, "running");
    auto& raceover = StateOf(*graph, "raceover");
    auto& post = StateOf(*graph, "post");
    auto& aborted = StateOf(*graph, "aborted");
    auto& done = StateOf(*graph, "done");

    // Placed twice: in running, and in the local player's aborted state (a graph enters
    // one of the two, never both).
    auto release = std::make_shared<Mine::LockEntrant>(event, entrant, false);
    auto hudOff = std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Dispose);
    auto arbitrate = std::make_shared<Mine::ArbitrateWithServer>(event, entrant);
    // Each of these gives back what a step took (see Activity): what a graph cut short by
    // the event's end has not given back, its ledger does.
    TakeOverFromEvent(true);
    auto keyboard = std::make_shared<World::EnableKeyboard>(true);
    auto hideLoading = std::make_shared<World::EnableLoadingScreen>(false);
    auto letGo = std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Release);
    auto cleanup = std::make_shared<Mine::CleanupAfterEvent>(event, entrant);
    auto screen = std::make_shared<Mine::PostEventScreen>(event, entrant, port);

    AddImmediate(initial, "countdown");

    AddEntry(countdown, std::make_shared<Mine::LockEntrant>(event, entrant, true));
    AddEntry(countdown, std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Enable));
    AddEntry(countdown, std::make_shared<Mine::PrepareScoringMethod>(event, entrant));
    AddEntry(countdown, std::make_shared<Mine::EntrantLoaded>(event, entrant, std::string(kLoading)));
    AddEntry(countdown, keyboard);
    AddEntry(countdown, hideLoading);
    AddEntry(countdown, std::make_shared<Mine::HandleTutorial>(event, entrant, static_cast<uint32_t>(TutorialSource::kTutorialSource_Race)));
    if (local) AddEntry(countdown, std::make_shared<EventSteps::LoadBlackBoards>(event, kBlackBoardFlag_Countdown));
    AddTransition(countdown, "running", std::make_shared<Mine::Countdown>(event, entrant, kCountdownFlasher));
    if (local) AddTransition(countdown, "aborted", std::make_shared<EventSteps::PauseDetected>(event));
    AddExit(countdown, std::make_shared<Mine::TryPerfectLaunch>(event, entrant));
    // Set, wait, unset: the entrant reports itself ready, waits for the others, then withdraws its
    // signal. These exits run whichever trigger ends the countdown, so a local player who pauses
    // still signals and does not hold up the other graphs. Launch follows the barrier so that no
    // car launches ahead of it.
    AddExit(countdown, std::make_shared<SetSignal>(std::string(kCountdown)));
    AddExit(countdown, std::make_shared<WaitAll>(std::string(kCountdown)));
    AddExit(countdown, std::make_shared<UnSetSignal>(std::string(kCountdown)));
    AddExit(countdown, std::make_shared<Mine::Launch>(event, entrant));

    AddEntry(running, release);
    if (local) AddEntry(running, std::make_shared<EventSteps::LoadBlackBoards>(event, kBlackBoardFlag_Running));
    AddListener(running, std::make_shared<Mine::RoutingTriggered>(event, entrant, port));
    AddListener(running, std::make_shared<Mine::OnUpdateTick>(event, entrant));
    AddListener(running, std::make_shared<Mine::EntrantInterupt>(event, entrant, port, FinishReason::kReason_TimedOut));
    AddListener(running, std::make_shared<Mine::EntrantExtrapolate>(event, entrant, port));
    AddListener(running, std::make_shared<Mine::EntrantDisconnected>(event, entrant));
    AddListener(running, std::make_shared<Mine::SynchronizeOnReceive<Messages::OnTriggerEnter>>(event, entrant, port));
    AddListener(running, std::make_shared<Mine::SynchronizeOnReceive<Messages::OnTriggerExit>>(event, entrant, port));
    // This mask has every bit but 0x1000; the next has 0x1000, 0x8 and 0x2. A reason of 0x1000
    // shares no bit with the first and matches the second, so it goes straight to done, with no
    // stop and no post-race screen. Bits 0x2 and 0x8 are in both masks.
    AddTransition(running, "raceover", std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(0xffffefff)));
    AddTransition(running, "done", std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(0x100a)));
    if (local) {
        AddListener(running, std::make_shared<Mine::WrongWayNotification>(event, entrant));
        auto gps = std::make_shared<Mine::NavigateToGPSUpdater>(event, entrant, port);
        // A pause in the countdown means running is never entered and this updater never runs, yet
        // its guidance has already started; keeping it here lets StopGuidance end it.
        KeepGuidance(gps);
        AddListener(running, gps);
    }
    // These exits run on both ways out of running. The entrant is concluded before the entrants
    // are sorted, and reported only after that.
    AddExit(running, std::make_shared<Mine::Conclude>(event, entrant));
    AddExit(running, std::make_shared<EventSteps::SortEntrants>(event));
    AddExit(running, std::make_shared<Mine::ReportEntrantFinished>(event, entrant));
    AddExit(running, hudOff);
    if (local) AddExit(running, arbitrate);

    AddEntry(raceover, std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Stop));
    if (local) AddEntry(raceover, std::make_shared<World::ChangeBlackBoard>(BlackBoardChannel::kBlackBoard_Audio, kRaceOverAudio));
    // Without a trigger in post, which only the local player's graph has, another entrant sent
    // there would never leave it.
    AddImmediate(raceover, local ? "post" : "done");

    if (local) AddTransition(post, "done", screen);

    // A pause skips running altogether, so this state does what running's entry and exit would
    // have done: arbitrate, unlock the car, remove the gadgets. The finish reason is set first so
    // that it stands when arbitration runs.
    if (local) {
        AddEntry(aborted, std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_PauseDetected));
        AddEntry(aborted, arbitrate);
        AddEntry(aborted, release);
        AddEntry(aborted, hudOff);
    }
    AddImmediate(aborted, "done");

    if (local) AddEntry(done, std::make_shared<EventSteps::AbortEvent>(event));
    // Clean-up comes last because the driver's preparation is among the oldest things taken, and
    // what was taken later is given back before it.
    AddEntry(done, letGo);
    AddEntry(done, cleanup);
    return graph;
}

}  // namespace GameCore::Activities::Entrant::Graphs
