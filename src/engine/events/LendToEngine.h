#pragma once
// Module objects handed to the engine by reference (the event in progress, its objective
// monitor, the opponent registry) cross as borrowed handles: the engine may call the
// object's listed methods through the handle for as long as the module keeps the object.

#include <memory>

#include "core/CoreState.h"
#include "core/Object.h"

namespace gamecore {

/// The borrowed handle of a module object; null for a null reference.
template <typename T>
void* LendToEngine(const std::shared_ptr<T>& object) {
    return State().handles.Lend(std::static_pointer_cast<Object>(object));
}

/// Notes what the engine object holds once a call that hands it a module object (or resets
/// it to none: a null object) has returned. The facade of that call notes it, so every
/// hand-over the engine sees is noted, whoever made the call (the module, or the host
/// through the facade's row).
void NoteHandedOver(const void* engineObject, const std::shared_ptr<Object>& object);
/// The module object the engine object holds: the one handed to it last, while it lives;
/// null when none was, since its reset, or once that one has gone.
[[nodiscard]] std::shared_ptr<Object> HandedOverTo(const void* engineObject);
/// Whether the engine object holds that object (compared by address, also while it goes).
[[nodiscard]] bool HoldsHandedOver(const void* engineObject, const Object* object);

}  // namespace gamecore
