#pragma once
// Sequence and loop: composites that run their children one after another, once (the
// sequence) or without end (the loop). The position lives on the element, so one of them
// runs in at most one context at a time.

#include <vector>

#include "workflow/WorkflowElement.h"

namespace GameCore::Workflow::Activities {

class Sequence : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.Sequence")

    [[nodiscard]] std::vector<ElementPtr>& get_Children() { return Children; }
    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;
    void ScheduleNext(const ContextPtr& context, const ElementPtr& completed);

private:
    std::vector<ElementPtr> Children;
    int32_t Index = 0;
};

class Loop : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.Loop")

    [[nodiscard]] std::vector<ElementPtr>& get_Children() { return Children; }
    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;
    void ScheduleNext(const ContextPtr& context, const ElementPtr& completed);

private:
    std::vector<ElementPtr> Children;
    int32_t Index = 0;
};

}  // namespace GameCore::Workflow::Activities
