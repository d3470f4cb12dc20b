#include "activities/flows/Gameflow.h"

#include "activities/components/ChangeBlackBoard.h"
#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/Engagables.h"
#include "activities/components/FreeRoamSwitches.h"
#include "activities/components/FreeRoamWaits.h"
#include "activities/components/RunEvent.h"
#include "activities/graphs/Activity.h"
#include "bus/Ports.h"
#include "core/Trace.h"
#include "gameplay/Manager.h"
#include "types/BlackBoardChannel.h"
#include "types/PursuitInstigator.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/Sequence.h"

namespace GameCore::Activities {

namespace {
namespace World = GameCore::Activities::Components;
using GameCore::Activities::Entrant::AddEntry;
using GameCore::Activities::Entrant::AddExit;
using GameCore::Activities::Entrant::AddListener;
using GameCore::Activities::Entrant::AddTransition;
using GameCore::Activities::Entrant::StateOf;
using GameCore::Workflow::InArgument;
using GameCore::Workflow::OutArgument;
using GameCore::Workflow::Activities::Loop;
using GameCore::Workflow::Activities::State;

constexpr uint32_t kSafeHouseAudio = 0x840f1fb0;
constexpr uint32_t kFreeRoamAudio = 0xa5c371e0;
constexpr uint32_t kFreeRoamPointsOfInterest = 0xc577d2f1;
constexpr uint32_t kFreeRoamPowerups = 0x0;  // kPowerupConfigFreeRoam
constexpr float kLoadingCheckPeriod = 0.25f;
constexpr const char kFreeRoam[] = "freeroam";  // where the game flow goes back to when a state fails
constexpr const char kGraphName[] = "Gameflow.StateGraph";

bool Named(const gamecore::NullableString& name, const char* text) { return name && *name == text; }

/// Makes a state that failed wait: nothing of it runs any more, and it keeps the game flow
/// running until the engine stops it.
void WaitForTheStop(const GameCore::Workflow::ContextPtr& context) {
    context->CreateBookmark(std::nullopt, GameCore::Workflow::BookmarkCallback(), GameCore::Workflow::BookmarkOptions::MultiResume);
}

/// A state of the game flow: it outlives the failure of any of its steps (see Gameflow.h).
class GameflowState final : public State {
public:
    explicit GameflowState(const char* name)
        : State(std::string(name)), BackToFreeRoam(std::make_shared<GameCore::Workflow::Activities::Transition>(std::string(kFreeRoam))) {}

    [[nodiscard]] bool ContainsFaults() const override { return true; }

