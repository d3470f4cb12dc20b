#pragma once
// Handles: the references the host holds on module objects. A handle is an opaque value,
// a slot index of this table and the serial number of the handle given out for that slot,
// and no value repeats while the module is loaded: a handle that was given back, or that
// outlived the object it was lent for, is refused, never taken for a newer object in the
// same slot or at the same address. Each slot keeps the object's run-time class as a type
// tag, so that the usual typed lookup is one comparison instead of a dynamic cast.

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/Errors.h"
#include "core/Object.h"

namespace gamecore {

class HandleTable {
public:
    /// A new host reference to the object; null for a null reference. The same object
    /// gives the same handle while the table knows it.
    void* Add(const std::shared_ptr<Object>& object);
    /// A borrowed handle for an engine function (an event, a monitor, a registry): the
    /// table does not keep the object alive; the handle answers while the object lives and
    /// is refused once it is gone. The same object always gives the same handle.
    void* Lend(const std::shared_ptr<Object>& object);
    /// The object behind a handle; null for the null handle. An unknown handle is the
    /// argument error.
    [[nodiscard]] std::shared_ptr<Object> Get(void* handle) const;
    /// The object behind a handle as class C; null for the null handle. An unknown handle
    /// is the argument error, an object of another class the invalid-cast error.
    template <typename C>
    [[nodiscard]] std::shared_ptr<C> GetAs(void* handle) const;
    /// Gives one host reference back. An unknown handle is the argument error. When it was
    /// the host's last, the table no longer holds the object and hands it to the caller,
    /// which lets it go (null otherwise).
    std::shared_ptr<Object> Release(void* handle);
    /// Handles the host holds references on (borrowed ones not counted).
    [[nodiscard]] size_t Count() const;
    /// Forgets every handle; the objects go after the table is empty.
    void Clear();

private:
    struct Slot {
        std::shared_ptr<Object> object;           // set while the host holds references
        std::weak_ptr<Object> lent;               // set while the handle is lent to the engine
        const Object* address = nullptr;          // the object's address, the key of byObject_
        const std::type_info* type = nullptr;     // the object's run-time class
        uint64_t serial = 0;                      // of the handle given out; 0 while free
        uint64_t references = 0;
        [[nodiscard]] bool Alive() const { return object != nullptr || !lent.expired(); }
    };

    /// The slot a handle names, or null.
    [[nodiscard]] const Slot* Find(void* handle) const;
    [[noreturn]] static void Refuse(void* handle);
    /// The live object of a slot the handle names; refuses an unknown or dead handle.
    [[nodiscard]] std::shared_ptr<Object> Live(void* handle, const Slot*& slot) const;
    /// The slot of the object, a new one when the table does not know it.
    uint32_t SlotFor(const std::shared_ptr<Object>& object);
    void Free(uint32_t index);
    [[nodiscard]] void* HandleOf(uint32_t index) const;

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::unordered_map<const Object*, uint32_t> byObject_;
};

template <typename C>
std::shared_ptr<C> HandleTable::GetAs(void* handle) const {
    if (handle == nullptr) return nullptr;
    const Slot* slot = nullptr;
    std::shared_ptr<Object> object = Live(handle, slot);
    if constexpr (std::is_base_of_v<Object, C>) {
        if (slot->type == &typeid(C)) return std::static_pointer_cast<C>(std::move(object));
    }
    auto typed = std::dynamic_pointer_cast<C>(object);
    if (!typed) Throw<InvalidCastError>("{0} is not a {1}", object->FullTypeName(), C::kFullName);
    return typed;
}

}  // namespace gamecore
