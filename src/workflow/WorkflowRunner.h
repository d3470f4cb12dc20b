#pragma once
// The workflow runner: lets the host run a workflow element of its choosing, named by its
// full type name and bound to a record of the attribute database, beside the game flow.

#include <memory>
#include <string>

#include "core/Object.h"
#include "core/Text.h"
#include "workflow/WorkflowTypes.h"

namespace GameCore {
class InternalCollection;
}

namespace GameCore::Workflow {

/// Elements that take a record of the attribute database after construction.
class ICollectionOwner {
public:
    GC_INTERFACE_NAME("GameCore.Workflow.ICollectionOwner")
    virtual ~ICollectionOwner() = default;
    virtual void Bind(const std::shared_ptr<GameCore::InternalCollection>& collection) = 0;
};

class WorkflowRunner : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.WorkflowRunner")

    explicit WorkflowRunner(const ElementPtr& root);

    /// The element the activator builds for the name, bound to the collection when it owns
    /// one, in a new runner; null when the activator builds no workflow element.
    static std::shared_ptr<WorkflowRunner> Create(const gamecore::NullableString& typeName,
                                                  std::shared_ptr<GameCore::InternalCollection> collection);
    void Start();
    void Stop();
    void Close();

    [[nodiscard]] const std::shared_ptr<WorkflowInstance>& get_Instance() const { return Instance; }

private:
    std::shared_ptr<WorkflowInstance> Instance;
};

}  // namespace GameCore::Workflow
