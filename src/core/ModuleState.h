#pragma once
// The module state: every class static of the module, made by the static-initialisation
// routine in a fixed order after the host has filled the runtime services. Tests make a
// fresh one per case.

#include <memory>
#include <string>
#include <unordered_set>

#include "core/Handles.h"

namespace GameCore {
struct ActivatorState;
struct MessengerState;
}  // namespace GameCore

namespace gamecore {

struct WorkflowState;
struct MessageKinds;

struct ModuleState {
    ModuleState();
    ~ModuleState();

    HandleTable handles;
    std::string returnedText;  // the last text handed to the host, valid until the next call
    std::unordered_set<const void*> tracedOnce;  // sites whose fault has been traced (TraceOnce)

    // Subsystem statics, created by InitializeModuleState in the order listed here and
    // destroyed in the reverse order.
    std::unique_ptr<MessageKinds> messageKinds;               // hashed by the engine; distinct
    std::unique_ptr<GameCore::ActivatorState> activator;      // type id -> construct handler
    std::unique_ptr<GameCore::MessengerState> messenger;      // buffer, queue, handler table
    std::unique_ptr<WorkflowState> workflow;  // workflow engine, timers, ticks, signals, engine object
};

/// The current module state. Using the module before static initialisation is the
/// invalid-operation error.
ModuleState& State();
bool HasModuleState();

/// Makes a fresh module state, replacing any previous one; every engine function binds
/// again on its next call.
void InitializeModuleState();
/// Drops the module state (tests; never called by a host); every engine function binds
/// again on its next call.
void DestroyModuleState();

}  // namespace gamecore
