/*
 * Fills the activator's table of construct handlers and names the factory for the game flow, so
 * that objects can later be made from a class record alone. Each row of one table is a plain
 * function that registers one class; start-up walks the rows in order and then hands the factory
 * to the engine. Classes without constructor parameters share one generic handler that ignores the
 * reader, while messages bring their own, which takes the fields out of a binary reader. The
 * activator's state must exist before start-up runs, so static initialisation comes first.
 */
#include "surface/Entry.h"

#include <memory>

#include "activities/components/ResetToPoint.h"
#include "activities/components/ScriptActions.h"
#include "activities/flows/EventFlows.h"
#include "activities/flows/Gameflow.h"
#include "activities/flows/PursuitFlow.h"
#include "activities/flows/TeamEscapeFlow.h"
#include "bus/Activator.h"
#include "bus/Message.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Trace.h"
#include "gameplay/Engine.h"
#include "gameplay/IScoringMethod.h"
#include "scoring/NullScoringMethod.h"
#include "scoring/PursuitScoringMethod.h"
#include "scoring/RouteScoringMethod.h"
#include "scoring/RoutingMethods.h"
#include "scoring/TeamEscapeScoringMethod.h"
#include "scoring/TeamEscapeSpectateMethod.h"

namespace GameCore {

namespace {

// The reader is a template argument rather than a function argument, so each message and reader
// pair becomes its own parameterless function, the only shape the table below can hold.
template <typename M, Activator::ConstructHandler Reader>
void RegisterMessage() {
    Activator::Register<M, Message>(Reader);
}

/// The handler of a class with a parameterless constructor: a new instance, the reader unused.
template <typename C>
gamecore::ObjectPtr ConstructNew(gamecore::BinaryReader*) {
    // C must be default-constructible and convert to ObjectPtr; a row that breaks either rule
    // fails to compile.
    return std::make_shared<C>();
}
// Kinds may list several bases: TeamEscapeFlow is registered with both Workflow::Mode and
// Workflow::WorkflowElement, ResetToPoint with the latter alone.
template <typename C, typename... Kinds>
void RegisterNew() {
    Activator::Register<C, Kinds...>(&ConstructNew<C>);
}

// The activatable classes, in registration order. A row whose class does not exist yet is
// a comment in its place; fill it in with `Activator::Register<C, Kind...>` and the handler
// (a parameterless class gets a handler that builds a new instance and ignores the reader).
using Registration = void (*)();
// Holds only function addresses; nothing is registered until Initialize calls them.
const Registration kActivatableClasses[] = {
    &RegisterNew<Activities::Event::Modes::TeamEscapeFlow, Workflow::Mode, Workflow::WorkflowElement>,         // 1
    &RegisterNew<Activities::Event::Modes::BasicMeetingPlaceFlow, Workflow::Mode, Workflow::WorkflowElement>,  // 2
    &RegisterNew<Activities::Event::Modes::BasicEventFlow, Workflow::Mode, Workflow::WorkflowElement>,         // 3
    &RegisterNew<Activities::Event::Modes::BasicPursuitFlow, Workflow::Mode, Workflow::WorkflowElement>,      // 4
    &RegisterNew<Activities::ResetToPoint, Workflow::WorkflowElement>,                           // 5
    &RegisterNew<Routing::CircuitRoutingMethod, IRoutingMethod>,                               // 6
    &RegisterNew<Routing::P2PRoutingMethod, IRoutingMethod>,                                   // 7
    &RegisterNew<Scoring::NullScoringMethod, IScoringMethod>,                                  // 8
    &RegisterNew<Scoring::RouteScoringMethod, IScoringMethod>,                                 // 9
    &RegisterNew<Scoring::PursuitScoringMethod, IScoringMethod>,                               // 10
    &RegisterNew<Scoring::TeamEscapeScoringMethod, IScoringMethod>,                            // 11
    &RegisterNew<ScriptAction::Entrant::SpawnRhino, ScriptAction::Entrant::IScriptAction>,     // 12
    &RegisterNew<ScriptAction::Event::SpawnRoadblock, ScriptAction::Event::IScriptAction>,     // 13
    &RegisterMessage<Messages::OnPursuitBusted, &Messages::OnPursuitBusted::Deserialize>,      // 14
    &RegisterMessage<Messages::OnPursuitCooldown, &Messages::OnPursuitCooldown::Deserialize>,  // 15
    &RegisterMessage<Messages::OnPursuitEngaged, &Messages::OnPursuitEngaged::Deserialize>,    // 16
    &RegisterMessage<Messages::OnPursuitEvaded, &Messages::OnPursuitEvaded::Deserialize>,      // 17
    &RegisterMessage<Messages::OnRespawn, &Messages::OnRespawn::Deserialize>,                  // 18
    &RegisterMessage<Messages::OnTriggerEnter, &Entry::ReadOnTriggerEnter>,                    // 19
    &RegisterMessage<Messages::OnTriggerExit, &Entry::ReadOnTriggerExit>,                      // 20
    &RegisterNew<Spectate::TeamEscapeSpectateMethod, ISpectateMethod>,                         // 21
};

}  // namespace

// An exception from a registration is not caught here: it reaches ModuleEntry, which traces it and
// returns -1, so 0 means every step finished.
int32_t Entry::Initialize(const std::vector<std::string>& /*arguments*/) {
    gamecore::WriteLine("Scripting Initialized!");
    // A row that throws ends the loop: the rows before it have run, the later ones have not, and
    // the game flow factory stays unset.
    for (Registration registration : kActivatableClasses) registration();
    // The engine object, made next by the host, starts this game flow when it is readied.
    Engine::SetGameFlowFactory(&Activities::Gameflow::CreateRoot);
    return 0;
}

gamecore::ObjectPtr Entry::ReadOnTriggerEnter(gamecore::BinaryReader* reader) {
    gamecore::BinaryReader& in = RequireReader(reader, Messages::OnTriggerEnter::kFullName);
    // Two separate statements fix the read order: as arguments of one call, C++ could evaluate
    // them either way round and take the 4-byte key from the 8-byte id's place.
    uint32_t triggerKey = in.ReadUInt32();
    int64_t personaId = in.ReadInt64();
    return std::make_shared<Messages::OnTriggerEnter>(triggerKey, personaId);
}

// Takes the same 12 bytes as the enter reader, 4 for the key and 8 for the id; only the message
// type built differs.
gamecore::ObjectPtr Entry::ReadOnTriggerExit(gamecore::BinaryReader* reader) {
    gamecore::BinaryReader& in = RequireReader(reader, Messages::OnTriggerExit::kFullName);
    uint32_t triggerKey = in.ReadUInt32();
    int64_t personaId = in.ReadInt64();
    return std::make_shared<Messages::OnTriggerExit>(triggerKey, personaId);
}

}  // namespace GameCore
