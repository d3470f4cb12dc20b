#pragma once
// The two routing states: a point-to-point state adds nothing to the base; a circuit state
// also counts the laps completed, which never decrease.

#include <cstdint>
#include <memory>

#include "gameplay/RoutingState.h"

namespace GameCore::Routing {

class P2PRoutingState final : public RoutingState {
public:
    GC_CLASS_NAME("GameCore.Routing.P2PRoutingState")
    P2PRoutingState() = default;
};

class CircuitRoutingState final : public RoutingState {
public:
    GC_CLASS_NAME("GameCore.Routing.CircuitRoutingState")
    CircuitRoutingState() = default;

    [[nodiscard]] int32_t get_Lap() const { return Lap; }
    void set_Lap(int32_t lap) { Lap = lap; }
    /// The laps completed, and the one the entrant is on until it has finished.
    [[nodiscard]] int32_t get_LapsBegun() const override;

    /// Onto another circuit state only: the lap, then the base fields, and true. Any other
    /// target (a null one too) is left as it was, and the answer is false.
    bool CopyTo(const std::shared_ptr<RoutingState>& target) override;

private:
    int32_t Lap = 0;  // laps completed; the current lap counted from 0
};

}  // namespace GameCore::Routing
