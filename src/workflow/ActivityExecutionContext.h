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
// These holds are counted in the context, together with every ContextPtr that refers to it
// (anyone else may keep a context that way); the context hands out a reference to itself
// (`Self`) that counts nothing, and whoever copies it holds the context. When the count
// falls to zero the context lets go of everything it refers to and is released (a
// ContextWeakPtr then finds it gone). Links up the tree (a child's parent, a bookmark's
// owner) and down it (Children, the run queue) are plain addresses, valid under the rule;
// a context that goes clears the links that point at it.
//
// A context tells its parent of every status change first (the parent is, by construction,
// the first listener of StatusChanged, from the scheduling until the child ends), then
// raises StatusChanged for any other listener (the instance listens to its root); a bookmark
// tells its owner first, then raises Closed. Events follow the one raise rule of
// core/Delegate.h.
//
// One run of an element at a time: an element's fields hold the state of one run (a
// sequence's position, a state's next state, a message handler's bookmark), so a context
// takes its element when it starts to run it, and lets go of it once its run is over: the
// context has ended (its element's Close made), every child it scheduled has ended (a closed
// state's exit included), and no reaction of its own is under way (the completion callback
// that cancels a state's transitions and then starts its exit; the element's own Execute,
// whose engine calls may end the context). A context whose element another context holds
// does not run when the queue reaches it: it waits, listed with its instance, and is queued
// again when that run is over. So a transition asked while the state it leads to is still
// ending (its exit under way) waits for that exit, then happens. A waiting context that is
// cancelled does not close its element (that would end the other run); a stop of its
// instance drops it.
//
// A fault climbs: the context that faults becomes Faulting and hands the fault to its
// parent, and so on up to the root (a context no longer linked below its parent, such as
// a closed state's exit, hands it straight to the instance's root). The root marks its
// whole subtree Faulted, together with the children of the contexts the instance keeps,
// and its instance reports the fault; no context on the way up closes or calls back. A
// context whose element contains faults (WorkflowElement::ContainsFaults) stops the climb:
// the run that brought the fault to it ends Faulted with its subtree, the element hears of
// it, and the containing context goes on; nothing above it hears of the fault.
//
// A run ends whatever fails on its way out, and nothing of that failure escapes to the code
// that ended it. An element's Close that fails (an engine call in it), or a reaction to a
// context's end that fails (a parent's completion callback, or what that sets off), faults
// the context that was ending: an element whose Close failed gives up what the close left
// (WorkflowElement::Abandon), and the fault is told ("CS: Faulted activity") and climbs as
// any other (from a context no longer linked below its parent, straight to the root). A cancel goes on to every context of the subtree, and CancelChildren to every
// child, whatever fails in one of them. An error an element raises outside its context's
// operations (a message it handles, a callback of a timer or of the host) faults the run
// that holds the element (WorkflowElement::FaultRun). So no run of a step that failed stays
// open or keeps its element: a context that waits for the element never waits for ever.
//
// Contexts and bookmarks are reused (a released context waits in a free list, bookmarks go
// through core/Recycler.h): their lists keep their capacity from one run to the next. The
// free lists live no longer than the module state (see core/Recycler.h). Under
// AddressSanitizer every context is new and deleted, so that a use after release shows.

#include <exception>
#include <memory>
#include <string>
#include <type_traits>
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
    ContextWeakPtr Owner;                          // the owner given to the constructor, until the bookmark closes
    ActivityExecutionContext* Listener = nullptr;  // the owner that made the bookmark, until it closes or the owner goes
};

namespace detail {
class HeldChildren;
}

