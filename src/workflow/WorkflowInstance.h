#pragma once
// A workflow instance runs one workflow tree: it owns the root element, creates the root
// context when it starts and runs its queue of contexts until it is empty. Every running
// instance sits in the module-wide running list, in order of starting.

#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "workflow/Handlers.h"
#include "workflow/WorkflowTypes.h"

namespace GameCore::Workflow {

class WorkflowInstance : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.WorkflowInstance")

    static std::shared_ptr<WorkflowInstance> Create(const ElementPtr& root);
    explicit WorkflowInstance(ElementPtr root);

    [[nodiscard]] bool get_IsRunning() const { return RootContext != nullptr; }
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
    static void DumpContext(const ContextPtr& context, int32_t depth);

    [[nodiscard]] const ElementPtr& get_Root() const { return Root; }
    [[nodiscard]] const ContextPtr& get_RootContext() const { return RootContext; }
    [[nodiscard]] size_t QueueLength() const { return RunQueue.size(); }
    [[nodiscard]] bool get_Disposed() const { return Disposed; }

    /// Raised with the instance when its root completes (subscribers are held weakly).
    gamecore::Handlers<const std::shared_ptr<WorkflowInstance>&> Completed;

    /// The running list (module state).
    static std::vector<std::shared_ptr<WorkflowInstance>>& Running();

private:
    bool Disposed = false;
    ElementPtr Root;
    ContextPtr RootContext;
    std::deque<ContextPtr> RunQueue;
};

}  // namespace GameCore::Workflow
