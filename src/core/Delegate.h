#pragma once
// Multicast delegates: immutable ordered lists of (target, method) entries. Combining and
// removing make new values; invoking runs a snapshot in order of addition and stops at the
// first error. Two entries are equal when target and method both match.

#include <memory>
#include <vector>

#include "core/Object.h"

namespace gamecore {

template <typename... Args>
class Delegate {
public:
    Delegate() = default;

    /// An entry calling `Method` on `target` (virtual calls reach the most-derived override).
    template <auto Method, typename C>
    static Delegate Bind(const std::shared_ptr<C>& target) {
        Entry entry{std::static_pointer_cast<Object>(target), &MethodId<Method>::id,
                    [](Object* self, Args... args) { (static_cast<C*>(self)->*Method)(args...); }};
        return Delegate(std::make_shared<const std::vector<Entry>>(std::vector<Entry>{entry}));
    }

    /// An entry calling a free function, with no target.
    template <auto Function>
    static Delegate Static() {
        Entry entry{nullptr, &MethodId<Function>::id, [](Object*, Args... args) { Function(args...); }};
        return Delegate(std::make_shared<const std::vector<Entry>>(std::vector<Entry>{entry}));
    }

    [[nodiscard]] bool IsNull() const { return !entries_ || entries_->empty(); }
    explicit operator bool() const { return !IsNull(); }
    [[nodiscard]] size_t Count() const { return entries_ ? entries_->size() : 0; }

    /// This value's entries followed by those of `other`.
    [[nodiscard]] Delegate Combine(const Delegate& other) const {
        if (other.IsNull()) return *this;
        if (IsNull()) return other;
        auto list = std::vector<Entry>(*entries_);
        list.insert(list.end(), other.entries_->begin(), other.entries_->end());
        return Delegate(std::make_shared<const std::vector<Entry>>(std::move(list)));
    }

    /// This value without the last contiguous run equal to `other`'s entries; unchanged
    /// when there is none. Removing every entry gives the null value.
    [[nodiscard]] Delegate Remove(const Delegate& other) const {
        if (IsNull() || other.IsNull()) return *this;
        const auto& mine = *entries_;
        const auto& theirs = *other.entries_;
        if (theirs.size() > mine.size()) return *this;
        for (size_t start = mine.size() - theirs.size() + 1; start-- > 0;) {
            bool match = true;
            for (size_t i = 0; i < theirs.size() && match; ++i) match = mine[start + i] == theirs[i];
            if (!match) continue;
            std::vector<Entry> list;
            list.reserve(mine.size() - theirs.size());
            list.insert(list.end(), mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(start));
            list.insert(list.end(), mine.begin() + static_cast<std::ptrdiff_t>(start + theirs.size()), mine.end());
            if (list.empty()) return Delegate();
            return Delegate(std::make_shared<const std::vector<Entry>>(std::move(list)));
        }
        return *this;
    }

    /// Calls every entry in order of addition; an error ends the invocation.
    void Invoke(Args... args) const {
        auto snapshot = entries_;  // the value stays alive even if a handler replaces it
        if (!snapshot) return;
        for (const Entry& entry : *snapshot) entry.invoke(entry.target.get(), args...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
        return *a.entries_ == *b.entries_;
    }

private:
    template <auto>
    struct MethodId {
        static constexpr char id = 0;
    };

    struct Entry {
        std::shared_ptr<Object> target;  // kept alive while the entry is reachable
        const void* method;
        void (*invoke)(Object*, Args...);
        friend bool operator==(const Entry& a, const Entry& b) { return a.target == b.target && a.method == b.method; }
    };

    explicit Delegate(std::shared_ptr<const std::vector<Entry>> entries) : entries_(std::move(entries)) {}

    std::shared_ptr<const std::vector<Entry>> entries_;
};

}  // namespace gamecore
