#include "scoring/RoutingStates.h"

#include "core/Object.h"

namespace GameCore::Routing {

bool CircuitRoutingState::CopyTo(const std::shared_ptr<RoutingState>& target) {
    auto circuit = gamecore::As<CircuitRoutingState>(target);
    if (circuit == nullptr) return false;
    circuit->Lap = Lap;
    return RoutingState::CopyTo(target);
}

}  // namespace GameCore::Routing
