/*
 * Assembles the step sequences of races and meeting places, and undoes an event's set-up when its
 * run ends early. Both CreateBody methods construct their steps up front while a build scope on
 * the event's ledger is open, then give the tear-down steps to a TearDown as well as to the
 * sequence. On a normal run the sequence itself reaches those steps. On a fault or a stop,
 * ApplyRemaining empties the ledger first and then applies what is left of the same step objects.
 * An undo that fails is traced and queued for later, together with the objects it needs.
 */
#include "activities/flows/EventFlows.h"

#include <utility>

#include "activities/components/Course.h"
#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/EventOpponents.h"
#include "activities/components/EventState.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/MeetingPlace.h"
#include "activities/components/PadGrid.h"
#include "activities/components/ReferencedTriggers.h"
#include "activities/components/Route.h"
#include "activities/components/StartingGrid.h"
#include "activities/flows/Running.h"
#include "activities/graphs/EntrantMeeting.h"
#include "activities/graphs/EntrantNormal.h"
#include "bus/Ports.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "gameplay/Event.h"

namespace GameCore::Activities::Event::Modes {

using GameCore::Workflow::ElementPtr;

namespace {
namespace World = GameCore::Activities::Components;
namespace Steps = GameCore::Activities::Event::Components;
}  // namespace

// The numbers beside the steps are their places in the whole race sequence: 1 to 17 here, 18 for
// the runner that CreateBody adds, 19 to 27 in RaceTearDownSteps. Calling this runs the steps'
// constructors in list order, but executes none of them.
std::vector<ElementPtr> RaceSetUpSteps(const std::shared_ptr<GameCore::Event>& event) {
    const uint32_t gameplayPort = Ports::get_Gameplay();
    return {
        std::make_shared<World::EnableLoadingScreen>(true),                          // 1
        std::make_shared<Steps::LoadBlackBoards>(event, kBlackBoardFlag_Loading),    // 2
        std::make_shared<Steps::ActivateReferencedTriggers>(event),                  // 3
        std::make_shared<Steps::PlaceRoute>(event),                                  // 4
        std::make_shared<Steps::FlushTraffic>(event),                                // 5
        std::make_shared<Steps::AddOpponents>(event),                                // 6
        std::make_shared<Steps::PadGrid>(event),                                     // 7
        std::make_shared<Steps::OrderGrid>(event, gameplayPort),                     // 8
        std::make_shared<Steps::EventBarriers>(event, true),                         // 9
        World::ResolveBarriers::CreateDefault(),                                     // 10
        std::make_shared<Steps::FinalizeTrackLayout>(event),                         // 11
        std::make_shared<Steps::EnableMinimapTrackLayout>(event, true),              // 12
        std::make_shared<Steps::PrepareGrid>(event),                                 // 13
        std::make_shared<Steps::PlaceGrid>(event),                                   // 14
        World::CommitAllAssets::CreateDefault(),                                     // 15
        std::make_shared<Steps::EnableCollisions>(event, true),                      // 16
        std::make_shared<Steps::AssignPowerupConfiguration>(event),                  // 17
    };
}

// Three steps are the set-up's own classes with the flag turned to false, though not in strict
// reverse: barriers (9), minimap (12) and collisions (16) go on in that order, while collisions
// (19), barriers (22) and minimap (24) go off.
std::vector<ElementPtr> RaceTearDownSteps(const std::shared_ptr<GameCore::Event>& event) {
    return {
        std::make_shared<Steps::EnableCollisions>(event, false),            // 19
        std::make_shared<Steps::DeactivateReferencedTriggers>(event),       // 20
        std::make_shared<Steps::CleanupRoute>(event),                       // 21
        std::make_shared<Steps::EventBarriers>(event, false),               // 22
        World::ResetBarriers::CreateDefault(),                              // 23
        std::make_shared<Steps::EnableMinimapTrackLayout>(event, false),    // 24
        std::make_shared<Steps::CleanupTrackLayout>(event),                 // 25
        std::make_shared<Steps::RemoveFlaggedOpponents>(event),             // 26
        std::make_shared<Steps::CleanupEvent>(event),                       // 27
    };
}

// The kept pointers are the very objects that the sequence runs, not copies, which is how a step
// that has already run can be told from one that hasn't. A second call would replace the event but
// append to the steps. Before "::" the name Steps means the components namespace; standing alone
// it is the member vector.
void TearDown::Keep(const std::shared_ptr<GameCore::Event>& event, const std::vector<ElementPtr>& steps) {
    Event_ = event;
    for (const ElementPtr& step : steps)
        if (auto kept = std::dynamic_pointer_cast<Steps::TearDownStep>(step)) Steps.push_back(std::move(kept));
}

void TearDown::ApplyRemaining(const GameCore::Workflow::WorkflowElement& flow, const char* how) {
    // The list leaves the member before anything is applied, so a repeated or nested call finds no
    // steps to apply twice.
    std::vector<std::shared_ptr<Steps::TearDownStep>> steps = std::move(Steps);
    Steps.clear();
    // If the event is already gone this is null: the ledger part is skipped, but the kept steps
    // are still applied.
    const std::shared_ptr<GameCore::Event> event = Event_.lock();  // held for what fails and waits
    bool announced = false;
    // Both phases below share this flag, so the message appears at most once: the first call
    // exchanges false for true and traces, later calls get true back and stay silent.
    auto announce = [&flow, how, &announced] {
        if (!std::exchange(announced, true)) gamecore::Trace("CS: {0} {1}: its event's set-up is taken down", &flow, how);
    };
    // Handles a failure from either phase. The event is added to the kept objects because the
    // queued undo may run after this method has returned and its local pointer is gone.
    auto failed = [&flow, &event](const char* kind, const std::shared_ptr<gamecore::Undo>& undo, const std::exception& error) {
        gamecore::Trace("CS: {0}: the {1} step {2} failed: {3}", &flow, kind, Steps::DescribeUndo(*undo), gamecore::DescribeError(error));
        gamecore::KeptAlive kept = Steps::KeptAliveFor(*undo);
        kept.push_back(event);
        gamecore::GiveBackLater(undo, std::move(kept), Steps::UndoText(*undo));
    };
    if (event != nullptr) {
        const std::shared_ptr<gamecore::Ledger> ledger = event->get_Ledger();
        ledger->GiveBackAll(announce, [&failed](const std::shared_ptr<gamecore::Undo>& undo, const std::exception& error) {
            failed("release", undo, error);
        });
    }
    // The qualified name calls the components' free function, not this method again. A tear-down
    // step is itself an Undo, so the same failure handler takes it.
    Steps::ApplyRemaining(steps, announce, [&failed](const std::shared_ptr<Steps::TearDownStep>& step, const std::exception& error) {
        failed("tear-down", step, error);
    });
}

std::shared_ptr<GameCore::Event> EventOf(GameCore::Workflow::Mode& flow) {
    std::shared_ptr<GameCore::Event> event = flow.get_Event();
    // Throwing here stops CreateBody before its next line asks a null event for its ledger.
    if (!event) gamecore::Throw<gamecore::NullReferenceError>("{0}: the flow has no event", flow.ToString());
    return event;
}

ElementPtr BasicEventFlow::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = EventOf(*this);
    // The scope stays open until the method returns, so it covers the constructors of the set-up
    // steps, the runner and the tear-down steps alike.
    const gamecore::Ledger::BuildScope building(event->get_Ledger());  // the set-up records in the event's ledger
    // Every step is made before the first runs: the runner (18) declares its names now.
    std::vector<ElementPtr> setUp = RaceSetUpSteps(event);
    auto runner = std::make_shared<Steps::Running<Entrant::Graphs::EntrantNormal>>(
        event, std::vector<gamecore::NullableString>{"Entrants.Countdown", "Entrants.Loading"});
    std::vector<ElementPtr> tearDown = RaceTearDownSteps(event);
    // The steps are kept before the sequence is put together, from the same vector that is
    // appended to it below.
    TearDown_.Keep(event, tearDown);
    auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
    auto& steps = sequence->get_Children();
    // The finished sequence has 17 + 1 + 9 = 27 children. A step added to either list shifts the
    // numbers noted beside the ones after it.
    steps.assign(setUp.begin(), setUp.end());
    steps.push_back(runner);  // 18
    steps.insert(steps.end(), tearDown.begin(), tearDown.end());
    return sequence;
}