/// A context's pending children, in order. The first ones leave without moving the others
/// (a sequence's children leave in order). Once none is left the list is emptied.
///
/// The list holds each child it declares. When a child is scheduled, the first entry of its
/// element hands its reference to the child's context (Lend) and keeps only the element's
/// address, as does the entry of an element scheduled without one: the child's context
/// holds the element until it has ended, and its end takes out the first entry of its
/// element before it lets go. So only that entry ever holds an address alone, and never
/// longer than the context that holds the element.
class PendingChildren {
public:
    using const_iterator = std::vector<ElementPtr>::const_iterator;
    [[nodiscard]] const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    [[nodiscard]] const_iterator end() const { return items_.end(); }
    [[nodiscard]] size_t size() const { return count_; }
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] const ElementPtr& operator[](size_t i) const { return items_[head_ + i]; }

    [[nodiscard]] bool Contains(const WorkflowElement* element) const {
        for (const ElementPtr* item = items_.data() + head_, *last = item + count_; item != last; ++item)
            if (item->get() == element) return true;
        return false;
    }
    /// Moves the reference of the first entry of `element` into `into` (empty) when that
    /// entry holds one; the entry keeps the element's address. False, and nothing moved,
    /// when there is no entry of the element or its first one holds the address alone.
    bool Lend(const WorkflowElement* element, ElementPtr& into) {
        for (ElementPtr* item = items_.data() + head_, *last = item + count_; item != last; ++item) {
            if (item->get() != element) continue;
            if (!HoldsReference(*item)) return false;
            into.swap(*item);
            *item = ElementPtr(ElementPtr(), into.get());  // the address alone
            return true;
        }
        return false;
    }
    /// Gives a reference that Lend moved out back to the first entry of its element, when
    /// that entry still holds the address alone (a child whose context was not recorded).
    void GiveBack(ElementPtr& lent) {
        for (ElementPtr* item = items_.data() + head_, *last = item + count_; item != last; ++item) {
            if (item->get() != lent.get()) continue;
            if (!HoldsReference(*item)) *item = std::move(lent);
            return;
        }
    }
    /// Appends the address alone of an element that no entry holds, for the child context
    /// that holds it (see above).
    void AppendLent(WorkflowElement* element) {
        items_.push_back(ElementPtr(ElementPtr(), element));
        ++count_;
    }
    /// Takes out the first occurrence, if any.
    void EraseFirst(const WorkflowElement* element) {
        ElementPtr* first = items_.data() + head_;
        for (ElementPtr* item = first, *last = first + count_; item != last; ++item) {
            if (item->get() != element) continue;
            if (--count_ == 0) {
                Clear();
            } else if (item == first) {
                item->reset();
                ++head_;
            } else {
                items_.erase(items_.begin() + (item - items_.data()));
            }
            return;
        }
    }
    void Clear() {
        items_.clear();
        head_ = 0;
        count_ = 0;
    }
    /// Fills the empty list with `declare` (an element's OnGetChildren).
    template <typename F>
    void Declare(F&& declare) {
        try {
            declare(items_);
        } catch (...) {
            items_.clear();
            throw;
        }
        count_ = items_.size();
    }

private:
    /// Whether an entry holds a reference, not only the element's address.
    static bool HoldsReference(const ElementPtr& item) { return ElementPtr().owner_before(item); }

    std::vector<ElementPtr> items_;  // empty whenever no child is pending
    size_t head_ = 0;                // the elements before it have left
    size_t count_ = 0;               // the elements from head_ on
};

class ActivityExecutionContext final : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.ActivityExecutionContext")

    ~ActivityExecutionContext() override;
    /// A context of the instance for the element, which declares its children here.
    static ContextPtr Create(const std::shared_ptr<WorkflowInstance>& instance, const ElementPtr& element);
    /// Gives the released contexts of the free list back to the heap (the module state's
    /// tear-down, through core/Recycler.h).
    static void DrainFree() noexcept;

    /// Runs the element (only from Initialized), then tries to close; any error faults
    /// this context and goes no further.
    void Execute();

    [[nodiscard]] ActivityExecutionStatus get_Status() const { return Status; }
    void set_Status(ActivityExecutionStatus status);

    /// Queues a child context for the element (nothing for a null element).
    void ScheduleActivity(const ElementPtr& element, const CompletionCallback& callback) {
        if (element) Schedule(element.get(), &element, &Share<WorkflowElement>, callback);
    }
    void ScheduleActivity(const ElementPtr& element) { ScheduleActivity(element, CompletionCallback()); }
    /// The same for an element held by its own class.
    template <typename E>
        requires(!std::is_same_v<E, WorkflowElement> && std::is_convertible_v<E*, WorkflowElement*>)
    void ScheduleActivity(const std::shared_ptr<E>& element, const CompletionCallback& callback) {
        if (element) Schedule(element.get(), &element, &Share<E>, callback);
    }
    template <typename E>
        requires(!std::is_same_v<E, WorkflowElement> && std::is_convertible_v<E*, WorkflowElement*>)
    void ScheduleActivity(const std::shared_ptr<E>& element) {
        ScheduleActivity(element, CompletionCallback());
    }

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

    /// The instance, or null once it has gone.
    [[nodiscard]] std::shared_ptr<WorkflowInstance> get_Instance() const;
    /// Whether a child scheduled now would run: the instance is there and running, and this
    /// context has been neither cancelled nor faulted (a closed one still runs what it
    /// schedules, as a state its exit).
    [[nodiscard]] bool get_CanSchedule() const;
    [[nodiscard]] const ElementPtr& get_Element() const { return Element; }
    [[nodiscard]] const PendingChildren& get_Pending() const { return Pending; }
    [[nodiscard]] const std::vector<std::shared_ptr<Bookmark>>& get_Bookmarks() const { return Bookmarks; }
    [[nodiscard]] const std::vector<ActivityExecutionContext*>& get_Children() const { return Children; }
    [[nodiscard]] const CompletionCallback& get_Completion() const { return Completion; }

    /// Closed, Canceled and Faulted end a run.
    [[nodiscard]] static constexpr bool IsEnd(ActivityExecutionStatus status) {
        constexpr uint32_t ends = 1u << static_cast<int32_t>(ActivityExecutionStatus::Closed) |
                                  1u << static_cast<int32_t>(ActivityExecutionStatus::Canceled) |
                                  1u << static_cast<int32_t>(ActivityExecutionStatus::Faulted);
        const auto value = static_cast<uint32_t>(status);
        return value < 32 && ((ends >> value) & 1u) != 0;
    }

    gamecore::Handlers<const ContextPtr&, ActivityExecutionStatus> StatusChanged;
    gamecore::Handlers<const ContextPtr&, const std::exception&, const ElementPtr&> Faulted;

