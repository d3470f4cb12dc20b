/*
 * Builds the graph that takes one entrant through a team escape, from the countdown to the
 * clean-up. Most elements are made for every entrant and IsLocalPlayer decides which are placed,
 * so a copy of another player runs fewer steps over the same states. The race ends indirectly:
 * listeners such as the time limit only set a finish reason, the nested EntrantPursuitSubgraph
 * sees it and completes, and that completion moves the graph to "raceover". There the reason is
 * examined again to choose the path, and all paths meet in "done".
 */
#include "activities/graphs/EntrantTeamEscape.h"

#include "activities/graphs/EntrantPursuitSubgraph.h"

#include <string>

#include "activities/components/ChangeBlackBoard.h"
#include "activities/components/Countdown.h"
#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/EntrantLoaded.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/EntrantTicks.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/FlasherSteps.h"
#include "activities/components/Pursuit.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/Police.h"
#include "activities/components/PostRace.h"
#include "activities/components/RaceControl.h"
#include "activities/components/Respawn.h"
#include "activities/components/RouteFollowing.h"
#include "activities/components/ScriptTriggers.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "activities/components/Timer.h"
#include "bus/Ports.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "engine/world/Gameplay.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Flashers.h"
#include "gameplay/Opponent.h"
#include "workflow/Arguments.h"
#include "workflow/Sequence.h"
#include "workflow/Signal.h"

namespace GameCore::Activities::Entrant::Graphs {

namespace {
namespace World = GameCore::Activities::Components;
namespace Mine = GameCore::Activities::Entrant::Components;
namespace EventSteps = GameCore::Activities::Event::Components;
using namespace GameCore::Workflow::Activities;
using GameCore::Workflow::ElementPtr;
using GameCore::Workflow::InArgument;
using GameCore::Workflow::InArgumentHandler;
using GameCore::Workflow::OutArgument;

constexpr uint32_t kCountdownFlasher = 0x08304717;
constexpr uint32_t kTimeWarningAudio = 0x5856869b;
constexpr uint32_t kTimeWarningFlasher = 0x2d32f09d;  // formatted with the urgent time
// The three names are keys of signals shared between graphs. The last must stay equal to the
// literal in EntrantPursuitSubgraph.cpp, which counts the entrants that the wait here looks for.
const char kLoading[] = "Entrants.Loading";
const char kCountdown[] = "Entrants.Countdown";
const char kAllBusted[] = "TeamEscape.AllBusted";
}  // namespace

float EntrantTeamEscape::GetTimeUntilUrgent() {
    GameCore::Event& event = gamecore::Deref(RequireEvent().get(), "event");
    Attrib::Gen::gameplay& record = gamecore::Deref(event.get_Attributes().get(), "the event's record");
    // With a limit of 300 and an urgent time of 30 the result is 270; with a limit of 20 and the
    // same urgent time it is -10.
    return record.get_TimeLimit() - record.get_TimerUrgentTime();
}

GameCore::Workflow::ElementPtr EntrantTeamEscape::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    const bool local = IsLocalPlayer();
    const uint32_t port = Ports::get_Gameplay();
    auto graph = MakeGraph("EntrantTeamEscape: {0}",
                           {"initial", "countdown", "running", "raceover", "crossedfinish", "post", "done"});
    auto& initial = StateOf(*graph, "initial");
    auto& countdown = StateOf(*graph, "countdown");
    auto& running = StateOf(*graph, "running");
    auto& raceover = StateOf(*graph, "raceover");
    auto& crossedfinish = StateOf(*graph, "crossedfinish");
    auto& post = StateOf(*graph, "post");
    auto& done = StateOf(*graph, "done");

    // What each step takes is given back by a step of the graph's run, or by its ledger
    // when the run does not get there (see Activity).
    TakeOverFromEvent(true);

    // initial
    AddEntry(initial, std::make_shared<Mine::AssignPursuitEscalation>(event, entrant));
    // The escalation is assigned as an entry step, so it is in place before the countdown state
    // begins.
    AddImmediate(initial, "countdown");

