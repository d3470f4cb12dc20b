#pragma once
// A step that gives back what an event took: one of an event flow's tear-down (collisions,
// referenced triggers, route, barriers, minimap, track layout, flagged opponents, camera
// bounds, the engine-side event's clean-up), or the undo of an entry of an entrant graph's
// ledger (the keyboard, the loading screen, the car's pin and control override, the HUD
// gadgets, the police pursuit, the entrant's own clean-up; see core/Ledger.h). In a flow or
// graph that runs to its end it runs in its place, as every step does. A flow that faults
// takes its event's set-up down all the same: it gives back what the event's ledger still
// holds and applies, outside the workflow, each of its tear-down steps that has not run yet
// (see the event flows); an entrant graph gives back what its ledger still holds (see the
// entrant graph base).
//
// A give-back is made once, eventually: a step of an event whose give-back fails in the
// engine hands itself to the give-backs tried again at each frame's end (core/Ledger.h), with the
// event and the entrant it refers to kept alive, before its error goes on (to fault its run,
// as any step's error does); the flow or graph does not run it again. Its work is a list of
// engine calls (gamecore::GiveBackCall): tried again, or run again as its ledger's undo, it
// makes only those that have not gone through, and one that fails keeps none of the others
// from being made. While it waits, it names the engine thing it gives back (Gives), so that a
// later take of that thing, or the dispose of the engine-side event, makes it first.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Ledger.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Event::Components {

/// What a step's work needs kept alive while it waits to be tried again: the event and the
/// entrant it refers to (the event's end lets go of them); nothing for another element.
gamecore::KeptAlive LinksOf(const GameCore::Workflow::WorkflowElement* step);

class TearDownStep : public gamecore::Undo {
public:
    ~TearDownStep() override = default;

    /// The step's work; it needs no execution context.
    virtual void Apply() = 0;
    /// Marks the step as run, then does its work, from its start: its flow or graph does not
    /// run a step that failed once again. A give-back of an event's that fails is handed to
    /// the give-backs tried again first (see above).
    void ApplyOnce();
    /// Whether the step's work gives back what an event took: not when it takes (a step that
    /// does either says by its argument which it does), nor for a step of free roam's, which
    /// takes no part in an event.
    [[nodiscard]] virtual bool GivesBackForAnEvent() const { return true; }
    /// What the step's work needs kept alive while it waits to be tried again: the event and
    /// the entrant it refers to (the event's end lets go of them).
    [[nodiscard]] virtual gamecore::KeptAlive KeptForRetry() const;
    /// Whether the step has run (or begun to) since it was built, or since it was last due
    /// again; a step that does its work through a child also asks the child.
    [[nodiscard]] virtual bool get_Applied() const { return Applied; }
    /// For a step that undoes what another step did (the exit of a state that switches off
    /// what its entry switched on): that step has run again, and this one is due until it
    /// runs itself, from its start.
    void Rearm() {
        Applied = false;
        Made.Forget();
    }

protected:
    /// As the undo of an entry of an entrant graph's ledger, or tried again: the step's work,
    /// what is left of it.
    void Calls() override {
        Applied = true;
        Apply();
    }
    /// For a step that undoes what another step does: nothing is to undo until that step
    /// has run.
    void MarkApplied() { Applied = true; }

private:
    /// Hands this step to the give-backs tried again (a step that no shared
    /// pointer holds is not).
    void TryAgainLater() noexcept;

    bool Applied = false;
};

/// The undo of a ledger entry that runs a one-shot step outside the workflow (its Execute,
/// with no context): a step that gives back what another took and is no tear-down step, as
/// a give-back of `thing`.
class RunOutside : public gamecore::Undo {
public:
    RunOutside(std::shared_ptr<GameCore::Workflow::WorkflowElement> step, const gamecore::EngineThing& thing)
        : Step(std::move(step)), Thing(thing) {}
    [[nodiscard]] const GameCore::Workflow::WorkflowElement& get_Step() const { return *Step; }
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return Thing; }
    /// Goes on from what an earlier run of the same give-back made of its calls.
    void GoOnFrom(gamecore::CallsMade made) { Made = std::move(made); }

protected:
    void Calls() override { Step->Execute(GameCore::Workflow::ContextPtr()); }

private:
    std::shared_ptr<GameCore::Workflow::WorkflowElement> Step;
    gamecore::EngineThing Thing;
};

/// The step an undo runs (a tear-down step, or the step RunOutside runs), for a trace line;
/// null for another undo.
inline const GameCore::Workflow::WorkflowElement* DescribeUndo(const gamecore::Undo& undo) {
    if (const auto* outside = dynamic_cast<const RunOutside*>(&undo)) return &outside->get_Step();
    return dynamic_cast<const GameCore::Workflow::WorkflowElement*>(&undo);
}

/// The text of an undo for a trace line: its step's, or "a give-back".
std::string UndoText(const gamecore::Undo& undo);

/// What an undo needs kept alive while it waits to be tried again (see LinksOf).
gamecore::KeptAlive KeptAliveFor(const gamecore::Undo& undo);

/// Does `work`, the give-back a step makes in its graph's run once it has settled its ledger
/// entry, as a list of engine calls (gamecore::GiveBackCall); when a call fails, the same
/// give-back as `makeUndo` makes it (outside any graph, a RunOutside of the same calls) goes
/// on from what the work made, handed to the give-backs tried again (core/Ledger.h) with
/// `kept` alive, before the error goes on. Run as part of a give-back under way (the undo of
/// a ledger entry that runs the step outside the workflow), the work is that give-back's. For
/// the steps that are no tear-down steps.
template <typename Work, typename MakeUndo>
void GiveBackOrLater(const GameCore::Workflow::WorkflowElement& step, Work&& work, MakeUndo&& makeUndo, gamecore::KeptAlive kept) {
    if (gamecore::CallsMade::Current() != nullptr) {
        work();
        return;
    }
    gamecore::CallsMade made;
    try {
        made.Run(work);
    } catch (...) {
        try {
            const gamecore::Ledger::BuildScope outside(nullptr);  // the undo belongs to no graph's run
            const std::shared_ptr<RunOutside> undo = makeUndo();
            undo->GoOnFrom(std::move(made));
            gamecore::GiveBackLater(undo, std::move(kept), gamecore::TextOrName(step));
        } catch (...) {  // nothing is kept for later: the step's own error goes on
        }
        throw;
    }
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
            failed(step, error);
        }
    }
}

}  // namespace GameCore::Activities::Event::Components
