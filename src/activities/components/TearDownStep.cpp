/*
 * ApplyOnce runs a step's work through Made, which remembers the engine calls that went through,
 * and on failure queues the step before rethrowing. The helpers find the element behind an undo,
 * to name it in traces and to keep its event and entrant alive.
 */
#include "activities/components/TearDownStep.h"

#include "workflow/BorrowedLink.h"

namespace GameCore::Activities::Event::Components {

// The two tests are independent, so a step linked to both contributes both; a null step fails both
// casts and yields an empty list.
gamecore::KeptAlive LinksOf(const GameCore::Workflow::WorkflowElement* step) {
    gamecore::KeptAlive kept;
    if (const auto* linked = dynamic_cast<const GameCore::Workflow::EventLinked<GameCore::Workflow::WorkflowElement>*>(step))
        kept.push_back(linked->get_Event());
    if (const auto* linked = dynamic_cast<const GameCore::Workflow::EntrantLinked<GameCore::Workflow::WorkflowElement>*>(step))
        kept.push_back(linked->get_Entrant());
    return kept;
}

void TearDownStep::ApplyOnce() {
    Applied = true;
    if (!GivesBackForAnEvent()) {  // a take, or free roam's: no give-back to go on with later
        Apply();
        return;
    }
    Made.Forget();
    try {
        Made.Run([this] { Apply(); });
    } catch (...) {
        TryAgainLater();
        throw;
    }
}

gamecore::KeptAlive TearDownStep::KeptForRetry() const { return LinksOf(dynamic_cast<const GameCore::Workflow::WorkflowElement*>(this)); }

void TearDownStep::TryAgainLater() noexcept {
    try {
        const auto* element = dynamic_cast<const GameCore::Workflow::WorkflowElement*>(this);
        std::shared_ptr<const gamecore::Object> owner = element != nullptr ? element->weak_from_this().lock() : nullptr;
        if (owner == nullptr) return;
        // The new pointer shares ownership with the element but points at its Undo part, so the
        // queue keeps the whole step alive.
        gamecore::GiveBackLater(std::shared_ptr<gamecore::Undo>(std::const_pointer_cast<gamecore::Object>(owner), this), KeptForRetry(),
                                gamecore::TextOrName(*element));
    } catch (...) {  // nothing is kept for later: the step's own error goes on
    }
}

std::string UndoText(const gamecore::Undo& undo) {
    const GameCore::Workflow::WorkflowElement* step = DescribeUndo(undo);
    return step != nullptr ? gamecore::TextOrName(*step) : std::string("a give-back");
}

// Tear-down steps are asked first, so that an override of KeptForRetry counts; other undos fall
// back to their element's links.
gamecore::KeptAlive KeptAliveFor(const gamecore::Undo& undo) {
    if (const auto* step = dynamic_cast<const TearDownStep*>(&undo)) return step->KeptForRetry();
    return LinksOf(DescribeUndo(undo));
}

}  // namespace GameCore::Activities::Event::Components
