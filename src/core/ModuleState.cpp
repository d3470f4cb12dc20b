#include "core/ModuleState.h"

#include "core/Activator.h"
#include "core/EngineBinding.h"
#include "workflow/WorkflowState.h"
#include "core/MessageKinds.h"
#include "core/Messenger.h"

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
        g_state.reset();
    }
} g_teardown;
}  // namespace

ModuleState::ModuleState() = default;

ModuleState::~ModuleState() {
    // Host references go first: the objects behind them may still use the subsystems.
    handles.Clear();
}

ModuleState& State() {
    if (!g_state) Throw<InvalidOperationError>("the module has not been initialised");
    return *g_state;
}

bool HasModuleState() { return g_state != nullptr; }

void InitializeModuleState() {
    DestroyModuleState();
    ++g_bindingGeneration;
    g_state = std::make_unique<ModuleState>();
    ModuleState& state = *g_state;
    state.messageKinds = ComputeMessageKinds();
    state.activator = std::make_unique<GameCore::ActivatorState>();
    state.messenger = std::make_unique<GameCore::MessengerState>();
    state.workflow = std::make_unique<WorkflowState>();
}

void DestroyModuleState() {
    // Keep the old state reachable while it is torn down: destructors may still trace.
    std::unique_ptr<ModuleState> old = std::move(g_state);
    old.reset();
    // Bindings belong to the state: whatever runs next binds afresh through the runtime
    // services as they then stand.
    ++g_bindingGeneration;
}

}  // namespace gamecore
