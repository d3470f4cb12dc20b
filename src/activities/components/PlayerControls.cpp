#include "activities/components/PlayerControls.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "engine/events/Marshal.h"
#include "engine/world/Vehicle.h"

namespace GameCore::Activities::Components {

void EnableKeyboard::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<Marshal> bridge = Marshal::Get();
    gamecore::Deref(bridge.get(), "the session bridge").EnableKeyboard(Enable);
}

std::string EnableKeyboard::ToString() const { return gamecore::Format("EnableKeyboard: {0}", Enable); }

void LockVehicle::Execute(const Workflow::ContextPtr&) { gamecore::Deref(Vehicle.get(), "LockVehicle: vehicle").PinInPlace(Lock); }

std::string LockVehicle::ToString() const { return gamecore::Format("LockVehicle: {0}", Lock); }

void OverrideVehicleControl::Execute(const Workflow::ContextPtr&) {
    GameCore::Vehicle& vehicle = gamecore::Deref(Vehicle.get(), "OverrideVehicleControl: vehicle");
    switch (Mode) {
        case ::Control::Coast: vehicle.ForceCoast(); break;
        case ::Control::Stop: vehicle.ForceStop(); break;
        case ::Control::Release: vehicle.ReleaseControlOverride(); break;
        default: break;  // no such mode: nothing
    }
}

}  // namespace GameCore::Activities::Components
