#pragma once
// The run-time state of one element during one run, and the bookmarks that keep it open.
//
// Links up the tree are never owning: a context tells its parent (or, for the root, its
// instance) of every status change through StatusChanged, whose subscribers are held
// weakly; a bookmark refers to its owner weakly. Down the tree a context owns its child
// contexts, its bookmarks and (shared with the tree's builder) its element.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/Text.h"
#include "workflow/Handlers.h"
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

    [[nodiscard]] ContextPtr get_Owner() const { return Owner.lock(); }
    [[nodiscard]] BookmarkOptions get_Options() const { return Options; }
    [[nodiscard]] const gamecore::NullableString& get_Name() const { return Name; }

    gamecore::Handlers<const std::shared_ptr<Bookmark>&> Closed;

private:
    friend class ActivityExecutionContext;
    gamecore::NullableString Name;
    BookmarkOptions Options;
    BookmarkCallback Callback;
    std::weak_ptr<ActivityExecutionContext> Owner;
};

class ActivityExecutionContext : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.ActivityExecutionContext")

    /// Stores instance and element and collects the element's declared children.
    ActivityExecutionContext(const std::shared_ptr<WorkflowInstance>& instance, ElementPtr element);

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

    [[nodiscard]] std::shared_ptr<WorkflowInstance> get_Instance() const { return Instance.lock(); }
    [[nodiscard]] const ElementPtr& get_Element() const { return Element; }
    [[nodiscard]] const std::vector<ElementPtr>& get_Pending() const { return Pending; }
    [[nodiscard]] const std::vector<std::shared_ptr<Bookmark>>& get_Bookmarks() const { return Bookmarks; }
    [[nodiscard]] const std::vector<ContextPtr>& get_Children() const { return Children; }
    [[nodiscard]] const CompletionCallback& get_Completion() const { return Completion; }

    gamecore::Handlers<const ContextPtr&, ActivityExecutionStatus> StatusChanged;
    gamecore::Handlers<const ContextPtr&, const std::exception&, const ElementPtr&> Faulted;

private:
    void MarkFaulted();
    void GiveUpWaits(ActivityExecutionStatus before);

    std::weak_ptr<WorkflowInstance> Instance;
    std::weak_ptr<ActivityExecutionContext> Parent;
    bool HasParent = false;  // false for a root context
    ElementPtr Element;
    std::vector<ElementPtr> Pending;
    std::vector<std::shared_ptr<Bookmark>> Bookmarks;
    ActivityExecutionStatus Status = ActivityExecutionStatus::Initialized;
    CompletionCallback Completion;
    std::vector<ContextPtr> Children;
};

}  // namespace GameCore::Workflow
