#pragma once
// The run-time state of one element during one run, and the bookmarks that keep it open.
//
// Who keeps a context alive (one rule, for every context):
//   - its parent, in Children, while it runs (from its scheduling until it closes, is
//     cancelled or faults); the instance keeps its root context;
//   - the instance's run queue, while it waits there;
//   - a context that has ended while children it scheduled still run (a state closed by its
//     transition, whose exit then runs beside the next state) is kept by its instance until
//     the last of those children has ended, so that their completions still reach it. A
//     stop of the instance cancels those children.
// Nothing else owns a context: links up the tree are plain addresses, valid under this rule
// (a context notifies its parent, and a bookmark its owner, through events whose entries
// refer to the subscriber by address; a context removes those entries when it goes). A
// context keeps itself alive while it changes its own status, since its parent may let go of
// it in the reaction.
//
// Events (StatusChanged, Faulted, a bookmark's Closed) follow the one raise rule of
// core/Delegate.h: the entries present when a raise begins, walked by index, skipping those
// removed meanwhile.
//
// Contexts and bookmarks are reused (core/Recycler.h): a context's lists keep their capacity
// from one run to the next.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/Delegate.h"
#include "core/Recycler.h"
#include "core/Text.h"
#include "workflow/WorkflowTypes.h"

namespace GameCore::Workflow {

class Bookmark : public gamecore::Object, public IDependency {
public:
    GC_CLASS_NAME("GameCore.Workflow.Bookmark")

    Bookmark(gamecore::NullableString name, BookmarkCallback callback, BookmarkOptions options,
             const ContextPtr& owner);

    /// Ends the wait: forgets owner and callback, then tells the listeners (the owner).
    /// A second close reaches nobody.
    void Close();
    virtual void OnClosed();

    [[nodiscard]] ContextPtr get_Owner() const;
    [[nodiscard]] BookmarkOptions get_Options() const { return Options; }
    [[nodiscard]] const gamecore::NullableString& get_Name() const { return Name; }

    gamecore::Handlers<const std::shared_ptr<Bookmark>&> Closed;

private:
    friend class ActivityExecutionContext;
    friend class gamecore::Recycler<Bookmark>;
    Bookmark() = default;
    void Reuse(const gamecore::NullableString& name, const BookmarkCallback& callback, BookmarkOptions options,
               std::weak_ptr<gamecore::Object> owner);
    void Recycle();

    gamecore::NullableString Name;
    BookmarkOptions Options = BookmarkOptions::SingleResume;
    BookmarkCallback Callback;
    std::weak_ptr<gamecore::Object> Owner;  // the owning context
};

class ActivityExecutionContext : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.ActivityExecutionContext")

    /// Stores instance and element and collects the element's declared children.
    ActivityExecutionContext(const std::shared_ptr<WorkflowInstance>& instance, ElementPtr element);
    ~ActivityExecutionContext() override;
    /// The same as the constructor, reusing a released context.
    static ContextPtr Create(const std::shared_ptr<WorkflowInstance>& instance, const ElementPtr& element);

    /// Runs the element (only from Initialized), then tries to close; any error faults
    /// this context and goes no further.
    void Execute();

    [[nodiscard]] ActivityExecutionStatus get_Status() const { return Status; }
    void set_Status(ActivityExecutionStatus status);

    void ScheduleActivity(const ElementPtr& element, const CompletionCallback& callback);
    void ScheduleActivity(const ElementPtr& element) { ScheduleActivity(element, CompletionCallback()); }

    std::shared_ptr<Bookmark> CreateBookmark(const gamecore::NullableString& name, const BookmarkCallback& callback,
                                             BookmarkOptions options);
    std::shared_ptr<Bookmark> CreateBookmark(const gamecore::NullableString& name, const BookmarkCallback& callback) {
        return CreateBookmark(name, callback, BookmarkOptions::SingleResume);
    }

    void CancelChildren();
    void Cancel();
    void Fault(const std::exception& error, const ElementPtr& element);
    void TryClose();

    virtual void OnCompletion(const ElementPtr& element);
    virtual void OnFaulted(const std::exception& error, const ElementPtr& element);
    void OnChildStatusChanged(const ContextPtr& child, ActivityExecutionStatus status);
    void OnBookmarkClosed(const std::shared_ptr<Bookmark>& bookmark);

    [[nodiscard]] std::shared_ptr<WorkflowInstance> get_Instance() const { return InstanceAlive.lock(); }
    [[nodiscard]] const ElementPtr& get_Element() const { return Element; }
    [[nodiscard]] const std::vector<ElementPtr>& get_Pending() const { return Pending; }
    [[nodiscard]] const std::vector<std::shared_ptr<Bookmark>>& get_Bookmarks() const { return Bookmarks; }
    [[nodiscard]] const std::vector<ContextPtr>& get_Children() const { return Children; }
    [[nodiscard]] const CompletionCallback& get_Completion() const { return Completion; }

    gamecore::Handlers<const ContextPtr&, ActivityExecutionStatus> StatusChanged;
    gamecore::Handlers<const ContextPtr&, const std::exception&, const ElementPtr&> Faulted;

private:
    friend class gamecore::Recycler<ActivityExecutionContext>;
    ActivityExecutionContext() = default;
    void Reuse(WorkflowInstance* instance, const std::weak_ptr<WorkflowInstance>& alive, const ElementPtr& element);
    void Recycle();

    void SetStatus(const ContextPtr& self, ActivityExecutionStatus status);
    void Close(const ContextPtr& self);
    void MarkFaulted();
    void GiveUpWaits(ActivityExecutionStatus before);
    [[nodiscard]] bool CanClose() const;
    [[nodiscard]] bool HasEnded() const;
    /// Applies the ownership rule above to this context: held by the instance while it has
    /// ended and children still run. Returns the reference let go (dropped by the caller).
    ContextPtr UpdateHold(const ContextPtr& self);

    WorkflowInstance* Instance = nullptr;      // valid while InstanceAlive has not expired
    std::weak_ptr<WorkflowInstance> InstanceAlive;
    bool HasParent = false;  // false for a root context
    bool Held = false;       // kept by the instance (ended, children still running)
    ElementPtr Element;
    std::vector<ElementPtr> Pending;
    std::vector<std::shared_ptr<Bookmark>> Bookmarks;
    ActivityExecutionStatus Status = ActivityExecutionStatus::Initialized;
    CompletionCallback Completion;
    std::vector<ContextPtr> Children;
};

}  // namespace GameCore::Workflow
