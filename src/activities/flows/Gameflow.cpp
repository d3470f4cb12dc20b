#include "activities/flows/Gameflow.h"

#include "activities/components/ChangeBlackBoard.h"
#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/Engagables.h"
#include "activities/components/FreeRoamSwitches.h"
#include "activities/components/FreeRoamWaits.h"
#include "activities/components/RunEvent.h"
#include "activities/graphs/Activity.h"
#include "bus/Ports.h"
#include "gameplay/Manager.h"
#include "types/BlackBoardChannel.h"
#include "types/PursuitInstigator.h"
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
        get_States().push_back(std::make_shared<State>(std::string(name)));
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

}  // namespace GameCore::Activities
