/*
 * Builds the state graph of one entrant's pursuit phase: first the elements that several states
 * share, then the entries, transitions, listeners and exits of each state. Pursuit messages move
 * the graph through the chase, while one watcher of finish reasons stands in every state from the
 * chase to the respawn and leads to "post". The local player's respawn data passes through the
 * shared variables, written on leaving "spectate" and read on entering "ghost"; a copy of another
 * player gets only the team-mate's persona, from the respawn message. Steps are added in the order
 * they depend on each other.
 */
#include "activities/graphs/EntrantPursuitSubgraph.h"

#include "activities/components/EntrantSetup.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/FlasherSteps.h"
#include "activities/components/FreeRoamWaits.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/Police.h"
#include "activities/components/Pursuit.h"
#include "activities/components/RaceControl.h"
#include "activities/components/Respawn.h"
#include "activities/components/WatchCamera.h"
#include "activities/components/Strikes.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "activities/components/Timer.h"
#include "bus/Ports.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Flashers.h"
#include "gameplay/Opponent.h"
#include "types/OpponentStatus.h"
#include "types/Vector3.h"
#include "workflow/Signal.h"

namespace GameCore::Activities::Entrant::Graphs {

namespace {
namespace World = GameCore::Activities::Components;
namespace Mine = GameCore::Activities::Entrant::Components;
namespace EventSteps = GameCore::Activities::Event::Components;
using namespace GameCore::Workflow::Activities;
using GameCore::Workflow::InArgument;
using GameCore::Workflow::InArgumentHandler;
using GameCore::Workflow::OutArgument;

// All 32 bits are set, so a watcher built with this mask reacts to whatever reason is recorded.
constexpr auto kAnyReason = Reasons(0xffffffffu);
// This and the next constant are keys into the event's record, not durations; Seconds and
// EventSeconds turn them into times.
constexpr uint32_t kSpectateTime = 0xe9cc1dd3;  // seconds watching before the respawn
constexpr uint32_t kGhostTime = 0xa4f8ec09;     // seconds as a ghost after it
constexpr uint32_t kBustedPlayerFlasher = 0x994785e5;  // "{0} busted", shown for another player
const char kAllBusted[] = "TeamEscape.AllBusted";
const char kPursuitSlot[] = "BEHAVIOR_GAMEPLAY_PURSUIT";
const char kPursuitBehavior[] = "PursuitMonitorBehavior";
const char kPursuitBar[] = "TeamEscapePursuitBarGadget";

/// A duration of the event's record in seconds, 0.0 when the record lacks it.
float Seconds(const std::shared_ptr<Data::Collection>& record, uint32_t key) {
    return gamecore::attrib::ReadSingle(gamecore::Deref(record, "the event's attributes").GetInternalCollection(), key);
}

/// The same, read anew each time the argument is asked; the record is held weakly, as the
/// event owns it.
std::shared_ptr<InArgument<float>> EventSeconds(const std::shared_ptr<Data::Collection>& record, uint32_t key) {
    std::weak_ptr<Data::Collection> weak = record;
    // The lambda locks the record only for the length of one read, so an argument kept by a timer
    // does not prolong the record's life.
    return std::make_shared<InArgument<float>>(
        InArgumentHandler<float>(std::function<float()>([weak, key]() { return Seconds(weak.lock(), key); })));
}
}  // namespace

// The variables are made here and not in CreateBody because EntrantTeamEscape binds its checkpoint
// selector to position, direction and speed as soon as the subgraph is constructed, before any
// body exists.
EntrantPursuitSubgraph::EntrantPursuitSubgraph(const std::shared_ptr<GameCore::Event>& event,
                                               const std::shared_ptr<GameCore::EntrantInfo>& entrant)
    : Activity(event, entrant),
      RespawnPosition(std::make_shared<GameCore::Workflow::Variable<std::shared_ptr<UMath::Vector3>>>()),
      RespawnDirection(std::make_shared<GameCore::Workflow::Variable<std::shared_ptr<UMath::Vector3>>>()),
      SpectatePersona(std::make_shared<GameCore::Workflow::Variable<int64_t>>()),
      RespawnSpeed(std::make_shared<GameCore::Workflow::Variable<float>>()),
      BustedFlasher(std::make_shared<GameCore::TeamEscapeBustedFlasher>()),
      FreeBehavior(std::make_shared<Mine::ReleaseBehavior>(event, entrant, std::string(kPursuitSlot))) {}

EntrantPursuitSubgraph::~EntrantPursuitSubgraph() = default;

GameCore::Workflow::ElementPtr EntrantPursuitSubgraph::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    const bool local = IsLocalPlayer();
    const uint32_t port = Ports::get_Gameplay();
    GameCore::Opponent& opponent = gamecore::Deref(entrant->get_Opponent(), "the entrant's driver");
    // Taken once, while the body is built: the steps that stop and release the car both act on
    // this vehicle.
    const std::shared_ptr<GameCore::Vehicle> vehicle = opponent.get_Vehicle();
    const std::shared_ptr<Data::Collection>& record = event->get_Attributes();
    // Transitions name their target by string, so each target used below must be spelled as it is
    // in this list.
    auto graph = MakeGraph("OpponentPursuitSubgraph: {0}",
                           {"initial", "inpursuit", "cooldown", "eluded", "busted", "spectate", "ghost", "post", "done"});
    auto& initial = StateOf(*graph, "initial");
    auto& inpursuit = StateOf(*graph, "inpursuit");
    auto& cooldown = StateOf(*graph, "cooldown");
    auto& eluded = StateOf(*graph, "eluded");
    auto& busted = StateOf(*graph, "busted");
    auto& spectate = StateOf(*graph, "spectate");
    auto& ghost = StateOf(*graph, "ghost");
    auto& post = StateOf(*graph, "post");

