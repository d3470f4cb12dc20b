#include "workflow/WorkflowInstance.h"

#include <algorithm>
#include <string>

#include "core/Errors.h"
#include "core/Trace.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowState.h"

namespace GameCore::Workflow {

std::vector<std::shared_ptr<WorkflowInstance>>& WorkflowInstance::Running() { return gamecore::Workflow().running; }

std::shared_ptr<WorkflowInstance> WorkflowInstance::Create(const ElementPtr& root) {
    return std::make_shared<WorkflowInstance>(root);
}

WorkflowInstance::WorkflowInstance(ElementPtr root) : Root(std::move(root)), Link(new detail::InstanceLink{this, 1}) {}

WorkflowInstance::~WorkflowInstance() {
    Link->instance = nullptr;  // every context of this instance finds it gone from here on
    if (RootContext) {  // the root may outlive the instance (someone else holds it)
        RootContext->Faulted.Remove<&WorkflowInstance::OnFaulted>(this);
        RootContext->StatusChanged.Remove<&WorkflowInstance::OnStatusChanged>(this);
    }
    DropQueueAndKept();
    detail::ReleaseInstanceLink(Link);
}

void WorkflowInstance::DropQueueAndKept() {
    std::vector<ActivityExecutionContext*> queued(RunQueue.begin() + static_cast<std::ptrdiff_t>(QueueHead), RunQueue.end());
    RunQueue.clear();
    QueueHead = 0;
    for (ActivityExecutionContext* context : queued) context->Release();
    std::vector<ActivityExecutionContext*> waiting = std::move(Waiting);
    Waiting.clear();
    for (ActivityExecutionContext* context : waiting) {
        --context->Element->Waiting;
        context->Release();
    }
    while (!Kept.empty()) {
        ActivityExecutionContext* kept = Kept.back();
        Kept.pop_back();
        kept->Kept = false;
        kept->Release();
    }
}

void WorkflowInstance::Start() {
    if (get_IsRunning()) return;
    auto self = SharedAs<WorkflowInstance>();
    RunPass = 0;  // a new start runs in the current pass too
    Running().push_back(self);
    // The root's declaration may call the engine, and the host may stop this instance from
    // inside that call: a start stopped that way leaves no half-started instance behind, as
    // one whose root cannot be built.
    const uint64_t stops = Stops;
    ContextPtr root;
    Starting = true;
    try {
        root = ActivityExecutionContext::Create(self, Root);
    } catch (...) {
        Starting = false;
        LeaveRunning();
        throw;
    }
    Starting = false;
    if (Stops != stops) {
        LeaveRunning();
        return;
    }
    RootContext = std::move(root);
    RootContext->Faulted.AddUnowned<&WorkflowInstance::OnFaulted>(this);
    RootContext->StatusChanged.AddUnowned<&WorkflowInstance::OnStatusChanged>(this);
    Enqueue(RootContext);
}

void WorkflowInstance::LeaveRunning() {
    auto& running = Running();
    auto it = std::find(running.begin(), running.end(), SharedAs<WorkflowInstance>());
    if (it != running.end()) running.erase(it);
}

void WorkflowInstance::Stop() {
    ++Stops;
    if (!RootContext) return;
    auto self = SharedAs<WorkflowInstance>();
    // Before anything of the run ends (an element's close, a graph's give-back, may call the
    // engine, and the host may run a frame from inside that call): the instance leaves the
    // running list, so that no pass runs its queue, and without a root context none of its
    // contexts schedules a child. The run being stopped runs no step again.
    ContextPtr root = std::move(RootContext);
    RootContext = nullptr;
    Stopping = true;
    LeaveRunning();
    root->Faulted.Remove<&WorkflowInstance::OnFaulted>(this);
    root->StatusChanged.Remove<&WorkflowInstance::OnStatusChanged>(this);
    std::exception_ptr failure;
    try {
        root->Cancel();
    } catch (...) {
        failure = std::current_exception();  // the instance still stops
    }
    // The children still running under contexts that have already ended (a state's exit
    // beside the next state) belong to this run too.
    try {
        EndKept(&ActivityExecutionContext::CancelChildren);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    DropQueueAndKept();
    Stopping = false;
    if (!RunEnded.Empty()) {
        try {
            RunEnded.Raise(self);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        RunEnded.Clear();
    }
    if (failure) std::rethrow_exception(failure);
}

namespace {
bool RunsBelow(const ActivityExecutionContext& context, const WorkflowElement& element) {
    switch (context.get_Status()) {
        case ActivityExecutionStatus::Initialized:
            if (context.get_Element().get() == &element) return true;
            break;
        case ActivityExecutionStatus::Executing:
            if (context.get_Element().get() == &element || context.get_Element()->StillSchedules(element)) return true;
            break;
        case ActivityExecutionStatus::Closed:  // a context kept for the children it still runs
            break;
        default:
            return false;
    }
    for (const ActivityExecutionContext* child : context.get_Children())
        if (RunsBelow(*child, element)) return true;
    return false;
}
}  // namespace

bool WorkflowInstance::StillToRun(const WorkflowElement& element) const {
    if (RootContext != nullptr && RunsBelow(*RootContext, element)) return true;
    for (const ActivityExecutionContext* kept : Kept)
        if (RunsBelow(*kept, element)) return true;
    return false;
}

void WorkflowInstance::EndKept(void (ActivityExecutionContext::*end)()) {
    std::exception_ptr failure;
    while (!Kept.empty()) {
        ActivityExecutionContext* kept = Kept.back();
        kept->Hold();
        try {
            (kept->*end)();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (!Kept.empty() && Kept.back() == kept) {  // a child that could not end
            Kept.pop_back();
            kept->Kept = false;
            kept->Release();
        }
        kept->Release();
    }
    if (failure) std::rethrow_exception(failure);
}

void WorkflowInstance::WakeWaiting(WorkflowElement& element) {
    gamecore::WorkflowState* state = gamecore::WorkflowIfAlive();
    if (state == nullptr) return;  // the module state is being torn down: nothing runs again
    auto& running = state->running;
    for (size_t i = 0; i < running.size() && element.Waiting != 0; ++i) {
        WorkflowInstance& instance = *running[i];
        std::vector<ActivityExecutionContext*>& waiting = instance.Waiting;
        for (size_t j = 0; j < waiting.size();) {
            ActivityExecutionContext* context = waiting[j];
            if (context->Element.get() != &element) {
                ++j;
                continue;
            }
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(j));
            --element.Waiting;
            instance.RunQueue.push_back(context);  // its hold goes with it
        }
    }
}

void WorkflowInstance::MarkKeptFaulted() { EndKept(&ActivityExecutionContext::MarkChildren); }

void WorkflowInstance::Enqueue(const ContextPtr& context) {
    if (!context) return;
    RunQueue.push_back(context.get());
    context->Hold();
}

void WorkflowInstance::Run(float) {
    if (QueueHead == RunQueue.size()) return;
    auto self = SharedAs<WorkflowInstance>();  // an activity may let go of this instance
    while (QueueHead < RunQueue.size()) {
        // A context's run keeps its own errors (they fault it), but what a fault sets off
        // elsewhere may fail too: the rest of the queue, and of the frame, runs all the same.
        try {
            RunQueue[QueueHead++]->ExecuteQueued();
        } catch (const std::exception& error) {
            gamecore::Trace("CS: Workflow Instance {0}: an error left a step's run: {1}", Root, gamecore::DescribeError(error));
        } catch (...) {
            gamecore::Trace("CS: Workflow Instance {0}: an error left a step's run: an unknown error", Root);
        }
    }
    RunQueue.clear();
    QueueHead = 0;
}

void WorkflowInstance::RunAll(float elapsed) {
    gamecore::WorkflowState& state = gamecore::Workflow();
    auto& running = state.running;
    const uint64_t pass = ++state.runPasses;
    // The list is walked live, in order of starting, and every instance in it runs once,
    // also one started during the pass. An instance that leaves (it completed, or a run
    // stopped it) moves the others down: the walk then starts over from the front and
    // passes the instances that have had their turn.
    size_t position = 0;
    while (position < running.size()) {
        WorkflowInstance& instance = *running[position];
        if (instance.RunPass == pass) {
            ++position;
            continue;
        }
        instance.RunPass = pass;
        instance.Run(elapsed);  // keeps the instance alive while it runs
        if (position >= running.size() || running[position]->RunPass != pass) position = 0;
    }
}

void WorkflowInstance::Dispose() {
    if (Disposed) return;
    if (get_IsRunning()) Stop();  // also a start under way (disposed from inside its engine call)
    Disposed = true;
}

void WorkflowInstance::OnStatusChanged(const ContextPtr&, ActivityExecutionStatus status) {
    if (status != ActivityExecutionStatus::Closed) return;
    auto self = SharedAs<WorkflowInstance>();
    Stop();
    Completed.Raise(self);
    gamecore::Trace("Workflow Instance Completed: {0}", Root);
}

void WorkflowInstance::OnFaulted(const ContextPtr&, const std::exception&, const ElementPtr&) {
    gamecore::Trace("Workflow Instance Faulted: {0}", Root);
    if (Faulted.Empty()) return;
    // The fault reached the root from wherever its step failed (a run pass, a message, a
    // tick, a host call): what its handlers fail at stays here.
    try {
        Faulted.Raise(SharedAs<WorkflowInstance>());
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Workflow Instance {0}: a handler of its fault failed: {1}", Root, gamecore::DescribeError(error));
    } catch (...) {
        gamecore::Trace("CS: Workflow Instance {0}: a handler of its fault failed: an unknown error", Root);
    }
}

void WorkflowInstance::DumpAll() {
    std::vector<std::shared_ptr<WorkflowInstance>> snapshot = Running();
    for (const auto& instance : snapshot) {
        if (instance->RootContext) DumpContext(*instance->RootContext, 0);
    }
}

void WorkflowInstance::DumpContext(const ActivityExecutionContext& context, int32_t depth) {
    std::string indent;
    for (int32_t i = 0; i < depth; ++i) indent += "  ";
    gamecore::Trace("{0}{1} : {2} - {3} - {4}", indent, context.get_Element(), GameCore::Workflow::ToString(context.get_Status()),
                    static_cast<int32_t>(context.get_Pending().size()),
                    static_cast<int32_t>(context.get_Bookmarks().size()));
    for (const ElementPtr& child : context.get_Pending()) gamecore::Trace("{0}Child: {1}", indent, child);
    for (const ActivityExecutionContext* child : context.get_Children()) DumpContext(*child, depth + 1);
}

}  // namespace GameCore::Workflow
