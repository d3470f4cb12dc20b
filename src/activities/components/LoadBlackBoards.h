#pragma once
// Writes the blackboard slots of the event's records that are tagged for one moment of the
// event (loading, countdown, running): the event's own record first, then its parents, one
// key per channel, the first matching slot winning. And writes a fixed list of slots at
// every final strike of a team escape.

#include <memory>
#include <vector>

#include "activities/components/Component.h"
#include "bus/messages/LocalMessages.h"
#include "engine/world/BlackBoard.h"
#include "types/BlackBoardFlag.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore::Activities::Event::Components {

/// A slot matches when its tag word shares a bit with the flags; each run starts with no
/// channel written, so another run (another moment) may write a channel again. The walk
/// over parent records ends at the first that is not valid, and at a record already
/// walked (a cycle of parents in the data).
class LoadBlackBoards : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.LoadBlackBoards")
    LoadBlackBoards(const std::shared_ptr<GameCore::Event>& event, BlackBoardFlag flags) : Component(event), Flags(flags) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    BlackBoardFlag Flags;
};

/// Switches each of its slots' channels to the slot's board, in slot order, at every
/// final-strike message while it listens; it never closes by itself.
class LoadFinalStrikeBlackboard : public MessageHandler<GameCore::Messages::OnFinalStrike> {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.LoadFinalStrikeBlackboard")
    LoadFinalStrikeBlackboard(const std::shared_ptr<GameCore::Event>& event, uint32_t port,
                              std::vector<GameCore::InternalBlackboardSlot> slots)
        : MessageHandler(event, port), Slots(std::move(slots)) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnFinalStrike>& message) override;

private:
    std::vector<GameCore::InternalBlackboardSlot> Slots;
};

}  // namespace GameCore::Activities::Event::Components
