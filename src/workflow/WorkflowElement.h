#pragma once
// Workflow elements: the nodes of a workflow tree. An element describes behaviour and holds
// no run-time status; each run of it gets a fresh execution context.
//
// An element's text (its ToString) is taken once, when the trace first shows it, and kept:
// the texts of elements do not change. An element whose text does change overrides
// KeptText as well (to return an empty view). Most classes print their full type name: the
// first element of a class to show its text tells (its text is that name or not), and the
// elements of such a class then show the class's static name without making a text. So a
// class whose elements print their bare class name prints it for all of them. The two lines
// the engine writes for every run of an element, "executing" and "closing", are kept once
// the element runs a second time (see core/Trace.h, KeptLine); an element that closes twice
// in its first run keeps nothing.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/Trace.h"
#include "workflow/WorkflowTypes.h"

namespace GameCore {
class Event;
}

namespace GameCore::Workflow {

class WorkflowElement : public gamecore::Object, public IDependency {
public:
    GC_CLASS_NAME("GameCore.Workflow.WorkflowElement")

    /// Runs the element once per context; may schedule children and create bookmarks.
    virtual void Execute(const ContextPtr& context) = 0;
    /// Declares the children the context waits for; leaf elements add nothing.
    virtual void OnGetChildren(std::vector<ElementPtr>& children) { (void)children; }
    /// Writes "CS: Closing activity {0}". Overrides release what they hold first; every
    /// Close tolerates repeated calls.
    virtual void Close();
    /// The element's context faulted: give up every wait of that run (subscriptions, tick
    /// registrations, timers, bookmarks) without closing and without a trace, so that the
    /// faulted run never acts again.
    virtual void Abandon() {}
    /// Whether a fault that climbs to this element's run stops there. The run below it that
    /// brings the fault (a child's, or a run that went on after its own parent had ended)
    /// ends Faulted with everything under it, as a faulted run ends (its waits given up),
    /// and OnFaultContained tells this element; its run then goes on, and closes once nothing
    /// keeps it open. False by default: a fault climbs to the instance's root.
    [[nodiscard]] virtual bool ContainsFaults() const { return false; }
    /// A run below this element's (`context`) failed and has ended (see ContainsFaults);
    /// `failed` is that run's element. An error thrown here faults `context` itself.
    virtual void OnFaultContained(const ContextPtr& context, const ElementPtr& failed) {
        (void)context;
        (void)failed;
    }
    /// Whether this element, running, has still to schedule the child in its run (a
    /// sequence's children after the one it has scheduled); an element that schedules its
    /// children as it starts, or only on a condition, says no.
    [[nodiscard]] virtual bool StillSchedules(const WorkflowElement& child) const {
        (void)child;
        return false;
    }
    /// One of this element's handlers of an event it subscribed to (a signal's release, a
    /// game timer, a flasher's or an event's notice) let out an error: the run that holds the
    /// element faults (FaultRun). The raise goes on to the event's other handlers, and the
    /// error goes no further (see core/Delegate.h).
    void HandlerFailed(const std::exception& error) { FaultRun(error); }
    /// The element's text, kept from its first use.
    [[nodiscard]] std::string_view KeptText() const override;
    /// Writes "CS: Executing activity {0}" (its context starts running it).
    void TraceExecuting() const;

protected:
    /// An error this element raised outside its context's operations (while it handles a
    /// message, or a callback of a timer, a tick or the host) faults the run that holds it,
    /// as an error in its Execute does: told, the fault climbing. With no such run (its run
    /// has ended, or a fault has reached it already) the error is only told.
    void FaultRun(const std::exception& error);
    /// A completion callback to one of this element's methods, for the children it schedules
    /// on its own context: that context keeps the element, so the callback need not.
    template <auto Method, typename C>
    static CompletionCallback OwnCallback(C* element) {
        return CompletionCallback::BindUnowned<Method>(element);
    }

private:
    friend class ActivityExecutionContext;
    friend class WorkflowInstance;

    /// Takes the element's text (see above); out of line, as KeptText is mostly a read.
    [[gnu::noinline, gnu::cold]] void TakeText() const;

    // One run at a time: the context whose run holds the element, from the start of its
    // Execute until that context has ended and every child it scheduled has ended too (a
    // state's exit included); and how many contexts of the element wait for that run to end
    // before they run (see ActivityExecutionContext.h).
    ActivityExecutionContext* RunningIn = nullptr;
    uint32_t Waiting = 0;

    mutable std::string_view Text_;  // the class's static name, or OwnText
    mutable std::string OwnText;
    mutable bool HasText = false;
    mutable gamecore::KeptLine ExecutingLine;
    mutable gamecore::KeptLine ClosingLine;
};

/// A composite with exactly one child, its body, built afresh for every context.
///
/// How long a body's elements live: as long as the activity that built them, until its next
/// body replaces them. The body reference is dropped when the body completes (get_Body is
/// then null), but the elements stay: an element whose mere existence counts (a barrier
/// waiter registers when it is built and withdraws when it goes) keeps counting after its
/// run has ended. So an entrant graph that completes early still counts as one of its
/// event's entrants at every barrier, for as long as the runner that holds the graph, and
/// its arrivals stay counted with it.
class Activity : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activity")

    virtual ElementPtr CreateBody() = 0;
    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;
    void OnBodyCompleted(const ContextPtr& context, const ElementPtr& element);
    [[nodiscard]] const ElementPtr& get_Body() const { return Body; }
    /// The body running, else the one of the last completed run (null: none built).
    [[nodiscard]] const ElementPtr& get_LastBody() const { return Body ? Body : CompletedBody; }

protected:
    ElementPtr Body;

private:
    ElementPtr CompletedBody;  // the body of the last completed run, kept as said above
};

/// Base of the event flows: an activity that knows the event in progress running it.
class Mode : public Activity {
public:
    GC_CLASS_NAME("GameCore.Workflow.Mode")

    [[nodiscard]] virtual std::shared_ptr<GameCore::Event> get_Event() { return Event.lock(); }
    virtual void set_Event(const std::shared_ptr<GameCore::Event>& event) { Event = event; }
    void Close() override;
    /// The flow's run was stopped before its end (its event disposed or dropped while it
    /// ran), its event still whole: a flow that takes its event's set-up down does so now
    /// with the steps not yet run, as after a fault. Nothing by default.
    virtual void Stopped() {}

protected:
    std::weak_ptr<GameCore::Event> Event;  // the event owns its flow; never the reverse
};

}  // namespace GameCore::Workflow
