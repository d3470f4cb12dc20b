#pragma once
// Shows or hides the engine's loading screen; event flows open it as their first step, and
// the entrant graphs hide it once every entrant has loaded (also, as a step of their
// release, when the event ends before they did).

#include "activities/components/TearDownStep.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Components {

class EnableLoadingScreen : public GameCore::Workflow::WorkflowElement,
                            public GameCore::Activities::Event::Components::TearDownStep,
                            private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnableLoadingScreen")
    explicit EnableLoadingScreen(bool enable) : Enable(enable) {}
    /// Showing it records its hiding in the ledger it keeps (the event's, in a flow's set-up,
    /// which its entrant graphs take over); hiding it, in a graph, settles that and hides
    /// only what the ledger held.
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::LoadingScreen}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Enable && get_BuiltInGraph(); }

private:
    bool Enable;
};

}  // namespace GameCore::Activities::Components
