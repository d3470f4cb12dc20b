#include "activities/components/ScriptTriggers.h"

#include "activities/components/Records.h"
#include "bus/Activator.h"
#include "core/EngineCounts.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"

namespace gamecore::components {

namespace {
constexpr uint32_t kScriptTriggers = 0x916e0e78;  // event record: keys of the script triggers
constexpr uint32_t kActionType = 0x5daae9cf;      // trigger record: the action class, as a string key

/// The table of one listener: for each listed trigger of `triggerClass`, in list order (the
/// list's length read before each element), the action its record names, made by the
/// activator with no reader, under the trigger's key. A trigger without an action type
/// gets an entry without action, as one naming an unknown class does. At most the engine
/// cap of entries is read, so the table holds at most that many keys.
template <typename Action>
std::unordered_map<uint32_t, std::shared_ptr<Action>> BuildActions(GameCore::Event* event, uint32_t triggerClass) {
    GameCore::Data::Collection& record = AttributesOf(Deref(event, "ScriptTriggerListener: event"));
    const auto& attributes = record.GetInternalCollection();
    std::unordered_map<uint32_t, std::shared_ptr<Action>> actions;
    for (uint32_t i = 0; WithinEngineCap(i, attrib::ReadLength(attributes, kScriptTriggers), "script triggers"); ++i) {
        GameCore::Data::Collection trigger(ReadKey(record, kScriptTriggers, i));
        if (!trigger.IsDerivedFrom(triggerClass)) continue;
        std::shared_ptr<Action> action;
        if (trigger.Has(kActionType)) {
            const uint32_t type = attrib::ReadRecord<GameCore::StringKey>(trigger.GetInternalCollection(), kActionType)->GetKey();
            action = GameCore::Activator::CreateInstance<Action>(type);
        }
        actions[trigger.GetCollection()] = action;
    }
    return actions;
}

/// The trigger's record when it is of the listener's class and the table holds an action
/// for its key; otherwise null, traced when the trigger is of the class.
template <typename Action>
std::shared_ptr<Action> ActionFor(const std::unordered_map<uint32_t, std::shared_ptr<Action>>& actions, uint32_t triggerClass,
                                  GameCore::Data::Collection& trigger, uint32_t triggerKey) {
    if (!trigger.IsDerivedFrom(triggerClass)) return nullptr;
    auto it = actions.find(triggerKey);
    if (it == actions.end() || it->second == nullptr) {
        Trace("CS: script trigger 0x{0:x8} has no script action", triggerKey);
        return nullptr;
    }
    return it->second;
}
}  // namespace

}  // namespace gamecore::components

namespace GameCore::Activities::Event::Components {

ScriptTriggerListener::ScriptTriggerListener(const std::shared_ptr<GameCore::Event>& event, uint32_t port)
    : MessageHandler(event, port), Actions(gamecore::components::BuildActions<Action>(event.get(), kTriggerClass)) {}

void ScriptTriggerListener::OnExecute(const Workflow::ContextPtr&) {}

void ScriptTriggerListener::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    Data::Collection trigger(message->get_TriggerKey());
    if (auto action = gamecore::components::ActionFor(Actions, kTriggerClass, trigger, message->get_TriggerKey()))
        action->Execute(event, trigger);
}

}  // namespace GameCore::Activities::Event::Components

namespace GameCore::Activities::Entrant::Components {

ScriptTriggerListener::ScriptTriggerListener(const std::shared_ptr<GameCore::Event>& event,
                                             const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t port)
    : MessageHandler(event, entrant, port), Actions(gamecore::components::BuildActions<Action>(event.get(), kTriggerClass)) {}

void ScriptTriggerListener::OnExecute(const Workflow::ContextPtr&) {}

void ScriptTriggerListener::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    if (message->get_PersonaId() != entrant->get_PersonaId()) return;
    Data::Collection trigger(message->get_TriggerKey());
    if (auto action = gamecore::components::ActionFor(Actions, kTriggerClass, trigger, message->get_TriggerKey()))
        action->Execute(event, entrant, trigger);
}

}  // namespace GameCore::Activities::Entrant::Components
