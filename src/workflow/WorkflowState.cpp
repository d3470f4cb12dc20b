#include "workflow/WorkflowState.h"

#include "surface/ModuleState.h"
#include "gameplay/Engine.h"
#include "workflow/Signal.h"
#include "workflow/SimulationTick.h"
#include "workflow/Timer.h"
#include "workflow/WorkflowInstance.h"

namespace gamecore {

WorkflowState::WorkflowState() = default;
WorkflowState::~WorkflowState() = default;

WorkflowState& Workflow() { return *State().workflow; }

WorkflowState* WorkflowIfAlive() noexcept {
    if (!HasModuleState()) return nullptr;
    return State().workflow.get();
}

}  // namespace gamecore
