/*
 * Warps the local player's car to the bound trigger's reset point. Bind has to hand over the
 * trigger's record before the run starts, or OnExecute fails. After that each trigger entry goes
 * through a chain of tests, from the trigger's key to the driver's car, and only an entry that
 * passes them all reaches the warp at the end of OnMessage.
 */
#include "activities/components/ResetToPoint.h"

#include "activities/components/Records.h"
#include "bus/Ports.h"
#include "core/Errors.h"
#include "core/RepeatedTrace.h"
#include "core/Trace.h"
#include "engine/world/Gameplay.h"
#include "engine/world/Vehicle.h"
#include "gameplay/Opponent.h"
#include "gameplay/Event.h"

namespace GameCore::Activities {

namespace {
constexpr char kUnknownDriverLine = 0;  // the site of the line below (outside input can repeat it)
}  // namespace

ResetToPoint::ResetToPoint() : MessageHandler(Ports::get_Gameplay()) {}

void ResetToPoint::OnExecute(const Workflow::ContextPtr&) {
    if (!Trigger) gamecore::Throw<gamecore::InvalidOperationError>("{0}: no reset trigger is bound", kFullName);
}

void ResetToPoint::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    // The key is compared before the driver is looked up, so entries of other triggers cost no
    // search and cannot cause the unknown-driver trace.
    if (!Trigger || Trigger->GetCollection() != message->get_TriggerKey()) return;
    std::shared_ptr<Opponent> driver = GameCore::Event::FindDriver(message->get_PersonaId());  // in a race: the driver it took
    if (!driver) {
        gamecore::TraceRepeatable(&kUnknownDriverLine, "CS: {0}: no driver has the persona id {1}; the message is ignored", kFullName,
                                  message->get_PersonaId());
        return;
    }
    // Silent, unlike the returns around it: other drivers passing through the trigger are
    // ordinary.
    if (!gamecore::As<Opponents::LocalHumanOpponent>(driver)) return;
    Data::Collection trigger(Trigger);
    // Tested before get_ResetPoint is dereferenced below, so a trigger without the attribute never
    // gets that far.
    if (!trigger.Has(Attrib::Gen::gameplay::kResetPoint)) {
        gamecore::Trace("CS: {0}: trigger 0x{1:x8} names no reset point; the car stays where it is", kFullName, trigger.GetCollection());
        return;
    }
    std::shared_ptr<Vehicle> car = driver->get_Vehicle();
    if (!car) {
        gamecore::Trace("CS: {0}: the local player has no car to reset", kFullName);
        return;
    }
    gamecore::components::Place point = gamecore::components::ReadPlace(trigger.get_ResetPoint()->GetCollectionKey());
    car->WarpTo(point.position, point.direction, 0.0f);
}

}  // namespace GameCore::Activities
