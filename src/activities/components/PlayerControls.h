#pragma once
// One-shot switches of the player's controls: the keyboard, a car pinned in place or let go,
// and the engine's override of a car's controls (coast, stop, or back to the driver).

#include <memory>
#include <string>

#include "types/Control.h"
#include "workflow/WorkflowElement.h"

namespace GameCore {
class Vehicle;
}

namespace GameCore::Activities::Components {

/// Switches the player's keyboard input on or off through the session bridge.
class EnableKeyboard : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnableKeyboard")
    explicit EnableKeyboard(bool enable) : Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    /// "EnableKeyboard: True" or "EnableKeyboard: False".
    [[nodiscard]] std::string ToString() const override;

private:
    bool Enable;
};

/// Pins the car in place (true) or lets it go (false). A lock without a car is the
/// null-reference error when it runs.
class LockVehicle : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.LockVehicle")
    LockVehicle(std::shared_ptr<GameCore::Vehicle> vehicle, bool lock) : Vehicle(std::move(vehicle)), Lock(lock) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    /// "LockVehicle: True" or "LockVehicle: False".
    [[nodiscard]] std::string ToString() const override;

private:
    std::shared_ptr<GameCore::Vehicle> Vehicle;
    bool Lock;
};

/// Coast: the car coasts; Stop: it stops; Release: the driver has it again. Any other mode
/// does nothing. An override without a car (the engine gave none when the graph was
/// built) is skipped with one trace line.
class OverrideVehicleControl : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.OverrideVehicleControl")
    OverrideVehicleControl(std::shared_ptr<GameCore::Vehicle> vehicle, ::Control mode) : Vehicle(std::move(vehicle)), Mode(mode) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::shared_ptr<GameCore::Vehicle> Vehicle;
    ::Control Mode;
};

}  // namespace GameCore::Activities::Components
