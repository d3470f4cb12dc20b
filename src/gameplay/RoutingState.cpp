/*
 * Copies route progress from one state into another, leaving the source as it was and sharing its
 * route points.
 */
#include "gameplay/RoutingState.h"

namespace GameCore {

bool RoutingState::CopyTo(const std::shared_ptr<RoutingState>& target) {
    if (target == nullptr) return false;
    target->CurrentTarget = CurrentTarget;
    target->PreviousTarget = PreviousTarget;
    target->NextIndex = NextIndex;
    target->IsRoutingFinished = IsRoutingFinished;
    return true;
}

}  // namespace GameCore
