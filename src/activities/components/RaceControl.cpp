#include "activities/components/RaceControl.h"

#include "gameplay/Event.h"

namespace GameCore::Activities::Event::Components {

void SortEntrants::Execute(const Workflow::ContextPtr&) { RequireEvent()->RankEntrants(); }

void AbortEvent::Execute(const Workflow::ContextPtr&) { RequireEvent()->Abort(); }

PauseDetected::~PauseDetected() { StopListening(); }

void PauseDetected::Execute(const Workflow::ContextPtr& context) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    StopListening();  // a run still open when scheduled again
    event->add_Paused<&PauseDetected::OnPaused>(this);  // by address: withdrawn before this goes
    Listened = event;
    OpenWait(context);
}

void PauseDetected::OnPaused(const std::shared_ptr<GameCore::Event>&, const std::shared_ptr<gamecore::EventArgs>&) {
    Close();
}

void PauseDetected::StopListening() {
    std::shared_ptr<GameCore::Event> event = Listened.lock();
    Listened.reset();
    if (event != nullptr) event->remove_Paused<&PauseDetected::OnPaused>(this);
}

}  // namespace GameCore::Activities::Event::Components
