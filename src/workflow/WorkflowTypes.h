#pragma once
// The workflow engine's shared vocabulary: status values, bookmark options and the
// callback types.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "core/Delegate.h"
#include "core/Object.h"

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

enum class ActivityExecutionStatus : int32_t {
    Initialized = 0,
    Executing = 1,
    Canceled = 2,
    Faulting = 3,
    Faulted = 4,
    Bookmarked = 5,  // defined, never assigned
    Closed = 6,
};

/// The status's name; another number prints as the number.
std::string ToString(ActivityExecutionStatus status);

enum class BookmarkOptions : int32_t {
    MultiResume = 0,
    SingleResume = 1,
};

using ElementPtr = std::shared_ptr<WorkflowElement>;
using ContextPtr = std::shared_ptr<ActivityExecutionContext>;

/// Given when a child is scheduled; called with the parent context and the child element.
using CompletionCallback = gamecore::Delegate<const ContextPtr&, const ElementPtr&>;
/// Kept with a bookmark, never invoked.
using BookmarkCallback = gamecore::Delegate<const std::shared_ptr<Bookmark>&>;

}  // namespace GameCore::Workflow
