#pragma once
// The run-time state of one element during one run, and the bookmarks that keep it open.
//
// Who keeps a context alive (one rule, for every context):
//   - its parent, while it runs (from its scheduling until it closes, is cancelled or
//     faults); the instance keeps its root context;
//   - the instance's run queue, while it waits there;
//   - a context that has ended while children it scheduled still run (a state closed by its
//     transition, whose exit then runs beside the next state) keeps itself, listed with its
//     instance, until the last of those children has ended, so that their completions still
//     reach it; a stop of the instance cancels those children;
//   - itself, for the duration of any of its own operations, since its parent may let go
//     of it in the reaction to a status change.
// These holds are counted in the context: while any is held, the context keeps a shared
// reference to itself (`Self`), which it hands to elements, callbacks and listeners. Links
// up the tree (a child's parent, a bookmark's owner) and down it (Children, the run queue)
// are plain addresses, valid under the rule; a context that goes clears the links that
// point at it. Anyone else may keep a context with a shared reference of their own.
//
// A context tells its parent of every status change first (the parent is, by construction,
// the first listener of StatusChanged, from the scheduling until the child ends), then
// raises StatusChanged for any other listener (the instance listens to its root); a bookmark
// tells its owner first, then raises Closed. Events follow the one raise rule of
// core/Delegate.h.
//
// Contexts and bookmarks are reused (core/Recycler.h): their lists keep their capacity from
// one run to the next.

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
    ~Bookmark() override;

    /// Ends the wait: forgets owner and callback, tells the owner, then raises Closed.
    /// A second close reaches nobody.
    void Close();
    /// Raises Closed with the bookmark when anything is subscribed.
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
               ActivityExecutionContext* owner);
    void Recycle();

    gamecore::NullableString Name;
    BookmarkOptions Options = BookmarkOptions::SingleResume;
    BookmarkCallback Callback;
    std::weak_ptr<gamecore::Object> Owner;         // the owning context, until the bookmark closes
    ActivityExecutionContext* Listener = nullptr;  // the owner, when it made the bookmark
};

namespace detail {
class HeldChildren;
}

/// A context's pending children, in order. The first ones leave without moving the others
/// (a sequence's children leave in order).
class PendingChildren {
public:
    using const_iterator = std::vector<ElementPtr>::const_iterator;
    [[nodiscard]] const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    [[nodiscard]] const_iterator end() const { return items_.end(); }
    [[nodiscard]] size_t size() const { return items_.size() - head_; }
    [[nodiscard]] bool empty() const { return head_ == items_.size(); }
    [[nodiscard]] const ElementPtr& operator[](size_t i) const { return items_[head_ + i]; }

    [[nodiscard]] bool Contains(const WorkflowElement* element) const {
        for (size_t i = head_; i < items_.size(); ++i)
            if (items_[i].get() == element) return true;
        return false;
    }
    void Append(const ElementPtr& element) {
        if (empty()) Clear();
        items_.push_back(element);
    }
    /// Takes out the first occurrence, if any.
    void EraseFirst(const WorkflowElement* element) {
        for (size_t i = head_; i < items_.size(); ++i) {
            if (items_[i].get() != element) continue;
            if (i == head_) {
                items_[head_++].reset();
                if (empty()) Clear();
            } else {
                items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
    void Clear() {
        items_.clear();
        head_ = 0;
    }
    /// The list emptied, for an element's OnGetChildren to fill.
    std::vector<ElementPtr>& Refill() {
        Clear();
        return items_;
    }

private:
    std::vector<ElementPtr> items_;
    size_t head_ = 0;  // the elements before it have left
};

class ActivityExecutionContext final : public gamecore::Object {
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

    void OnCompletion(const ElementPtr& element);
    void OnFaulted(const std::exception& error, const ElementPtr& element);
    /// The reaction to a child's status change (called by the child; see above).
    void OnChildStatusChanged(const ContextPtr& child, ActivityExecutionStatus status);
    /// The reaction to the close of one of this context's bookmarks.
    void OnBookmarkClosed(const std::shared_ptr<Bookmark>& bookmark);

    [[nodiscard]] std::shared_ptr<WorkflowInstance> get_Instance() const { return InstanceAlive.lock(); }
    [[nodiscard]] const ElementPtr& get_Element() const { return Element; }
    [[nodiscard]] const PendingChildren& get_Pending() const { return Pending; }
    [[nodiscard]] const std::vector<std::shared_ptr<Bookmark>>& get_Bookmarks() const { return Bookmarks; }
    [[nodiscard]] const std::vector<ActivityExecutionContext*>& get_Children() const { return Children; }
    [[nodiscard]] const CompletionCallback& get_Completion() const { return Completion; }

    gamecore::Handlers<const ContextPtr&, ActivityExecutionStatus> StatusChanged;
    gamecore::Handlers<const ContextPtr&, const std::exception&, const ElementPtr&> Faulted;

private:
    friend class WorkflowInstance;
    friend class Bookmark;
    friend class detail::HeldChildren;
    friend class gamecore::Recycler<ActivityExecutionContext>;
    /// Holds this context for the duration of a scope.
    class Scope {
    public:
        explicit Scope(ActivityExecutionContext& context) : context_(context) { context_.Hold(); }
        ~Scope() { context_.Release(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ActivityExecutionContext& context_;
    };

    ActivityExecutionContext() = default;
    void Reuse(WorkflowInstance* instance, const std::weak_ptr<WorkflowInstance>& alive, const ElementPtr& element);
    void Recycle();

    void Hold();
    /// Lets go of one hold; the last one may release the context, so nothing of it is used
    /// after this call.
    void Release();
    /// Runs a context taken from the run queue, whose queue hold this call then lets go.
    void ExecuteQueued();
    void Run();
    void SetStatus(ActivityExecutionStatus status);
    void Close();
    void Unlink(ActivityExecutionContext& child);
    /// Forgets a closed bookmark and tries to close; returns the reference it held.
    std::shared_ptr<Bookmark> BookmarkClosed(Bookmark& bookmark);
    void MarkFaulted();
    void GiveUpWaits(ActivityExecutionStatus before);
    [[nodiscard]] bool CanClose() const {
        return Pending.empty() && Bookmarks.empty() && Status == ActivityExecutionStatus::Executing;
    }
    [[nodiscard]] bool HasEnded() const {
        return Status == ActivityExecutionStatus::Closed || Status == ActivityExecutionStatus::Canceled ||
               Status == ActivityExecutionStatus::Faulted;
    }
    /// Applies the rule for an ended context with children still running.
    void UpdateKept() {
        if ((HasEnded() && !Children.empty()) != Kept) ChangeKept();
    }
    void ChangeKept();

    ContextPtr Self;     // set while Holds is above 0
    uint32_t Holds = 0;  // see the rule above
    bool Kept = false;   // ended with children still running
    bool HasParent = false;  // false for a root context
    ActivityExecutionContext* Parent = nullptr;  // while this context runs
    WorkflowInstance* Instance = nullptr;        // valid while InstanceAlive has not expired
    std::weak_ptr<WorkflowInstance> InstanceAlive;
    ElementPtr Element;
    PendingChildren Pending;
    std::vector<std::shared_ptr<Bookmark>> Bookmarks;
    ActivityExecutionStatus Status = ActivityExecutionStatus::Initialized;
    CompletionCallback Completion;
    std::vector<ActivityExecutionContext*> Children;
};

}  // namespace GameCore::Workflow
