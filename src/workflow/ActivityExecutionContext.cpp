#include "workflow/ActivityExecutionContext.h"

#include <algorithm>
#include <array>

#include "core/Errors.h"
#include "core/Trace.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore::Workflow {

namespace detail {
/// The children of a context as they are at one moment, each held for the walk. A handful
/// fit in place; more go to the heap.
class HeldChildren {
public:
    explicit HeldChildren(const std::vector<ActivityExecutionContext*>& children) : count_(children.size()) {
        if (count_ <= inline_.size()) std::copy(children.begin(), children.end(), inline_.begin());
        else heap_ = children;
        for (size_t i = 0; i < count_; ++i) (*this)[i]->Hold();
    }
    ~HeldChildren() {
        for (size_t i = 0; i < count_; ++i) (*this)[i]->Release();
    }
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;
    [[nodiscard]] size_t size() const { return count_; }
    [[nodiscard]] ActivityExecutionContext* operator[](size_t i) const { return heap_.empty() ? inline_[i] : heap_[i]; }

private:
    size_t count_;
    std::array<ActivityExecutionContext*, 8> inline_{};
    std::vector<ActivityExecutionContext*> heap_;
};
}  // namespace detail

namespace {

template <typename T, typename U>
void EraseFirst(std::vector<T>& list, const U* value) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (&**it == value) {
            list.erase(it);
            return;
        }
    }
}
}  // namespace

// ---- Bookmark ----

Bookmark::Bookmark(gamecore::NullableString name, BookmarkCallback callback, BookmarkOptions options,
                   const ContextPtr& owner)
    : Name(std::move(name)), Options(options), Callback(std::move(callback)), Owner(owner) {}

Bookmark::~Bookmark() = default;

ContextPtr Bookmark::get_Owner() const {
    // A bookmark its owner made holds the owner's address while it is open (the owner clears
    // it when it goes); one made with the constructor holds a weak reference.
    if (Listener != nullptr) return detail::ContextAlive(Listener) ? ContextPtr(Listener) : ContextPtr();
    return Owner.lock();
}

void Bookmark::Reuse(const gamecore::NullableString& name, const BookmarkCallback& callback, BookmarkOptions options,
                     ActivityExecutionContext* owner) {
    Name = name;
    Options = options;
    Callback = callback;
    Listener = owner;
}

void Bookmark::Recycle() {
    if (!Closed.Empty()) Closed.Clear();
    Name.reset();
    Callback.Clear();
    Owner.reset();
    Listener = nullptr;
}

void Bookmark::Close() {
    ActivityExecutionContext* owner = Listener;
    Listener = nullptr;
    Owner.reset();
    Callback.Clear();
    // The owner's reference keeps the bookmark alive until the close is over.
    std::shared_ptr<Bookmark> kept = owner != nullptr ? owner->BookmarkClosed(*this) : nullptr;
    OnClosed();
}

void Bookmark::OnClosed() {
    if (Closed.Empty()) return;
    Closed.Raise(std::static_pointer_cast<Bookmark>(shared_from_this()));
}

// ---- ActivityExecutionContext ----

ActivityExecutionContext::~ActivityExecutionContext() {
    Recycle();
    Self.Forget();  // it counted nothing
}

namespace {
#if GAMECORE_RECYCLE
// The released contexts, linked through their NextFree, while a module state lives; its
// tear-down gives them back to the heap (core/Recycler.h).
ActivityExecutionContext* g_freeContexts = nullptr;
gamecore::detail::FreeListDrain g_contextDrain{&ActivityExecutionContext::DrainFree};
#endif
}  // namespace

void ActivityExecutionContext::DrainFree() noexcept {
#if GAMECORE_RECYCLE
    while (ActivityExecutionContext* context = g_freeContexts) {
        g_freeContexts = context->NextFree;
        delete context;
    }
#endif
}

ActivityExecutionContext* ActivityExecutionContext::Allocate() {
#if GAMECORE_RECYCLE
    if (ActivityExecutionContext* context = g_freeContexts) {
        g_freeContexts = context->NextFree;
        context->NextFree = nullptr;
        return context;
    }
#endif
    return new ActivityExecutionContext();
}

