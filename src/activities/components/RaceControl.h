#pragma once
// Steps on the whole event that the entrant graphs take at decisive moments: the entrants
// ranked, the event aborted for those still racing, the wait for the host's pause, sudden
// death in a team escape and the pursuit launched at the event's heat.

#include <memory>

#include "activities/components/CallbackWait.h"
#include "activities/components/Component.h"
#include "core/EventArgs.h"
#include "core/Ledger.h"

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

/// Once per event: sudden death begins, no strike is left, and the flasher 0xffcc4b09
/// announces it. Every later run, from any entrant's graph, changes nothing.
class ActivateSuddenDeath : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.ActivateSuddenDeath")
    static constexpr uint32_t kFlasher = 0xffcc4b09;  // front-end flasher record of the message
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// The engine launches a pursuit at the heat level of the event's record (0 when absent).
class LaunchPursuitByEventHeat : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.LaunchPursuitByEventHeat")
    static constexpr uint32_t kHeat = 0x6d075c5d;  // event record: 32-bit heat level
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