    // Shared between states. None runs twice at once: a state's unfired triggers are
    // cancelled before the next state arms its own, and none stands both in an exit and in
    // the entry of a state that can follow it.
    auto engaged = std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitEngaged>>(event, entrant, port);
    // One element serves all three chase states, so a bust leads to "busted" from "eluded" as well
    // as from "inpursuit" and "cooldown".
    auto bust = std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitBusted>>(event, entrant, port);
    auto finished = std::make_shared<Mine::EntrantFinished>(event, entrant, kAnyReason);
    // Each entry that counts up is undone by an exit that counts down, except in "post". A bust
    // followed by a respawn takes this entrant's share through 1, 0, 1, 0; a finish leaves it at 1
    // for good, which lets the enclosing graph's wait for all entrants complete.
    auto countUp = std::make_shared<SetSignal>(std::string(kAllBusted));
    auto countDown = std::make_shared<UnSetSignal>(std::string(kAllBusted));
    // Set on entering "busted" and kept through "spectate"; the entry of "ghost" clears it again,
    // and "post" sets it once more.
    auto hidden = std::make_shared<Mine::SetOpponentStatus>(event, entrant, OpponentStatus::kOpponent_NotSpectatable, true);
    auto barOff = std::make_shared<Mine::EnableGadget>(event, entrant, kPursuitBar, GadgetToggle::Disable);

