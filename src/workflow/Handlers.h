#pragma once
// Non-owning handler lists for the workflow engine's events. A subscriber is never kept
// alive by the object it listens to, so the tree of contexts, bookmarks and elements holds
// no reference cycle:
//   - a shared subscriber (AddShared) is held weakly and skipped once it has gone;
//   - a plain subscriber (AddPlain) is held by address and must remove itself before it
//     goes (the signal and timer subscribers do so in their destructors).
// Raising runs a snapshot in order of addition; a handler removed during the raise is
// still called for that raise.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Object.h"

namespace gamecore {

template <typename... Args>
class Handlers {
public:
    template <auto Method, typename C>
    void AddShared(const std::shared_ptr<C>& target) {
        entries_.push_back(Entry{std::static_pointer_cast<Object>(target), static_cast<Object*>(target.get()), true,
                                 &MethodId<Method>::id, &Call<Method, C>});
    }
    template <auto Method, typename C>
    void AddPlain(C* target) {
        entries_.push_back(Entry{{}, static_cast<Object*>(target), false, &MethodId<Method>::id, &Call<Method, C>});
    }
    /// Removes the last entry bound to the target and method; false when there is none.
    template <auto Method, typename C>
    bool Remove(const C* target) {
        const Object* raw = static_cast<const Object*>(target);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->raw == raw && it->method == &MethodId<Method>::id) {
                entries_.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    void Clear() { entries_.clear(); }
    [[nodiscard]] size_t Count() const { return entries_.size(); }
    [[nodiscard]] bool Empty() const { return entries_.empty(); }

    void Raise(Args... args) const {
        if (entries_.empty()) return;
        std::vector<Entry> snapshot = entries_;
        for (const Entry& entry : snapshot) {
            if (entry.shared) {
                std::shared_ptr<Object> alive = entry.weak.lock();
                if (alive) entry.invoke(alive.get(), args...);
            } else {
                entry.invoke(entry.raw, args...);
            }
        }
    }

private:
    template <auto>
    struct MethodId {
        static constexpr char id = 0;
    };
    template <auto Method, typename C>
    static void Call(Object* self, Args... args) {
        (static_cast<C*>(self)->*Method)(args...);
    }
    struct Entry {
        std::weak_ptr<Object> weak;
        Object* raw;
        bool shared;
        const void* method;
        void (*invoke)(Object*, Args...);
    };
    std::vector<Entry> entries_;
};

}  // namespace gamecore
