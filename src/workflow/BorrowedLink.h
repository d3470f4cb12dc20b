#pragma once
// Links from an element to what owns it, directly or not: the event in progress owns its
// flow and the flow its elements, so an element's event (and entrant) is held weakly and no
// cycle of ownership forms. An element that acts on a link requires it; one built without
// it, or whose event has gone, fails there with the null-reference error, never by reading
// through null.

#include <memory>

#include "core/Errors.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Workflow {

/// The linked object; the null-reference error naming the element and the link when there
/// is none.
template <typename T>
std::shared_ptr<T> RequireLink(const std::weak_ptr<T>& link, const WorkflowElement& element, const char* what) {
    std::shared_ptr<T> object = link.lock();
    if (object == nullptr) gamecore::Throw<gamecore::NullReferenceError>("{0}: no {1}", element.ToString(), what);
    return object;
}

}  // namespace GameCore::Workflow
