/*
 * Acts on the event as a whole from within an entrant's graph. Ranking and aborting are passed
 * straight to the event, sudden death is guarded by a flag on the event that the graphs share, and
 * a pursuit launch is entered in the ledger first. The pause wait adds a handler to the event and
 * must take it off again before it is destroyed.
 */
#include "activities/components/RaceControl.h"

#include "activities/components/Pursuit.h"
#include "activities/components/Records.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Cops.h"
#include "gameplay/Event.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Event::Components {

void SortEntrants::Execute(const Workflow::ContextPtr&) { RequireEvent()->RankEntrants(); }

void AbortEvent::Execute(const Workflow::ContextPtr&) { RequireEvent()->Abort(); }

void ActivateSuddenDeath::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    if (event->get_SuddenDeath()) return;
    // Set before the other calls, so a later run stops at the test above.
    event->set_SuddenDeath(true);
    event->ResetStrikeLimit();
    FlasherManager::get_Instance()->Add(std::make_shared<FlasherBase>(kFlasher));
}

void LaunchPursuitByEventHeat::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const int32_t heat = gamecore::attrib::ReadInt32(gamecore::components::AttributesOf(*event).GetInternalCollection(), kHeat);
    // The heat is read first, so a failed read leaves no entry; the entry precedes the launch, so
    // the pursuit has its undo ready.
    if (!Took(GameCore::Activities::Entrant::Components::PursuitLaunched(), [] { return GameCore::Activities::Components::KillPursuit::CreateDefault(); }))
        return;
    Cops::LaunchPursuit(heat, false);
}

PauseDetected::~PauseDetected() { StopListening(); }

void PauseDetected::Execute(const Workflow::ContextPtr& context) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    StopListening();  // a run still open when scheduled again
    event->add_Paused<&PauseDetected::OnPaused>(this);  // by address: withdrawn before this goes
    // Held weakly, so waiting does not keep the event alive.
    Listened = event;
    OpenWait(context);
}

void PauseDetected::OnPaused(const std::shared_ptr<GameCore::Event>&, const std::shared_ptr<gamecore::EventArgs>&) {
    Close();
}

void PauseDetected::StopListening() {
    std::shared_ptr<GameCore::Event> event = Listened.lock();
    // Cleared before the removal, so a second call finds no event and does nothing.
    Listened.reset();
    if (event != nullptr) event->remove_Paused<&PauseDetected::OnPaused>(this);
}

}  // namespace GameCore::Activities::Event::Components
