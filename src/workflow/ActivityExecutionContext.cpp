#include "workflow/ActivityExecutionContext.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/Trace.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore::Workflow {

namespace {
template <typename T>
void EraseFirst(std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}
}  // namespace

// ---- Bookmark ----

Bookmark::Bookmark(gamecore::NullableString name, BookmarkCallback callback, BookmarkOptions options,
                   const ContextPtr& owner)
    : Name(std::move(name)), Options(options), Callback(std::move(callback)), Owner(owner) {}

void Bookmark::Close() {
    auto self = SharedAs<Bookmark>();
    Owner.reset();
    Callback = BookmarkCallback();
    OnClosed();
}

void Bookmark::OnClosed() { Closed.Raise(SharedAs<Bookmark>()); }

// ---- ActivityExecutionContext ----

ActivityExecutionContext::ActivityExecutionContext(const std::shared_ptr<WorkflowInstance>& instance,
                                                   ElementPtr element)
    : Instance(instance), Element(std::move(element)) {
    gamecore::Deref(Element, "ActivityExecutionContext element").OnGetChildren(Pending);
}

void ActivityExecutionContext::set_Status(ActivityExecutionStatus status) {
    if (status == Status) return;
    Status = status;
    StatusChanged.Raise(SharedAs<ActivityExecutionContext>(), status);
}

void ActivityExecutionContext::Execute() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    try {
        if (Status == ActivityExecutionStatus::Initialized) {
            set_Status(ActivityExecutionStatus::Executing);
            gamecore::Trace("CS: Executing activity {0}", Element);
            Element->Execute(self);
        }
        TryClose();
    } catch (const std::exception& error) {
        Fault(error, Element);
    } catch (...) {
        Fault(gamecore::Exception("an unknown error"), Element);
    }
}

void ActivityExecutionContext::TryClose() {
    if (!Pending.empty() || !Bookmarks.empty() || Status != ActivityExecutionStatus::Executing) return;
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    set_Status(ActivityExecutionStatus::Closed);
    Element->Close();
    Completion = CompletionCallback();
}

void ActivityExecutionContext::ScheduleActivity(const ElementPtr& element, const CompletionCallback& callback) {
    if (!element) return;
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    std::shared_ptr<WorkflowInstance> instance = Instance.lock();
    if (!instance) gamecore::Throw<gamecore::InvalidOperationError>("the context's workflow instance is gone");
    auto child = std::make_shared<ActivityExecutionContext>(instance, element);
    child->Parent = self;
    child->HasParent = true;
    Completion = callback;
    child->StatusChanged.AddShared<&ActivityExecutionContext::OnChildStatusChanged>(self);
    if (std::find(Pending.begin(), Pending.end(), element) == Pending.end()) Pending.push_back(element);
    Children.push_back(child);
    instance->Enqueue(child);
}

std::shared_ptr<Bookmark> ActivityExecutionContext::CreateBookmark(const gamecore::NullableString& name,
                                                                   const BookmarkCallback& callback,
                                                                   BookmarkOptions options) {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    auto bookmark = std::make_shared<Bookmark>(name, callback, options, self);
    bookmark->Closed.AddShared<&ActivityExecutionContext::OnBookmarkClosed>(self);
    Bookmarks.push_back(bookmark);
    return bookmark;
}

void ActivityExecutionContext::CancelChildren() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    Pending.clear();
    std::vector<ContextPtr> snapshot = Children;
    for (const ContextPtr& child : snapshot) child->Cancel();
}

void ActivityExecutionContext::Cancel() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    set_Status(ActivityExecutionStatus::Canceled);
    Element->Close();
    CancelChildren();
}

void ActivityExecutionContext::Fault(const std::exception& error, const ElementPtr& element) {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    ActivityExecutionStatus before = Status;
    set_Status(ActivityExecutionStatus::Faulting);
    std::vector<ContextPtr> snapshot = Children;
    for (const ContextPtr& child : snapshot) child->MarkFaulted();
    set_Status(ActivityExecutionStatus::Faulted);
    GiveUpWaits(before);
    if (HasParent) {
        gamecore::Trace("CS: Faulted activity {0}: {1}", element, gamecore::DescribeError(error));
    }
    OnFaulted(error, element);
}

void ActivityExecutionContext::MarkFaulted() {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    std::vector<ContextPtr> snapshot = Children;
    for (const ContextPtr& child : snapshot) child->MarkFaulted();
    ActivityExecutionStatus before = Status;  // read late: this context may just have closed
    set_Status(ActivityExecutionStatus::Faulted);
    GiveUpWaits(before);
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

void ActivityExecutionContext::OnCompletion(const ElementPtr& element) {
    if (Completion) Completion.Invoke(SharedAs<ActivityExecutionContext>(), element);
}

void ActivityExecutionContext::OnFaulted(const std::exception& error, const ElementPtr& element) {
    Faulted.Raise(SharedAs<ActivityExecutionContext>(), error, element);
}

void ActivityExecutionContext::OnChildStatusChanged(const ContextPtr& child, ActivityExecutionStatus status) {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    if (status == ActivityExecutionStatus::Closed || status == ActivityExecutionStatus::Canceled ||
        status == ActivityExecutionStatus::Faulted) {
        EraseFirst(Children, child);
        EraseFirst(Pending, child->get_Element());
        child->StatusChanged.Remove<&ActivityExecutionContext::OnChildStatusChanged>(this);
        if (status == ActivityExecutionStatus::Closed) OnCompletion(child->get_Element());
    }
    TryClose();
}

void ActivityExecutionContext::OnBookmarkClosed(const std::shared_ptr<Bookmark>& bookmark) {
    ContextPtr self = SharedAs<ActivityExecutionContext>();
    bookmark->Closed.Remove<&ActivityExecutionContext::OnBookmarkClosed>(this);
    EraseFirst(Bookmarks, bookmark);
    TryClose();
}

}  // namespace GameCore::Workflow
