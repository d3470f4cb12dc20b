#pragma once
// The one-shot steps that prepare an event's course in the engine and take it down again:
// the barrier splines, the engine's barrier resolution, the resolved track layout, the
// course on the minimap and the commit of the assets the course needs. Flows run the "on"
// forms in their set-up and the "off" forms in their tear-down.

#include <memory>
#include <string>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"

namespace GameCore::Activities::Components {

/// Lets the engine resolve the barriers that are switched on.
class ResolveBarriers : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.ResolveBarriers")
    static std::shared_ptr<ResolveBarriers> CreateDefault() { return std::make_shared<ResolveBarriers>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Resets the engine's barriers.
class ResetBarriers : public GameCore::Workflow::WorkflowElement, public GameCore::Activities::Event::Components::TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.ResetBarriers")
    static std::shared_ptr<ResetBarriers> CreateDefault() { return std::make_shared<ResetBarriers>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
};

/// Commits the vehicle rendering assets, then the audio assets.
class CommitAllAssets : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.CommitAllAssets")
    static std::shared_ptr<CommitAllAssets> CreateDefault() { return std::make_shared<CommitAllAssets>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    [[nodiscard]] std::string ToString() const override { return "CommitAllAssets"; }
};

}  // namespace GameCore::Activities::Components

namespace GameCore::Activities::Event::Components {

/// Switches the barrier splines of the event's layout on or off. Each barrier record gives
/// a signed index; its spline is "BARRIER_SPLINE_" and the index's absolute value, and
/// switching it on passes whether the index is negative.
class EventBarriers : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.EventBarriers")
    static constexpr uint32_t kBarriers = 0xe244f26b;  // layout: array of barrier records

    EventBarriers(const std::shared_ptr<GameCore::Event>& event, bool enable) : Component(event), Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Enable; }

private:
    bool Enable;
};

/// Describes the course to the engine (path: start, the checkpoints in course order, the
/// finish line; the alternate points; the stored lap count) and has the event's track
/// layout resolved from it.
class FinalizeTrackLayout : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.FinalizeTrackLayout")
    static constexpr uint32_t kCheckpoints = 0x18c1a5e6;  // layout: array of keys
    static constexpr uint32_t kFinishLine = 0x9bcabfef;   // layout: key
    static constexpr uint32_t kAlternates = 0x7b6d296e;   // layout: array of keys

    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Clears the event's resolved track layout.
class CleanupTrackLayout : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.CleanupTrackLayout")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
};

/// Shows or hides the course on the HUD's minimap.
class EnableMinimapTrackLayout : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.EnableMinimapTrackLayout")
    EnableMinimapTrackLayout(const std::shared_ptr<GameCore::Event>& event, bool enable) : Component(event), Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Enable; }

private:
    bool Enable;
};

}  // namespace GameCore::Activities::Event::Components
