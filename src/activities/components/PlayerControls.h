#pragma once
// One-shot switches of the player's controls: the keyboard, a car pinned in place or let go,
// and the engine's override of a car's controls (coast, stop, or back to the driver). A
// switch that takes (the keyboard off, a car's controls overridden) records its undo in its
// entrant graph's ledger; the switch back settles it, and in a graph switches back only what
// the ledger held (see core/Ledger.h).

#include <memory>
#include <string>

#include "activities/components/TearDownStep.h"
#include "types/Control.h"
#include "workflow/WorkflowElement.h"

namespace GameCore {
class Vehicle;
}

namespace GameCore::Activities::Components {

/// Switches the player's keyboard input on or off through the session bridge.
class EnableKeyboard : public GameCore::Workflow::WorkflowElement,
                       public GameCore::Activities::Event::Components::TearDownStep,
                       private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnableKeyboard")
    explicit EnableKeyboard(bool enable) : Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Keyboard}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return Enable && get_BuiltInGraph(); }
    /// "EnableKeyboard: True" or "EnableKeyboard: False".
    [[nodiscard]] std::string ToString() const override;

private:
    bool Enable;
};

/// Pins the car in place (true) or lets it go (false). A lock without a car (the engine
/// gave the driver none) is skipped with one trace line.
///
/// Pinning records the unpin in the entrant graph's ledger; the unpin settles it as it is
/// made (not when the step that asks for it runs: the run queue may run other steps
/// between the two).
class LockVehicle : public GameCore::Workflow::WorkflowElement,
                    public GameCore::Activities::Event::Components::TearDownStep,
                    public gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.LockVehicle")
    LockVehicle(std::shared_ptr<GameCore::Vehicle> vehicle, bool lock) : Vehicle(std::move(vehicle)), Lock(lock) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Lock && get_BuiltInGraph(); }
    /// "LockVehicle: True" or "LockVehicle: False".
    [[nodiscard]] std::string ToString() const override;

private:
    std::shared_ptr<GameCore::Vehicle> Vehicle;
    bool Lock;
};

/// Coast: the car coasts; Stop: it stops; Release: the driver has it again. Any other mode
/// does nothing. An override without a car (the engine gave none when the graph was
/// built) is skipped with one trace line.
class OverrideVehicleControl : public GameCore::Workflow::WorkflowElement,
                               public GameCore::Activities::Event::Components::TearDownStep,
                               private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.OverrideVehicleControl")
    OverrideVehicleControl(std::shared_ptr<GameCore::Vehicle> vehicle, ::Control mode) : Vehicle(std::move(vehicle)), Mode(mode) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return Mode == ::Control::Release && get_BuiltInGraph(); }

private:
    std::shared_ptr<GameCore::Vehicle> Vehicle;
    ::Control Mode;
};

}  // namespace GameCore::Activities::Components
