#pragma once
// World state around a pursuit: the cop regions inside which no new pursuit or cop may
// start, the status flags of an entrant's driver, the blink of the hardware's light and the
// screen effect of entering a pursuit.

#include <cstdint>
#include <memory>
#include <string>

#include "activities/components/Component.h"
#include "bus/messages/TriggerMessages.h"
#include "types/OpponentStatus.h"
#include "workflow/Arguments.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore::Activities::Entrant::Components {

/// While the entrant's car is inside at least one cop region (a trigger whose record
/// derives from the class 0x82fe21d1), new pursuits and cops are forbidden. Two listeners
/// share one counter of the regions the car is in: every entry counts up and forbids, an
/// exit counts down and allows again only when it brings the count to exactly 0. Runs until
/// its state cancels it; the count carries over to the next run of the same component, and
/// nothing is allowed again on cancellation.
class CopRegions : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.CopRegions")
    static constexpr uint32_t kCopRegion = 0x82fe21d1;  // class of the cop regions' trigger records

    /// Counts an entry of the entrant's car into a cop region.
    class EnableCops : public MessageHandler<GameCore::Messages::OnTriggerEnter> {
    public:
        GC_CLASS_NAME("GameCore.Activities.Entrant.Components.CopRegions+EnableCops")
        EnableCops(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                   uint32_t port, std::shared_ptr<GameCore::Workflow::InOutArgument<int32_t>> counter)
            : MessageHandler(event, entrant, port), Counter(std::move(counter)) {}
        void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
        void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;

    private:
        std::shared_ptr<GameCore::Workflow::InOutArgument<int32_t>> Counter;
    };

    /// Counts an exit of the entrant's car from a cop region.
    class DisableCops : public MessageHandler<GameCore::Messages::OnTriggerExit> {
    public:
        GC_CLASS_NAME("GameCore.Activities.Entrant.Components.CopRegions+DisableCops")
        DisableCops(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                    uint32_t port, std::shared_ptr<GameCore::Workflow::InOutArgument<int32_t>> counter)
            : MessageHandler(event, entrant, port), Counter(std::move(counter)) {}
        void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
        void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerExit>& message) override;

    private:
        std::shared_ptr<GameCore::Workflow::InOutArgument<int32_t>> Counter;
    };

    CopRegions(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant);
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

    [[nodiscard]] const std::shared_ptr<GameCore::Workflow::Variable<int32_t>>& get_Counter() const { return Counter; }

private:
    std::shared_ptr<GameCore::Workflow::Variable<int32_t>> Counter;
    std::shared_ptr<GameCore::Workflow::WorkflowElement> Children[2];  // EnableCops, then DisableCops
};

/// Sets (or clears) status flags of the entrant's driver, whoever drives it. Named
/// "SetStatus: {driver} - {status} {True|False}".
class SetOpponentStatus : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.SetOpponentStatus")
    SetOpponentStatus(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                      OpponentStatus status, bool set)
        : Component(event, entrant), Status(status), Set(set) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    [[nodiscard]] std::string ToString() const override;

private:
    OpponentStatus Status;
    bool Set;
};

/// The hardware's light blinks in the colour with the two values given, for any entrant.
class HardwareBlinkingEffectEntrant : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.HardwareBlinkingEffectEntrant")
    HardwareBlinkingEffectEntrant(const std::shared_ptr<GameCore::Event>& event,
                                  const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t colour, float first,
                                  float second)
        : Component(event, entrant), Colour(colour), First(first), Second(second) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    uint32_t Colour;
    float First;
    float Second;
};

}  // namespace GameCore::Activities::Entrant::Components

namespace GameCore::Activities::Components {

/// The engine shows its screen effect for entering a cop pursuit.
class PursuitVisualEffect : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.PursuitVisualEffect")
    static std::shared_ptr<PursuitVisualEffect> CreateDefault() { return std::make_shared<PursuitVisualEffect>(); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

}  // namespace GameCore::Activities::Components
