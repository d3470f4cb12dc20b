#pragma once
// Writes the blackboard slots of the event's records that are tagged for one moment of the
// event (loading, countdown, running): the event's own record first, then its parents, one
// key per channel, the first matching slot winning.

#include <memory>

#include "activities/components/Component.h"
#include "types/BlackBoardFlag.h"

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

}  // namespace GameCore::Activities::Event::Components
