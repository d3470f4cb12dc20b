#include "workflow/SimulationTick.h"

#include "core/Errors.h"
#include "core/Trace.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowState.h"

namespace GameCore::Workflow::Activities {

namespace {
gamecore::ActiveTicks& Active() { return gamecore::Workflow().activeTicks; }
}  // namespace

bool SimulationTick::IsActive() const { return Active().Contains(this); }

void SimulationTick::Execute(const ContextPtr& context) {
    if (IsActive()) return;
    Bookmark_ = context->CreateBookmark(std::nullopt, BookmarkCallback(), BookmarkOptions::MultiResume);
    Active().Add<&SimulationTick::TickIfDue>(SharedAs<SimulationTick>());
    OnExecute(context);
}

bool SimulationTick::LeaveList() {
    gamecore::WorkflowState& state = gamecore::Workflow();
    if (!state.activeTicks.Remove<&SimulationTick::TickIfDue>(this)) return false;
    LeftInPass = state.tickPass;
    return true;
}

void SimulationTick::Close() {
    auto self = SharedAs<SimulationTick>();
    if (LeaveList() && Bookmark_) Bookmark_->Close();
    WorkflowElement::Close();
}

void SimulationTick::Abandon() {
    LeaveList();
    Bookmark_ = nullptr;
}

void SimulationTick::TickIfDue(float elapsed) {
    // Closed since the pass began: counted down as the others, never ticked. Passes are
    // numbered in the order they begin, so one nested in this pass (an update the host runs
    // from inside a tick's engine call) has a higher number.
    // Only an element that has left the list reads the pass (a pass is under way here).
    const bool closed = LeftInPass != 0 && LeftInPass >= gamecore::Workflow().tickPass;
    try {
        // The accessors are plain: a value read is read again only after Tick may have moved it.
        float left = get_TimeUntilNextTick();
        if (left <= 0.0f && !closed) {  // a value that is not a number never ticks
            Tick(elapsed);
            set_TimeUntilNextTick(get_Period() + get_TimeUntilNextTick());
            left = get_TimeUntilNextTick();
        }
        set_TimeUntilNextTick(left - elapsed);
    } catch (const std::exception& error) {
        FaultRun(error);
    } catch (...) {
        FaultRun(gamecore::Exception("an unknown error"));
    }
}

void SimulationTick::FaultRun(const std::exception& error) {
    auto self = SharedAs<SimulationTick>();
    ContextPtr owner;
    if (Bookmark_) owner = Bookmark_->get_Owner();
    if (owner && owner->get_Status() == ActivityExecutionStatus::Executing) {
        owner->Fault(error, self);  // gives up the run's waits, this list among them
    } else {
        gamecore::Trace("CS: Faulted activity {0}: {1}", ElementPtr(self), gamecore::DescribeError(error));
        Bookmark_ = nullptr;
    }
    LeaveList();  // whatever the context did, the element ticks no more
}

void SimulationTick::TickAll(float elapsed) {
    gamecore::WorkflowState& state = gamecore::Workflow();
    // A pass nested in this one gives the outer pass its number back when it ends.
    struct Pass {
        gamecore::WorkflowState& state;
        uint64_t outer;
        ~Pass() { state.tickPass = outer; }
    } pass{state, state.tickPass};
    state.tickPass = ++state.tickPasses;
    state.activeTicks.RaiseEach<&SimulationTick::TickIfDue, SimulationTick>(elapsed);
}

}  // namespace GameCore::Workflow::Activities
