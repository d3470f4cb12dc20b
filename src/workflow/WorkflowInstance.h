#pragma once
// A workflow instance runs one workflow tree: it owns the root element, creates the root
// context when it starts and runs its queue of contexts until it is empty. Every running
// instance sits in the module-wide running list, in order of starting. It also keeps the
// contexts that have ended while children they scheduled still run (see the ownership rule
// in ActivityExecutionContext.h).

#include <exception>
#include <memory>
#include <vector>

#include "core/Delegate.h"
#include "workflow/WorkflowTypes.h"

namespace GameCore::Workflow {

class WorkflowInstance : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.WorkflowInstance")

    static std::shared_ptr<WorkflowInstance> Create(const ElementPtr& root);
    explicit WorkflowInstance(ElementPtr root);
    ~WorkflowInstance() override;

    /// From the start of Start (its root context being made) until Stop or completion.
    [[nodiscard]] bool get_IsRunning() const { return RootContext != nullptr || Starting || Stopping; }
    /// While Stop ends the run: from then on nothing of it runs, in any frame (one the host
    /// runs from inside an engine call the stop makes included), and nothing is scheduled.
    [[nodiscard]] bool get_IsStopping() const { return Stopping; }
    void Start();
    void Stop();
    void Enqueue(const ContextPtr& context);
    void Run(float elapsed);
    static void RunAll(float elapsed);
    void Dispose();

    void OnStatusChanged(const ContextPtr& context, ActivityExecutionStatus status);
    void OnFaulted(const ContextPtr& context, const std::exception& error, const ElementPtr& element);

    /// Traces the context tree of every running instance.
    static void DumpAll();
    static void DumpContext(const ActivityExecutionContext& context, int32_t depth);

    [[nodiscard]] const ElementPtr& get_Root() const { return Root; }
    [[nodiscard]] const ContextPtr& get_RootContext() const { return RootContext; }
    [[nodiscard]] size_t QueueLength() const { return RunQueue.size() - QueueHead; }
    [[nodiscard]] bool get_Disposed() const { return Disposed; }

    /// Raised with the instance when its root completes.
    gamecore::Handlers<const std::shared_ptr<WorkflowInstance>&> Completed;
    /// Raised with the instance when its run faults (after "Workflow Instance Faulted"); the
    /// instance stays running and runs nothing more until it is stopped.
    gamecore::Handlers<const std::shared_ptr<WorkflowInstance>&> Faulted;

    /// Raised with the instance at the end of each stop of its run (its completion stops it
    /// too), once nothing of that run is left to run: its queue dropped and every context
    /// of it ended. The handlers are called once and then let go of.
    gamecore::Handlers<const std::shared_ptr<WorkflowInstance>&> RunEnded;

    /// The contexts that have ended while children they scheduled still run.
    [[nodiscard]] size_t KeptCount() const { return Kept.size(); }
    /// Whether the run has still to run the element: a context of it that has not ended, or
    /// a running context whose element has still to schedule it (see
    /// WorkflowElement::StillSchedules), below the root or below a context that has ended
    /// while its children still run. Nothing below a cancelled or faulted context runs.
    [[nodiscard]] bool StillToRun(const WorkflowElement& element) const;

    /// The running list (module state).
    static std::vector<std::shared_ptr<WorkflowInstance>>& Running();

private:
    bool Disposed = false;
    ElementPtr Root;
    friend class ActivityExecutionContext;
    /// Lets go of the queued and the waiting contexts and forgets the kept ones.
    void DropQueueAndKept();
    /// The element's run is over: the contexts of it that wait, in any running instance, are
    /// queued again, in the order they began to wait.
    static void WakeWaiting(WorkflowElement& element);
    /// Ends the children of every kept context with `end` (cancel or mark faulted); the
    /// first error is rethrown once all are ended.
    void EndKept(void (ActivityExecutionContext::*end)());
    /// The root faulted: the runs beside it end Faulted too.
    void MarkKeptFaulted();
    /// Takes this instance out of the running list, when it is there.
    void LeaveRunning();

    ContextPtr RootContext;
    // First in, first out: the contexts from QueueHead on wait, each holding itself while
    // it is queued (see ActivityExecutionContext.h); the list keeps its capacity.
    std::vector<ActivityExecutionContext*> RunQueue;
    size_t QueueHead = 0;
    std::vector<ActivityExecutionContext*> Kept;
    // Contexts that wait for another context's run of their element to end, each holding
    // itself while it waits (see ActivityExecutionContext.h).
    std::vector<ActivityExecutionContext*> Waiting;
    // Shared with every context of this instance not yet released; cleared when the instance
    // goes (contexts held elsewhere may outlive it).
    detail::InstanceLink* Link;
    uint64_t RunPass = 0;  // the last run pass that ran this instance since it started
    uint64_t Stops = 0;    // the stops asked so far (a start under way learns of one made meanwhile)
    bool Starting = false; // its root context is being made
    bool Stopping = false; // Stop is ending the run (see get_IsStopping)
};

}  // namespace GameCore::Workflow
