#include "gameplay/Trigger.h"

#include "bus/Ports.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Errors.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "types/Vector3.h"

namespace GameCore {

std::shared_ptr<Trigger> Trigger::Create(uint32_t key, TriggerType type, const std::shared_ptr<UMath::Vector3>& position,
                                         const std::shared_ptr<UMath::Vector3>& size, float parameter) {
    if (type != TriggerType::Cylinder && type != TriggerType::Box && type != TriggerType::Plane)
        gamecore::Throw<gamecore::ArgumentError>("a trigger is a cylinder, a box or a plane, not {0}", type);
    auto trigger = std::make_shared<Trigger>(key);
    if (type == TriggerType::Box) {
        trigger->volume = Collision::Trigger::CreateBox(type, position, size, parameter);
    } else {
        const float extent = gamecore::Deref(size, "the trigger's size").get_x();
        trigger->volume = Collision::Trigger::Create(type, position, extent, type == TriggerType::Cylinder ? 0.0f : parameter);
    }
    // The volume keeps the trigger alive until Dispose takes the handlers off again.
    trigger->volume->add_Entered<&Trigger::OnVolumeEntered>(trigger);
    trigger->volume->add_Exited<&Trigger::OnVolumeExited>(trigger);
    return trigger;
}

Trigger::~Trigger() = default;

void Trigger::Enable() {
    if (volume) volume->Enable();
}

void Trigger::Disable() {
    if (volume) volume->Disable();
}

void Trigger::Dispose(bool disposing) {
    if (disposed) return;
    if (disposing && volume) {
        std::shared_ptr<Trigger> self = SharedAs<Trigger>();  // the volume's handlers may hold the last reference
        volume->remove_Entered<&Trigger::OnVolumeEntered>(this);
        volume->remove_Exited<&Trigger::OnVolumeExited>(this);
        volume->Dispose();
        volume = nullptr;
    }
    disposed = true;
}

template <typename M>
void Trigger::PostForLocalCar(int64_t objectId) const {
    // A car of the event in progress is its entrant's, the driver the event took: its
    // crossings reach the race whatever registry the engine serves meanwhile.
    std::shared_ptr<Opponent> opponent = Event::FindDriver(objectId);
    if (!gamecore::As<Opponents::LocalOpponent>(opponent)) return;
    std::make_shared<M>(key, objectId)->Post(Ports::get_Gameplay());
}

void Trigger::OnVolumeEntered(const std::shared_ptr<Collision::Trigger>&, const std::shared_ptr<Collision::TriggerEventArgs>& args) {
    PostForLocalCar<Messages::OnTriggerEnter>(args->get_ObjectId());
}

void Trigger::OnVolumeExited(const std::shared_ptr<Collision::Trigger>&, const std::shared_ptr<Collision::TriggerEventArgs>& args) {
    PostForLocalCar<Messages::OnTriggerExit>(args->get_ObjectId());
}

}  // namespace GameCore
