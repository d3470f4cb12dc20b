#include "activities/components/Engagables.h"

#include "activities/components/Records.h"
#include "core/Errors.h"
#include "core/RepeatedTrace.h"
#include "core/Trace.h"
#include "engine/events/Hud.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/Cops.h"
#include "engine/world/Gameplay.h"
#include "engine/world/InternalInstance.h"
#include "gameplay/EventRepository.h"
#include "gameplay/Manager.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"

namespace GameCore::Activities::Components {

namespace {
constexpr uint32_t kNamesItsEvent = 0x40;  // instance flag: a trigger whose record names its event
constexpr ePursuitBlockingFlags kEngageBlock = ePursuitBlockingFlags::kPursuitBlockingFlag_OnEngageTrigger;

/// The key of the event record that the instance starts; 0 for none.
uint32_t EventKeyOf(const std::shared_ptr<InternalInstance>& instance) {
    if (instance->IsTypeOf(ObjType::kObjType_Trigger) && instance->IsFlagSet(kNamesItsEvent)) {
        Data::Collection record(instance);
        return record.Has(Data::Collection::kEventKey) ? record.GetEventKey()->GetCollectionKey() : 0;
    }
    if (instance->IsTypeOf(ObjType::kObjType_Event)) return instance->GetCollection();
    return 0;
}

/// The local player and the definition of the event that a trigger starts.
struct EngagedEvent {
    std::shared_ptr<Opponents::LocalHumanOpponent> player;
    std::shared_ptr<EventDefinition> definition;
};

/// The sites under which one listener's lines about ignored messages are counted.
struct IgnoredLines {
    char persona, instance, event;
};
constexpr IgnoredLines kEnterLines{}, kExitLines{};

/// The event of the trigger for the driver, when the driver is the local player and the
/// trigger leads to a defined event; `step` names the caller in trace lines. The driver is
/// looked at first: another machine's messages, however many, cost no engine call and no
/// line, and a persona id that no driver has (outside input) is traced at most once a frame
/// with the count of the others.
EngagedEvent FindEngagedEvent(const std::weak_ptr<GameCore::Manager>& manager, uint32_t triggerKey, int64_t personaId,
                              const char* step, const IgnoredLines& lines) {
    std::shared_ptr<GameCore::Manager> world = manager.lock();
    const std::shared_ptr<OpponentManager> drivers = gamecore::Deref(world.get(), step).get_OpponentManager();
    std::shared_ptr<Opponent> driver = gamecore::Deref(drivers.get(), "the opponent registry").FindByPersonaId(personaId);
    if (!driver) {
        gamecore::TraceRepeatable(&lines.persona, "CS: {0}: no driver has the persona id {1}; the message is ignored", step, personaId);
        return {};
    }
    auto player = gamecore::As<Opponents::LocalHumanOpponent>(driver);
    if (!player) return {};
    std::shared_ptr<InstanceCatalog> catalog = InstanceCatalog::Get();
    std::shared_ptr<InternalInstance> instance = catalog ? catalog->Find(triggerKey) : nullptr;
    if (!instance) {
        gamecore::TraceRepeatable(&lines.instance, "CS: {0}: no world instance has the trigger key 0x{1:x8}; the message is ignored", step,
                                  triggerKey);
        return {};
    }
    const uint32_t eventKey = EventKeyOf(instance);
    if (eventKey == 0) return {};
    std::shared_ptr<EventDefinition> definition = gamecore::components::EngineCatalogue().FindByCollectionKey(eventKey);
    if (!definition) {
        gamecore::TraceRepeatable(&lines.event, "CS: {0}: the event catalogue defines no event 0x{1:x8}; the message is ignored", step,
                                  eventKey);
        return {};
    }
    return {std::move(player), std::move(definition)};
}

}  // namespace

void EnterEngagableTriggered::OnExecute(const Workflow::ContextPtr&) {}

void EnterEngagableTriggered::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    if (Cops::IsPursuitActive()) return;
    EngagedEvent engaged = FindEngagedEvent(Manager_, message->get_TriggerKey(), message->get_PersonaId(), kFullName, kEnterLines);
    if (!engaged.definition) return;
    gamecore::Deref(engaged.player->get_Hud().get(), "the local player's HUD").OnEnterEngagable(engaged.definition->get_EventId());
    Cops::SetPursuitBlockingFlag(kEngageBlock);
}

void ExitEngagableTriggered::OnExecute(const Workflow::ContextPtr&) {}

void ExitEngagableTriggered::OnMessage(const std::shared_ptr<Messages::OnTriggerExit>& message) {
    EngagedEvent engaged = FindEngagedEvent(Manager_, message->get_TriggerKey(), message->get_PersonaId(), kFullName, kExitLines);
    if (!engaged.definition) return;
    gamecore::Deref(engaged.player->get_Hud().get(), "the local player's HUD").OnExitEngagable(engaged.definition->get_EventId());
    Cops::ClearPursuitBlockingFlag(kEngageBlock);
}

void TeleportToTriggered::OnExecute(const Workflow::ContextPtr&) {
    gamecore::Deref(Position, "TeleportToTriggered: the position output");
    gamecore::Deref(Direction, "TeleportToTriggered: the direction output");
}

void TeleportToTriggered::OnMessage(const std::shared_ptr<Messages::OnTeleportTo>& message) {
    Position->Set(message->get_Position());
    Direction->Set(message->get_Direction());
    Close();
}

void TeleportTo::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<Opponents::LocalHumanOpponent> player = gamecore::components::EngineOpponents()->GetLocalHumanOpponent();
    if (!player) return;
    Vector position = gamecore::Deref(Position, "TeleportTo: the position").Get();
    Vector direction = gamecore::Deref(Direction, "TeleportTo: the direction").Get();
    player->get_InternalOpponent()->TeleportTo(position, direction);
}

}  // namespace GameCore::Activities::Components
