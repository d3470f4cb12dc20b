#include "core/Handles.h"

namespace gamecore {

void* HandleTable::Add(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    void* handle = object.get();
    Entry& entry = entries_[handle];
    if (!entry.object) entry.object = object;
    ++entry.references;
    return handle;
}

std::shared_ptr<Object> HandleTable::Get(void* handle) const {
    if (handle == nullptr) return nullptr;
    auto it = entries_.find(handle);
    if (it == entries_.end()) Throw<ArgumentError>("handle {0:X} was not given out by the module", reinterpret_cast<uintptr_t>(handle));
    return it->second.object;
}

void HandleTable::Release(void* handle) {
    if (handle == nullptr) return;
    auto it = entries_.find(handle);
    if (it == entries_.end()) Throw<ArgumentError>("handle {0:X} was not given out by the module", reinterpret_cast<uintptr_t>(handle));
    if (--it->second.references == 0) {
        auto object = std::move(it->second.object);  // destroyed after the table no longer lists it
        entries_.erase(it);
    }
}

}  // namespace gamecore
