/*
 * Carries out the steps of a respawn, which pass their values to one another through arguments and
 * not by direct calls. The target persona goes out in a message from the player's own machine, and
 * a waiting step elsewhere writes it to an output; CopyRoutingState looks up its source entrant by
 * such an id. Place and speed travel likewise: RespawnCheckpointSelector writes them and WarpTo
 * reads them when it runs, so the graph must have filled the inputs by then. EnableGhosting also
 * depends on the ledger, which decides whether a switch is made at all.
 */
#include "activities/components/Respawn.h"

#include "activities/components/TearDownStep.h"
#include "activities/components/EntrantParts.h"
#include "activities/components/Records.h"
#include "bus/Ports.h"
#include "core/EngineCounts.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Trace.h"
#include "engine/events/Marshal.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "gameplay/RoutingState.h"
#include "types/Vectors.h"

namespace GameCore::Activities::Entrant::Components {

using gamecore::components::LocalPlayerOf;

namespace {
/// The car of the entrant's driver.
std::shared_ptr<Vehicle> CarOf(const EntrantInfo& entrant) {
    // A missing driver and a missing car each fail here under their own name, so callers use the
    // result untested. The shared pointer keeps the car held during the caller's call.
    std::shared_ptr<Vehicle> car = gamecore::Deref(entrant.get_Opponent().get(), "the entrant's driver").get_Vehicle();
    gamecore::Deref(car.get(), "the driver's car");
    return car;
}
}  // namespace

// ---- The hand-shake ----

void SendRespawnMessage::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    const int64_t persona = entrant->get_PersonaId();
    // The target is read before the local-player test, so a missing input shows up on every
    // machine and not just on the player's own.
    const int64_t target = gamecore::Deref(RespawnPoint.get(), "SendRespawnMessage: target persona").Get();
    auto message = std::make_shared<Messages::OnRespawn>(persona, target);
    if (LocalPlayerOf(*entrant) != nullptr) message->Synchronize(Ports::get_Gameplay());
}

// Starting does no work; the step stays open until OnMessage closes it.
void WaitForRespawnMessage::OnExecute(const Workflow::ContextPtr&) {}

void WaitForRespawnMessage::OnMessage(const std::shared_ptr<Messages::OnRespawn>& message) {
    if (message->get_PersonaId() != RequireEntrant()->get_PersonaId()) return;
    // The output is written before Close, so whatever follows the wait already finds the target
    // persona there.
    gamecore::Deref(RespawnPoint.get(), "WaitForRespawnMessage: target persona").Set(message->get_RespawnPoint());
    Close();
}

void CopyRoutingState::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    const Workflow::InArgument<int64_t>& persona = gamecore::Deref(PersonaId.get(), "CopyRoutingState: persona id");
    std::shared_ptr<EntrantInfo> source;
    const EntrantList entrants = event->get_Entrants();  // a copy: the host may dispose the event from inside a read
    // Null entries are skipped and the search stops at the first match, so a persona id listed
    // twice gives the earlier entrant.
    for (const std::shared_ptr<EntrantInfo>& each : entrants)
        if (each != nullptr && each->get_PersonaId() == persona.Get()) {
            source = each;
            break;
        }
    if (source == nullptr) {
        gamecore::Trace("CopyRoutingState failed. Could not find entrant with personaId {0}; {1} keeps its own progress", persona.Get(),
                        entrant);
        return;
    }
    if (source->get_RoutingState() == nullptr || entrant->get_RoutingState() == nullptr) {
        gamecore::Trace("CopyRoutingState: {0} or {1} has no routing state; {1} keeps its own progress", source, entrant);
        return;
    }
    // The progress is copied into the state object the entrant already has; the two entrants do
    // not come to share one.
    source->get_RoutingState()->CopyTo(entrant->get_RoutingState());
}

// ---- The respawned car ----

void EnableGhosting::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    // The key joins the kind of thing taken with the entrant's address. The step that turns
    // ghosting off is another object than the one that turned it on, yet through this key both
    // reach the same ledger entry, and other entrants' entries stay apart.
    const gamecore::LedgerKey ghost{gamecore::Taken::Ghosting, entrant.get()};
    // Collisions get the opposite of On: with On true the driver receives EnableCollisions(false).
    // The two engine calls are wrapped separately, each under its own name.
    auto switchGhosting = [&] {
        if (LocalPlayerOf(*entrant) != nullptr)
            gamecore::GiveBackCall("Marshal.EnableGhosting", 0,
                                   [&] { gamecore::Deref(Marshal::Get().get(), "the engine's session bridge").EnableGhosting(On, Duration); });
        gamecore::GiveBackCall("Opponent.EnableCollisions", 0,
                               [&] { gamecore::Deref(entrant->get_Opponent().get(), "the entrant's driver").EnableCollisions(!On); });
    };
    // Builds the opposite step when called: an EnableGhosting for the same event and entrant with
    // On false and the default duration 0. Running it leads into the branch below.
    auto undo = [&] {
        return std::make_shared<GameCore::Activities::Event::Components::RunOutside>(std::make_shared<EnableGhosting>(get_Event(), entrant, false),
                                                                                     gamecore::EngineThing{gamecore::Taken::Ghosting});
    };
    // Without a matching ledger entry nothing is switched, so turning off twice, or without having
    // turned on, leaves the engine alone.
    if (!On) {
        if (GivesBack(ghost)) GameCore::Activities::Event::Components::GiveBackOrLater(*this, switchGhosting, undo, {get_Event(), entrant});
        return;
    }
    // The undo is recorded before the engine is touched, so a switch that fails halfway can still
    // be taken back. When Took refuses, nothing is switched.
    if (!Took(ghost, undo)) return;
    switchGhosting();
}

