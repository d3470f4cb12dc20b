#pragma once
// The module state: every class static of the module, made by the static-initialisation
// routine in a fixed order after the host has filled the runtime services. It owns each
// layer's share and points the layer at it (core/LayerState.h). Tests make a fresh one per
// case.

#include <memory>

#include "core/CoreState.h"

namespace GameCore {
struct ActivatorState;
struct MessengerState;
}  // namespace GameCore

namespace gamecore {

struct WorkflowState;
struct GameplayState;
struct MessageKinds;

struct ModuleState {
    ModuleState();
    ~ModuleState();

    CoreState core;  // host references and the last returned text

    // Layer shares, created by InitializeModuleState in the order listed here and
    // destroyed in the reverse order.
    std::unique_ptr<MessageKinds> messageKinds;           // hashed by the engine; distinct
    std::unique_ptr<GameCore::ActivatorState> activator;  // type id -> construct handler
    std::unique_ptr<GameCore::MessengerState> messenger;  // buffer, queue, handler table
    std::unique_ptr<WorkflowState> workflow;              // workflow engine, timers, ticks, signals
    std::unique_ptr<GameplayState> gameplay;              // engine object, lap-time format, flasher queue, triggers
};

/// Makes a fresh module state, replacing any previous one; every engine function binds
/// again on its next call.
void InitializeModuleState();
/// Drops the module state (tests; never called by a host); every engine function binds
/// again on its next call.
void DestroyModuleState();

namespace detail {
/// The module record's static-initialisation routine.
void StaticInitialize() noexcept;
}  // namespace detail

}  // namespace gamecore
