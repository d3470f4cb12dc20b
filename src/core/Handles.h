#pragma once
// Handles: the references the host holds on module objects. A handle is the object's
// address; the table keeps each handed-out object alive and counts the host's references,
// so a handle the module never gave out is refused instead of dereferenced.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/Errors.h"
#include "core/Object.h"

namespace gamecore {

class HandleTable {
public:
    /// A new host reference to the object; null for a null reference.
    void* Add(const std::shared_ptr<Object>& object);
    /// A borrowed handle for an engine function (an event, a monitor, a registry): the
    /// table does not keep the object alive; the handle answers while the object lives and
    /// is refused once it is gone. The same object always gives the same handle.
    void* Lend(const std::shared_ptr<Object>& object);
    /// The object behind a handle; null for the null handle. An unknown handle is the
    /// argument error.
    [[nodiscard]] std::shared_ptr<Object> Get(void* handle) const;
    /// Gives one host reference back. An unknown handle is the argument error.
    void Release(void* handle);
    /// Handles the host holds references on (borrowed ones not counted).
    [[nodiscard]] size_t Count() const;
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::shared_ptr<Object> object;  // set while the host holds references
        std::weak_ptr<Object> lent;      // set while the handle is lent to the engine
        uint64_t references = 0;
    };
    /// The entry for the object's address, forgetting a stale one left by a dead object.
    Entry& EntryFor(const std::shared_ptr<Object>& object);
    std::unordered_map<void*, Entry> entries_;
};

}  // namespace gamecore
