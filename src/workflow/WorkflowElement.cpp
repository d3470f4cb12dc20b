#include "workflow/WorkflowElement.h"

#include <cassert>
#include <cstdint>
#include <typeinfo>

#include "core/Errors.h"
#include "core/Trace.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Workflow {

namespace {
constexpr gamecore::TraceFormat kClosing("CS: Closing activity {0}");
constexpr gamecore::TraceFormat kExecuting("CS: Executing activity {0}");
}  // namespace

void WorkflowElement::Close() {
    // The closing line is kept once the element runs a second time (its executing line is
    // kept then): an element that closes twice in one run (its own Close ending its wait,
    // then its context's) writes the line from the format again.
    if (ClosingLine.format != kClosing.Text().data() && ExecutingLine.format == nullptr) ClosingLine.written = nullptr;
    gamecore::TraceKept(kClosing, *this, ClosingLine);
}

void WorkflowElement::FaultRun(const std::exception& error) {
    const ElementPtr self = SharedAs<WorkflowElement>();
    if (ActivityExecutionContext* run = RunningIn) {
        const ActivityExecutionStatus status = run->get_Status();
        if (status != ActivityExecutionStatus::Faulting && status != ActivityExecutionStatus::Faulted) {
            run->Fault(error, self);
            return;
        }
    }
    gamecore::Trace("CS: Faulted activity {0}: {1}", self, gamecore::DescribeError(error));
}

void WorkflowElement::TraceExecuting() const { gamecore::TraceKept(kExecuting, *this, ExecutingLine); }

namespace {
/// What the elements of one class print: their class's full name (the default text) or a
/// text of their own. Found from the first element of the class that shows its text, and
/// kept for the process (a class's code does not change), in a table of fixed size with no
/// heap; a class that finds the table full makes the text of each element.
struct ClassText {
    const std::type_info* type = nullptr;
    bool printsName = false;
    uint32_t nameLength = 0;
};
constexpr size_t kClassTexts = 1024;  // 2^10, well above the number of element classes
ClassText g_classTexts[kClassTexts];

/// The entry of the class, or null when the table is full.
ClassText* ClassTextOf(const std::type_info& type) {
    // Fibonacci hashing of the address: the top ten bits of its product with 2^64 / phi.
    size_t slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(&type) * UINT64_C(0x9E3779B97F4A7C15)) >> 54);
    for (size_t probe = 0; probe < kClassTexts; ++probe, slot = (slot + 1) & (kClassTexts - 1)) {
        ClassText& entry = g_classTexts[slot];
        if (entry.type == &type || entry.type == nullptr) return &entry;
    }
    return nullptr;
}
}  // namespace

std::string_view WorkflowElement::KeptText() const {
    if (!HasText) [[unlikely]] TakeText();
    return Text_;
}

void WorkflowElement::TakeText() const {
    ClassText* entry = ClassTextOf(typeid(*this));
    if (entry != nullptr && entry->type != nullptr && entry->printsName) {
        Text_ = std::string_view(FullTypeName(), entry->nameLength);
        HasText = true;
        // The rule of the header, checked where checking costs nothing that is measured.
        assert(ToString() == Text_ && "an element class prints its bare name for some elements only");
        return;
    }
    OwnText = ToString();
    Text_ = OwnText;
    HasText = true;
    if (entry != nullptr && entry->type == nullptr) {
        const std::string_view name = FullTypeName();
        entry->type = &typeid(*this);
        entry->printsName = OwnText == name;
        entry->nameLength = static_cast<uint32_t>(name.size());
    }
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
