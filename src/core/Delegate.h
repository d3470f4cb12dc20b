#pragma once
// Delegates and events: the one way the module calls back.
//
// An entry is a (target, method) pair; two entries are equal when both match. An entry either
// owns its target (it keeps the object alive) or refers to it by address (the subscriber
// removes itself before it goes, or an ownership rule guarantees that it outlives the entry).
//
// Delegate<Args...> is an immutable value of entries (a completion callback, a message
// handler): combining and removing make new values, and invoking calls its entries in order.
// A value of one entry keeps it inline, with no allocation.
//
// Handlers<Args...> is an event: a list of entries that can change while it is being raised.
// Raise walks the list by index up to the count it had when the raise began, so an entry
// added during a raise is not called by it. An entry removed during a raise is only marked
// (the list is compacted when the outermost raise ends); the list's policy says whether the
// raise skips it (the default: its subscriber may already be gone) or still calls it (where
// the system's rule is that a raise reaches everyone present when it began; only owned
// entries may join such a list, since a removed one must stay alive for the call). Whoever
// raises an event keeps the event's owner alive for the duration of the raise.
//
// What a handler of an event lets out stops no other handler of that raise:
//   - a subscriber whose class takes its handlers' errors (it has
//     `HandlerFailed(const std::exception&)`: a workflow element, which faults the run that
//     holds it) is handed the error, which goes no further: its raiser and the other
//     handlers never see it;
//   - any other handler's error is kept, the raise goes on with the handlers after it, and
//     the first error kept is thrown on to the raiser once the raise is over.
// So a raiser that keeps state across a raise (a signal's count) sets it right whatever
// the raise lets out. A Delegate value's Invoke (a completion callback) is a plain call:
// its error goes straight on to the caller.

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Object.h"

namespace gamecore {

template <typename... Args>
struct DelegateEntry {
    Object* target = nullptr;      // the object called; null for a free function
    std::shared_ptr<Object> keep;  // set when the entry owns its target
    const void* method = nullptr;  // identity of the method or function
    void (*invoke)(Object*, Args...) = nullptr;

    [[nodiscard]] bool SameAs(const DelegateEntry& other) const { return target == other.target && method == other.method; }
    void operator()(Args... args) const { invoke(target, args...); }
};

namespace detail {
template <auto>
struct MethodId {
    static constexpr char id = 0;
};
template <typename C, auto Method, typename... Args>
void CallMethod(Object* self, Args... args) {
    (static_cast<C*>(self)->*Method)(args...);
}
template <auto Function, typename... Args>
void CallFunction(Object*, Args... args) {
    Function(args...);
}

/// A subscriber class that takes the errors its handlers let out (see the top of this file).
template <typename C>
concept TakesHandlerErrors = requires(C& subscriber, const std::exception& error) { subscriber.HandlerFailed(error); };

/// The call of an event's handler (Handlers). A subscriber that takes its handlers' errors
/// is handed the error; one held by address (`Owned` false) may let go of its last other
/// owner in its handler, so it is held for the call.
template <typename C, auto Method, bool Owned, typename... Args>
void CallHandler(Object* self, Args... args) {
    C& subscriber = *static_cast<C*>(self);
    if constexpr (TakesHandlerErrors<C>) {
        std::shared_ptr<Object> held;
        if constexpr (!Owned) held = self->weak_from_this().lock();
        try {
            (subscriber.*Method)(args...);
        } catch (const std::exception& error) {
            subscriber.HandlerFailed(error);
        } catch (...) {
            subscriber.HandlerFailed(Exception("an unknown error"));
        }
    } else {
        (subscriber.*Method)(args...);
    }
}

/// Keeps the first error of a raise (out of line: a raise mostly keeps none).
[[gnu::noinline, gnu::cold]] inline void KeepFirst(std::exception_ptr& first) noexcept {
    if (!first) first = std::current_exception();
}
}  // namespace detail

template <typename... Args>
class Delegate {
public:
    using Entry = DelegateEntry<Args...>;

    Delegate() = default;
    Delegate(const Delegate&) = default;
    Delegate(Delegate&&) noexcept = default;
    Delegate& operator=(Delegate&&) noexcept = default;
    Delegate& operator=(const Delegate& other) {
        if (!many_ && !other.many_ && !single_.keep && !other.single_.keep) {
            single_.target = other.single_.target;  // one entry by address, or none: no count to keep
            single_.method = other.single_.method;
            single_.invoke = other.single_.invoke;
        } else if (this != &other) {
            single_ = other.single_;
            many_ = other.many_;
        }
        return *this;
    }

