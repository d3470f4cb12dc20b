#pragma once
// A step of an event flow's tear-down (collisions, referenced triggers, route, barriers,
// minimap, track layout, flagged opponents, camera bounds, the engine-side event's
// clean-up). In a flow that runs to its end it runs in its place, as every step does. A flow
// that faults takes its event's set-up down all the same: it applies, outside the
// workflow, each of its tear-down steps that has not run yet (see the event flows).

namespace GameCore::Activities::Event::Components {

class TearDownStep {
public:
    virtual ~TearDownStep() = default;

    /// The step's work; it needs no execution context.
    virtual void Apply() = 0;
    /// Marks the step as run, then does its work: a step that failed once is not tried again.
    void ApplyOnce() {
        Applied = true;
        Apply();
    }
    /// Whether the step has run (or begun to) since it was built.
    [[nodiscard]] bool get_Applied() const { return Applied; }

private:
    bool Applied = false;
};

}  // namespace GameCore::Activities::Event::Components
