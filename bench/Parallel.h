#pragma once
// A composite for the benchmarks: runs its children side by side and closes when the last
// of them has.

#include <vector>

#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowElement.h"

namespace gamecore::bench {

struct Parallel : GameCore::Workflow::WorkflowElement {
    GC_CLASS_NAME("Bench.Parallel")
    std::vector<GameCore::Workflow::ElementPtr> children;
    void OnGetChildren(std::vector<GameCore::Workflow::ElementPtr>& list) override {
        list.insert(list.end(), children.begin(), children.end());
    }
    void Execute(const GameCore::Workflow::ContextPtr& context) override {
        for (const auto& child : children) context->ScheduleActivity(child);
    }
};

}  // namespace gamecore::bench