void ActivityExecutionContext::Free(ActivityExecutionContext* context) noexcept {
#if GAMECORE_RECYCLE
    if (gamecore::KeepsReleased()) {
        gamecore::detail::LinkFreeList(g_contextDrain);
        context->NextFree = g_freeContexts;
        g_freeContexts = context;
        return;
    }
#endif
    delete context;
}

void ActivityExecutionContext::Released() noexcept {
    Recycling = true;
    Recycle();  // may let go of weak references to this context: the memory stays meanwhile
    Recycling = false;
    if (WeakRefs == 0) Free(this);
}

ContextPtr ActivityExecutionContext::Create(const std::shared_ptr<WorkflowInstance>& instance,
                                            const ElementPtr& element) {
    ActivityExecutionContext* context = Allocate();
    ContextPtr made(context);
    context->Reuse(instance.get(), ElementPtr(element));  // an error releases it again
    return made;
}

[[gnu::always_inline]] inline void ActivityExecutionContext::Reuse(WorkflowInstance* instance, ElementPtr&& element) {
    Link = instance->Link;
    ++Link->refs;
    Element.swap(element);  // Element is empty here: nothing to let go of
    WorkflowElement& declaring = gamecore::Deref(Element, "ActivityExecutionContext element");
    Pending.Declare([&declaring](std::vector<ElementPtr>& children) { declaring.OnGetChildren(children); });
}

[[gnu::always_inline]] inline bool ActivityExecutionContext::TakeElement() {
    WorkflowElement& element = *Element;
    if (element.RunningIn != nullptr) return false;
    element.RunningIn = this;
    RunHold = ElementHeld;  // no reaction of a context that has not run is under way
    return true;
}

[[gnu::always_inline]] inline void ActivityExecutionContext::LetGoOfElement() {
    RunHold &= ~ElementHeld;
    WorkflowElement& element = *Element;
    element.RunningIn = nullptr;  // this context's, since it took it
    if (element.Waiting != 0) [[unlikely]] WorkflowInstance::WakeWaiting(element);
}

[[gnu::always_inline]] inline bool ActivityExecutionContext::InstanceGone() const {
    return Instance() == nullptr;
}

std::shared_ptr<WorkflowInstance> ActivityExecutionContext::get_Instance() const {
    if (InstanceGone()) return nullptr;
    return std::static_pointer_cast<WorkflowInstance>(Instance()->weak_from_this().lock());
}

bool ActivityExecutionContext::get_CanSchedule() const {
    if (InstanceGone() || Instance()->RootContext == nullptr) return false;
    return Status != ActivityExecutionStatus::Canceled && Status != ActivityExecutionStatus::Faulting &&
           Status != ActivityExecutionStatus::Faulted;
}

void ActivityExecutionContext::ForgetInstance() {
    if (Link == nullptr) return;
    detail::ReleaseInstanceLink(Link);
    Link = nullptr;
}

[[gnu::always_inline]] inline void ActivityExecutionContext::Recycle() {
    // A context released once its run is over holds no link (children, bookmarks, pending
    // children, its element's run), no listener and no callback that keeps its target: that
    // takes a test each, and the rest is out of line.
    if (!Children.empty() || !Bookmarks.empty() || !Pending.empty() || (RunHold & ElementHeld) != 0 ||
        !Completion.KeepsNothing() || !StatusChanged.Empty() || !Faulted.Empty()) [[unlikely]] {
        ForgetHeld();
    } else {
        Completion.Clear();  // forgets the entry, keeping nothing
        Element.reset();
    }
    Status = ActivityExecutionStatus::Initialized;
    Parent = nullptr;
    ForgetInstance();
    HasParent = false;
    Kept = false;
}

void ActivityExecutionContext::ForgetHeld() noexcept {
    // The links that point at this context go first.
    if (!Children.empty()) {
        for (ActivityExecutionContext* child : Children) {
            child->Parent = nullptr;
            child->Release();
        }
        Children.clear();
    }
    if (!Bookmarks.empty()) {
        for (const auto& bookmark : Bookmarks) bookmark->Listener = nullptr;
        Bookmarks.clear();
    }
    if (!Pending.empty()) Pending.Clear();
    if ((RunHold & ElementHeld) != 0) LetGoOfElement();
    Element.reset();
    Completion.Clear();
    if (!StatusChanged.Empty()) StatusChanged.Clear();
    if (!Faulted.Empty()) Faulted.Clear();
}