    /// An entry calling `Method` on `target` (virtual calls reach the most-derived
    /// override); the entry keeps the target alive.
    template <auto Method, typename C>
    static Delegate Bind(std::shared_ptr<C> target) {
        Delegate value;
        value.single_.target = static_cast<Object*>(target.get());
        value.single_.keep = std::static_pointer_cast<Object>(std::move(target));
        value.single_.method = &detail::MethodId<Method>::id;
        value.single_.invoke = &detail::CallMethod<C, Method, Args...>;
        return value;
    }

    /// An entry calling `Method` on `target` by address: the target must outlive the value
    /// (an element's callback kept by the context that keeps the element).
    template <auto Method, typename C>
    static Delegate BindUnowned(C* target) {
        Delegate value;
        value.single_.target = static_cast<Object*>(target);
        value.single_.method = &detail::MethodId<Method>::id;
        value.single_.invoke = &detail::CallMethod<C, Method, Args...>;
        return value;
    }

    /// An entry calling a free function, with no target.
    template <auto Function>
    static Delegate Static() {
        Delegate value;
        value.single_.method = &detail::MethodId<Function>::id;
        value.single_.invoke = &detail::CallFunction<Function, Args...>;
        return value;
    }

    [[nodiscard]] bool IsNull() const { return !many_ && single_.invoke == nullptr; }  // a list has two or more
    /// Whether the value keeps nothing alive (null, or one entry by address): Clear then
    /// only forgets it.
    [[nodiscard]] bool KeepsNothing() const { return !many_ && !single_.keep; }
    /// Makes this the null value.
    void Clear() noexcept {
        if (!KeepsNothing()) {
            *this = Delegate();
            return;
        }
        single_.target = nullptr;  // one entry by address, or none: nothing to let go of
        single_.method = nullptr;
        single_.invoke = nullptr;
    }
    explicit operator bool() const { return !IsNull(); }
    [[nodiscard]] size_t Count() const { return many_ ? many_->size() : (single_.invoke ? 1 : 0); }
    /// Entry i, in order of addition.
    [[nodiscard]] const Entry& At(size_t i) const { return many_ ? (*many_)[i] : single_; }

    /// This value's entries followed by those of `other`.
    [[nodiscard]] Delegate Combine(const Delegate& other) const {
        if (other.IsNull()) return *this;
        if (IsNull()) return other;
        std::vector<Entry> list;
        list.reserve(Count() + other.Count());
        for (size_t i = 0; i < Count(); ++i) list.push_back(At(i));
        for (size_t i = 0; i < other.Count(); ++i) list.push_back(other.At(i));
        return FromList(std::move(list));
    }

    /// This value without the last contiguous run equal to `other`'s entries; unchanged
    /// when there is none. Removing every entry gives the null value.
    [[nodiscard]] Delegate Remove(const Delegate& other) const {
        const size_t mine = Count();
        const size_t theirs = other.Count();
        if (mine == 0 || theirs == 0 || theirs > mine) return *this;
        for (size_t start = mine - theirs + 1; start-- > 0;) {
            bool match = true;
            for (size_t i = 0; i < theirs && match; ++i) match = At(start + i).SameAs(other.At(i));
            if (!match) continue;
            std::vector<Entry> list;
            for (size_t i = 0; i < mine; ++i)
                if (i < start || i >= start + theirs) list.push_back(At(i));
            return FromList(std::move(list));
        }
        return *this;
    }

    /// Calls every entry in order of addition; an error ends the invocation.
    void Invoke(Args... args) const {
        if (!many_) {
            if (single_.invoke) single_(args...);
            return;
        }
        auto snapshot = many_;  // the value stays alive even if a handler replaces this one
        for (const Entry& entry : *snapshot) entry(args...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.Count() != b.Count()) return false;
        for (size_t i = 0; i < a.Count(); ++i)
            if (!a.At(i).SameAs(b.At(i))) return false;
        return true;
    }

private:
    static Delegate FromList(std::vector<Entry> list) {
        Delegate value;
        if (list.size() == 1) value.single_ = std::move(list.front());
        else if (!list.empty()) value.many_ = std::make_shared<const std::vector<Entry>>(std::move(list));
        return value;
    }

