#pragma once
// Sequence and loop: composites that run their children one after another, once (the
// sequence) or without end (the loop). The position lives on the element, so one of them
// runs in at most one context at a time.

#include <vector>

#include "workflow/WorkflowElement.h"

namespace GameCore::Workflow::Activities {

namespace detail {

/// What the sequence and the loop share: the ordered children and the position of the next
/// one. `Execute` starts again from the first child.
class OrderedChildren : public WorkflowElement {
public:
    [[nodiscard]] std::vector<ElementPtr>& get_Children() { return Children; }
    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;
    /// Schedules the child at the position (the completion callback of the previous one).
    virtual void ScheduleNext(const ContextPtr& context, const ElementPtr& completed) = 0;
    /// The children from the position on (a loop: every child).
    [[nodiscard]] bool StillSchedules(const WorkflowElement& child) const override;

protected:
    /// Whether the child is among the children from `from` on.
    [[nodiscard]] bool HasFrom(size_t from, const WorkflowElement& child) const;
    /// Adds the children to a list (out of line: an element without children declares
    /// nothing at the cost of a test).
    [[gnu::noinline]] void AppendChildren(std::vector<ElementPtr>& children) const;

    std::vector<ElementPtr> Children;
    int32_t Index = 0;
};

}  // namespace detail

class Sequence : public detail::OrderedChildren {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.Sequence")
    /// Starts from the first child; a sequence without children has nothing to schedule.
    void Execute(const ContextPtr& context) override;
    void ScheduleNext(const ContextPtr& context, const ElementPtr& completed) final;
};

class Loop : public detail::OrderedChildren {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.Loop")
    void ScheduleNext(const ContextPtr& context, const ElementPtr& completed) override;
    [[nodiscard]] bool StillSchedules(const WorkflowElement& child) const override { return HasFrom(0, child); }
};

}  // namespace GameCore::Workflow::Activities
