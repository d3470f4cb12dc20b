/*
 * Fetches the engine's blackboard anew on each run and hands it the stored channel and key; no
 * bookmark is opened, so the context closes the component once Execute returns.
 */
#include "activities/components/ChangeBlackBoard.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Hash.h"
#include "engine/world/BlackBoard.h"

namespace GameCore::Activities::Components {

ChangeBlackBoard::ChangeBlackBoard(BlackBoardChannel channel, const gamecore::NullableString& name)
    : Channel(channel), Key(GameCore::Hash::Hash32(name)) {}

void ChangeBlackBoard::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<BlackBoard> board = BlackBoard::Get();
    gamecore::Deref(board.get(), "the engine's blackboard").Change(Channel, Key);
}

std::string ChangeBlackBoard::ToString() const { return gamecore::Format("ChangeBlackBoard: {0} -> {1}", Channel, Key); }

}  // namespace GameCore::Activities::Components
