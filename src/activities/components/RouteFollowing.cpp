#include "activities/components/RouteFollowing.h"

#include <utility>

#include "activities/components/EntrantParts.h"
#include "activities/components/Records.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Effects.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/IScoringMethod.h"
#include "gameplay/Opponent.h"
#include "gameplay/RoutePoint.h"
#include "gameplay/RoutingState.h"
#include "types/Vectors.h"

namespace GameCore::Activities::Entrant::Components {

namespace {
/// The event's routing method, held by the caller for its calls (as the scoring method is:
/// a host may dispose the event from inside them).
std::shared_ptr<IRoutingMethod> RoutingOf(const GameCore::Event& event) {
    std::shared_ptr<IRoutingMethod> method = event.get_RoutingMethod();
    gamecore::Deref(method.get(), "the event's routing method");
    return method;
}

/// The entrant's routing state (made when its routing step started).
std::shared_ptr<RoutingState> RoutingStateOf(const EntrantInfo& entrant) {
    std::shared_ptr<RoutingState> state = entrant.get_RoutingState();
    gamecore::Deref(state.get(), "the entrant's routing state");
    return state;
}

/// Hands the driver the point as its next target.
void PointDriverAt(EntrantInfo& entrant, RoutePoint& target) {
    entrant.get_Opponent()->SetNextPathPoint(target.get_Position(), target.get_Direction());
}
}  // namespace

// ---- RoutingTriggered ----

void RoutingTriggered::OnExecute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    entrant->set_RoutingState(RoutingOf(*event)->Prepare(event, entrant));
    const std::shared_ptr<RoutingState>& state = entrant->get_RoutingState();
    if (state != nullptr && state->get_CurrentTarget() != nullptr) PointDriverAt(*entrant, *state->get_CurrentTarget());
}

void RoutingTriggered::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    if (message->get_PersonaId() != entrant->get_PersonaId()) return;
    const uint32_t key = message->get_TriggerKey();
    std::shared_ptr<RoutingState> state = RoutingStateOf(*entrant);
    const std::shared_ptr<RoutePoint>& target = state->get_CurrentTarget();
    if (target != nullptr && target->get_Key() == key) {
        const std::shared_ptr<IRoutingMethod> routing = RoutingOf(*event);
        std::shared_ptr<RoutePoint> expected = routing->GetExpectedPreviousTarget(event, state);
        if (expected != nullptr && expected != state->get_PreviousTarget()) return;  // out of order: nothing changes
        entrant->set_RoutingState(routing->HitTrigger(event, entrant, state));
        state = RoutingStateOf(*entrant);
        if (state->get_CurrentTarget() != nullptr) PointDriverAt(*entrant, *state->get_CurrentTarget());
        if (state->get_IsRoutingFinished()) {
            gamecore::components::ScoringOf(*event)->OnRoutingFinished(entrant);
            Close();
        }
    }
    // By index, each point held: a key is the engine's answer, and the host may reshape the
    // route from inside that call.
    const std::vector<std::shared_ptr<RoutePoint>>& route = event->get_Route();
    for (size_t i = 0; i < route.size(); ++i)
        if (const std::shared_ptr<RoutePoint> point = route[i]; point->get_Key() == key) {
            state->set_PreviousTarget(point);
            break;
        }
}

// ---- NavigateToGPSUpdater ----

NavigateToGPSUpdater::NavigateToGPSUpdater(const std::shared_ptr<GameCore::Event>& event,
                                           const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t port)
    : MessageHandler(event, entrant, port) {
    GameCore::Event& running = gamecore::Deref(event.get(), "NavigateToGPSUpdater: event");
    Enabled = gamecore::attrib::ReadBoolean(gamecore::components::AttributesOf(running).GetInternalCollection(), kEnabled);
    StopOwed = Enabled;
    if (Enabled) PointGpsAt(running, 0);
}

void NavigateToGPSUpdater::PointGpsAt(GameCore::Event& event, size_t index) {
    const std::vector<std::shared_ptr<RoutePoint>>& route = event.get_Route();
    if (index >= route.size()) {
        gamecore::Trace("CS: NavigateToGPSUpdater: the route has no point {0}", index);
        return;
    }
    Guiding = true;  // from the call on: a failed call may have started it all the same
    const std::shared_ptr<RoutePoint> point = route[index];  // the position is the engine's answer
    GameCore::NavigateTo::NavigatePlayerTo(point->get_Position(), UMath::Vector3::get_kZero(), 0.0f, true, false, true);
}

void NavigateToGPSUpdater::OnExecute(const Workflow::ContextPtr&) {
    Listening = true;
    StopOwed = Enabled;
}

void NavigateToGPSUpdater::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    if (!Listening || !Enabled) return;
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    if (message->get_PersonaId() != RequireEntrant()->get_PersonaId()) return;
    const std::vector<std::shared_ptr<RoutePoint>>& route = event->get_Route();
    for (size_t i = 0; i < route.size(); ++i) {
        if (const std::shared_ptr<RoutePoint> point = route[i]; point->get_Key() != message->get_TriggerKey()) continue;
        if (i + 1 < route.size()) {
            if (TargetIndex == static_cast<int32_t>(i + 1)) continue;
            TargetIndex = static_cast<int32_t>(i + 1);
            PointGpsAt(*event, i + 1);
        } else {
            TargetIndex = 0;
            PointGpsAt(*event, 0);
        }
    }
}

void NavigateToGPSUpdater::StopGuidance() {
    if (!Guiding) return;
    Guiding = false;
    StopOwed = false;
    TargetIndex = 0;
    GameCore::NavigateTo::StopNavigatePlayerTo();
}

void NavigateToGPSUpdater::Close() {
    auto self = SharedAs<NavigateToGPSUpdater>();  // the host may end the event inside the stop
    Listening = false;
    TargetIndex = 0;
    // Whatever the GPS was pointed at, or not (a route without a start): once per run.
    if (std::exchange(StopOwed, false)) {
        Guiding = false;
        GameCore::NavigateTo::StopNavigatePlayerTo();
    }
    MessageHandler::Close();
}

void NavigateToGPSUpdater::Abandon() {
    Listening = false;
    MessageHandler::Abandon();
    StopGuidance();
}

}  // namespace GameCore::Activities::Entrant::Components
