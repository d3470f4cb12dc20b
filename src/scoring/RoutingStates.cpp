/*
 * Derives the lap an entrant is on, and copies a circuit's lap together with the base routing
 * fields.
 */
#include "scoring/RoutingStates.h"

#include "core/Object.h"
#include "core/Wrapping.h"

namespace GameCore::Routing {

// Lap 2 gives 3 while driving and 2 once finished.
int32_t CircuitRoutingState::get_LapsBegun() const { return get_IsRoutingFinished() ? Lap : gamecore::WrapAdd(Lap, 1); }

bool CircuitRoutingState::CopyTo(const std::shared_ptr<RoutingState>& target) {
    auto circuit = gamecore::As<CircuitRoutingState>(target);
    if (circuit == nullptr) return false;
    circuit->Lap = Lap;
    return RoutingState::CopyTo(target);
}

}  // namespace GameCore::Routing
