#pragma once
// Steps on the whole event that the entrant graphs take at decisive moments: the entrants
// ranked, the event aborted for those still racing, and the wait for the host's pause.

#include <memory>

#include "activities/components/CallbackWait.h"
#include "activities/components/Component.h"
#include "core/EventArgs.h"

namespace GameCore::Activities::Event::Components {

/// The scoring method sorts the event's entrants in place, best first; they are then
/// ranked 1, 2, ... in that order, stopping at the first entrant without a scoring state.
class SortEntrants : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.SortEntrants")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Every entrant without a finish reason gets kReason_Aborted; the others keep theirs.
class AbortEvent : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.AbortEvent")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Waits until the host reports the event paused; a pause before the run starts or after
/// it ended does not reach it (closing withdraws its handler).
class PauseDetected : public CallbackWait<Component> {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.PauseDetected")
    using CallbackWait::CallbackWait;
    ~PauseDetected() override;

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void OnPaused(const std::shared_ptr<GameCore::Event>& sender, const std::shared_ptr<gamecore::EventArgs>& args);

private:
    /// Takes the handler off the event it was added to.
    void StopListening() override;

    std::weak_ptr<GameCore::Event> Listened;  // the event the handler was added to, while it is
};

}  // namespace GameCore::Activities::Event::Components
