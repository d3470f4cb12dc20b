#pragma once
// Each layer keeps its class statics in a state struct of its own. The module state
// (surface/ModuleState.h) owns every layer's share and points the layer's slot at it while
// it lives, so a layer reaches its share through CurrentState<T>() without knowing the
// layers above it.

#include "core/Errors.h"

namespace gamecore {

template <typename T>
struct LayerState {
    // Null before static initialisation and from the moment the module state is torn down.
    static inline T* current = nullptr;
};

/// The current module state's share of type T. Using the module before static
/// initialisation is the invalid-operation error.
template <typename T>
T& CurrentState() {
    T* state = LayerState<T>::current;
    if (state == nullptr) Throw<InvalidOperationError>("the module has not been initialised");
    return *state;
}

}  // namespace gamecore
