#pragma once
// The pursuit steps of the entrant graphs: launching a pursuit at the local player's stored
// heat, storing the heat of the pursuit that ends with the player, handing the player the
// event's pursuit escalation, and the engine's restart and end of the pursuit. The heat
// steps act for the local player only; for any other driver they end without a call.

#include <cstdint>
#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"

namespace GameCore::Activities::Entrant::Components {

/// The ledger's entry of a police pursuit launched for the event: settled when a step of the
/// graph kills it, or when the engine reports the pursuit ended (the entrant evaded or
/// busted).
gamecore::LedgerKey PursuitLaunched();

/// Launches a pursuit at the local player's stored heat, truncated toward zero (3.99 gives
/// level 3), unless one already runs.
class LaunchPursuitByOpponentHeat : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.LaunchPursuitByOpponentHeat")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Stores the engine's current pursuit heat with the local player.
class RecordHeat : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.RecordHeat")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Hands the local player the pursuit escalation whose key the event's record names. An
/// event that names none assigns nothing (one trace line says so).
class AssignPursuitEscalation : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.AssignPursuitEscalation")
    static constexpr uint32_t kEscalation = 0xc7eab396;  // event record: string key of the escalation
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

}  // namespace GameCore::Activities::Entrant::Components

namespace GameCore::Activities::Components {

/// The engine restarts its pursuit (recorded in the entrant graph's ledger, as a launch is).
class ReinitiatePursuit : public GameCore::Workflow::WorkflowElement, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.ReinitiatePursuit")
    static std::shared_ptr<ReinitiatePursuit> CreateDefault() { return std::make_shared<ReinitiatePursuit>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// The engine ends its pursuit: the undo of a launch in an entrant graph's ledger, which it
/// settles when it runs in the graph.
class KillPursuit : public GameCore::Workflow::WorkflowElement,
                   public GameCore::Activities::Event::Components::TearDownStep,
                   private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.KillPursuit")
    static std::shared_ptr<KillPursuit> CreateDefault() { return std::make_shared<KillPursuit>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Pursuit}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return get_BuiltInGraph(); }
};

}  // namespace GameCore::Activities::Components