    Entry single_;                                    // the one entry of a one-entry value
    std::shared_ptr<const std::vector<Entry>> many_;  // the entries of a longer value
};

/// What a raise does with an entry removed while it runs.
enum class RemovedDuringRaise { Skipped, StillCalled };

template <typename... Args>
class Handlers {
public:
    using Entry = DelegateEntry<Args...>;

    explicit Handlers(RemovedDuringRaise policy = RemovedDuringRaise::Skipped) : policy_(policy) {}
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

    /// Adds an entry that keeps `target` alive.
    template <auto Method, typename C>
    void Add(std::shared_ptr<C> target) {
        Entry entry;
        entry.target = static_cast<Object*>(target.get());
        entry.keep = std::static_pointer_cast<Object>(std::move(target));
        entry.method = &detail::MethodId<Method>::id;
        entry.invoke = &detail::CallHandler<C, Method, true, Args...>;
        slots_.push_back(Slot{std::move(entry), 0});
    }
    /// Adds an entry that refers to `target` by address: it must be removed before the
    /// target goes.
    template <auto Method, typename C>
    void AddUnowned(C* target) {
        if (policy_ == RemovedDuringRaise::StillCalled)
            Throw<InvalidOperationError>("a list whose raise still calls removed entries holds only owned entries");
        Entry entry;
        entry.target = static_cast<Object*>(target);
        entry.method = &detail::MethodId<Method>::id;
        entry.invoke = &detail::CallHandler<C, Method, false, Args...>;
        slots_.push_back(Slot{std::move(entry), 0});
    }
    /// Appends the entries of a delegate value, each called as the value calls it (a
    /// message step's subscription: its handler takes its own errors).
    void Add(const Delegate<Args...>& value) {
        for (size_t i = 0; i < value.Count(); ++i) slots_.push_back(Slot{value.At(i), 0});
    }

    /// Gives back storage beyond what the entries need; nothing while a raise runs.
    void ShrinkToFit() {
        if (raising_ == 0) slots_.shrink_to_fit();
    }

    /// Removes the latest entry bound to the target and method; false when there is none.
    template <auto Method, typename C>
    bool Remove(const C* target) {
        Entry probe;
        probe.target = const_cast<Object*>(static_cast<const Object*>(target));
        probe.method = &detail::MethodId<Method>::id;
        for (size_t i = slots_.size(); i-- > 0;) {
            if (slots_[i].removedAt == 0 && slots_[i].entry.SameAs(probe)) {
                Take(i);
                return true;
            }
        }
        return false;
    }
    /// Removes the latest contiguous run (among the entries present) equal to the value's
    /// entries; false when there is none.
    bool Remove(const Delegate<Args...>& value) {
        const size_t theirs = value.Count();
        if (theirs == 0) return false;
        // Walk back over the present entries, matching the value's entries from its last.
        for (size_t end = slots_.size(); end-- > 0;) {
            if (slots_[end].removedAt != 0) continue;
            size_t matched = 0;
            size_t at = end + 1;
            while (matched < theirs && at-- > 0) {
                if (slots_[at].removedAt != 0) continue;
                if (!slots_[at].entry.SameAs(value.At(theirs - 1 - matched))) break;
                ++matched;
            }
            if (matched != theirs) continue;
            for (size_t i = end + 1, left = theirs; left > 0 && i-- > 0;) {
                if (slots_[i].removedAt != 0) continue;
                Take(i);
                --left;
            }
            return true;
        }
        return false;
    }

    void Clear() {
        for (size_t i = slots_.size(); i-- > 0;)
            if (slots_[i].removedAt == 0) Take(i);
    }

    /// Entries present (not removed).
    [[nodiscard]] size_t Count() const { return slots_.size() - removed_; }
    [[nodiscard]] bool Empty() const { return slots_.empty() || Count() == 0; }  // the first test is the cheap one
    /// Whether an entry present has this target.
    [[nodiscard]] bool Contains(const Object* target) const {
        for (const Slot& slot : slots_)
            if (slot.removedAt == 0 && slot.entry.target == target) return true;
        return false;
    }
    /// The entries present, in order (a copy).
    [[nodiscard]] std::vector<Entry> Entries() const {
        std::vector<Entry> entries;
        for (const Slot& slot : slots_)
            if (slot.removedAt == 0) entries.push_back(slot.entry);
        return entries;
    }

