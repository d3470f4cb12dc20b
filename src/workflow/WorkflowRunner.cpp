/*
 * Builds a workflow element from its type name, makes it the root of an instance, and forwards
 * start and stop to that instance until Close drops it.
 */
#include "workflow/WorkflowRunner.h"

#include "bus/Activator.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore::Workflow {

WorkflowRunner::WorkflowRunner(const ElementPtr& root) : Instance(WorkflowInstance::Create(root)) {}

std::shared_ptr<WorkflowRunner> WorkflowRunner::Create(const gamecore::NullableString& typeName,
                                                       std::shared_ptr<GameCore::InternalCollection> collection) {
    std::shared_ptr<WorkflowElement> element = GameCore::Activator::CreateInstance(typeName);
    if (!element) return nullptr;
    // Bound before the runner exists, so Start cannot run the element ahead of its Bind.
    if (auto* owner = dynamic_cast<ICollectionOwner*>(element.get())) owner->Bind(collection);
    return std::make_shared<WorkflowRunner>(element);
}

void WorkflowRunner::Start() {
    // After Close the runner holds no instance: a late call does nothing.
    if (Instance && !Instance->get_IsRunning()) Instance->Start();
}

void WorkflowRunner::Stop() {
    if (Instance) Instance->Stop();
}

void WorkflowRunner::Close() {
    // If stopping the run throws here, Instance stays set and Close can be called again.
    if (Instance) Instance->Dispose();
    Instance = nullptr;
}

}  // namespace GameCore::Workflow
