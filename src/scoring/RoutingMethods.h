#pragma once
// The two routing methods. Neither holds data: one instance serves every entrant of its
// event, and each reads the route, the lap count and the scoring method from the event
// afresh at every call, so laps the host adds during the race count from the next lap
// completion on.
//
// Point-to-point: the entrant drives once from the first point to the last, in any order
// of the other checkpoints. Circuit: the entrant drives around the route lap after lap and
// must enter the checkpoints in course order; the finish, the route's last point, completes
// each lap, which is reported to route scoring; the route ends after the event's lap count
// (a count of 0 or less ends it after the first lap).
//
// An empty route finishes the state at once, in Prepare, with either method (a circuit
// counts no lap then: there is no finish to cross). A state of another class ends the
// route at its first advance.

#include <memory>

#include "core/Object.h"
#include "gameplay/IScoringMethod.h"

namespace GameCore::Routing {

class P2PRoutingMethod : public gamecore::Object, public IRoutingMethod {
public:
    GC_CLASS_NAME("GameCore.Routing.P2PRoutingMethod")

    std::shared_ptr<RoutingState> Prepare(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant) override;
    /// Always null: every entry of the current target counts.
    std::shared_ptr<RoutePoint> GetExpectedPreviousTarget(const std::shared_ptr<Event>& event,
                                                          const std::shared_ptr<RoutingState>& state) override;
    std::shared_ptr<RoutingState> HitTrigger(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant,
                                             const std::shared_ptr<RoutingState>& state) override;
};

class CircuitRoutingMethod : public gamecore::Object, public IRoutingMethod {
public:
    GC_CLASS_NAME("GameCore.Routing.CircuitRoutingMethod")

    std::shared_ptr<RoutingState> Prepare(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant) override;
    /// The point just before the current target in course order: none for the first point
    /// of the first lap, the finish for the first point of every later lap. Null for a
    /// state of another class.
    std::shared_ptr<RoutePoint> GetExpectedPreviousTarget(const std::shared_ptr<Event>& event,
                                                          const std::shared_ptr<RoutingState>& state) override;
    std::shared_ptr<RoutingState> HitTrigger(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant,
                                             const std::shared_ptr<RoutingState>& state) override;
};

}  // namespace GameCore::Routing
