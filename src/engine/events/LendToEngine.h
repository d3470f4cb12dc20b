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

}  // namespace gamecore
