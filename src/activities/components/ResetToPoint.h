#pragma once
// GameCore.Activities.ResetToPoint: the activity the host runs, through a workflow runner,
// once for each reset trigger of the world. Whenever the local player's car enters that
// trigger it is put back at the trigger's reset point (attribute 0xc5ec47b6) at speed 0.
// It never ends by itself; stopping the runner ends it.

#include <memory>

#include "bus/messages/TriggerMessages.h"
#include "workflow/MessageHandlerActivity.h"
#include "workflow/WorkflowRunner.h"

namespace GameCore {
class InternalCollection;
}

namespace GameCore::Activities {

class ResetToPoint : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnTriggerEnter>,
                     public GameCore::Workflow::ICollectionOwner {
public:
    GC_CLASS_NAME("GameCore.Activities.ResetToPoint")

    /// Listens on the gameplay port.
    ResetToPoint();

    /// Keeps the reset trigger's record.
    void Bind(const std::shared_ptr<GameCore::InternalCollection>& collection) override { Trigger = collection; }
    [[nodiscard]] const std::shared_ptr<GameCore::InternalCollection>& get_Trigger() const { return Trigger; }

    /// A run without a bound trigger is the invalid-operation error.
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    /// Entries of other triggers and of other drivers are ignored; a persona id that no
    /// driver has, a trigger without a reset point and a player without a car are ignored
    /// with one trace line.
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override;

private:
    std::shared_ptr<GameCore::InternalCollection> Trigger;
};

}  // namespace GameCore::Activities
