#pragma once
// Stands in for the routing step of a racing entrant's graph: it prepares the entrant's
// routing state through the event's routing method and takes each trigger entry of the
// entrant's car as that step does. An entry of the current target counts when the method
// expects no previous point or the expected point is the one entered last; the entry that
// ends the route reports it to the scoring method; every entry of a route trigger then
// becomes the previous target (the first route point with that key). With no current
// target (a finished route) the target test is skipped.

#include <cstdint>
#include <memory>

#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/IScoringMethod.h"
#include "gameplay/RoutePoint.h"
#include "gameplay/RoutingState.h"

namespace gamecore::testing {

struct RoutingDriver {
    std::shared_ptr<GameCore::Event> event;
    std::shared_ptr<GameCore::EntrantInfo> entrant;
    int finishes = 0;  // reports of the route's end to the scoring method

    void Start() {
        entrant->set_RoutingState(event->get_RoutingMethod()->Prepare(event, entrant));
        finishes = 0;
    }
    [[nodiscard]] GameCore::RoutingState& State() const { return *entrant->get_RoutingState(); }

    /// The entrant's car entered the trigger volume with the key.
    void Enter(uint32_t key) {
        GameCore::IRoutingMethod& routing = *event->get_RoutingMethod();
        std::shared_ptr<GameCore::RoutingState> state = entrant->get_RoutingState();
        if (finishes == 0 && state->get_CurrentTarget() != nullptr && state->get_CurrentTarget()->get_Key() == key) {
            std::shared_ptr<GameCore::RoutePoint> expected = routing.GetExpectedPreviousTarget(event, state);
            if (expected != nullptr && expected != state->get_PreviousTarget()) return;  // out of order: ignored
            state = routing.HitTrigger(event, entrant, state);
            entrant->set_RoutingState(state);
            if (state->get_IsRoutingFinished()) {
                ++finishes;
                event->get_ScoringMethod()->OnRoutingFinished(entrant);
            }
        }
        for (const auto& point : event->get_Route())
            if (point->get_Key() == key) {
                state->set_PreviousTarget(point);
                break;
            }
    }
};

}  // namespace gamecore::testing