void ActivityExecutionContext::set_Status(ActivityExecutionStatus status) {
    Scope scope(*this);
    SetStatus(status);
}

[[gnu::always_inline]] inline void ActivityExecutionContext::SetStatus(ActivityExecutionStatus status) {
    if (status == Status) return;
    Status = status;
    // The parent reacts to any other status by trying to close, which it can do only when
    // nothing is pending: the call is made only then.
    if (Parent != nullptr) {
        if (IsEnd(status)) Parent->OnChildEnded(*this, status);
        else if (Parent->CanClose()) Parent->TryClose();
    }
    if (!StatusChanged.Empty()) StatusChanged.Raise(Self, status);
}

void ActivityExecutionContext::Execute() {
    Scope scope(*this);
    Run();
}

void ActivityExecutionContext::ExecuteQueued() {
    struct QueueHold {
        ActivityExecutionContext& context;
        ~QueueHold() { context.Release(); }  // the run queue's hold, let go at the end
    } hold{*this};
    Run();
}

void ActivityExecutionContext::Run() {
    try {
        if (Status == ActivityExecutionStatus::Initialized) {
            if (!TakeElement()) {
                WaitForElement();
                return;
            }
            SetStatus(ActivityExecutionStatus::Executing);
            const Reaction reaction(*this);
            Element->TraceExecuting();  // the element's text may call the engine
            if (Status == ActivityExecutionStatus::Executing) Element->Execute(Self);  // not ended from inside that call
        }
        if (CanClose()) Close();
        else if (Status != ActivityExecutionStatus::Executing) LetGoIfOver();  // a run ended inside the element's Execute is over now
    } catch (const std::exception& error) {
        Fault(error, Element);
    } catch (...) {
        Fault(gamecore::Exception("an unknown error"), Element);
    }
}

void ActivityExecutionContext::TryClose() {
    if (!CanClose()) return;
    Scope scope(*this);
    Close();
}

void ActivityExecutionContext::Close() {
    // Whatever fails here, the run ends: a reaction to the close that fails (a parent's
    // completion callback, or what that sets off) faults this context, its element not
    // closed; an element whose Close fails gives up what the close left and faults it.
    try {
        SetStatus(ActivityExecutionStatus::Closed);
    } catch (...) {
        EndFailed(std::current_exception(), false);
        return;
    }
    try {
        Element->Close();
    } catch (...) {
        EndFailed(std::current_exception(), true);
        return;
    }
    Completion.Clear();
    UpdateKept();
}

void ActivityExecutionContext::EndFailed(const std::exception_ptr& failure, bool closeFailed) {
    Completion.Clear();
    if (closeFailed) AbandonAfterFailedClose();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        Fault(error, Element);
    } catch (...) {
        Fault(gamecore::Exception("an unknown error"), Element);
    }
}

void ActivityExecutionContext::AbandonAfterFailedClose() noexcept {
    // Only the run that holds the element (or a context whose element no run holds) closed
    // it, and only that one gives up what the close left.
    if ((RunHold & ElementHeld) == 0 && Element->RunningIn != nullptr) return;
    try {
        Element->Abandon();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Faulted activity {0} could not give up its waits: {1}", Element, gamecore::DescribeError(error));
    } catch (...) {
        gamecore::Trace("CS: Faulted activity {0} could not give up its waits: an unknown error", Element);
    }
}

[[gnu::always_inline]] inline void ActivityExecutionContext::Record(ActivityExecutionContext* child,
                                                                   const CompletionCallback& callback,
                                                                   WorkflowInstance& instance) {
    child->Parent = this;
    child->HasParent = true;
    Completion = callback;
    WorkflowElement* scheduled = child->Element.get();
    if (!Pending.Contains(scheduled)) Pending.AppendLent(scheduled);  // the child holds it
    Children.push_back(child);
    instance.RunQueue.push_back(child);
}

