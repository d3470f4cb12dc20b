/*
 * Writes engine blackboards from two kinds of step: one acts when it executes and passes the
 * event's record with its flags to a shared helper, the other waits for messages and replays its
 * own slot list.
 */
#include "activities/components/LoadBlackBoards.h"

#include "core/Errors.h"
#include "engine/world/BlackBoardSlots.h"
#include "gameplay/Event.h"

namespace GameCore::Activities::Event::Components {

void LoadBlackBoards::Execute(const Workflow::ContextPtr&) {
    gamecore::ApplyBlackBoardSlots(RequireEvent()->get_Attributes(), Flags);
}

void LoadFinalStrikeBlackboard::OnExecute(const Workflow::ContextPtr&) {}

void LoadFinalStrikeBlackboard::OnMessage(const std::shared_ptr<Messages::OnFinalStrike>&) {
    // Without slots the engine's blackboard is not even fetched.
    if (Slots.empty()) return;
    std::shared_ptr<BlackBoard> board = BlackBoard::Get();
    BlackBoard& blackboard = gamecore::Deref(board.get(), "the engine's blackboard");
    const auto slots = Slots;  // a copy: each change is an engine call
    for (const InternalBlackboardSlot& slot : slots) blackboard.Change(slot.Channel, slot.Key);
}

}  // namespace GameCore::Activities::Event::Components