// Construction order differs from run order: the tear-down steps are made first, then the loading
// screen and the runner, and the other steps while the final list is filled.
ElementPtr BasicMeetingPlaceFlow::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = EventOf(*this);
    const gamecore::Ledger::BuildScope building(event->get_Ledger());  // the set-up records in the event's ledger
    std::vector<ElementPtr> tearDown = {
        std::make_shared<Steps::EventBarriers>(event, false),                          // 11
        std::make_shared<Steps::EnableCollisions>(event, false),                       // 12
        std::make_shared<Steps::RemoveFlaggedOpponents>(event),                        // 13
        std::make_shared<Steps::SetCameraBounds>(event, false),                        // 14
        std::make_shared<Steps::CleanupEvent>(event),                                  // 15
    };
    TearDown_.Keep(event, tearDown);
    // Made ahead of the runner, as in the race flow; written inside the list below, it would be
    // constructed after it.
    ElementPtr loadingScreen = std::make_shared<World::EnableLoadingScreen>(true);
    auto runner = std::make_shared<Steps::Running<Entrant::Graphs::EntrantMeeting>>(event, std::vector<gamecore::NullableString>{"Entrants.Loading"});
    // The five kept steps are listed by index, giving 9 + 1 + 5 = 15 children. A sixth entry in
    // tearDown also needs its own place here, or the TearDown would hold a step that the sequence
    // doesn't run.
    return SequenceOf({
        loadingScreen,                                                                 // 1
        std::make_shared<Steps::LoadBlackBoards>(event, kBlackBoardFlag_Loading),      // 2
        std::make_shared<Steps::AddOpponents>(event),                                  // 3
        std::make_shared<Steps::EventBarriers>(event, true),                           // 4
        World::CommitAllAssets::CreateDefault(),                                       // 5
        std::make_shared<Steps::PlaceAtLocators>(event),                               // 6
        std::make_shared<Steps::EnableCollisions>(event, true),                        // 7
        std::make_shared<Steps::SetCameraBounds>(event, true),                         // 8
        std::make_shared<Steps::AssignPowerupConfiguration>(event),                    // 9
        runner,                                                                        // 10
        tearDown[0], tearDown[1], tearDown[2], tearDown[3], tearDown[4],               // 11-15
    });
}

}  // namespace GameCore::Activities::Event::Modes

namespace GameCore::Activities::Event::Components {

// Does the ledger half of TearDown::ApplyRemaining alone and applies no tear-down steps. A null
// event means there is nothing to give back.
void GiveBackEventLedger(const std::shared_ptr<GameCore::Event>& event, const GameCore::Workflow::WorkflowElement& by) {
    if (event == nullptr) return;
    const std::shared_ptr<gamecore::Ledger> ledger = event->get_Ledger();
    ledger->GiveBackAll(
        [&by] { gamecore::Trace("CS: {0}: what the event's set-up took and no entrant's graph took over is given back", &by); },
        [&by, &event](const std::shared_ptr<gamecore::Undo>& undo, const std::exception& error) {
            gamecore::Trace("CS: {0}: the release step {1} failed: {2}", &by, DescribeUndo(*undo), gamecore::DescribeError(error));
            gamecore::KeptAlive kept = KeptAliveFor(*undo);
            kept.push_back(event);
            // A failed release is handed on with the event among its kept objects, so the event
            // lives at least as long as the queued undo.
            gamecore::GiveBackLater(undo, std::move(kept), UndoText(*undo));
        });
}

}  // namespace GameCore::Activities::Event::Components
