#include "activities/graphs/EntrantPursuit.h"

#include "activities/components/Countdown.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/EntrantTicks.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/FreeRoamSwitches.h"
#include "activities/components/FreeRoamWaits.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/Police.h"
#include "activities/components/PostRace.h"
#include "activities/components/Pursuit.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "bus/Ports.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "types/TutorialSource.h"

namespace GameCore::Activities::Entrant::Graphs {

namespace {
namespace World = GameCore::Activities::Components;
namespace Mine = GameCore::Activities::Entrant::Components;

// completed, did not finish, aborted, disconnected: straight to "done"
constexpr uint32_t kEndedAtOnce = 0x140a;
constexpr uint32_t kNotAborted = 0xffffefff;  // any reason but aborted: on to the post-race screen
constexpr uint32_t kPursuitPoints = 0xffce53cf;   // points of interest shown during the chase
constexpr uint32_t kCooldownPoints = 0xcee11aaf;  // points of interest shown during cool-down
constexpr uint32_t kBustedBlink = 0xffff0000;  // opaque red
constexpr uint32_t kEvadedBlink = 0xff0066ff;  // opaque blue
const char kPursuitBehaviorSlot[] = "BEHAVIOR_GAMEPLAY_PURSUIT";
const char kPursuitBehavior[] = "PursuitMonitorBehavior";
}  // namespace

GameCore::Workflow::ElementPtr EntrantPursuit::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    const uint32_t port = Ports::get_Gameplay();
    // The car the graph stops and releases is the one the driver has now.
    const std::shared_ptr<GameCore::Vehicle> vehicle = entrant->get_Opponent()->get_Vehicle();
    auto graph = MakeGraph("OpponentPursuit: {0}", {"initial", "inpursuit", "cooldown", "busted", "evaded", "post", "done"});
    auto& initial = StateOf(*graph, "initial");
    auto& inpursuit = StateOf(*graph, "inpursuit");
    auto& cooldown = StateOf(*graph, "cooldown");
    auto& busted = StateOf(*graph, "busted");
    auto& evaded = StateOf(*graph, "evaded");
    auto& post = StateOf(*graph, "post");
    auto& done = StateOf(*graph, "done");

    // What each step takes is given back by a step of the graph's run, or by its ledger
    // when the run does not get there (see Activity).
    TakeOverFromEvent(false, IsLocalPlayer());

    // One object each, run afresh in every state that places it. A driver who leaves
    // during the chase is finished as disconnected, which ends the graph at once.
    auto disconnected = std::make_shared<Mine::EntrantDisconnected>(event, entrant);
    auto anyBust = std::make_shared<World::CloseOnReceive<Messages::OnPursuitBusted>>(port);  // whoever is busted
    auto endedAtOnce = std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(kEndedAtOnce));
    auto scoring = std::make_shared<Mine::OnUpdateTick>(event, entrant);
    auto finished = std::make_shared<Mine::EntrantFinished>(event, entrant, Reasons(kNotAborted));
    auto conclude = std::make_shared<Mine::Conclude>(event, entrant);

    AddEntry(initial, std::make_shared<Mine::LoadBehavior>(event, entrant, std::string(kPursuitBehaviorSlot), std::string(kPursuitBehavior)));
    AddEntry(initial, std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Enable));
    AddEntry(initial, std::make_shared<Mine::PrepareScoringMethod>(event, entrant));
    AddEntry(initial, std::make_shared<Mine::HandleTutorial>(event, entrant, static_cast<uint32_t>(TutorialSource::kTutorialSource_Pursuit)));
    AddImmediate(initial, "inpursuit");
    AddExit(initial, std::make_shared<Mine::Launch>(event, entrant));

    // Each chase state's points of interest are switched off by its exit; a graph cut short
    // in the state has its ledger switch them off (see EnablePointsOfInterest).
    auto pursuitPointsOff = std::make_shared<World::EnablePointsOfInterest>(kPursuitPoints, false);
    auto cooldownPointsOff = std::make_shared<World::EnablePointsOfInterest>(kCooldownPoints, false);

    AddEntry(inpursuit, World::PursuitVisualEffect::CreateDefault());
    AddEntry(inpursuit, std::make_shared<World::EnablePointsOfInterest>(kPursuitPoints, true));
    AddEntry(inpursuit, std::make_shared<Mine::LaunchPursuitByOpponentHeat>(event, entrant));
    AddTransition(inpursuit, "cooldown", std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitCooldown>>(event, entrant, port));
    AddTransition(inpursuit, "busted", anyBust);
    AddTransition(inpursuit, "done", endedAtOnce);
    AddListener(inpursuit, scoring);
    AddListener(inpursuit, disconnected);
    AddExit(inpursuit, pursuitPointsOff);

    AddEntry(cooldown, std::make_shared<World::EnablePointsOfInterest>(kCooldownPoints, true));
    AddEntry(cooldown, std::make_shared<Mine::HandleTutorial>(event, entrant, static_cast<uint32_t>(TutorialSource::kTutorialSource_PursuitCooldown)));
    AddTransition(cooldown, "inpursuit", std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitEngaged>>(event, entrant, port));
    AddTransition(cooldown, "evaded", std::make_shared<Mine::CloseOnReceive<Messages::OnPursuitEvaded>>(event, entrant, port));
    AddTransition(cooldown, "busted", anyBust);
    AddTransition(cooldown, "done", endedAtOnce);
    AddListener(cooldown, scoring);
    AddListener(cooldown, disconnected);
    AddExit(cooldown, cooldownPointsOff);

    AddEntry(busted, conclude);
    AddTransition(busted, "post", finished);
    AddTransition(busted, "done", endedAtOnce);
    AddListener(busted, std::make_shared<Mine::HardwareBlinkingEffectEntrant>(event, entrant, kBustedBlink, 3.0f, 0.1f));
    AddListener(busted, std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_Busted));

    AddEntry(evaded, conclude);
    AddTransition(evaded, "post", finished);
    AddTransition(evaded, "done", endedAtOnce);
    AddListener(evaded, std::make_shared<Mine::HardwareBlinkingEffectEntrant>(event, entrant, kEvadedBlink, 3.8f, 0.4f));
    AddListener(evaded, std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_Evaded));

    AddEntry(post, std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Stop));
    AddEntry(post, std::make_shared<Mine::RecordHeat>(event, entrant));
    auto freeBehavior = std::make_shared<Mine::ReleaseBehavior>(event, entrant, std::string(kPursuitBehaviorSlot));
    AddEntry(post, freeBehavior);
    auto hudOff = std::make_shared<Mine::EnableHud>(event, entrant, HudToggle::Dispose);
    AddEntry(post, hudOff);
    AddEntry(post, std::make_shared<Mine::ArbitrateWithServer>(event, entrant));
    auto screen = std::make_shared<Mine::PostEventScreen>(event, entrant, port);
    AddTransition(post, "done", screen);

    auto letGo = std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Release);
    auto cleanup = std::make_shared<Mine::CleanupAfterEvent>(event, entrant);
    AddEntry(done, letGo);
    AddEntry(done, cleanup);

    return graph;
}

}  // namespace GameCore::Activities::Entrant::Graphs
