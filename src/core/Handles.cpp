#include "core/Handles.h"

namespace gamecore {

HandleTable::Entry& HandleTable::EntryFor(const std::shared_ptr<Object>& object) {
    Entry& entry = entries_[object.get()];
    // A lent entry whose object died may meet a new object at the same address.
    if (!entry.object && entry.lent.expired()) entry = Entry{};
    return entry;
}

void* HandleTable::Add(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    Entry& entry = EntryFor(object);
    if (!entry.object) entry.object = object;
    ++entry.references;
    return object.get();
}

void* HandleTable::Lend(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    // Forget borrowed handles whose objects are gone.
    std::erase_if(entries_, [](const auto& item) { return !item.second.object && item.second.lent.expired(); });
    Entry& entry = EntryFor(object);
    entry.lent = object;
    return object.get();
}

std::shared_ptr<Object> HandleTable::Get(void* handle) const {
    if (handle == nullptr) return nullptr;
    auto it = entries_.find(handle);
    if (it != entries_.end()) {
        if (it->second.object) return it->second.object;
        if (auto lent = it->second.lent.lock()) return lent;
    }
    Throw<ArgumentError>("handle {0:X} was not given out by the module", reinterpret_cast<uintptr_t>(handle));
}

void HandleTable::Release(void* handle) {
    if (handle == nullptr) return;
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.references == 0)
        Throw<ArgumentError>("handle {0:X} was not given out by the module", reinterpret_cast<uintptr_t>(handle));
    if (--it->second.references == 0) {
        auto object = std::move(it->second.object);  // destroyed after the table no longer holds it
        if (it->second.lent.expired()) entries_.erase(it);
    }
}

size_t HandleTable::Count() const {
    size_t count = 0;
    for (const auto& [handle, entry] : entries_) count += entry.references != 0;
    return count;
}

}  // namespace gamecore
