#pragma once
// The core's share of the module state: the references the host holds and the last text
// handed to it.

#include <string>
#include <unordered_set>

#include "core/Handles.h"
#include "core/LayerState.h"

namespace gamecore {

struct CoreState {
    HandleTable handles;
    std::string returnedText;  // the last text handed to the host, valid until the next call
    std::unordered_set<const void*> tracedOnce;  // sites whose fault has been traced (TraceOnce)
};

/// The core share of the current module state. Using the module before static
/// initialisation is the invalid-operation error.
inline CoreState& State() { return CurrentState<CoreState>(); }
inline bool HasModuleState() { return LayerState<CoreState>::current != nullptr; }

}  // namespace gamecore
