#include "workflow/SimulationTick.h"

#include <algorithm>
#include <vector>

#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowState.h"

namespace GameCore::Workflow::Activities {

namespace {
std::vector<std::shared_ptr<SimulationTick>>& ActiveTicks() { return gamecore::Workflow().activeTicks; }

bool RemoveActive(const SimulationTick* element) {
    auto& ticks = ActiveTicks();
    auto it = std::find_if(ticks.begin(), ticks.end(), [&](const auto& tick) { return tick.get() == element; });
    if (it == ticks.end()) return false;
    ticks.erase(it);
    return true;
}
}  // namespace

bool SimulationTick::IsActive() const {
    const auto& ticks = ActiveTicks();
    return std::any_of(ticks.begin(), ticks.end(), [&](const auto& tick) { return tick.get() == this; });
}

void SimulationTick::Execute(const ContextPtr& context) {
    if (IsActive()) return;
    Bookmark_ = context->CreateBookmark(std::nullopt, BookmarkCallback(), BookmarkOptions::MultiResume);
    ActiveTicks().push_back(SharedAs<SimulationTick>());
    OnExecute(context);
}

void SimulationTick::Close() {
    auto self = SharedAs<SimulationTick>();
    if (RemoveActive(this) && Bookmark_) Bookmark_->Close();
    WorkflowElement::Close();
}

void SimulationTick::Abandon() {
    RemoveActive(this);
    Bookmark_ = nullptr;
}

void SimulationTick::TickAll(float elapsed) {
    std::vector<std::shared_ptr<SimulationTick>> snapshot = ActiveTicks();
    for (const auto& element : snapshot) {
        if (element->get_TimeUntilNextTick() <= 0.0f) {  // a value that is not a number never ticks
            element->Tick(elapsed);
            element->set_TimeUntilNextTick(element->get_Period() + element->get_TimeUntilNextTick());
        }
        element->set_TimeUntilNextTick(element->get_TimeUntilNextTick() - elapsed);
    }
}

}  // namespace GameCore::Workflow::Activities
