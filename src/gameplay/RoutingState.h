#pragma once
// GameCore.RoutingState: how far one entrant has come along the event's route, the base of
// the point-to-point and circuit states (scoring/RoutingStates.h). The routing methods
// make and advance it; the routing step of the entrant's graph records the last route
// trigger entered; progress scoring reads the next index. The accessors store and return
// the fields as they are: nothing is tested, clamped or raised.
//
// While the entrant is on its way the current target is route point NextIndex - 1; once
// the route is finished the current target is null and IsRoutingFinished is true. The
// state refers to the event's route points and owns nothing.

#include <cstdint>
#include <memory>

#include "core/Object.h"

namespace GameCore {

class RoutePoint;

class RoutingState : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.RoutingState")

    [[nodiscard]] virtual const std::shared_ptr<RoutePoint>& get_PreviousTarget() const { return PreviousTarget; }
    virtual void set_PreviousTarget(std::shared_ptr<RoutePoint> point) { PreviousTarget = std::move(point); }
    [[nodiscard]] virtual const std::shared_ptr<RoutePoint>& get_CurrentTarget() const { return CurrentTarget; }
    virtual void set_CurrentTarget(std::shared_ptr<RoutePoint> point) { CurrentTarget = std::move(point); }
    [[nodiscard]] virtual int32_t get_NextIndex() const { return NextIndex; }
    virtual void set_NextIndex(int32_t index) { NextIndex = index; }
    [[nodiscard]] virtual bool get_IsRoutingFinished() const { return IsRoutingFinished; }
    virtual void set_IsRoutingFinished(bool finished) { IsRoutingFinished = finished; }

    /// The laps the entrant has begun: none on a route run once (point to point); a circuit
    /// state counts them (scoring/RoutingStates.h).
    [[nodiscard]] virtual int32_t get_LapsBegun() const { return 0; }

    /// Copies the four fields into the target's fields directly (not through its setters,
    /// and whatever the target's class, so a circuit target keeps its lap) and answers
    /// true; a null target copies nothing and answers false. Both states then share the
    /// same route points.
    virtual bool CopyTo(const std::shared_ptr<RoutingState>& target);

protected:
    /// Only the two routing state classes are made.
    RoutingState() = default;

private:
    std::shared_ptr<RoutePoint> PreviousTarget;  // the route trigger entered last
    std::shared_ptr<RoutePoint> CurrentTarget;   // the point to reach next; null once finished
    int32_t NextIndex = 0;
    bool IsRoutingFinished = false;
};

}  // namespace GameCore
