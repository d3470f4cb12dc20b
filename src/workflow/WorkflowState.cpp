/*
 * Hands out the current workflow state, by reference or as a pointer.
 */
#include "workflow/WorkflowState.h"

#include "core/LayerState.h"
#include "workflow/Signal.h"
#include "workflow/SimulationTick.h"
#include "workflow/Timer.h"
#include "workflow/WorkflowInstance.h"

namespace gamecore {

WorkflowState::WorkflowState() = default;
WorkflowState::~WorkflowState() = default;

WorkflowState& Workflow() { return CurrentState<WorkflowState>(); }

// The bare pointer lets callers such as WakeWaiting test for null during teardown.
WorkflowState* WorkflowIfAlive() noexcept { return LayerState<WorkflowState>::current; }

}  // namespace gamecore
