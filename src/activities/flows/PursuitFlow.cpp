/*
 * Builds the pursuit event as one straight sequence of nine steps, where each step starts when the
 * one before it has ended. Step 7 holds the sequence for as long as any entrant's graph runs, so
 * the tear-down follows the last of them. The two tear-down steps are also handed to TearDown_,
 * which applies those still to run when a fault or a dispose cuts the sequence short.
 */
#include "activities/flows/PursuitFlow.h"

#include "activities/components/Course.h"
#include "activities/components/EventOpponents.h"
#include "activities/components/EventState.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/StartingGrid.h"
#include "activities/flows/Running.h"
#include "activities/graphs/EntrantPursuit.h"

namespace GameCore::Activities::Event::Modes {

namespace {
namespace World = GameCore::Activities::Components;
namespace Steps = GameCore::Activities::Event::Components;
}  // namespace

GameCore::Workflow::ElementPtr BasicPursuitFlow::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = EventOf(*this);
    const gamecore::Ledger::BuildScope building(event->get_Ledger());  // the set-up records in the event's ledger
    // Made ahead of the sequence because the same two objects go to both places: were step 8 done
    // and step 9 not, only step 9 would be left to apply.
    std::vector<GameCore::Workflow::ElementPtr> tearDown = {
        std::make_shared<Steps::EnableCollisions>(event, false),                   // 8
        std::make_shared<Steps::CleanupEvent>(event),                              // 9
    };
    TearDown_.Keep(event, tearDown);
    return SequenceOf({
        std::make_shared<Steps::LoadBlackBoards>(event, kBlackBoardFlag_Running),  // 1
        std::make_shared<Steps::AddOpponents>(event),                              // 2
        std::make_shared<Steps::PrepareGrid>(event),                               // 3
        World::CommitAllAssets::CreateDefault(),                                   // 4
        std::make_shared<Steps::EnableCollisions>(event, true),                    // 5
        std::make_shared<Steps::AssignPowerupConfiguration>(event),                // 6
        // No barrier: the pursuit graphs never wait for one another.
        std::make_shared<Steps::Running<Entrant::Graphs::EntrantPursuit>>(event, std::vector<gamecore::NullableString>{}),  // 7
        tearDown[0], tearDown[1],                                                  // 8, 9
    });
}

}  // namespace GameCore::Activities::Event::Modes