void ActivityExecutionContext::Schedule(WorkflowElement* element, const void* held, ElementPtr (*share)(const void*),
                                        const CompletionCallback& callback) {
    WorkflowInstance* instance = Instance();
    if (instance == nullptr) gamecore::Throw<gamecore::InvalidOperationError>("the context's workflow instance is gone");
    ActivityExecutionContext* child = Allocate();
    child->Holds = 2;  // its parent's and the run queue's
    ElementPtr taken;
    const bool lent = Pending.Lend(element, taken);
    if (!lent) taken = share(held);
    // The child's declaration may call the engine, and the host may end this run from inside
    // that call: a context that ends meanwhile, or whose instance stops, records nothing, and
    // neither does a cancelled or faulted one (the rest of a loop that schedules children).
    // A child not recorded gives back the reference the pending list lent it.
    Scope scope(*this);
    const ActivityExecutionStatus before = Status;
    try {
        child->Reuse(instance, std::move(taken));
    } catch (...) {
        if (lent) Pending.GiveBack(child->Element);
        child->Holds = 1;
        child->Release();
        throw;
    }
    // The usual case, told apart cheaply: a context not yet ended whose status the
    // declaration left as it was, its instance still there and running (the link stays
    // while this context is held). Anything else takes the whole test.
    instance = Link->instance;
    if (Status == before && before <= ActivityExecutionStatus::Executing && instance != nullptr &&
        instance->RootContext != nullptr) [[likely]] {
        Record(child, callback, *instance);
        return;
    }
    if (!Records(IsEnd(before))) {
        if (lent) Pending.GiveBack(child->Element);
        child->Holds = 1;
        child->Release();
        return;
    }
    Record(child, callback, *Link->instance);
    if (HasEnded() && !Kept) UpdateKept();  // a closed state still runs its exit
}

bool ActivityExecutionContext::Records(bool endedBefore) const {
    if (InstanceGone() || Instance()->RootContext == nullptr) return false;  // the instance stopped
    switch (Status) {
        case ActivityExecutionStatus::Canceled:
        case ActivityExecutionStatus::Faulting:
        case ActivityExecutionStatus::Faulted:
            return false;
        default:
            return endedBefore || !HasEnded();  // a closed state still runs its exit
    }
}

std::shared_ptr<Bookmark> ActivityExecutionContext::CreateBookmark(const gamecore::NullableString& name,
                                                                   const BookmarkCallback& callback,
                                                                   BookmarkOptions options) {
    auto bookmark = gamecore::Recycler<Bookmark>::Make(name, callback, options, this);
    Bookmarks.push_back(bookmark);
    return bookmark;
}

void ActivityExecutionContext::CancelChildren() {
    Pending.Clear();
    if (Children.empty()) return;
    const detail::HeldChildren snapshot(Children);
    // Every child still linked here is cancelled, whatever happens to the others: a cancel
    // never fails (see Cancel). A child that has ended meanwhile (a fault that climbed from
    // an earlier one marked it) is left as it is.
    for (size_t i = 0; i < snapshot.size(); ++i)
        if (snapshot[i]->Parent == this) snapshot[i]->Cancel();
}

void ActivityExecutionContext::Cancel() {
    Scope scope(*this);
    // The whole subtree is cancelled whatever fails on the way: a reaction to this status
    // change that fails, or an element's Close that fails, faults this context once its
    // subtree is cancelled (see the header).
    try {
        SetStatus(ActivityExecutionStatus::Canceled);
    } catch (...) {
        FinishCancel(std::current_exception(), true);
        return;
    }
    if (ClosesOnCancel()) {
        try {
            Element->Close();
        } catch (...) {
            AbandonAfterFailedClose();
            FinishCancel(std::current_exception(), false);
            return;
        }
    }
    CancelChildren();
    UpdateKept();
}

bool ActivityExecutionContext::ClosesOnCancel() const {
    // A context that waits for its element's other run closes nothing of that run.
    return (RunHold & ElementHeld) != 0 || Element->RunningIn == nullptr;
}

void ActivityExecutionContext::FinishCancel(const std::exception_ptr& failure, bool closeElement) {
    if (closeElement && ClosesOnCancel()) {
        try {
            Element->Close();
        } catch (...) {
            AbandonAfterFailedClose();  // the first failure is the one told
        }
    }
    CancelChildren();
    EndFailed(failure, false);
}

void ActivityExecutionContext::Fault(const std::exception& error, const ElementPtr& element) {
    Fault(error, element, true);
}

