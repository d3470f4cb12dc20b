#pragma once
// A step that gives back what an event took: one of an event flow's tear-down (collisions,
// referenced triggers, route, barriers, minimap, track layout, flagged opponents, camera
// bounds, the engine-side event's clean-up), or the undo of an entry of an entrant graph's
// ledger (the keyboard, the loading screen, the car's pin and control override, the HUD
// gadgets, the police pursuit, the entrant's own clean-up; see core/Ledger.h). In a flow or
// graph that runs to its end it runs in its place, as every step does. A flow that faults
// takes its event's set-up down all the same: it applies, outside the workflow, each of its
// tear-down steps that has not run yet (see the event flows); an entrant graph gives back
// what its ledger still holds (see the entrant graph base).

#include <exception>
#include <memory>
#include <vector>

#include "core/Ledger.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Event::Components {

class TearDownStep : public gamecore::Undo {
public:
    ~TearDownStep() override = default;

    /// As the undo of an entry of an entrant graph's ledger: the step's work, once.
    void GiveBack() override { ApplyOnce(); }

    /// The step's work; it needs no execution context.
    virtual void Apply() = 0;
    /// Marks the step as run, then does its work: a step that failed once is not tried again.
    void ApplyOnce() {
        Applied = true;
        Apply();
    }
    /// Whether the step has run (or begun to) since it was built, or since it was last due
    /// again; a step that does its work through a child also asks the child.
    [[nodiscard]] virtual bool get_Applied() const { return Applied; }
    /// For a step that undoes what another step did (the exit of a state that switches off
    /// what its entry switched on): that step has run again, and this one is due until it
    /// runs itself.
    void Rearm() { Applied = false; }

protected:
    /// For a step that undoes what another step does: nothing is to undo until that step
    /// has run.
    void MarkApplied() { Applied = true; }

private:
    bool Applied = false;
};

/// The undo of a ledger entry that runs a one-shot step outside the workflow (its Execute,
/// with no context): a step that gives back what another took and is no tear-down step.
class RunOutside : public gamecore::Undo {
public:
    explicit RunOutside(std::shared_ptr<GameCore::Workflow::WorkflowElement> step) : Step(std::move(step)) {}
    void GiveBack() override { Step->Execute(GameCore::Workflow::ContextPtr()); }
    [[nodiscard]] const GameCore::Workflow::WorkflowElement& get_Step() const { return *Step; }

private:
    std::shared_ptr<GameCore::Workflow::WorkflowElement> Step;
};

/// The step an undo runs (a tear-down step, or the step RunOutside runs), for a trace line;
/// null for another undo.
inline const GameCore::Workflow::WorkflowElement* DescribeUndo(const gamecore::Undo& undo) {
    if (const auto* outside = dynamic_cast<const RunOutside*>(&undo)) return &outside->get_Step();
    return dynamic_cast<const GameCore::Workflow::WorkflowElement*>(&undo);
}

/// Applies, in order, each step of the list that has not run, outside the workflow and each
/// on its own: `announce()` comes before the first, and a step that fails is handed to
/// `failed(step, error)` while the others still run.
template <typename Announce, typename Failed>
void ApplyRemaining(const std::vector<std::shared_ptr<TearDownStep>>& steps, Announce announce, Failed failed) {
    bool announced = false;
    for (const auto& step : steps) {
        if (step->get_Applied()) continue;
        if (!announced) {
            announce();
            announced = true;
        }
        try {
            step->ApplyOnce();
        } catch (const std::exception& error) {
            failed(*step, error);
        }
    }
}

}  // namespace GameCore::Activities::Event::Components
