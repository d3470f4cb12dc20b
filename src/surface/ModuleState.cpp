#include "surface/ModuleState.h"

#include "bus/Activator.h"
#include "bus/MessageKinds.h"
#include "bus/Messenger.h"
#include "core/EngineBinding.h"
#include "core/Recycler.h"
#include "core/Runtime.h"
#include "core/Trace.h"
#include "gameplay/GameplayState.h"
#include "workflow/WorkflowState.h"

namespace gamecore {
namespace {
std::unique_ptr<ModuleState> g_state;

// Destroyed among the static destructors at the end of the process or at the module's
// unload, after the host's own statics perhaps: the module's objects go without a word to
// the host, and the engine objects they still hold are abandoned. A host releases what it
// wants released through its clean-up path (Engine.Cleanup, Shutdown, Release) before that.
struct Teardown {
    ~Teardown() {
        MarkHostGone();
        DestroyModuleState();
    }
} g_teardown;

/// Keeps a layer's share and points the layer at it.
template <typename T>
void Attach(std::unique_ptr<T>& member, std::unique_ptr<T> share) {
    member = std::move(share);
    LayerState<T>::current = member.get();
}
}  // namespace

ModuleState::ModuleState() = default;

ModuleState::~ModuleState() {
    // Host references go first: the objects behind them may still use the subsystems.
    core.handles.Clear();
}

void InitializeModuleState() {
    DestroyModuleState();
    ++g_bindingGeneration;
    g_state = std::make_unique<ModuleState>();
    ModuleState& state = *g_state;
    LayerState<CoreState>::current = &state.core;
    Attach(state.messageKinds, ComputeMessageKinds());
    Attach(state.activator, std::make_unique<GameCore::ActivatorState>());
    Attach(state.messenger, std::make_unique<GameCore::MessengerState>());
    Attach(state.workflow, std::make_unique<WorkflowState>());
    Attach(state.gameplay, CreateGameplayState());
}

void DestroyModuleState() {
    // Every layer loses its share before any of it is torn down: a destructor that looks
    // for its layer's statics finds none.
    LayerState<CoreState>::current = nullptr;
    LayerState<MessageKinds>::current = nullptr;
    LayerState<GameCore::ActivatorState>::current = nullptr;
    LayerState<GameCore::MessengerState>::current = nullptr;
    LayerState<WorkflowState>::current = nullptr;
    LayerState<GameplayState>::current = nullptr;
    std::unique_ptr<ModuleState> old = std::move(g_state);
    old.reset();
    // What was released meanwhile went straight back to the heap; what waited for reuse
    // goes now, so that a host that unloads the module leaves nothing behind.
    DrainFreeLists();
    // Bindings belong to the state: whatever runs next binds afresh through the runtime
    // services as they then stand.
    ++g_bindingGeneration;
}

namespace detail {

void StaticInitialize() noexcept {
    // No exception may reach the host: a failed start-up is traced and leaves no module
    // state, so every later call into the module fails with "not initialised".
    EnterProtectedRegion();
    try {
        InitializeModuleState();
    } catch (const std::exception& error) {
        DestroyModuleState();
        Trace("Static initialisation failed: {0}", DescribeError(error));
    } catch (...) {
        DestroyModuleState();
        Trace("Static initialisation failed: an unknown error");
    }
}

}  // namespace detail
}  // namespace gamecore
