#include "workflow/ActivityExecutionContext.h"

#include <algorithm>
#include <array>

#include "core/Errors.h"
#include "core/Trace.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore::Workflow {

namespace {
template <typename T, typename U>
void EraseFirst(std::vector<T>& list, const U* value) {
    auto it = std::find_if(list.begin(), list.end(), [value](const T& item) { return item.get() == value; });
    if (it != list.end()) list.erase(it);
}

bool IsEnd(ActivityExecutionStatus status) {
    return status == ActivityExecutionStatus::Closed || status == ActivityExecutionStatus::Canceled ||
           status == ActivityExecutionStatus::Faulted;
}

/// The children of a context as they are at one moment: the contexts are held for the walk.
/// A handful fit in place; more go to the heap.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const std::vector<ContextPtr>& children) : count_(children.size()) {
        if (count_ <= inline_.size()) std::copy(children.begin(), children.end(), inline_.begin());
        else heap_ = children;
    }
    [[nodiscard]] size_t size() const { return count_; }
    [[nodiscard]] const ContextPtr& operator[](size_t i) const { return heap_.empty() ? inline_[i] : heap_[i]; }

private:
    size_t count_;
    std::array<ContextPtr, 8> inline_;
    std::vector<ContextPtr> heap_;
};
}  // namespace

// ---- Bookmark ----

Bookmark::Bookmark(gamecore::NullableString name, BookmarkCallback callback, BookmarkOptions options,
                   const ContextPtr& owner)
    : Name(std::move(name)), Options(options), Callback(std::move(callback)), Owner(owner) {}

ContextPtr Bookmark::get_Owner() const {
    return std::static_pointer_cast<ActivityExecutionContext>(Owner.lock());
}

void Bookmark::Reuse(const gamecore::NullableString& name, const BookmarkCallback& callback, BookmarkOptions options,
                     std::weak_ptr<gamecore::Object> owner) {
    Name = name;
    Options = options;
    Callback = callback;
    Owner = std::move(owner);
}

void Bookmark::Recycle() {
    Closed.Clear();
    Name.reset();
    Callback = BookmarkCallback();
    Owner.reset();
}

void Bookmark::Close() {
    Owner.reset();
    Callback = BookmarkCallback();
    OnClosed();
}

void Bookmark::OnClosed() {
    if (Closed.Empty()) return;
    Closed.Raise(SharedAs<Bookmark>());  // the reference keeps the bookmark alive for the raise
}

// ---- ActivityExecutionContext ----

ActivityExecutionContext::ActivityExecutionContext(const std::shared_ptr<WorkflowInstance>& instance,
                                                   ElementPtr element) {
    Reuse(instance.get(), instance, element);
}

ActivityExecutionContext::~ActivityExecutionContext() { Recycle(); }

ContextPtr ActivityExecutionContext::Create(const std::shared_ptr<WorkflowInstance>& instance,
                                            const ElementPtr& element) {
    return gamecore::Recycler<ActivityExecutionContext>::Make(instance.get(), instance, element);
}

void ActivityExecutionContext::Reuse(WorkflowInstance* instance, const std::weak_ptr<WorkflowInstance>& alive,
                                     const ElementPtr& element) {
    Instance = instance;
    InstanceAlive = alive;
    Element = element;
    gamecore::Deref(Element, "ActivityExecutionContext element").OnGetChildren(Pending);
}

void ActivityExecutionContext::Recycle() {
    // Entries that refer to this context by address go first.
    for (const ContextPtr& child : Children) child->StatusChanged.Remove<&ActivityExecutionContext::OnChildStatusChanged>(this);
    for (const auto& bookmark : Bookmarks) bookmark->Closed.Remove<&ActivityExecutionContext::OnBookmarkClosed>(this);
    Children.clear();
    Bookmarks.clear();
    Pending.clear();
    Element.reset();
    Completion = CompletionCallback();
    StatusChanged.Clear();
    Faulted.Clear();
    Status = ActivityExecutionStatus::Initialized;
    Instance = nullptr;
    InstanceAlive.reset();
    HasParent = false;
    Held = false;
}

bool ActivityExecutionContext::CanClose() const {
    return Pending.empty() && Bookmarks.empty() && Status == ActivityExecutionStatus::Executing;
}

bool ActivityExecutionContext::HasEnded() const { return IsEnd(Status); }

void ActivityExecutionContext::set_Status(ActivityExecutionStatus status) {
    if (status == Status) return;
    SetStatus(SharedAs<ActivityExecutionContext>(), status);
}

void ActivityExecutionContext::SetStatus(const ContextPtr& self, ActivityExecutionStatus status) {
    if (status == Status) return;
    Status = status;
    StatusChanged.Raise(self, status);
}

void ActivityExecutionContext::Execute() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    try {
        if (Status == ActivityExecutionStatus::Initialized) {
            SetStatus(self, ActivityExecutionStatus::Executing);
            gamecore::Trace("CS: Executing activity {0}", Element);
            Element->Execute(self);
        }
        if (CanClose()) Close(self);
    } catch (const std::exception& error) {
        Fault(error, Element);
    } catch (...) {
        Fault(gamecore::Exception("an unknown error"), Element);
    }
}

void ActivityExecutionContext::TryClose() {
    if (CanClose()) Close(SharedAs<ActivityExecutionContext>());
}

