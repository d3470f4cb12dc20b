#pragma once
// Shows or hides the engine's loading screen; event flows open it as their first step.

#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Components {

class EnableLoadingScreen : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnableLoadingScreen")
    explicit EnableLoadingScreen(bool enable) : Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    bool Enable;
};

}  // namespace GameCore::Activities::Components