void ActivityExecutionContext::Fault(const std::exception& error, const ElementPtr& element, bool origin) {
    Scope scope(*this);
    ElementPtr faulted = element;  // the argument may be this context's own element
    ActivityExecutionStatus before = Status;
    SetStatus(ActivityExecutionStatus::Faulting);
    if (ActivityExecutionContext* above = FaultTarget()) {
        // The fault climbs: every context on the way up is Faulting before anything is
        // marked, so none of them closes while the root marks its subtree (this one with it).
        GiveUpWaits(before);
        if (origin) TraceFault(error, faulted);
        if (above->Element->ContainsFaults()) {
            EndContained(*above);
        } else {
            above->Fault(error, faulted, false);
            if (Status == ActivityExecutionStatus::Faulting) {  // no longer below the root
                MarkChildren();
                SetStatus(ActivityExecutionStatus::Faulted);
            }
        }
    } else {
        MarkChildren();
        SetStatus(ActivityExecutionStatus::Faulted);
        GiveUpWaits(before);
        // A root's fault is told by its instance, unless the instance is stopping it.
        const bool instanceRoot = IsInstanceRoot();
        if (origin && (HasParent || !instanceRoot)) TraceFault(error, faulted);
        if (instanceRoot) Instance()->MarkKeptFaulted();
    }
    OnFaulted(error, faulted);
    UpdateKept();
}

void ActivityExecutionContext::EndContained(ActivityExecutionContext& container) {
    Scope holdContainer(container);
    MarkChildren();
    // Out of the container's children first, so that it hears of the end (below) before it
    // can close for want of a child; an ended parent (a closed state whose exit failed) lets
    // go of this run as the status changes.
    if (Parent == &container) container.Unlink(*this);
    SetStatus(ActivityExecutionStatus::Faulted);
    container.FaultContained(ElementPtr(Element));
}

void ActivityExecutionContext::FaultContained(const ElementPtr& failed) {
    Scope scope(*this);
    try {
        Element->OnFaultContained(Self, failed);
    } catch (const std::exception& error) {
        Fault(error, Element);
        return;
    } catch (...) {
        Fault(gamecore::Exception("an unknown error"), Element);
        return;
    }
    if (CanClose()) Close();
    UpdateKept();
}

void ActivityExecutionContext::TraceFault(const std::exception& error, const ElementPtr& element) {
    gamecore::Trace("CS: Faulted activity {0}: {1}", element, gamecore::DescribeError(error));
}

bool ActivityExecutionContext::IsInstanceRoot() const {
    return !HasParent && !InstanceGone() && Instance()->RootContext.get() == this;
}

ActivityExecutionContext* ActivityExecutionContext::FaultTarget() const {
    if (!HasParent) return nullptr;  // a root: its instance hears of the fault
    const auto canFault = [](const ActivityExecutionContext* context) {
        return context->Status == ActivityExecutionStatus::Initialized ||
               context->Status == ActivityExecutionStatus::Executing;
    };
    if (Parent != nullptr) {
        if (canFault(Parent)) return Parent;
        if (Parent->Status == ActivityExecutionStatus::Faulting) return nullptr;  // it is marking this one
    }
    // Unlinked (closed before the fault) or below a context that has ended: the run still
    // belongs to the instance, whose root takes the fault.
    if (InstanceGone()) return nullptr;
    ActivityExecutionContext* root = Instance()->RootContext.get();
    return root != nullptr && root != this && canFault(root) ? root : nullptr;
}

void ActivityExecutionContext::MarkChildren() {
    if (Children.empty()) return;
    const detail::HeldChildren snapshot(Children);
    for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i]->MarkFaulted();
}

void ActivityExecutionContext::MarkFaulted() {
    Scope scope(*this);
    MarkChildren();
    ActivityExecutionStatus before = Status;  // read late: this context may just have closed
    SetStatus(ActivityExecutionStatus::Faulted);
    GiveUpWaits(before);
    UpdateKept();
}

void ActivityExecutionContext::GiveUpWaits(ActivityExecutionStatus before) {
    std::vector<std::shared_ptr<Bookmark>> bookmarks = std::move(Bookmarks);
    Bookmarks.clear();
    for (const auto& bookmark : bookmarks) {
        bookmark->Listener = nullptr;
        bookmark->Owner.reset();
        bookmark->Callback.Clear();
    }
    if (before != ActivityExecutionStatus::Executing) return;  // nothing of this run is waiting
    try {
        Element->Abandon();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Faulted activity {0} could not give up its waits: {1}", Element,
                        gamecore::DescribeError(error));
    }
}

