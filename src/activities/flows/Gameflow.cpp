/*
 * Wires the game's top-level state graph and keeps it going when a step or a whole state fails.
 * Play moves from "initial" to "safehouse" and "freeroam", and from there to "event" and back.
 * Shared workflow variables carry data along: a waiting activity writes them when its message
 * arrives, and a later activity reads them. Failures are caught at two levels, inside a state by
 * GameflowState and for a state as a whole by Gameflow::OnFaultContained. Both levels fall back to
 * free roam, and free roam itself tries again after a wait of one frame.
 */
#include "activities/flows/Gameflow.h"

#include <utility>
#include <vector>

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
#include "workflow/SimulationTick.h"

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

// A null name matches nothing, so a state without a name is not taken for free roam.
bool Named(const gamecore::NullableString& name, const char* text) { return name && *name == text; }

/// Waits for the next frame: it ends at the first tick pass after it has started, which
/// comes in the next frame's update (or in one the host runs from inside an engine call
/// meanwhile); what its end schedules runs in that frame's workflow step.
class NextFrame final : public GameCore::Workflow::Activities::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Gameflow+NextFrame")
    NextFrame() : SimulationTick(0.0f) {}
    // The same object is scheduled again for later retries, so the countdown is set back to zero
    // at each start and not just in the constructor.
    void OnExecute(const GameCore::Workflow::ContextPtr&) override { set_TimeUntilNextTick(0.0f); }
    void Tick(float) override { Close(); }
};

/// A state of the game flow: it outlives the failure of any of its steps (see Gameflow.h).
class GameflowState final : public State {
public:
    // ArmsFailedAgain follows from the name: true for "freeroam", false for the other states. It
    // decides whether a failed transition is retried or given up.
    explicit GameflowState(const char* name)
        : State(std::string(name)),
          BackToFreeRoam(std::make_shared<GameCore::Workflow::Activities::Transition>(std::string(kFreeRoam))),
          Retry(std::make_shared<NextFrame>()),
          ArmsFailedAgain(Named(get_Name(), kFreeRoam)) {}

    // Lets the state deal with a child's failure itself, in OnFaultContained, so that the failure
    // doesn't bring down the game flow.
    [[nodiscard]] bool ContainsFaults() const override { return true; }

    // The state object is reused on every visit, so leftovers must go before the base class
    // starts. A RetryDue still true from the last visit would keep the next failure from
    // scheduling the wait, and old entries in Failed would be armed a second time.
    void Execute(const GameCore::Workflow::ContextPtr& context) override {
        Failed.clear();
        RetryDue = false;
        State::Execute(context);
    }

    // The order of the checks matters: entry first, then a state being left, then the wait, and
    // what remains is taken as a failed transition.
    void OnFaultContained(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& failed) override {
        if (failed == get_Entry()) {
            gamecore::Trace("CS: Stategraph {0}: the entry of {1} failed; its transitions start", kGraphName, get_Name());
            // A failed entry is treated as a finished one. Otherwise no transition would start and
            // the state could not be left.
            OnEntryCompleted(context, failed);
            return;
        }
        // A next state that is already set means a transition has been taken, so neither a retry
        // nor a way back is wanted any more.
        if (failed == get_Exit() || (get_NextState() && !get_NextState()->empty())) return;  // being left: the rest goes on
        if (failed == Retry) {  // the wait itself (it makes no engine call): they are armed at once
            OnChildCompleted(context, Retry);
            return;
        }
        if (ArmsFailedAgain) {
            gamecore::Trace("CS: Stategraph {0}: a transition of {1} failed; it is armed again in the next frame", kGraphName, get_Name());
            Failed.push_back(failed);
            // One wait serves all failures of a frame. If two transitions fail, the first sets
            // RetryDue and schedules the wait, the second just joins Failed, and both are armed
            // again when the wait ends.
            if (!std::exchange(RetryDue, true)) context->ScheduleActivity(Retry, OwnCallback<&GameflowState::OnChildCompleted>(this));
            return;
        }
        // While another child is running, the state may still be left the normal way. Safehouse
        // has a single transition, so when that fails nothing is left to wait for and the state
        // falls through to free roam.
        if (!context->get_Children().empty()) {
            gamecore::Trace("CS: Stategraph {0}: a transition of {1} failed; the others go on", kGraphName, get_Name());
            return;
        }
        gamecore::Trace("CS: Stategraph {0}: every transition of {1} failed; it goes back to {2}", kGraphName, get_Name(), kFreeRoam);
        // Taken as a transition that completes at once, so that the state reacts to it as to
        // any other: in the context's own reaction to a child's end.
        context->ScheduleActivity(BackToFreeRoam, OwnCallback<&GameflowState::OnChildCompleted>(this));
    }

private:
    /// Every child this state schedules itself ends here (a context has one completion
    /// callback): the next frame arms the failed transitions again, a transition is taken.
    void OnChildCompleted(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& element) {
        // BackToFreeRoam arrives here too and is passed on like an ordinary transition, which
        // makes free roam the next state.
        if (element != Retry) {
            OnTransitionCompleted(context, element);
            return;
        }
        // Cleared before the transitions are armed, so that one failing again can schedule a new
        // wait.
        RetryDue = false;
        if (get_NextState() && !get_NextState()->empty()) return;  // being left
        // The list is emptied before the loop, so a transition that fails while being scheduled
        // goes into a fresh list and doesn't change the one being walked.
        std::vector<GameCore::Workflow::ElementPtr> failed = std::move(Failed);
        Failed.clear();
        for (const GameCore::Workflow::ElementPtr& transition : failed)
            context->ScheduleActivity(transition, OwnCallback<&GameflowState::OnChildCompleted>(this));
    }

