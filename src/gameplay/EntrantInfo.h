#pragma once
// GameCore.EntrantInfo: one entrant of the event in progress. It pairs an opponent (shared
// with the opponent manager) with the entrant's routing state and scoring state, hands the
// scoring state to the event's scoring method at each stage of the entrant's graph, and
// pushes the entrant's rank to its engine-side opponent after each update.
//
// The graph calls PrepareScoring once, Launch once, Update on every tick, Conclude once and
// Cleanup last; the stages after PrepareScoring need its state, and a call without one is
// the null-reference error.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Object.h"

namespace GameCore {

class Event;
class IScoringMethod;
class Opponent;
class RoutingState;
class ScoringState;

class EntrantInfo : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.EntrantInfo")

    explicit EntrantInfo(std::shared_ptr<Opponent> opponent);

    [[nodiscard]] const std::shared_ptr<Opponent>& get_Opponent() const { return opponent; }
    [[nodiscard]] const std::shared_ptr<RoutingState>& get_RoutingState() const { return routingState; }
    void set_RoutingState(std::shared_ptr<RoutingState> state) { routingState = std::move(state); }
    [[nodiscard]] const std::shared_ptr<ScoringState>& get_ScoringState() const { return scoringState; }

    int64_t get_PersonaId();
    uint32_t get_Id();
    /// The opponent's name.
    [[nodiscard]] std::string ToString() const override;

    /// The method's new state for this entrant, with the opponent's level as the engine
    /// reports it now; an earlier state is replaced without being disposed.
    void PrepareScoring(const std::shared_ptr<IScoringMethod>& method);
    void Launch(const std::shared_ptr<IScoringMethod>& method);
    /// One tick of scoring, then the rank to the engine; nothing once the entrant has a
    /// finish reason.
    void Update(const std::shared_ptr<Event>& event, float elapsed);
    void Conclude(const std::shared_ptr<IScoringMethod>& method);
    /// Disposes the scoring state, then cleans the opponent up.
    void Cleanup();

private:
    [[nodiscard]] Opponent& TheOpponent() const;
    [[nodiscard]] ScoringState& State() const;

    std::shared_ptr<Opponent> opponent;          // shared with the opponent manager
    std::shared_ptr<RoutingState> routingState;  // set by the routing steps
    std::shared_ptr<ScoringState> scoringState;  // owned; disposed by Cleanup
};

}  // namespace GameCore
