#include "workflow/WorkflowElement.h"

#include "core/Trace.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Workflow {

namespace {
constexpr gamecore::TraceFormat kClosing("CS: Closing activity {0}");
constexpr gamecore::TraceFormat kExecuting("CS: Executing activity {0}");
}  // namespace

void WorkflowElement::Close() { gamecore::TraceKept(kClosing, *this, ClosingLine); }

void WorkflowElement::TraceExecuting() const { gamecore::TraceKept(kExecuting, *this, ExecutingLine); }

std::string_view WorkflowElement::KeptText() const {
    if (!HasText) {
        Text_ = ToString();
        HasText = true;
    }
    return Text_;
}

void Activity::OnGetChildren(std::vector<ElementPtr>& children) {
    Body = CreateBody();
    CompletedBody = nullptr;  // the last run's elements go once the next body stands
    children.push_back(Body);
}

void Activity::Execute(const ContextPtr& context) {
    context->ScheduleActivity(Body, OwnCallback<&Activity::OnBodyCompleted>(this));
}

void Activity::OnBodyCompleted(const ContextPtr&, const ElementPtr&) { CompletedBody = std::move(Body); }

void Mode::Close() {
    Event.reset();
    WorkflowElement::Close();
}

}  // namespace GameCore::Workflow
