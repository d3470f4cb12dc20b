#pragma once
// The loading barrier of an event's entrants: each entrant's graph holds one EntrantLoaded
// on the event's loading signal, and every one of them ends in the tick in which the last
// entrant is found loaded or gone.

#include <memory>
#include <string>

#include "core/Text.h"
#include "workflow/SimulationTick.h"

namespace GameCore::Workflow {
class Signal;
}

namespace GameCore::Activities::Entrant::Components {

/// Joins the named signal as one of its waiters when it is built (so that every graph's
/// entrant counts before any of them ticks). Every 0.2 s it sets the signal once: when the
/// driver counts as loaded ("Entrant {0} is loaded."), else when the driver has left
/// ("Entrant {0} is disconnected."). When the signal releases, each waiter leaves it, lifts
/// the engine's loading block and ends. A run left before the release leaves the signal
/// too, taking back its own arrival, and releases the others when they had all arrived.
/// An undeclared name is the invalid-operation error.
class EntrantLoaded : public GameCore::Activities::Entrant::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EntrantLoaded")
    static constexpr float kPeriod = 0.2f;
    static constexpr const char kLoadingSignal[] = "Entrants.Loading";

    EntrantLoaded(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                  const gamecore::NullableString& signalName);
    ~EntrantLoaded() override;

    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void Tick(float elapsed) override;
    void Close() override;
    void Abandon() override;
    /// "EntrantLoaded: {driver}".
    [[nodiscard]] std::string ToString() const override;
    void OnSignalReleased(const std::shared_ptr<GameCore::Workflow::Signal>& signal);

    [[nodiscard]] const std::shared_ptr<GameCore::Workflow::Signal>& get_Signal() const { return Signal_; }
    [[nodiscard]] bool get_HasSet() const { return HasSet; }

private:
    /// Leaves the signal, if still one of its waiters. With `rebalance`, outside a release,
    /// its own arrival is taken back and the others are released when all of them have
    /// arrived.
    void LeaveSignal(bool rebalance);

    std::shared_ptr<GameCore::Workflow::Signal> Signal_;
    bool HasSet = false;
    bool Waiting = false;  // one of the signal's waiters
};

}  // namespace GameCore::Activities::Entrant::Components
