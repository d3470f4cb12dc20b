#pragma once
// The periodic steps of a racing entrant: its scoring update, its finish when its driver
// has left, and the local player's wrong-way warning. None ends by itself; each runs until
// the state that holds it is left.

#include <cstdint>
#include <memory>

#include "workflow/SimulationTick.h"

namespace GameCore::Activities::Entrant::Components {

/// Every 0.1 s: the entrant's scoring update with the frame's time (nothing once the
/// entrant has a finish reason) and its rank to the engine's driver.
class OnUpdateTick : public GameCore::Activities::Entrant::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.OnUpdateTick")
    static constexpr float kPeriod = 0.1f;
    OnUpdateTick(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant)
        : SimulationTick(event, entrant, kPeriod) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void Tick(float elapsed) override;
};

/// Every 0.2 s while the driver has left: kReason_Disconnected, written again each time.
class EntrantDisconnected : public GameCore::Activities::Entrant::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EntrantDisconnected")
    static constexpr float kPeriod = 0.2f;
    EntrantDisconnected(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant)
        : SimulationTick(event, entrant, kPeriod) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void Tick(float elapsed) override;
};

/// The local player only, once a second: a car facing the wrong way faster than 3.0 (either
/// sign) queues the wrong-way flasher once and counts how long it has been up; any other
/// tick takes a flasher that is up off the queue. Closing takes it off as well.
class WrongWayNotification : public GameCore::Activities::Entrant::SimulationTick {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.WrongWayNotification")
    static constexpr float kPeriod = 1.0f;
    static constexpr uint32_t kFlasher = 0x07f9d5a4;
    static constexpr float kSpeedThreshold = 3.0f;

    WrongWayNotification(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant)
        : SimulationTick(event, entrant, kPeriod) {}
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void Tick(float elapsed) override;
    void Close() override;

    [[nodiscard]] float get_ShownTime() const { return ShownTime; }
    [[nodiscard]] int32_t get_FlasherId() const { return FlasherId; }

private:
    float ShownTime = -1.0f;  // seconds the flasher has been up; below 0 while none is
    int32_t FlasherId = -1;
};

}  // namespace GameCore::Activities::Entrant::Components