private:
    friend class WorkflowInstance;
    friend class Bookmark;
    friend class detail::HeldChildren;
    friend void detail::RetainContext(ActivityExecutionContext*) noexcept;
    friend void detail::ReleaseContext(ActivityExecutionContext*) noexcept;
    friend void detail::RetainContextWeakly(ActivityExecutionContext*) noexcept;
    friend void detail::ReleaseContextWeakly(ActivityExecutionContext*) noexcept;
    friend bool detail::ContextAlive(const ActivityExecutionContext*) noexcept;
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

    ActivityExecutionContext() : Self(this, ContextPtr::Borrow{}) {}
    /// A released context to reuse, or a new one; its counts are zero.
    static ActivityExecutionContext* Allocate();
    /// Gives back a context whose counts have fallen to zero: to the free list while a
    /// module state lives, else to the heap.
    static void Free(ActivityExecutionContext* context) noexcept;
    void Reuse(WorkflowInstance* instance, ElementPtr&& element);
    /// A reference to the element of `held` (a std::shared_ptr<E>).
    template <typename E>
    static ElementPtr Share(const void* held) {
        return ElementPtr(*static_cast<const std::shared_ptr<E>*>(held));
    }
    /// ScheduleActivity for a non-null element, which `held` holds: the child's context
    /// takes the pending list's reference to it, or else one made with `share`.
    void Schedule(WorkflowElement* element, const void* held, ElementPtr (*share)(const void*),
                  const CompletionCallback& callback);
    /// Whether a child just declared is recorded: not when the instance has stopped, this
    /// context is cancelled or faulted, or it ended while the child was declared (the
    /// `endedBefore` of the scheduling tells).
    [[nodiscard]] bool Records(bool endedBefore) const;
    /// Links a child whose scheduling is recorded below this context and queues it.
    void Record(ActivityExecutionContext* child, const CompletionCallback& callback, WorkflowInstance& instance);
    void Recycle();
    /// Recycle's letting go of the links that point at this context, then of the element,
    /// the completion callback and the listeners (out of line: a context whose run is over
    /// mostly holds none of them but the element).
    [[gnu::noinline, gnu::cold]] void ForgetHeld() noexcept;

    void Hold() { ++Holds; }
    /// Lets go of one hold; the last one releases the context, so nothing of it is used
    /// after this call.
    void Release() {
        if (--Holds == 0) Released();
    }
    void Released() noexcept;
    /// Runs a context taken from the run queue, whose queue hold this call then lets go.
    void ExecuteQueued();
    void Run();
    void SetStatus(ActivityExecutionStatus status);
    /// Closes this context (nothing pending, no bookmark, Executing); never fails: see the
    /// header's note on ending.
    void Close();
    /// A close or a cancel that failed (`closeFailed`: the element's own Close) ends this
    /// run Faulted, told, the fault climbing as any other.
    void EndFailed(const std::exception_ptr& failure, bool closeFailed);
    /// The element's Close failed: it gives up the waits that close left (see Abandon).
    void AbandonAfterFailedClose() noexcept;
    /// Whether a cancel of this context closes its element (not when another run holds it).
    [[nodiscard]] bool ClosesOnCancel() const;
    /// The rest of a cancel that failed (`closeElement`: the element not closed yet), then
    /// the fault.
    void FinishCancel(const std::exception_ptr& failure, bool closeElement);
    void Unlink(ActivityExecutionContext& child);
    /// The reaction to a child's end (Closed, Canceled or Faulted).
    void OnChildEnded(ActivityExecutionContext& ended, ActivityExecutionStatus status);
    /// Forgets a closed bookmark and tries to close; returns the reference it held.
    std::shared_ptr<Bookmark> BookmarkClosed(Bookmark& bookmark);
    /// A fault of this context (origin: where the error was raised, not on its way up).
    void Fault(const std::exception& error, const ElementPtr& element, bool origin);
    /// The fault stops at `container`, whose element contains the faults that climb to it:
    /// this run ends Faulted with everything below it, then the container hears of it.
    void EndContained(ActivityExecutionContext& container);
    /// A run below this context failed and ended (EndContained): the element hears of it,
    /// and this run goes on.
    void FaultContained(const ElementPtr& failed);
    void TraceFault(const std::exception& error, const ElementPtr& element);
    /// Where this context's fault goes on: its parent, or the instance's root once it is
    /// no longer linked below it; null for a root.
    [[nodiscard]] ActivityExecutionContext* FaultTarget() const;
    [[nodiscard]] bool IsInstanceRoot() const;
    void MarkFaulted();
    void MarkChildren();
    void GiveUpWaits(ActivityExecutionStatus before);
    [[nodiscard]] bool CanClose() const {
        return Pending.empty() && Bookmarks.empty() && Status == ActivityExecutionStatus::Executing;
    }
    [[nodiscard]] bool HasEnded() const { return IsEnd(Status); }
    /// Applies the rule for an ended context with children still running, and lets go of
    /// the element once the run is over (see above).
    [[gnu::always_inline]] void UpdateKept() {
        if (!Children.empty()) {
            if (HasEnded() != Kept) ChangeKept();
            return;
        }
        if (Kept) [[unlikely]] ChangeKept();
        if (RunHold == ElementHeld && HasEnded()) LetGoOfElement();
    }
    /// Lets go of the element if the run is over, where the rule for kept contexts has been
    /// applied already (a run that ended inside its element's Execute; out of line, as rare).
    [[gnu::noinline, gnu::cold]] void LetGoIfOver();
    /// Takes the element for this run; false when another context's run holds it.
    [[nodiscard]] bool TakeElement();
    /// Waits, listed with the instance, for the run that holds the element to end.
    void WaitForElement();
    /// The run is over: the element goes free, and the contexts that wait for it are queued.
    void LetGoOfElement();
    /// Counts a reaction of this context's own under way (see above).
    struct Reaction {
        explicit Reaction(ActivityExecutionContext& context) : context_(context) {
            context_.RunHold += ReactionStep;
        }
        ~Reaction() { context_.RunHold -= ReactionStep; }
        Reaction(const Reaction&) = delete;
        Reaction& operator=(const Reaction&) = delete;

    private:
        ActivityExecutionContext& context_;
    };
    void ChangeKept();
    /// Whether the instance has gone (or is going).
    [[nodiscard]] bool InstanceGone() const;
    /// The instance; null once it has gone (or is going).
    [[nodiscard]] WorkflowInstance* Instance() const { return Link != nullptr ? Link->instance : nullptr; }
    /// Lets go of the link to the instance.
    void ForgetInstance();

    ContextPtr Self;           // this context, counting nothing (see the rule above)
    uint32_t Holds = 0;        // see the rule above
    uint32_t WeakRefs = 0;     // ContextWeakPtr references; the memory stays while any remains
    bool Recycling = false;    // letting go of what it refers to
    [[maybe_unused]] ActivityExecutionContext* NextFree = nullptr;  // while released: the next one in the free list (unused where recycling is compiled out)
    bool Kept = false;   // ended with children still running
    // Whether this context's run holds its element (ElementHeld), and how many reactions of
    // its own are under way (counted in ReactionStep), in one word: the run is over for the
    // element when it reads ElementHeld alone and the context has ended with no child running.
    static constexpr uint32_t ElementHeld = 1;
    static constexpr uint32_t ReactionStep = 2;
    uint32_t RunHold = 0;
    bool HasParent = false;  // false for a root context
    ActivityExecutionContext* Parent = nullptr;  // while this context runs
    // The instance, through the link its contexts share (see WorkflowTypes.h): it reads
    // null once the instance has gone (or is going), and a released context lets go of it.
    detail::InstanceLink* Link = nullptr;
    ElementPtr Element;
    PendingChildren Pending;
    std::vector<std::shared_ptr<Bookmark>> Bookmarks;
    ActivityExecutionStatus Status = ActivityExecutionStatus::Initialized;
    CompletionCallback Completion;
    std::vector<ActivityExecutionContext*> Children;
};

}  // namespace GameCore::Workflow