void WarpTo::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<UMath::Vector3> position = gamecore::Deref(Position.get(), "WarpTo: position").Get();
    std::shared_ptr<UMath::Vector3> direction = gamecore::Deref(Direction.get(), "WarpTo: direction").Get();
    const float speed = gamecore::Deref(Speed.get(), "WarpTo: speed").Get();
    // A vector can be missing in two ways: no object at all, or an object with no engine vector
    // behind it. Both must be caught before the warp.
    auto absent = [](const std::shared_ptr<UMath::Vector3>& vector) { return vector == nullptr || vector->Pointer() == nullptr; };
    if (absent(position) || absent(direction)) {
        gamecore::Trace("CS: {0} has no position or direction to warp to; the car stays where it is", this);
        return;
    }
    // The car is looked up last, so a run without a place ends with the trace above even when the
    // driver has no car.
    CarOf(*RequireEntrant())->WarpTo(position, direction, speed);
}

namespace {
/// The vector an input gives, in its text form "(x, y, z)"; empty when it gives none. An
/// input that cannot be read prints as empty too: a trace line never fails.
std::string VectorText(const std::shared_ptr<VectorInArgument>& input) {
    if (input == nullptr) return {};
    try {
        const std::shared_ptr<UMath::Vector3> vector = input->Get();
        if (vector == nullptr || vector->Pointer() == nullptr) return {};
        const float x = vector->get_x(), y = vector->get_y(), z = vector->get_z();
        return gamecore::Format("({0}, {1}, {2})", x, y, z);
    } catch (const std::exception&) {
        return {};
    }
}

// Follows VectorText: a missing or unreadable speed gives an empty text.
std::string SpeedText(const std::shared_ptr<GameCore::Workflow::InArgument<float>>& input) {
    if (input == nullptr) return {};
    try {
        return gamecore::Format("{0}", input->Get());
    } catch (const std::exception&) {
        return {};
    }
}
}  // namespace

std::string WarpTo::ToString() const {
    // The inputs are read in their order, anew for every text: each respawn has its own place.
    std::string position = VectorText(Position);
    // Separate locals fix the reading order, because C++ does not specify the order in which a
    // call's arguments are evaluated.
    std::string direction = VectorText(Direction);
    std::string speed = SpeedText(Speed);
    // The separators stay when inputs are empty, so a step with none set prints its entrant, the
    // dash and blanks.
    return gamecore::Format("WarpTo: {0} - {1} {2} {3}", get_Entrant(), position, direction, speed);
}

void RepairTires::Execute(const Workflow::ContextPtr&) { CarOf(*RequireEntrant())->RepairTires(); }

// ---- RespawnCheckpointSelector ----

namespace {
/// The number of respawn checkpoints the event's record lists now.
uint32_t CheckpointCount(GameCore::Event& event) {
    return gamecore::attrib::ReadLength(gamecore::components::AttributesOf(event).GetInternalCollection(),
                                        RespawnCheckpointSelector::kCheckpoints);
}
}  // namespace

// LastIndex is not reset here, so a second run writes the last checkpoint reached and not
// checkpoint 0 again.
void RespawnCheckpointSelector::OnExecute(const Workflow::ContextPtr&) { SelectCheckpoint(); }

void RespawnCheckpointSelector::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    if (message->get_PersonaId() != RequireEntrant()->get_PersonaId()) return;
    Attrib::Gen::gameplay& record = gamecore::components::AttributesOf(*event);
    // The length is asked again before each entry, as the engine may change the array.
    for (uint32_t i = static_cast<uint32_t>(LastIndex) + 1;
         gamecore::WithinEngineCap(i, CheckpointCount(*event), "respawn checkpoints"); ++i) {
        // The loop goes on after a match, so the last listing of a key wins. With keys A, B, C, B
        // and LastIndex 0, entering B selects index 1, then index 3; entering C afterwards finds
        // nothing, since the search then starts at 4.
        if (gamecore::components::ReadKey(record, kCheckpoints, i) != message->get_TriggerKey()) continue;
        LastIndex = static_cast<int32_t>(i);
        SelectCheckpoint();
    }
}

void RespawnCheckpointSelector::SelectCheckpoint() {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    // LastIndex starts at 0 and only grows, so the cast never meets a negative value. An empty
    // list stops here (0 >= 0), as does a list that has shrunk since the index was stored.
    if (static_cast<uint32_t>(LastIndex) >= CheckpointCount(*event)) {
        gamecore::Trace("CS: {0}: the event lists no respawn checkpoint {1}; nothing is selected", this, LastIndex);
        return;
    }
    const uint32_t key = gamecore::components::ReadKey(gamecore::components::AttributesOf(*event), kCheckpoints, static_cast<uint32_t>(LastIndex));
    gamecore::components::Place place = gamecore::components::ReadPlace(key);
    // The outputs are written only after the whole place has been read, so a failed read leaves
    // the previous fallback place intact.
    gamecore::Deref(Position.get(), "RespawnCheckpointSelector: position").Set(place.position);
    gamecore::Deref(Direction.get(), "RespawnCheckpointSelector: direction").Set(place.direction);
    gamecore::Deref(Speed.get(), "RespawnCheckpointSelector: speed").Set(0.0f);
}

}  // namespace GameCore::Activities::Entrant::Components
