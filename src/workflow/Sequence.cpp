/*
 * Runs an element's children one at a time by chaining completion callbacks. Execute sets the
 * position to 0, and ScheduleNext schedules the child there with itself as the callback, then
 * moves the position on. A sequence stops past the last child, while a loop wraps to the first.
 */
#include "workflow/Sequence.h"

#include "core/Errors.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Workflow::Activities {

void detail::OrderedChildren::OnGetChildren(std::vector<ElementPtr>& children) {
    if (!Children.empty()) AppendChildren(children);
}

void detail::OrderedChildren::AppendChildren(std::vector<ElementPtr>& children) const {
    children.insert(children.end(), Children.begin(), Children.end());
}

bool detail::OrderedChildren::HasFrom(size_t from, const WorkflowElement& child) const {
    for (size_t i = from; i < Children.size(); ++i)
        if (Children[i].get() == &child) return true;
    return false;
}

// The position is already past the child scheduled last: with three children and the first one
// running, Index is 1, so the search covers the second and third.
bool detail::OrderedChildren::StillSchedules(const WorkflowElement& child) const {
    return Index >= 0 && HasFrom(static_cast<size_t>(Index), child);
}

namespace {
const ElementPtr kNoChild;  // the completed child of a start: none
}  // namespace

void detail::OrderedChildren::Execute(const ContextPtr& context) {
    Index = 0;
    ScheduleNext(context, kNoChild);
}

void Sequence::Execute(const ContextPtr& context) {
    Index = 0;
    if (!Children.empty()) ScheduleNext(context, kNoChild);
}

void Sequence::ScheduleNext(const ContextPtr& context, const ElementPtr&) {
    if (Index == static_cast<int32_t>(Children.size())) return;
    context->ScheduleActivity(Children[static_cast<size_t>(Index)],
                              OwnCallback<&Sequence::ScheduleNext>(this));
    ++Index;
}

void Loop::ScheduleNext(const ContextPtr& context, const ElementPtr&) {
    // With two children, Index 2 wraps to 0. With none, it stays 0 and the check below throws
    // before the empty list is read.
    if (Index == static_cast<int32_t>(Children.size())) Index = 0;
    if (Index >= static_cast<int32_t>(Children.size()))
        gamecore::Throw<gamecore::IndexOutOfRangeError>("a loop has no child at position {0}", Index);
    context->ScheduleActivity(Children[static_cast<size_t>(Index)],
                              OwnCallback<&Loop::ScheduleNext>(this));
    ++Index;
}

}  // namespace GameCore::Workflow::Activities