void ActivityExecutionContext::LetGoIfOver() {
    if (RunHold == ElementHeld && HasEnded() && Children.empty()) LetGoOfElement();
}

void ActivityExecutionContext::WaitForElement() {
    WorkflowInstance* instance = Instance();
    if (instance == nullptr || instance->RootContext == nullptr) return;  // a stopped run runs nothing more
    Hold();  // the waiting list's
    instance->Waiting.push_back(this);
    ++Element->Waiting;
}

void ActivityExecutionContext::ChangeKept() {
    Kept = !Kept;
    const bool instanceAlive = !InstanceGone();
    if (Kept) {
        Hold();
        if (instanceAlive) Instance()->Kept.push_back(this);
        return;
    }
    if (instanceAlive) {
        auto& kept = Instance()->Kept;
        auto it = std::find(kept.begin(), kept.end(), this);
        if (it != kept.end()) kept.erase(it);
    }
    Release();  // never the last hold: every caller holds this context
}

void ActivityExecutionContext::OnCompletion(const ElementPtr& element) {
    if (!Completion) return;
    Scope scope(*this);
    Completion.Invoke(Self, element);
}

void ActivityExecutionContext::OnFaulted(const std::exception& error, const ElementPtr& element) {
    if (Faulted.Empty()) return;
    Scope scope(*this);
    Faulted.Raise(Self, error, element);
}

[[gnu::always_inline]] inline void ActivityExecutionContext::Unlink(ActivityExecutionContext& child) {
    EraseFirst(Children, &child);
    Pending.EraseFirst(child.Element.get());
    if (child.Parent == this) {
        child.Parent = nullptr;
        child.Release();  // the child holds itself while its status changes
    }
}

void ActivityExecutionContext::OnChildStatusChanged(const ContextPtr& child, ActivityExecutionStatus status) {
    if (IsEnd(status)) OnChildEnded(*child, status);
    else TryClose();
}

void ActivityExecutionContext::OnChildEnded(ActivityExecutionContext& ended, ActivityExecutionStatus status) {
    Scope scope(*this);
    Unlink(ended);
    if (status == ActivityExecutionStatus::Closed && Completion) {
        try {
            const Reaction reaction(*this);
            Completion.Invoke(Self, ended.Element);
        } catch (...) {
            // The error goes to the child whose close set the callback off; this run's own
            // end follows the rule all the same (it may have ended in the callback).
            UpdateKept();
            throw;
        }
    }
    if (CanClose()) Close();
    UpdateKept();
}

void ActivityExecutionContext::OnBookmarkClosed(const std::shared_ptr<Bookmark>& bookmark) {
    if (bookmark) BookmarkClosed(*bookmark);
}

std::shared_ptr<Bookmark> ActivityExecutionContext::BookmarkClosed(Bookmark& bookmark) {
    Scope scope(*this);
    std::shared_ptr<Bookmark> taken;
    for (auto it = Bookmarks.begin(); it != Bookmarks.end(); ++it) {
        if (it->get() != &bookmark) continue;
        taken = std::move(*it);
        Bookmarks.erase(it);
        break;
    }
    if (CanClose()) Close();
    return taken;
}

namespace detail {
void RetainContext(ActivityExecutionContext* context) noexcept { context->Hold(); }
void ReleaseContext(ActivityExecutionContext* context) noexcept { context->Release(); }
void RetainContextWeakly(ActivityExecutionContext* context) noexcept { ++context->WeakRefs; }
void ReleaseContextWeakly(ActivityExecutionContext* context) noexcept {
    if (--context->WeakRefs == 0 && context->Holds == 0 && !context->Recycling) ActivityExecutionContext::Free(context);
}
bool ContextAlive(const ActivityExecutionContext* context) noexcept { return context != nullptr && context->Holds != 0; }
void ReleaseInstanceLink(InstanceLink* link) noexcept {
    if (--link->refs == 0) delete link;
}
}  // namespace detail

}  // namespace GameCore::Workflow
