#pragma once
// Switches one channel of the engine's blackboard to a board; the game flow and the entrant
// graphs change channels as they move between states.

#include <cstdint>
#include <string>

#include "core/Text.h"
#include "types/BlackBoardChannel.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Components {

class ChangeBlackBoard : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.ChangeBlackBoard")
    ChangeBlackBoard(BlackBoardChannel channel, uint32_t key) : Channel(channel), Key(key) {}
    /// The board by name: its key is the name's hash, taken once, here.
    ChangeBlackBoard(BlackBoardChannel channel, const gamecore::NullableString& name);

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    /// "ChangeBlackBoard: {channel} -> {key}", the channel by its name (a value without one
    /// as its number) and the key in unsigned decimal.
    [[nodiscard]] std::string ToString() const override;

private:
    BlackBoardChannel Channel;
    uint32_t Key;
};

}  // namespace GameCore::Activities::Components
