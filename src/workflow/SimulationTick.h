#pragma once
// Simulation ticks: activities that, while they run, are called back from the frame update
// at a fixed period. The overshoot of each period carries over, and an element ticks at
// most once a frame.

#include <memory>

#include "workflow/WorkflowElement.h"

namespace GameCore {
class EntrantInfo;
}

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
    float Period;
    float TimeUntilNextTick = 0;
};

}  // namespace GameCore::Workflow::Activities

namespace GameCore::Activities::Entrant {

/// Base of the per-entrant periodic components: carries the event and the entrant, both
/// borrowed (the event in progress owns the flow that owns the element).
class SimulationTick : public GameCore::Workflow::Activities::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.SimulationTick")

    SimulationTick(std::shared_ptr<GameCore::Event> event, std::shared_ptr<GameCore::EntrantInfo> entrant, float period)
        : GameCore::Workflow::Activities::SimulationTick(period), Event_(std::move(event)), Entrant_(std::move(entrant)) {}

    [[nodiscard]] std::shared_ptr<GameCore::Event> get_Event() const { return Event_.lock(); }
    [[nodiscard]] std::shared_ptr<GameCore::EntrantInfo> get_Entrant() const { return Entrant_.lock(); }

private:
    std::weak_ptr<GameCore::Event> Event_;
    std::weak_ptr<GameCore::EntrantInfo> Entrant_;
};

}  // namespace GameCore::Activities::Entrant