    // The bust cycle's steps. Building the two that write the shared variables resets them,
    // so every run of the subgraph starts with no team-mate and no respawn point.
    auto target = std::make_shared<EventSteps::GetSpectateTargetPosition>(event);
    // These outputs are the variables the enclosing graph's checkpoint selector also writes, so
    // the last writer before the warp decides where the car comes back.
    target->set_PersonaId(std::make_shared<OutArgument<int64_t>>(SpectatePersona));
    target->set_Position(std::make_shared<OutArgument<std::shared_ptr<UMath::Vector3>>>(RespawnPosition));
    target->set_Direction(std::make_shared<OutArgument<std::shared_ptr<UMath::Vector3>>>(RespawnDirection));
    target->set_Speed(std::make_shared<OutArgument<float>>(RespawnSpeed));
    // For a copy of another player this takes the place of the target step: the persona comes out
    // of the received message, and copyRoute then works alike for both kinds of entrant.
    auto respawned =
        std::make_shared<Mine::WaitForRespawnMessage>(event, entrant, port, std::make_shared<OutArgument<int64_t>>(SpectatePersona));
    auto warp = std::make_shared<Mine::WarpTo>(event, entrant);
    // The arguments are bound to the variables, not to their present contents, which are still
    // unset while the body is built.
    warp->set_Position(std::make_shared<InArgument<std::shared_ptr<UMath::Vector3>>>(RespawnPosition));
    warp->set_Direction(std::make_shared<InArgument<std::shared_ptr<UMath::Vector3>>>(RespawnDirection));
    warp->set_Speed(std::make_shared<InArgument<float>>(RespawnSpeed));
    auto copyRoute = std::make_shared<Mine::CopyRoutingState>(event, entrant, std::make_shared<InArgument<int64_t>>(SpectatePersona));
    // The flasher wants milliseconds, so 5 seconds become 5000. The value is fixed while building,
    // whereas the timer that ends "spectate" reads the same key when it is asked.
    auto respawnFlasher = std::make_shared<GameCore::RespawnFlasher>(Seconds(record, kSpectateTime) * 1000.0f);

    if (local) {
        // Loads into the slot that FreeBehavior was constructed with, so the release in "post"
        // gives back this behaviour.
        AddEntry(initial, std::make_shared<Mine::LoadBehavior>(event, entrant, std::string(kPursuitSlot), std::string(kPursuitBehavior)));
        AddEntry(initial, std::make_shared<EventSteps::LaunchPursuitByEventHeat>(event));
    }
    AddImmediate(initial, "inpursuit");

    // Runs on every entry to this state: at the start, after a cool-down or an escape, and when
    // the ghost time is over.
    if (local) AddEntry(inpursuit, std::make_shared<World::ReinitiatePursuit>());
    AddTransition(inpursuit, "cooldown", std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitCooldown>>(event, entrant, port));
    AddTransition(inpursuit, "busted", bust);
    AddTransition(inpursuit, "post", finished);

    AddTransition(cooldown, "inpursuit", engaged);
    // Evading does not finish the entrant here; it only moves to "eluded", from which the chase
    // can start again.
    AddTransition(cooldown, "eluded", std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitEvaded>>(event, entrant, port));
    AddTransition(cooldown, "busted", bust);
    AddTransition(cooldown, "post", finished);

    // There are two ways back into the chase: a pursuit requested because of a collision, or the
    // entrant's own engaged message.
    AddTransition(eluded, "inpursuit", std::make_shared<World::PursuitRequested>(port, PursuitInstigator::kInstigator_Collision));
    AddTransition(eluded, "inpursuit", engaged);
    AddTransition(eluded, "busted", bust);
    AddTransition(eluded, "post", finished);