    // countdown: every element is made for every entrant; the releasing lock is also the
    // entry of "running" in the graphs of others.
    auto lock = std::make_shared<Mine::LockEntrant>(event, entrant, true);
    auto hudOn = std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Enable);
    auto prepare = std::make_shared<Mine::PrepareScoringMethod>(event, entrant);
    // This is the loading barrier of the entry steps. What stands after it in the list, the
    // keyboard and the removal of the loading screen, has to wait until loading is over.
    auto loaded = std::make_shared<Mine::EntrantLoaded>(event, entrant, std::string(kLoading));
    auto keyboard = std::make_shared<World::EnableKeyboard>(true);
    auto hideLoading = std::make_shared<World::EnableLoadingScreen>(false);
    auto runningBoards = std::make_shared<EventSteps::LoadBlackBoards>(event, kBlackBoardFlag_Running);
    auto count = std::make_shared<Mine::Countdown>(event, entrant, kCountdownFlasher);
    auto perfectLaunch = std::make_shared<Mine::TryPerfectLaunch>(event, entrant);
    auto arrive = std::make_shared<SetSignal>(std::string(kCountdown));
    auto startBarrier = std::make_shared<WaitAll>(std::string(kCountdown));
    auto leave = std::make_shared<UnSetSignal>(std::string(kCountdown));
    auto launch = std::make_shared<Mine::Launch>(event, entrant);
    auto release = std::make_shared<Mine::LockEntrant>(event, entrant, false);
    // The entrant is locked first, so it is held in place while the HUD, the scoring and the
    // loading barrier are dealt with.
    for (const ElementPtr& step : {ElementPtr(lock), ElementPtr(hudOn), ElementPtr(prepare), ElementPtr(loaded), ElementPtr(keyboard),
                                   ElementPtr(hideLoading)})
        AddEntry(countdown, step);
    if (local) AddEntry(countdown, runningBoards);
    AddTransition(countdown, "running", count);
    // Placed ahead of the start barrier, so the launch is judged when this entrant's own countdown
    // ends and not after a wait for the others.
    if (local) AddExit(countdown, perfectLaunch);
    // The order matters: an entrant that waited before arriving would hold the barrier shut for
    // itself. With four entrants expected, the fourth arrival opens it; each then withdraws its
    // own arrival, launches and is unlocked.
    for (const ElementPtr& step : {ElementPtr(arrive), ElementPtr(startBarrier), ElementPtr(leave), ElementPtr(launch), ElementPtr(release)})
        AddExit(countdown, step);

    // running: every element is made for every entrant (the all-busted waiter counts every
    // graph, the script listener reads its table, the GPS points at the route's start);
    // the local test only chooses which are placed.
    auto routing = std::make_shared<Mine::RoutingTriggered>(event, entrant, port);
    // Finished entrants count in this signal too. With three entrants, two watching and one
    // already finished complete the wait, and the second step then gives this entrant the busted
    // reason, which ends its pursuit phase.
    auto allBusted = SequenceOf({std::make_shared<WaitAll>(std::string(kAllBusted)),
                                 std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_Busted, true)});
    auto update = std::make_shared<Mine::OnUpdateTick>(event, entrant);
    auto interupt = std::make_shared<Mine::EntrantInterupt>(event, entrant, port, FinishReason::kReason_TimedOut);
    auto extrapolate = std::make_shared<Mine::EntrantExtrapolate>(event, entrant, port);
    auto disconnected = std::make_shared<Mine::EntrantDisconnected>(event, entrant);
    auto finishedFlasher = std::make_shared<Mine::EntrantFinishedFlasher>(event, entrant);
    auto wrongWay = std::make_shared<Mine::WrongWayNotification>(event, entrant);
    auto gps = std::make_shared<Mine::NavigateToGPSUpdater>(event, entrant, port);
    KeepGuidance(gps);
    const std::shared_ptr<Attrib::Gen::gameplay> record = event->get_Attributes();
    Attrib::Gen::gameplay& attributes = gamecore::Deref(record.get(), "the event's record");
    // The timer starts with the race, as the sequence is a listener of "running". The getter is
    // bound rather than called, so the limit is read from the record when the timer asks for it.
    // Expiry only records a reason; the pursuit phase does the leaving.
    auto timeLimit = SequenceOf({
        std::make_shared<World::Timer>(std::make_shared<InArgument<float>>(
            InArgumentHandler<float>::Bind<&Attrib::Gen::gameplay::get_TimeLimit>(record))),
        std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_TimeLimitExpired),
    });
    // Constructed before the checkpoint selector, whose outputs are bound to this object's
    // variables in the lines below.
    auto pursuit = std::make_shared<EntrantPursuitSubgraph>(event, entrant);
    auto scripts = std::make_shared<Mine::ScriptTriggerListener>(event, entrant, port);
    auto respawnPoint = std::make_shared<Mine::RespawnCheckpointSelector>(event, entrant, port);
    // Each checkpoint choice goes straight into the subgraph's variables. The subgraph overwrites
    // them with the team-mate's position when a busted local player stops watching.
    respawnPoint->set_Position(std::make_shared<Mine::VectorOutArgument>(pursuit->RespawnPosition));
    respawnPoint->set_Direction(std::make_shared<Mine::VectorOutArgument>(pursuit->RespawnDirection));
    respawnPoint->set_Speed(std::make_shared<OutArgument<float>>(pursuit->RespawnSpeed));
    auto conclude = std::make_shared<Mine::Conclude>(event, entrant);
    auto sort = std::make_shared<EventSteps::SortEntrants>(event);
    auto report = std::make_shared<Mine::ReportEntrantFinished>(event, entrant);
    auto hudOff = std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Dispose);
    auto arbitrate = std::make_shared<Mine::ArbitrateWithServer>(event, entrant);
    auto killPursuit = World::KillPursuit::CreateDefault();
    // Waits for the limit minus the urgent time, then changes the audio blackboard and shows the
    // message. With a limit of 300 and an urgent time of 30 it fires after 270 seconds. The wait
    // is computed when the timer asks, but the number in the message is formatted now, while the
    // body is built.
    auto timeWarning = SequenceOf({
        std::make_shared<World::Timer>(std::make_shared<InArgument<float>>(
            InArgumentHandler<float>::Bind<&EntrantTeamEscape::GetTimeUntilUrgent>(SharedAs<EntrantTeamEscape>()))),
        std::make_shared<World::ChangeBlackBoard>(BlackBoardChannel::kBlackBoard_Audio, kTimeWarningAudio),
        std::make_shared<Mine::DisplayFlasher>(
            event, entrant, std::make_shared<FormattedFlasher>(kTimeWarningFlasher, gamecore::Format("{0}", attributes.get_TimerUrgentTime()))),
    });
    auto copRegions = std::make_shared<Mine::CopRegions>(event, entrant);
    // These six forward the local player's messages and are placed for it alone. On the other
    // machines the copy of this entrant is moved between its pursuit states by the messages
    // received, so it has nothing of its own to forward.
    auto syncEngaged = std::make_shared<Mine::SynchronizeOnReceive<Messages::OnPursuitEngaged>>(event, entrant, port);
    auto syncCooldown = std::make_shared<Mine::SynchronizeOnReceive<Messages::OnPursuitCooldown>>(event, entrant, port);
    auto syncEvaded = std::make_shared<Mine::SynchronizeOnReceive<Messages::OnPursuitEvaded>>(event, entrant, port);
    auto syncBusted = std::make_shared<Mine::SynchronizeOnReceive<Messages::OnPursuitBusted>>(event, entrant, port);
    auto syncEnter = std::make_shared<Mine::SynchronizeOnReceive<Messages::OnTriggerEnter>>(event, entrant, port);
    auto syncExit = std::make_shared<Mine::SynchronizeOnReceive<Messages::OnTriggerExit>>(event, entrant, port);
    auto notSpectatable = std::make_shared<Mine::SetOpponentStatus>(event, entrant, OpponentStatus::kOpponent_NotSpectatable, true);
    auto suddenDeath = std::make_shared<EventSteps::ActivateSuddenDeath>(event);

    if (local) {
        for (const ElementPtr& listener : {ElementPtr(syncEngaged), ElementPtr(syncCooldown), ElementPtr(syncEvaded), ElementPtr(syncBusted),
                                           ElementPtr(syncEnter), ElementPtr(syncExit), ElementPtr(scripts), ElementPtr(respawnPoint)})
            AddListener(running, listener);
    } else {
        AddEntry(running, release);
    }
    // Placed for every entrant: routing, the update tick and the handling of interruption,
    // extrapolation and disconnection are needed for copies as much as for the local player.
    for (const ElementPtr& listener : {ElementPtr(routing), ElementPtr(update), ElementPtr(interupt), ElementPtr(extrapolate), ElementPtr(disconnected)})
        AddListener(running, listener);
    if (!local) AddListener(running, finishedFlasher);
    AddListener(running, allBusted);
    AddListener(running, timeLimit);
    if (local) {
        for (const ElementPtr& listener : {ElementPtr(timeWarning), ElementPtr(wrongWay), ElementPtr(gps), ElementPtr(copRegions)})
            AddListener(running, listener);
    }
    // The only way out: the pursuit phase ends once the entrant has a finish reason.
    AddTransition(running, "raceover", pursuit);
    // The local player's arbitration comes ahead of the shared exit steps, so it runs before the
    // entrant is concluded and its finish reported.
    if (local) {
        AddExit(running, notSpectatable);
        AddExit(running, arbitrate);
    }
    // The entrants are sorted after this one is concluded and before its finish is reported, so
    // the report follows the new order. The HUD is disposed of after that.
    for (const ElementPtr& step : {ElementPtr(conclude), ElementPtr(sort), ElementPtr(report), ElementPtr(hudOff)}) AddExit(running, step);
    // The last exit step: the police pursuit is ended only once the result has been dealt with.
    if (local) AddExit(running, killPursuit);

    // raceover: the reason that ended the race chooses the way on.
    auto stop = std::make_shared<World::OverrideVehicleControl>(entrant->get_Opponent()->get_Vehicle(), ::Control::Stop);
    // The three masks together cover all 32 bits, so whatever reason ended the race has a way out
    // of this state. They are not disjoint: 0x4 is only in the first and 0x1000 only in the third,
    // but 0x8 is in the second and third, and 0x2 is in all three. Check all of them together
    // before changing one.
    auto crossed = std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(0x6));
    auto finished = std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(0xffffeffb));
    auto aborted = std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(0x100a));
    // Only the local player's car is stopped here; the override stays on until the release in
    // "done".
    if (local) AddEntry(raceover, stop);
    AddTransition(raceover, "crossedfinish", crossed);
    AddTransition(raceover, "post", finished);
    // This path goes round both "crossedfinish" and "post", so it brings neither sudden death nor
    // the post-race screen, nor the abort of the remaining entrants.
    AddTransition(raceover, "done", aborted);

    // crossedfinish: the first crossing of the event puts it into sudden death.
    AddEntry(crossedfinish, suddenDeath);
    AddImmediate(crossedfinish, "post");

    // post: the local player's post-race screen; leaving it aborts everyone still racing.
    auto screen = std::make_shared<Mine::PostEventScreen>(event, entrant, port);
    auto abortRest = std::make_shared<EventSteps::AbortEvent>(event);
    if (local) {
        // The screen itself is the trigger, so the local graph stays in "post" until it completes,
        // and only then does the exit step abort the rest. Other entrants do not wait for it and
        // go on to their clean-up at once.
        AddTransition(post, "done", screen);
        AddExit(post, abortRest);
    } else {
        AddImmediate(post, "done");
    }

    // done
    auto letGo = std::make_shared<World::OverrideVehicleControl>(entrant->get_Opponent()->get_Vehicle(), ::Control::Release);
    auto cleanup = std::make_shared<Mine::CleanupAfterEvent>(event, entrant);
    AddEntry(done, letGo);
    // Comes after the release, so the car is handed back before the entrant is cleaned up.
    AddEntry(done, cleanup);

    return graph;
}

}  // namespace GameCore::Activities::Entrant::Graphs