    GameCore::Workflow::ElementPtr BackToFreeRoam;  // a transition with no trigger: the target the state takes
    std::shared_ptr<NextFrame> Retry;               // the wait before the failed transitions are armed again
    std::vector<GameCore::Workflow::ElementPtr> Failed;  // this visit's transitions that failed, until they are armed again
    bool RetryDue = false;                          // Retry runs for this visit
    bool ArmsFailedAgain;                           // free roam: a failed transition comes back in the next frame
};

// Text names pick this overload and the uint32_t keys the one below, so callers must pass a key as
// an integer and a name as a string.
std::shared_ptr<World::ChangeBlackBoard> Board(BlackBoardChannel channel, const char* name) {
    return std::make_shared<World::ChangeBlackBoard>(channel, gamecore::NullableString(name));
}
std::shared_ptr<World::ChangeBlackBoard> Board(BlackBoardChannel channel, uint32_t key) {
    return std::make_shared<World::ChangeBlackBoard>(channel, key);
}
}  // namespace

// The variables are created once here and shared by pointer. An OutArgument and an InArgument made
// from the same variable are therefore the two ends of one hand-over.
Gameflow::Gameflow(const std::shared_ptr<GameCore::Manager>& manager)
    : StateGraph(std::string("Gameflow.StateGraph")),
      Manager_(manager),
      SessionId(std::make_shared<GameCore::Workflow::Variable<int64_t>>()),
      EventId(std::make_shared<GameCore::Workflow::Variable<uint32_t>>()),
      ConnectionSupport_(std::make_shared<GameCore::Workflow::Variable<ConnectionSupport>>()),
      Spare(std::make_shared<GameCore::Workflow::Variable<int32_t>>()),
      TeleportPosition(std::make_shared<GameCore::Workflow::Variable<Vector>>()),
      TeleportDirection(std::make_shared<GameCore::Workflow::Variable<Vector>>()),
      FreeRoamAgain(std::make_shared<NextFrame>()) {}

std::shared_ptr<Gameflow> Gameflow::Create(const std::shared_ptr<GameCore::Manager>& manager) {
    return std::make_shared<Gameflow>(manager);
}

std::shared_ptr<GameCore::Workflow::WorkflowElement> Gameflow::CreateRoot(const std::shared_ptr<GameCore::Manager>& manager) {
    return Create(manager);
}

