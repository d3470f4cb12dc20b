#pragma once
// After an entrant's race: its clocks stopped, a crossed finish line reported to the
// network, the local player's result handed to the engine-side event for the game server,
// the post-race screen, and the entrant's clean-up.

#include <cstdint>
#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"
#include "bus/messages/LocalMessages.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore::Activities::Entrant::Components {

/// Stops the entrant's scoring clocks.
class Conclude : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.Conclude")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Tells the network that the entrant crossed the finish line, when its reason carries
/// every bit of kReason_CrossedFinish; any kind of entrant.
class ReportEntrantFinished : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.ReportEntrantFinished")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// The local player only: the scoring method's arbitration record of the entrant goes to
/// the engine-side event for the game server; no record, nothing is sent. A record the
/// engine refuses is traced.
class ArbitrateWithServer : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.ArbitrateWithServer")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Holds the entrant's graph on the post-race screen until the host's resume message on
/// its port. For the local player the event makes its final results packet and the HUD
/// shows "PostRace" when it starts, and the packet is dropped and the gadget hidden when it
/// ends; other entrants only wait.
///
/// The screen shown is an entry of the graph's ledger, the hiding its undo, so that a graph
/// the event's end cuts short on the screen hides it too. The hiding counts as run until
/// the screen is shown.
class PostEventScreen : public MessageHandler<GameCore::Messages::OnResumePostrace>,
                        public GameCore::Activities::Event::Components::TearDownStep,
                        private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.PostEventScreen")
    static constexpr const char kGadget[] = "PostRace";
    PostEventScreen(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t port)
        : MessageHandler(event, entrant, port) {
        MarkApplied();
    }
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnResumePostrace>& message) override;
    /// Hides the local player's "PostRace" gadget.
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return get_BuiltInGraph(); }
    [[nodiscard]] gamecore::KeptAlive KeptForRetry() const override { return {get_Event(), get_Entrant()}; }
};

/// Disposes the entrant's scoring state (which stays readable) and cleans its driver up.
/// The driver is the oldest entry of the graph's ledger (the graph takes it over from the
/// event as its body is built), so what the ledger still holds of later changes (a path to
/// the final state that skipped their undo) is given back first, newest first, while the
/// driver is still the event's; an event that ended before the entrant was given a scoring
/// state still has its driver cleaned up. A driver the ledger no longer holds has been
/// cleaned up already (the ledger gave it back): the step leaves it alone.
class CleanupAfterEvent : public Component,
                          public GameCore::Activities::Event::Components::TearDownStep,
                          private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.CleanupAfterEvent")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override;
    [[nodiscard]] bool GivesBackForAnEvent() const override { return get_BuiltInGraph(); }
};

}  // namespace GameCore::Activities::Entrant::Components