    // With a strike left the strike wait ends first and cancels the finish before it runs;
    // without one the finish sets the reason and the wait on it wins.
    AddEntry(busted, countUp);
    AddEntry(busted, hidden);
    AddTransition(busted, "spectate", std::make_shared<Mine::WaitForAvailableStrike>(event, entrant, port));
    AddListener(busted, std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_Busted));
    // The same watcher also takes a reason set from outside, such as the enclosing graph's time
    // limit running out during this state.
    AddTransition(busted, "post", finished);
    AddExit(busted, countDown);

    AddEntry(spectate, countUp);
    // The matching release is in the entry of "ghost". If the entrant finishes while watching,
    // that state is skipped and the enclosing graph releases the car in its "done" state.
    AddEntry(spectate, std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Stop));
    if (local) {
        // The spectate time runs from the dismissal of the busted message.
        AddEntry(spectate, barOff);
        AddEntry(spectate, std::make_shared<Mine::DisplayFlasher>(event, entrant, BustedFlasher, true));
        AddEntry(spectate, std::make_shared<Mine::SetCamera>(event, entrant, std::string("QyActionSpectate")));
        AddEntry(spectate, std::make_shared<Mine::HideFlasher>(event, entrant, BustedFlasher));
        // Shown last, since its length is the spectate time and it should run together with the
        // timer below.
        AddEntry(spectate, std::make_shared<Mine::DisplayFlasher>(event, entrant, respawnFlasher));
        AddTransition(spectate, "ghost", std::make_shared<World::Timer>(EventSeconds(record, kSpectateTime)));
    } else {
        auto named = std::make_shared<GameCore::FormattedFlasher>(kBustedPlayerFlasher, opponent.get_OpponentName());
        AddEntry(spectate, std::make_shared<Mine::DisplayFlasher>(event, entrant, named));
        // A copy has no timer of its own here; it waits for the message the local player's graph
        // sends on leaving this state, so it follows the owner's timing.
        AddTransition(spectate, "ghost", respawned);
    }
    AddTransition(spectate, "post", finished);
    if (local) {
        // The team-mate is recorded before the message names it and before the ghost
        // entry warps to it and copies its route.
        AddExit(spectate, target);
        AddExit(spectate,
                std::make_shared<Mine::SendRespawnMessage>(event, entrant, std::make_shared<InArgument<int64_t>>(SpectatePersona)));
        AddExit(spectate, std::make_shared<Mine::HideFlasher>(event, entrant, respawnFlasher));
    }
    // Outside the local test, because the entry counted up for every entrant.
    AddExit(spectate, countDown);

    auto release = std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Release);
    auto seen = std::make_shared<Mine::SetOpponentStatus>(event, entrant, OpponentStatus::kOpponent_NotSpectatable, false);
    if (local) {
        // Ghosting comes before the release and the warp, so it is already on when the car can
        // move again and is put at the team-mate's position.
        AddEntry(ghost, std::make_shared<Mine::EnableGhosting>(event, entrant, true, Seconds(record, kGhostTime)));
        AddEntry(ghost, release);
        AddEntry(ghost, warp);
        AddEntry(ghost, copyRoute);
        AddEntry(ghost, barOff);
        AddEntry(ghost, std::make_shared<Mine::RepairTires>(event, entrant));
        AddEntry(ghost, std::make_shared<Mine::SetCamera>(event, entrant, std::string("QyActionDrive")));
        AddEntry(ghost, seen);
    } else {
        // A copy neither warps nor changes camera or HUD; it only takes over the route, the
        // vehicle control and the status.
        AddEntry(ghost, copyRoute);
        AddEntry(ghost, release);
        AddEntry(ghost, seen);
    }
    // No pursuit message is watched in this state, so a bust cannot move the graph until the timer
    // has brought it back to "inpursuit".
    AddTransition(ghost, "inpursuit", std::make_shared<World::Timer>(EventSeconds(record, kGhostTime)));
    AddTransition(ghost, "post", finished);
    if (local) {
        // As exits, these two run whether the ghost time ran out or the entrant finished, so
        // neither the hidden bar nor the ghosting outlasts the state.
        AddExit(ghost, std::make_shared<Mine::EnableGadget>(event, entrant, kPursuitBar, GadgetToggle::Enable));
        AddExit(ghost, std::make_shared<Mine::EnableGhosting>(event, entrant, false));
    }

    AddEntry(post, countUp);
    AddEntry(post, hidden);
    AddEntry(post, FreeBehavior);
    // "done" has no steps; reaching it completes the subgraph and so fires the enclosing graph's
    // transition to "raceover".
    AddImmediate(post, "done");
    return graph;
}

}  // namespace GameCore::Activities::Entrant::Graphs
