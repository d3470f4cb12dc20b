#pragma once
// The workflow engine's shared vocabulary: status values, bookmark options and the
// callback types.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "core/Delegate.h"
#include "core/Object.h"
#include "types/ActivityExecutionStatus.h"
#include "types/BookmarkOptions.h"

namespace GameCore::Workflow {

class ActivityExecutionContext;
class Bookmark;
class WorkflowElement;
class WorkflowInstance;

/// Marker interface of the things an element may depend on.
class IDependency {
public:
    GC_INTERFACE_NAME("GameCore.Workflow.IDependency")
    virtual ~IDependency() = default;
};

/// The status's name; another value prints as its unsigned digits.
inline std::string ToString(ActivityExecutionStatus status) { return gamecore::EnumToString(status); }

using ElementPtr = std::shared_ptr<WorkflowElement>;
using ContextPtr = std::shared_ptr<ActivityExecutionContext>;

/// Given when a child is scheduled; called with the parent context and the child element.
using CompletionCallback = gamecore::Delegate<const ContextPtr&, const ElementPtr&>;
/// Kept with a bookmark, never invoked.
using BookmarkCallback = gamecore::Delegate<const std::shared_ptr<Bookmark>&>;

}  // namespace GameCore::Workflow