void ActivityExecutionContext::Close(const ContextPtr& self) {
    SetStatus(self, ActivityExecutionStatus::Closed);
    Element->Close();
    Completion = CompletionCallback();
    UpdateHold(self);
}

void ActivityExecutionContext::ScheduleActivity(const ElementPtr& element, const CompletionCallback& callback) {
    if (!element) return;
    if (InstanceAlive.expired()) gamecore::Throw<gamecore::InvalidOperationError>("the context's workflow instance is gone");
    ContextPtr child = gamecore::Recycler<ActivityExecutionContext>::Make(Instance, InstanceAlive, element);
    child->HasParent = true;
    Completion = callback;
    child->StatusChanged.AddUnowned<&ActivityExecutionContext::OnChildStatusChanged>(this);
    if (std::find(Pending.begin(), Pending.end(), element) == Pending.end()) Pending.push_back(element);
    Children.push_back(child);
    Instance->Enqueue(std::move(child));
    if (HasEnded() && !Held) UpdateHold(SharedAs<ActivityExecutionContext>());
}

std::shared_ptr<Bookmark> ActivityExecutionContext::CreateBookmark(const gamecore::NullableString& name,
                                                                   const BookmarkCallback& callback,
                                                                   BookmarkOptions options) {
    auto bookmark = gamecore::Recycler<Bookmark>::Make(name, callback, options, weak_from_this());
    bookmark->Closed.AddUnowned<&ActivityExecutionContext::OnBookmarkClosed>(this);
    Bookmarks.push_back(bookmark);
    return bookmark;
}

void ActivityExecutionContext::CancelChildren() {
    Pending.clear();
    if (Children.empty()) return;
    const ChildSnapshot snapshot(Children);
    for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i]->Cancel();
}

void ActivityExecutionContext::Cancel() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    SetStatus(self, ActivityExecutionStatus::Canceled);
    Element->Close();
    CancelChildren();
    UpdateHold(self);
}

void ActivityExecutionContext::Fault(const std::exception& error, const ElementPtr& element) {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    ElementPtr faulted = element;  // the argument may be this context's own element
    ActivityExecutionStatus before = Status;
    SetStatus(self, ActivityExecutionStatus::Faulting);
    const ChildSnapshot snapshot(Children);
    for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i]->MarkFaulted();
    SetStatus(self, ActivityExecutionStatus::Faulted);
    GiveUpWaits(before);
    if (HasParent) {
        gamecore::Trace("CS: Faulted activity {0}: {1}", faulted, gamecore::DescribeError(error));
    }
    OnFaulted(error, faulted);
    UpdateHold(self);
}

void ActivityExecutionContext::MarkFaulted() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    const ChildSnapshot snapshot(Children);
    for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i]->MarkFaulted();
    ActivityExecutionStatus before = Status;  // read late: this context may just have closed
    SetStatus(self, ActivityExecutionStatus::Faulted);
    GiveUpWaits(before);
    UpdateHold(self);
}

void ActivityExecutionContext::GiveUpWaits(ActivityExecutionStatus before) {
    std::vector<std::shared_ptr<Bookmark>> bookmarks = std::move(Bookmarks);
    Bookmarks.clear();
    for (const auto& bookmark : bookmarks) {
        bookmark->Closed.Remove<&ActivityExecutionContext::OnBookmarkClosed>(this);
        bookmark->Owner.reset();
        bookmark->Callback = BookmarkCallback();
    }
    if (before != ActivityExecutionStatus::Executing) return;  // nothing of this run is waiting
    try {
        Element->Abandon();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Faulted activity {0} could not give up its waits: {1}", Element,
                        gamecore::DescribeError(error));
    }
}

ContextPtr ActivityExecutionContext::UpdateHold(const ContextPtr& self) {
    const bool hold = HasEnded() && !Children.empty();
    if (hold == Held || InstanceAlive.expired()) return nullptr;
    Held = hold;
    if (hold) {
        Instance->Keep(self);
        return nullptr;
    }
    return Instance->LetGo(this);
}

void ActivityExecutionContext::OnCompletion(const ElementPtr& element) {
    if (Completion) Completion.Invoke(SharedAs<ActivityExecutionContext>(), element);
}

void ActivityExecutionContext::OnFaulted(const std::exception& error, const ElementPtr& element) {
    if (Faulted.Empty()) return;
    Faulted.Raise(SharedAs<ActivityExecutionContext>(), error, element);
}

void ActivityExecutionContext::OnChildStatusChanged(const ContextPtr& child, ActivityExecutionStatus status) {
    if (!IsEnd(status)) {
        TryClose();
        return;
    }
    ContextPtr self = SharedAs<ActivityExecutionContext>();  // this context may close, or be let go, below
    EraseFirst(Children, child.get());
    EraseFirst(Pending, child->get_Element().get());
    child->StatusChanged.Remove<&ActivityExecutionContext::OnChildStatusChanged>(this);
    if (status == ActivityExecutionStatus::Closed) OnCompletion(child->get_Element());
    if (CanClose()) Close(self);
    ContextPtr released = UpdateHold(self);
}

void ActivityExecutionContext::OnBookmarkClosed(const std::shared_ptr<Bookmark>& bookmark) {
    bookmark->Closed.Remove<&ActivityExecutionContext::OnBookmarkClosed>(this);
    EraseFirst(Bookmarks, bookmark.get());
    TryClose();
}

}  // namespace GameCore::Workflow
