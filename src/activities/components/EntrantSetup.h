#pragma once
// The steps that bring an entrant to its start: a fresh scoring state, the car pinned or
// let go, the local player's HUD gadgets and tutorial notice, and the engine behaviours
// loaded into the driver for the event and released after it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"
#include "core/Text.h"
#include "types/GadgetToggle.h"
#include "types/HudToggle.h"

namespace GameCore::Data {
class Collection;
}
namespace GameCore::Activities::Components {
class LockVehicle;
}

namespace GameCore::Activities::Entrant::Components {

using GameCore::Activities::Event::Components::TearDownStep;

/// The event's scoring method makes the entrant's scoring state, which takes the driver's
/// level; an earlier state is replaced.
class PrepareScoringMethod : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.PrepareScoringMethod")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Runs one LockVehicle over the entrant's car as its child (pinned for true, let go for
/// false) and ends when the child has. Named "LockOpponent: {driver} - {True|False}".
/// Applied outside the workflow, it does the child's work itself. The child records the pin
/// in, or settles it from, this step's ledger as it does its work: the run queue may run
/// other steps between the two, and an event that ends then still has the car let go.
class LockEntrant : public Component, public TearDownStep, public gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.LockEntrant")
    LockEntrant(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, bool lock)
        : Component(event, entrant), Lock(lock) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] bool get_Applied() const override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Lock && get_BuiltInGraph(); }
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;
    [[nodiscard]] std::string ToString() const override;

private:
    bool Lock;
    std::shared_ptr<GameCore::Activities::Components::LockVehicle> Child;  // of the latest run
};

/// The local player only: every gadget the event's record lists, in order, is switched
/// by the toggle (the list's length read again before each gadget). The record is the
/// event's as it was built with: a graph's release disposes the gadgets also when the
/// event is already going away (dropped by its last owner). Showing them records their
/// disposal in the graph's ledger; disposing them settles that, and disposes only what the
/// ledger held.
class EnableHud : public Component, public TearDownStep, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EnableHud")
    static constexpr uint32_t kGadgets = 0xf22c5177;  // event record: array of gadget names
    EnableHud(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, HudToggle toggle);
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return Toggle == HudToggle::Dispose && get_BuiltInGraph(); }
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;

private:
    HudToggle Toggle;
    std::shared_ptr<GameCore::Data::Collection> Record;  // the event's; null for a component built without one
};

/// The local player only: the one named gadget is switched by the toggle.
class EnableGadget : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EnableGadget")
    EnableGadget(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                 std::string gadget, GadgetToggle toggle)
        : Component(event, entrant), Gadget(std::move(gadget)), Toggle(toggle) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::string Gadget;
    GadgetToggle Toggle;
};

/// The local player only: the engine runs the tutorial step of the id.
class HandleTutorial : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.HandleTutorial")
    HandleTutorial(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t tutorialId)
        : Component(event, entrant), TutorialId(tutorialId) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    uint32_t TutorialId;
};

/// The driver loads the named behaviour into the named slot (both passed to the engine as
/// their hashes); every entrant.
class LoadBehavior : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.LoadBehavior")
    LoadBehavior(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                 gamecore::NullableString slot, gamecore::NullableString behavior)
        : Component(event, entrant), Slot(std::move(slot)), Behavior(std::move(behavior)) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    gamecore::NullableString Slot;
    gamecore::NullableString Behavior;
};

/// The driver frees the behaviour held in the named slot. In an entrant graph it frees only
/// the behaviour the graph loaded and its ledger still holds (a behaviour its ledger gave
/// back already, or one the graph never loaded, is left alone); built outside any graph it
/// frees what it is told to. A graph's release applies it when the event ends before its run.
class ReleaseBehavior : public Component, public TearDownStep, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.ReleaseBehavior")
    ReleaseBehavior(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                    gamecore::NullableString slot)
        : Component(event, entrant), Slot(std::move(slot)) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return get_BuiltInGraph(); }
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;

private:
    gamecore::NullableString Slot;
};

}  // namespace GameCore::Activities::Entrant::Components