    void OnFaultContained(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& failed) override {
        if (failed == get_Entry()) {
            gamecore::Trace("CS: Stategraph {0}: the entry of {1} failed; its transitions start", kGraphName, get_Name());
            OnEntryCompleted(context, failed);
            return;
        }
        if (failed == get_Exit() || (get_NextState() && !get_NextState()->empty())) return;  // being left: the rest goes on
        if (!context->get_Children().empty()) {
            gamecore::Trace("CS: Stategraph {0}: a transition of {1} failed; the others go on", kGraphName, get_Name());
            return;
        }
        if (Named(get_Name(), kFreeRoam)) {
            gamecore::Trace("CS: Stategraph {0}: every transition of {1} failed; it waits for the engine to stop it", kGraphName, get_Name());
            WaitForTheStop(context);
            return;
        }
        gamecore::Trace("CS: Stategraph {0}: every transition of {1} failed; it goes back to {2}", kGraphName, get_Name(), kFreeRoam);
        OnTransitionCompleted(context, BackToFreeRoam);
    }

private:
    GameCore::Workflow::ElementPtr BackToFreeRoam;  // a transition never run: the target the state takes
};

std::shared_ptr<World::ChangeBlackBoard> Board(BlackBoardChannel channel, const char* name) {
    return std::make_shared<World::ChangeBlackBoard>(channel, gamecore::NullableString(name));
}
std::shared_ptr<World::ChangeBlackBoard> Board(BlackBoardChannel channel, uint32_t key) {
    return std::make_shared<World::ChangeBlackBoard>(channel, key);
}
}  // namespace

Gameflow::Gameflow(const std::shared_ptr<GameCore::Manager>& manager)
    : StateGraph(std::string("Gameflow.StateGraph")),
      Manager_(manager),
      SessionId(std::make_shared<GameCore::Workflow::Variable<int64_t>>()),
      EventId(std::make_shared<GameCore::Workflow::Variable<uint32_t>>()),
      ConnectionSupport_(std::make_shared<GameCore::Workflow::Variable<ConnectionSupport>>()),
      Spare(std::make_shared<GameCore::Workflow::Variable<int32_t>>()),
      TeleportPosition(std::make_shared<GameCore::Workflow::Variable<Vector>>()),
      TeleportDirection(std::make_shared<GameCore::Workflow::Variable<Vector>>()) {}

std::shared_ptr<Gameflow> Gameflow::Create(const std::shared_ptr<GameCore::Manager>& manager) {
    return std::make_shared<Gameflow>(manager);
}

std::shared_ptr<GameCore::Workflow::WorkflowElement> Gameflow::CreateRoot(const std::shared_ptr<GameCore::Manager>& manager) {
    return Create(manager);
}

void Gameflow::BuildGraph() {
    if (!get_States().empty()) return;
    const std::shared_ptr<GameCore::Manager> manager = Manager_.lock();
    for (const char* name : {"initial", "safehouse", "freeroam", "disconnected", "matchmaking", "event", "done"})
        get_States().push_back(std::make_shared<GameflowState>(name));
    State& initial = StateOf(*this, "initial");
    State& safehouse = StateOf(*this, "safehouse");
    State& freeroam = StateOf(*this, "freeroam");
    State& event = StateOf(*this, "event");

    // Placed twice each.
    auto resetProps = World::ResetProps::CreateDefault();
    auto recharge = World::RechargeAllPowerups::CreateDefault();

    AddEntry(initial, Board(BlackBoardChannel::kBlackBoard_Frontend, "frontend_initial"));
    AddEntry(initial, Board(BlackBoardChannel::kBlackBoard_Frontend, "frontend_safehouse"));
    AddTransition(initial, "safehouse", std::make_shared<World::CloseOnReceive<Messages::OnEnterSafeHouse>>(Ports::get_Gameplay()));

    AddEntry(safehouse, Board(BlackBoardChannel::kBlackBoard_Audio, kSafeHouseAudio));
    AddEntry(safehouse, Board(BlackBoardChannel::kBlackBoard_Frontend, "frontend_safehouse"));
    AddTransition(safehouse, "freeroam", std::make_shared<World::CloseOnReceive<Messages::OnEnterWorld>>(Ports::get_Gameplay()));

    AddEntry(freeroam, Board(BlackBoardChannel::kBlackBoard_Audio, kFreeRoamAudio));
    AddEntry(freeroam, Board(BlackBoardChannel::kBlackBoard_AI, "ai_freeroam"));
    AddEntry(freeroam, Board(BlackBoardChannel::kBlackBoard_Frontend, "frontend_freeroam"));
    AddEntry(freeroam, Board(BlackBoardChannel::kBlackBoard_WorldMap, "worldmap_freeroam"));
    AddEntry(freeroam, resetProps);
    AddEntry(freeroam, World::RefreshEvents::CreateDefault());
    AddEntry(freeroam, World::ResetHeat::CreateDefault());
    AddEntry(freeroam, std::make_shared<World::EnablePointsOfInterest>(kFreeRoamPointsOfInterest, true));
    AddEntry(freeroam, World::ConnectToRoaming::CreateDefault());
    AddEntry(freeroam, std::make_shared<World::AssignPowerupConfiguration>(kFreeRoamPowerups));
    AddEntry(freeroam, recharge);
    AddListener(freeroam, std::make_shared<World::EnterEngagableTriggered>(manager, Ports::get_Gameplay()));
    auto enterEvent = std::make_shared<World::EnterEventTriggered>(Ports::get_Gameplay());
    enterEvent->set_SessionId(std::make_shared<OutArgument<int64_t>>(SessionId));
    enterEvent->set_EventId(std::make_shared<OutArgument<uint32_t>>(EventId));
    enterEvent->set_ConnectionSupport(std::make_shared<OutArgument<ConnectionSupport>>(ConnectionSupport_));
    AddTransition(freeroam, "event", enterEvent);
    AddListener(freeroam, std::make_shared<World::ExitEngagableTriggered>(manager, Ports::get_Gameplay()));
    AddTransition(freeroam, "safehouse", std::make_shared<World::CloseOnReceive<Messages::OnEnterSafeHouse>>(Ports::get_Gameplay()));

    auto pursuitLoop = std::make_shared<Loop>();
    pursuitLoop->get_Children().push_back(
        std::make_shared<World::PursuitRequested>(Ports::get_Gameplay(), PursuitInstigator::kInstigator_Collision));
    pursuitLoop->get_Children().push_back(std::make_shared<World::LaunchEvent>(2, 1));
    AddListener(freeroam, pursuitLoop);

    auto teleportLoop = std::make_shared<Loop>();
    auto teleportWait = std::make_shared<World::TeleportToTriggered>(Ports::get_Gameplay());
    teleportWait->set_Position(std::make_shared<OutArgument<Vector>>(TeleportPosition));
    teleportWait->set_Direction(std::make_shared<OutArgument<Vector>>(TeleportDirection));
    auto teleport = World::TeleportTo::CreateDefault();
    teleport->set_Position(std::make_shared<InArgument<Vector>>(TeleportPosition));
    teleport->set_Direction(std::make_shared<InArgument<Vector>>(TeleportDirection));
    teleportLoop->get_Children() = {teleportWait, std::make_shared<World::EnableLoadingScreen>(true), teleport,
                                    std::make_shared<World::WaitForLoading>(kLoadingCheckPeriod),
                                    std::make_shared<World::EnableLoadingScreen>(false)};
    AddListener(freeroam, teleportLoop);
    AddExit(freeroam, World::DisconnectFromRoaming::CreateDefault());
    AddExit(freeroam, std::make_shared<World::EnablePointsOfInterest>(kFreeRoamPointsOfInterest, false));
    AddExit(freeroam, recharge);

    AddEntry(event, resetProps);
    auto runEvent = std::make_shared<World::RunEvent>(manager);
    runEvent->set_SessionId(std::make_shared<InArgument<int64_t>>(SessionId));
    runEvent->set_EventId(std::make_shared<InArgument<uint32_t>>(EventId));
    runEvent->set_ConnectionSupport(std::make_shared<InArgument<ConnectionSupport>>(ConnectionSupport_));
    AddTransition(event, "freeroam", runEvent);

    set_InitialState(std::string("initial"));
    set_FinalState(std::string("done"));
}

void Gameflow::OnFaultContained(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& failed) {
    for (const std::shared_ptr<State>& state : get_States()) {
        if (state == failed) {
            if (Named(state->get_Name(), kFreeRoam)) {
                gamecore::Trace("CS: Stategraph {0}: {1} failed; it waits for the engine to stop it", kGraphName, state->get_Name());
                WaitForTheStop(context);
                return;
            }
            gamecore::Trace("CS: Stategraph {0}: {1} failed; it goes back to {2}", kGraphName, state->get_Name(), kFreeRoam);
            gamecore::Trace("CS: Stategraph {0} is transitioning from {1} to {2}", kGraphName, state->get_Name(), kFreeRoam);
            context->ScheduleActivity(FindState(std::string(kFreeRoam)), OwnCallback<&StateGraph::OnStateCompleted>(this));
            return;
        }
        if (state->get_Exit() == failed) {
            gamecore::Trace("CS: Stategraph {0}: the exit of {1} failed", kGraphName, state->get_Name());
            return;
        }
    }
}

}  // namespace GameCore::Activities
