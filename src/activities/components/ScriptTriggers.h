#pragma once
// The script-trigger listeners: the event's list of script triggers turned, when the
// listener is built, into a table from trigger key to a ready-made script action, and the
// trigger's action run at every entry into it. The event listener takes the event script
// triggers and runs their actions whichever car entered; the entrant listener takes the
// entrant script triggers and runs their actions for its own entrant's car only. Neither
// closes itself: each listens until the state that runs it is left.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "activities/components/ScriptActions.h"
#include "bus/messages/TriggerMessages.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore::Activities::Event::Components {

/// The table holds one entry per listed trigger of the event script class, under the
/// trigger's own key (a key listed twice keeps the action made last); an entry holds no
/// action when the trigger names no action class, or one that is not an event action. An
/// entry into an event script trigger without an action is traced and changes nothing.
class ScriptTriggerListener : public MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.ScriptTriggerListener")
    static constexpr uint32_t kTriggerClass = 0xce99672f;
    using Action = GameCore::ScriptAction::Event::IScriptAction;

    ScriptTriggerListener(const std::shared_ptr<GameCore::Event>& event, uint32_t port);
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;

    [[nodiscard]] const std::unordered_map<uint32_t, std::shared_ptr<Action>>& get_Actions() const { return Actions; }

private:
    std::unordered_map<uint32_t, std::shared_ptr<Action>> Actions;
};

}  // namespace GameCore::Activities::Event::Components

namespace GameCore::Activities::Entrant::Components {

/// As the event listener, for the entrant script class and entrant actions, and only for
/// entries of the listener's own entrant (by persona id).
class ScriptTriggerListener : public MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.ScriptTriggerListener")
    static constexpr uint32_t kTriggerClass = 0xd7d20482;
    using Action = GameCore::ScriptAction::Entrant::IScriptAction;

    ScriptTriggerListener(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                          uint32_t port);
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;

    [[nodiscard]] const std::unordered_map<uint32_t, std::shared_ptr<Action>>& get_Actions() const { return Actions; }

private:
    std::unordered_map<uint32_t, std::shared_ptr<Action>> Actions;
};

}  // namespace GameCore::Activities::Entrant::Components
