#include "gameplay/Trigger.h"

#include "bus/Ports.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/Event.h"
#include "gameplay/GameplayState.h"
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

void Trigger::PostCrossing(int64_t objectId, bool entered) const {
    if (entered) PostForLocalCar<Messages::OnTriggerEnter>(objectId);
    else PostForLocalCar<Messages::OnTriggerExit>(objectId);
}

void Trigger::OnCrossing(int64_t objectId, bool entered) {
    gamecore::GameplayState& state = gamecore::Gameplay();
    gamecore::GameplayState::HeldCrossing crossing{SharedAs<Trigger>(), objectId, entered, state.engineEventTurns};
    if (!state.heldCrossings.empty() || state.postingHeldCrossings) {
        state.heldCrossings.push_back(std::move(crossing));  // after those that wait already
        return;
    }
    try {
        PostCrossing(objectId, entered);
    } catch (const std::exception& error) {
        if (gamecore::HasModuleState()) {
            gamecore::Gameplay().heldCrossings.push_back(std::move(crossing));
            gamecore::Trace("CS: Trigger 0x{0:x8}: the {1} of {2} is held for a later frame: {3}", key, entered ? "entry" : "exit", objectId,
                            gamecore::DescribeError(error));
        }
        throw;
    }
}

void Trigger::PostHeldCrossings() noexcept {
    if (!gamecore::HasModuleState()) return;
    gamecore::GameplayState* state = &gamecore::Gameplay();
    if (state->postingHeldCrossings || state->heldCrossings.empty()) return;
    state->postingHeldCrossings = true;
    // By index over the list itself: crossings reported inside the posts' engine calls are
    // added behind and wait their turn.
    size_t done = 0;
    while (done < state->heldCrossings.size()) {
        const gamecore::GameplayState::HeldCrossing crossing = state->heldCrossings[done];
        // A crossing made under another event (or none) is not this event's to hear.
        const bool sameTurn = crossing.eventTurn == state->engineEventTurns;
        if (const std::shared_ptr<Trigger> trigger = crossing.trigger.lock(); sameTurn && trigger != nullptr && !trigger->disposed) {
            bool posted = false;
            try {
                trigger->PostCrossing(crossing.objectId, crossing.entered);
                posted = true;
            } catch (const std::exception& error) {
                try {
                    if (gamecore::HasModuleState())
                        gamecore::Trace("CS: Trigger 0x{0:x8}: the {1} of {2} still waits: {3}", trigger->key,
                                        crossing.entered ? "entry" : "exit", crossing.objectId, gamecore::DescribeError(error));
                } catch (...) {  // the line is lost; the crossing waits all the same
                }
            } catch (...) {
            }
            // The module went inside the engine call, or was started afresh (a new state is
            // walking none): the list walked is gone.
            if (!gamecore::HasModuleState() || !gamecore::Gameplay().postingHeldCrossings) return;
            state = &gamecore::Gameplay();
            if (!posted) break;
        }
        ++done;
    }
    state->heldCrossings.erase(state->heldCrossings.begin(), state->heldCrossings.begin() + static_cast<std::ptrdiff_t>(done));
    state->postingHeldCrossings = false;
}

void Trigger::OnVolumeEntered(const std::shared_ptr<Collision::Trigger>&, const std::shared_ptr<Collision::TriggerEventArgs>& args) {
    OnCrossing(args->get_ObjectId(), true);
}

void Trigger::OnVolumeExited(const std::shared_ptr<Collision::Trigger>&, const std::shared_ptr<Collision::TriggerEventArgs>& args) {
    OnCrossing(args->get_ObjectId(), false);
}

}  // namespace GameCore