    /// Calls, in order of addition, the entries present when the raise began (see the top
    /// of this file for entries removed meanwhile, and for the errors handlers let out).
    void Raise(Args... args) {
        Walk([&](Object* target, const void*, auto* invoke) { invoke(target, args...); });
    }
    /// The same raise for a list whose entries call `Method` on targets of class C (a list
    /// of one kind of subscriber): the method is called directly, any other entry as usual.
    template <auto Method, typename C>
    void RaiseEach(Args... args) {
        Walk([&](Object* target, const void* method, auto* invoke) {
            if (method == &detail::MethodId<Method>::id) [[likely]]
                (static_cast<C*>(target)->*Method)(args...);
            else
                invoke(target, args...);
        });
    }

private:
    struct Slot {
        Entry entry;
        uint32_t removedAt;  // 0 while present; otherwise the removal's place in clock_
    };

    struct RaiseScope {
        Handlers& list;
        explicit RaiseScope(Handlers& h) : list(h) { ++list.raising_; }
        ~RaiseScope() {
            if (--list.raising_ == 0 && list.removed_ != 0) list.Compact();
        }
    };

    /// The walk of a raise: `call` (target, method, invoke) for each entry to be called, in
    /// order, whatever one of them lets out; the first error is thrown on at the end. The
    /// entry is read before the call, which may change the list.
    template <typename Call>
    void Walk(Call&& call) {
        const size_t count = slots_.size();
        if (count == 0) return;
        std::exception_ptr failure;
        {
            RaiseScope scope(*this);
            const uint32_t began = clock_;
            for (size_t i = 0; i < count; ++i) {
                const Slot& slot = slots_[i];
                if (slot.removedAt != 0 && (policy_ == RemovedDuringRaise::Skipped || slot.removedAt <= began)) continue;
                try {
                    call(slot.entry.target, slot.entry.method, slot.entry.invoke);
                } catch (...) {
                    detail::KeepFirst(failure);
                }
            }
        }
        if (failure) [[unlikely]] std::rethrow_exception(failure);
    }

    /// Removes slot i at once, or marks it while a raise runs.
    void Take(size_t i) {
        if (raising_ != 0) {
            slots_[i].removedAt = ++clock_;
            ++removed_;
            return;
        }
        Slot taken = std::move(slots_[i]);
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        // `taken` goes here: its target may be released, and the list is consistent.
    }

    /// Drops the marked slots, keeping the order of the others. Releasing a target may run
    /// code that changes this list; it is consistent at every step.
    void Compact() {
        size_t kept = 0;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].removedAt != 0) continue;
            if (kept != i) std::swap(slots_[kept], slots_[i]);
            ++kept;
        }
        while (slots_.size() > kept && slots_.back().removedAt != 0) {
            Slot taken = std::move(slots_.back());
            slots_.pop_back();
            --removed_;
        }
        if (removed_ == 0) clock_ = 0;
    }

    std::vector<Slot> slots_;
    RemovedDuringRaise policy_;
    uint32_t raising_ = 0;  // raises in progress
    uint32_t removed_ = 0;  // marked slots
    uint32_t clock_ = 0;    // removals made during raises
};

}  // namespace gamecore

/// Declares the operations of an event member: `add_Name` with a handler the list keeps
/// alive or one held by address (its object removes it before it goes), and `remove_Name`.
/// `accepting` is an expression of the class that says whether additions are taken.
#define GC_EVENT_MEMBER(Name, accepting)                                  \
    template <auto Method, typename C>                                   \
    void add_##Name(std::shared_ptr<C> handler) {                        \
        if (accepting) Name.template Add<Method>(std::move(handler));    \
    }                                                                    \
    template <auto Method, typename C>                                   \
    void add_##Name(C* handler) {                                        \
        if (accepting) Name.template AddUnowned<Method>(handler);        \
    }                                                                    \
    template <auto Method, typename C>                                   \
    void remove_##Name(const C* handler) {                               \
        Name.template Remove<Method>(handler);                           \
    }
