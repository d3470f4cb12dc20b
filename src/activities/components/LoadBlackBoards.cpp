#include "activities/components/LoadBlackBoards.h"

#include "engine/world/BlackBoardSlots.h"
#include "gameplay/Event.h"

namespace GameCore::Activities::Event::Components {

void LoadBlackBoards::Execute(const Workflow::ContextPtr&) {
    gamecore::ApplyBlackBoardSlots(RequireEvent()->get_Attributes(), Flags);
}

}  // namespace GameCore::Activities::Event::Components
