#pragma once
// Following the event's route: an entrant's progress from checkpoint to checkpoint, and the
// local player's GPS pointed at the next route point. Both take the trigger entries of the
// entrant's own car on their port.

#include <cstdint>
#include <memory>

#include "bus/messages/TriggerMessages.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore {
class RoutingState;
}

namespace GameCore::Activities::Entrant::Components {

/// Starts the entrant's routing state afresh through the event's routing method and points
/// the driver at its first target. On each entry of the entrant's own car: an entry of the
/// current target counts when the routing method expects no previous point or the expected
/// one is the point entered last; a counted entry advances the state and points the driver
/// at the next target, and the entry that ends the route tells the scoring method and ends
/// the run. Every entry of a route point except a refused one then makes that point (the
/// first with the key) the previous target. While the state has no current target nothing
/// counts.
class RoutingTriggered : public MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.RoutingTriggered")
    using MessageHandler::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;
};

/// The local player's GPS, when the event's record enables it: pointed at route point 0
/// when the component is built, then, on each entry of a route point by the entrant's car,
/// at the point after it (after the last, at point 0 again: a lapped course starts over),
/// every place of the key in the route being handled. Closing an enabled updater stops the
/// guidance, once per run, whatever it points at (also when the route had no point to point
/// at). A message that reaches it after it closed changes nothing.
///
/// The guidance it started is its own to stop, also when it never runs (its event ended
/// before the state that holds it was entered): StopGuidance stops it once, and the graph
/// that built the updater calls it when the event's entrant graphs end; after a close it
/// has nothing left to stop. A faulted run stops it too.
class NavigateToGPSUpdater : public MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.NavigateToGPSUpdater")
    static constexpr uint32_t kEnabled = 0xb601a336;  // event record: byte

    NavigateToGPSUpdater(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                         uint32_t port);
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;
    void Close() override;
    void Abandon() override;
    /// Stops the GPS guidance when this updater started it and has not stopped it since.
    void StopGuidance();

    [[nodiscard]] int32_t get_TargetIndex() const { return TargetIndex; }
    /// Whether guidance this updater started is still on.
    [[nodiscard]] bool get_Guiding() const { return Guiding; }
    [[nodiscard]] bool get_Enabled() const { return Enabled; }

private:
    /// Points the GPS at route point `index`; a point the route lacks is traced and skipped.
    void PointGpsAt(GameCore::Event& event, size_t index);

    int32_t TargetIndex = 0;
    bool Enabled = false;
    bool Listening = false;  // from OnExecute to Close
    bool Guiding = false;    // from a navigation call until the guidance is stopped
    bool StopOwed = false;   // enabled: from construction or Execute until a close stops the guidance
};

}  // namespace GameCore::Activities::Entrant::Components
