#include "workflow/SimulationTick.h"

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

void SimulationTick::Close() {
    auto self = SharedAs<SimulationTick>();
    if (Active().Remove<&SimulationTick::TickIfDue>(this) && Bookmark_) Bookmark_->Close();
    WorkflowElement::Close();
}

void SimulationTick::Abandon() {
    Active().Remove<&SimulationTick::TickIfDue>(this);
    Bookmark_ = nullptr;
}

void SimulationTick::TickIfDue(float elapsed) {
    // The accessors are plain: a value read is read again only after Tick may have moved it.
    float left = get_TimeUntilNextTick();
    if (left <= 0.0f) {  // a value that is not a number never ticks
        Tick(elapsed);
        set_TimeUntilNextTick(get_Period() + get_TimeUntilNextTick());
        left = get_TimeUntilNextTick();
    }
    set_TimeUntilNextTick(left - elapsed);
}

void SimulationTick::TickAll(float elapsed) {
    // The elements running when the pass begins, in order; one closed during the pass is
    // still ticked in it, one started during it waits for the next.
    Active().RaiseEach<&SimulationTick::TickIfDue, SimulationTick>(elapsed);
}

}  // namespace GameCore::Workflow::Activities
