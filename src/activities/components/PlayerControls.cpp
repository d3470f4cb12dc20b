#include "activities/components/PlayerControls.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "engine/events/Marshal.h"
#include "engine/world/Vehicle.h"

namespace GameCore::Activities::Components {

void EnableKeyboard::Execute(const Workflow::ContextPtr&) {
    const gamecore::LedgerKey keyboard{gamecore::Taken::Keyboard};
    if (Enable) {
        if (!GivesBack(keyboard)) return;
    } else if (!Took(keyboard, [] { return std::make_shared<EnableKeyboard>(true); })) return;
    ApplyOnce();
}

void EnableKeyboard::Apply() {
    std::shared_ptr<Marshal> bridge = Marshal::Get();
    gamecore::Deref(bridge.get(), "the session bridge").EnableKeyboard(Enable);
}

std::string EnableKeyboard::ToString() const { return gamecore::Format("EnableKeyboard: {0}", Enable); }

void LockVehicle::Execute(const Workflow::ContextPtr&) {
    const gamecore::LedgerKey pin{gamecore::Taken::Pin, Vehicle.get()};
    if (!Lock) {
        if (!GivesBack(pin)) return;
    } else if (!Took(pin, [this] { return std::make_shared<LockVehicle>(Vehicle, false); })) return;
    ApplyOnce();
}

void LockVehicle::Apply() {
    std::shared_ptr<GameCore::Vehicle> car = Vehicle;  // held across the engine call
    if (car == nullptr || car->Pointer() == nullptr) {
        // As for the warp and the control override: that driver's car is left alone, the
        // others' graphs go on.
        gamecore::Trace("CS: {0} has no car to lock; skipped", this);
        return;
    }
    car->PinInPlace(Lock);
}

std::optional<gamecore::EngineThing> LockVehicle::Gives() const {
    return gamecore::EngineThing{gamecore::Taken::Pin, Vehicle != nullptr ? Vehicle->Pointer() : nullptr};
}

std::string LockVehicle::ToString() const { return gamecore::Format("LockVehicle: {0}", Lock); }

void OverrideVehicleControl::Execute(const Workflow::ContextPtr&) {
    const gamecore::LedgerKey control{gamecore::Taken::Control, Vehicle.get()};
    if (Mode == ::Control::Release) {
        if (!GivesBack(control)) return;
    } else if ((Mode == ::Control::Coast || Mode == ::Control::Stop) &&
               !Took(control, [this] { return std::make_shared<OverrideVehicleControl>(Vehicle, ::Control::Release); })) {
        return;
    }
    ApplyOnce();
}

std::optional<gamecore::EngineThing> OverrideVehicleControl::Gives() const {
    return gamecore::EngineThing{gamecore::Taken::Control, Vehicle != nullptr ? Vehicle->Pointer() : nullptr};
}

void OverrideVehicleControl::Apply() {
    std::shared_ptr<GameCore::Vehicle> car = Vehicle;  // held across the engine call
    if (car == nullptr || car->Pointer() == nullptr) {
        // The graph read the car when it was built and the engine gave none: that driver's
        // car is left alone, the others' graphs go on.
        gamecore::Trace("CS: {0} has no car to control; skipped", this);
        return;
    }
    GameCore::Vehicle& vehicle = *car;
    switch (Mode) {
        case ::Control::Coast: vehicle.ForceCoast(); break;
        case ::Control::Stop: vehicle.ForceStop(); break;
        case ::Control::Release: vehicle.ReleaseControlOverride(); break;
        default: break;  // no such mode: nothing
    }
}

}  // namespace GameCore::Activities::Components
