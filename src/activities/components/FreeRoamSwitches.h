#pragma once
// One-shot steps that the game flow runs on entering and leaving its states: each makes one
// change to the world or the session through the engine (props, the event catalogue, the
// roaming session, power-ups, the pursuit heat, points of interest) and ends at once.

#include <cstdint>
#include <memory>

#include "activities/components/TearDownStep.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Components {

/// A parameterless step, made through its default factory.
#define GC_FREE_ROAM_STEP(Class)                                                             \
    class Class : public GameCore::Workflow::WorkflowElement {                               \
    public:                                                                                  \
        GC_CLASS_NAME("GameCore.Activities.Components." #Class)                              \
        static std::shared_ptr<Class> CreateDefault() { return std::make_shared<Class>(); } \
        void Execute(const GameCore::Workflow::ContextPtr& context) override;                \
    };

GC_FREE_ROAM_STEP(ResetProps)             // the engine resets the world's props
GC_FREE_ROAM_STEP(RefreshEvents)          // the engine's event repository refreshes its definitions
GC_FREE_ROAM_STEP(ConnectToRoaming)       // the engine joins the roaming session
GC_FREE_ROAM_STEP(DisconnectFromRoaming)  // and leaves it
GC_FREE_ROAM_STEP(RechargeAllPowerups)    // every power-up is recharged
GC_FREE_ROAM_STEP(ResetHeat)              // the pursuit heat becomes the local player's stored heat (nothing without one)
#undef GC_FREE_ROAM_STEP

/// Applies the power-up configuration given to it (free roam's is 0). The event's step of
/// the same name reads its configuration from the event instead.
class AssignPowerupConfiguration : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.AssignPowerupConfiguration")
    explicit AssignPowerupConfiguration(uint32_t configuration) : Configuration(configuration) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    uint32_t Configuration;
};

/// Enables (or disables) every point of interest of the engine's manager whose record has
/// the key or derives from the class with that key.
///
/// A state that shows points of interest while it runs enables them in its entry and
/// disables them in its exit; the exit runs when a transition leaves the state, never when
/// the state is cut short. So enabling them records their disabling in the entrant graph's
/// ledger, and disabling them, in a graph, settles it and disables only what the ledger held
/// (see core/Ledger.h).
class EnablePointsOfInterest : public GameCore::Workflow::WorkflowElement,
                               public GameCore::Activities::Event::Components::TearDownStep,
                               private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnablePointsOfInterest")
    EnablePointsOfInterest(uint32_t key, bool enable) : Key(key), Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::PointsOfInterest, nullptr, Key}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Enable && get_BuiltInGraph(); }

private:
    uint32_t Key;
    bool Enable;
};

}  // namespace GameCore::Activities::Components