void Gameflow::BuildGraph() {
    // Existing states mean the graph is already built. Going on would add a second set of states
    // and repeat the entries, listeners and exits.
    if (!get_States().empty()) return;
    const std::shared_ptr<GameCore::Manager> manager = Manager_.lock();
    // All states must exist before the StateOf calls below, which look them up by name.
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
    // The hand-over to the event state: this activity fills SessionId, EventId and
    // ConnectionSupport_, and RunEvent further down reads the same three variables. Both sides
    // must keep to the same variables, or the event starts with values nobody wrote.
    auto enterEvent = std::make_shared<World::EnterEventTriggered>(Ports::get_Gameplay());
    enterEvent->set_SessionId(std::make_shared<OutArgument<int64_t>>(SessionId));
    enterEvent->set_EventId(std::make_shared<OutArgument<uint32_t>>(EventId));
    enterEvent->set_ConnectionSupport(std::make_shared<OutArgument<ConnectionSupport>>(ConnectionSupport_));
    AddTransition(freeroam, "event", enterEvent);
    AddListener(freeroam, std::make_shared<World::ExitEngagableTriggered>(manager, Ports::get_Gameplay()));
    AddTransition(freeroam, "safehouse", std::make_shared<World::CloseOnReceive<Messages::OnEnterSafeHouse>>(Ports::get_Gameplay()));

    // A listener has no target state, so a pursuit request doesn't by itself leave free roam. The
    // loop launches an event for the request and then waits for the next one.
    auto pursuitLoop = std::make_shared<Loop>();
    pursuitLoop->get_Children().push_back(
        std::make_shared<World::PursuitRequested>(Ports::get_Gameplay(), PursuitInstigator::kInstigator_Collision));
    pursuitLoop->get_Children().push_back(std::make_shared<World::LaunchEvent>(2, 1));
    AddListener(freeroam, pursuitLoop);

    // The wait writes position and direction into the two variables, and the teleport step later
    // in the same pass reads them from there.
    auto teleportLoop = std::make_shared<Loop>();
    auto teleportWait = std::make_shared<World::TeleportToTriggered>(Ports::get_Gameplay());
    teleportWait->set_Position(std::make_shared<OutArgument<Vector>>(TeleportPosition));
    teleportWait->set_Direction(std::make_shared<OutArgument<Vector>>(TeleportDirection));
    auto teleport = World::TeleportTo::CreateDefault();
    teleport->set_Position(std::make_shared<InArgument<Vector>>(TeleportPosition));
    teleport->set_Direction(std::make_shared<InArgument<Vector>>(TeleportDirection));
    // The order hides the jump: the loading screen goes up before the teleport and comes down
    // after loading has ended. Then the loop returns to waiting for the next teleport.
    teleportLoop->get_Children() = {teleportWait, std::make_shared<World::EnableLoadingScreen>(true), teleport,
                                    std::make_shared<World::WaitForLoading>(kLoadingCheckPeriod),
                                    std::make_shared<World::EnableLoadingScreen>(false)};
    AddListener(freeroam, teleportLoop);
    AddExit(freeroam, World::DisconnectFromRoaming::CreateDefault());
    // Undoes the entry step: the same key must be used in both places, or the points enabled on
    // entering stay enabled after leaving.
    AddExit(freeroam, std::make_shared<World::EnablePointsOfInterest>(kFreeRoamPointsOfInterest, false));
    AddExit(freeroam, recharge);

    AddEntry(event, resetProps);
    auto runEvent = std::make_shared<World::RunEvent>(manager);
    runEvent->set_SessionId(std::make_shared<InArgument<int64_t>>(SessionId));
    runEvent->set_EventId(std::make_shared<InArgument<uint32_t>>(EventId));
    runEvent->set_ConnectionSupport(std::make_shared<InArgument<ConnectionSupport>>(ConnectionSupport_));
    // The event's run is itself the transition, so its end leads to free roam. A failed run gets
    // there as well, through GameflowState, since this state has no other transition.
    AddTransition(event, "freeroam", runEvent);

    set_InitialState(std::string("initial"));
    set_FinalState(std::string("done"));
}

// Handles what GameflowState could not: the failure of a whole state, of a state's exit, or of the
// graph's own wait. A failed element that matches none of these is ignored.
void Gameflow::OnFaultContained(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& failed) {
    if (failed == FreeRoamAgain) {  // the wait itself (it makes no engine call): free roam is entered at once
        OnChildCompleted(context, FreeRoamAgain);
        return;
    }
    for (const std::shared_ptr<State>& state : get_States()) {
        if (state == failed) {
            if (Named(state->get_Name(), kFreeRoam)) {
                gamecore::Trace("CS: Stategraph {0}: {1} failed; it is entered again in the next frame", kGraphName, state->get_Name());
                // Free roam is the fallback itself, so it has nowhere else to go. The wait puts a
                // frame between tries, where entering it directly could fail over and over within
                // one frame.
                context->ScheduleActivity(FreeRoamAgain, OwnCallback<&Gameflow::OnChildCompleted>(this));
                return;
            }
            gamecore::Trace("CS: Stategraph {0}: {1} failed; it goes back to {2}", kGraphName, state->get_Name(), kFreeRoam);
            gamecore::Trace("CS: Stategraph {0} is transitioning from {1} to {2}", kGraphName, state->get_Name(), kFreeRoam);
            // The other states don't need the wait, because the state entered next is a different
            // one from the one that failed.
            context->ScheduleActivity(FindState(std::string(kFreeRoam)), OwnCallback<&Gameflow::OnChildCompleted>(this));
            return;
        }
        // A failed exit is just traced, and no state is scheduled from here.
        if (state->get_Exit() == failed) {
            gamecore::Trace("CS: Stategraph {0}: the exit of {1} failed", kGraphName, state->get_Name());
            return;
        }
    }
}

// Ends of states and of the wait both arrive here. States go on to the base class, which picks the
// next one; the wait has no next state of its own, so free roam is scheduled by name.
void Gameflow::OnChildCompleted(const GameCore::Workflow::ContextPtr& context, const GameCore::Workflow::ElementPtr& element) {
    if (element != FreeRoamAgain) {
        OnStateCompleted(context, element);
        return;
    }
    // The placeholder {1} stands twice on purpose: the flow goes from free roam to free roam.
    gamecore::Trace("CS: Stategraph {0} is transitioning from {1} to {1}", kGraphName, kFreeRoam);
    context->ScheduleActivity(FindState(std::string(kFreeRoam)), OwnCallback<&Gameflow::OnChildCompleted>(this));
}

}  // namespace GameCore::Activities
