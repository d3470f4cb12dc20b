#pragma once
// Simulation ticks: activities that, while they run, are called back from the frame update
// at a fixed period. The overshoot of each period carries over, and an element ticks at
// most once a frame.
//
// A pass visits the elements running when it begins, in the order they started: each has
// its time counted down, and each that is due and has not closed since the pass began (an
// earlier tick of the pass may end it, and so may a pass nested in it, which the host runs
// by updating from inside an engine call) is ticked. A tick that fails faults its own run: the
// element's context takes the error as its Execute would have (the fault climbs to the
// root of its instance), the element leaves the list, and the pass goes on with the next.

#include <cstdint>
#include <exception>
#include <memory>

#include "workflow/BorrowedLink.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Workflow::Activities {

class SimulationTick : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.SimulationTick")

    explicit SimulationTick(float period) : Period(period) {}

    void Execute(const ContextPtr& context) override;
    void Close() override;
    void Abandon() override;

    virtual void OnExecute(const ContextPtr& context) = 0;
    virtual void Tick(float elapsed) = 0;
    [[nodiscard]] virtual float get_Period() { return Period; }
    [[nodiscard]] virtual float get_TimeUntilNextTick() { return TimeUntilNextTick; }
    virtual void set_TimeUntilNextTick(float value) { TimeUntilNextTick = value; }

    /// Ticks every running element whose period has elapsed (once a frame).
    static void TickAll(float elapsed);
    [[nodiscard]] bool IsActive() const;
    /// One element's share of TickAll.
    void TickIfDue(float elapsed);

protected:
    std::shared_ptr<Workflow::Bookmark> Bookmark_;

private:
    /// Takes the element off the tick list; false when it was not on it.
    bool LeaveList();
    /// A failed tick: the run's context faults (or, without one, the element only leaves).
    void FaultRun(const std::exception& error);

    float Period;
    float TimeUntilNextTick = 0;
    uint64_t LeftInPass = 0;  // the innermost tick pass during which it last left the list; 0: none
};

}  // namespace GameCore::Workflow::Activities

namespace GameCore::Activities::Entrant {

/// Base of the per-entrant periodic components: carries the event and the entrant, both
/// borrowed (the event in progress owns the flow that owns the element).
class SimulationTick : public GameCore::Workflow::EntrantLinked<GameCore::Workflow::Activities::SimulationTick> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.SimulationTick")

    SimulationTick(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, float period)
        : EntrantLinked(event, entrant, period) {}
};

}  // namespace GameCore::Activities::Entrant
