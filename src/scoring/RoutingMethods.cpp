/*
 * Moves an entrant's target along the event's route and decides when the route ends. Prepare
 * passes a new state through HitTrigger, so the first target is chosen by the same code as the
 * later ones. The next index stands one past the current target; once it equals the route's
 * length, the target just hit was the last point. The circuit method then counts a lap, reports it
 * to route scoring and either starts again at the first point or finishes.
 */
#include "scoring/RoutingMethods.h"

#include <vector>

#include "core/Errors.h"
#include "core/Wrapping.h"
#include "gameplay/Event.h"
#include "gameplay/RoutePoint.h"
#include "scoring/RouteScoringMethod.h"
#include "scoring/RoutingStates.h"

namespace GameCore::Routing {

namespace {

using Route = std::vector<std::shared_ptr<RoutePoint>>;

Route& RouteOf(const std::shared_ptr<Event>& event) { return gamecore::Deref(event.get(), "event").get_Route(); }
int32_t Length(const Route& route) { return static_cast<int32_t>(route.size()); }

RoutingState& StateOf(const std::shared_ptr<RoutingState>& state) { return gamecore::Deref(state.get(), "routing state"); }

// The target is cleared together with setting the flag, so a state finished here has no point left
// to aim for. The caller's own state is changed and returned, not a copy.
std::shared_ptr<RoutingState> Finish(const std::shared_ptr<RoutingState>& state) {
    state->set_CurrentTarget(nullptr);
    state->set_IsRoutingFinished(true);
    return state;
}

/// Targets point k (0 <= k < N) and moves the next index past it.
std::shared_ptr<RoutingState> Target(const std::shared_ptr<RoutingState>& state, const Route& route, int32_t k) {
    // The range is checked before either field is written, so a bad index leaves the state as it
    // was. The callers test only the upper end, so a negative index is caught here.
    if (k < 0 || k >= Length(route))
        gamecore::Throw<gamecore::ArgumentOutOfRangeError>("routing: next index {0} lies outside the route of {1} points", k, route.size());
    state->set_NextIndex(k + 1);
    state->set_CurrentTarget(route[static_cast<size_t>(k)]);
    return state;
}

}  // namespace

// ---- point to point ----

std::shared_ptr<RoutingState> P2PRoutingMethod::Prepare(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant) {
    return HitTrigger(event, entrant, std::make_shared<P2PRoutingState>());
}

std::shared_ptr<RoutePoint> P2PRoutingMethod::GetExpectedPreviousTarget(const std::shared_ptr<Event>&, const std::shared_ptr<RoutingState>&) {
    return nullptr;
}

std::shared_ptr<RoutingState> P2PRoutingMethod::HitTrigger(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>&,
                                                           const std::shared_ptr<RoutingState>& state) {
    // Called only for its check, as the result is dropped; the code below uses the state without
    // another test.
    StateOf(state);
    const Route& route = RouteOf(event);
    // On a route of three points, Prepare targets point 0 and sets the next index to 1. Two hits
    // then target points 1 and 2, and the third finds 3 equal to the length and finishes.
    if (gamecore::As<P2PRoutingState>(state) != nullptr && state->get_NextIndex() < Length(route))
        return Target(state, route, state->get_NextIndex());
    return Finish(state);
}

// ---- circuit ----

std::shared_ptr<RoutingState> CircuitRoutingMethod::Prepare(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant) {
    return HitTrigger(event, entrant, std::make_shared<CircuitRoutingState>());
}

std::shared_ptr<RoutePoint> CircuitRoutingMethod::GetExpectedPreviousTarget(const std::shared_ptr<Event>& event,
                                                                            const std::shared_ptr<RoutingState>& state) {
    auto circuit = gamecore::As<CircuitRoutingState>(state);
    if (circuit == nullptr) return nullptr;
    const Route& route = RouteOf(event);
    const uint32_t n = static_cast<uint32_t>(Length(route));
    // An empty route would make the remainder below a division by zero.
    if (n == 0) return nullptr;
    // NextIndex + N x Lap - 2 in 32-bit arithmetic that wraps.
    const auto i = static_cast<int32_t>(static_cast<uint32_t>(circuit->get_NextIndex()) + n * static_cast<uint32_t>(circuit->get_Lap()) - 2u);
    // With four points, the first target of the first lap gives 1 + 0 - 2 = -1, so nothing is
    // expected before it. One lap later the same target gives 1 + 4 - 2 = 3, the finish, and point
    // 2 gives 3 + 4 - 2 = 5, which the remainder turns into point 1.
    if (i < 0) return nullptr;
    return route[static_cast<uint32_t>(i) % n];
}

std::shared_ptr<RoutingState> CircuitRoutingMethod::HitTrigger(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant,
                                                               const std::shared_ptr<RoutingState>& state) {
    StateOf(state);
    auto circuit = gamecore::As<CircuitRoutingState>(state);
    const Route& route = RouteOf(event);
    if (circuit == nullptr || route.empty()) return Finish(state);
    if (circuit->get_NextIndex() >= Length(route)) {
        // The finish was reached: the lap is complete, and reported before the finish test
        // so that the final lap is reported too.
        const int32_t lap = gamecore::WrapAdd(circuit->get_Lap(), 1);
        circuit->set_Lap(lap);
        if (auto scoring = gamecore::As<Scoring::RouteScoringMethod>(event->get_ScoringMethod())) scoring->OnLapCompleted(entrant, event, lap);
        // With a lap count of 3, laps 1 and 2 go on and lap 3 finishes. The state then keeps its
        // next index at the end of the route.
        if (lap >= event->get_LapCount()) return Finish(state);
        // Going back to 0 lets the same hit that completed the lap also target the first point of
        // the next one.
        circuit->set_NextIndex(0);
    }
    return Target(state, route, circuit->get_NextIndex());
}

}  // namespace GameCore::Routing
