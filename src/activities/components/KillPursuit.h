#pragma once
// Ends the police pursuit running in the world; the team-escape graph of the local player
// runs it as its race ends.

#include <memory>

#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Components {

class KillPursuit : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.KillPursuit")
    static std::shared_ptr<KillPursuit> CreateDefault() { return std::make_shared<KillPursuit>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

}  // namespace GameCore::Activities::Components
