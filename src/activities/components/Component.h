#pragma once
// The bases of the activity components that work for one event or for one entrant of it.
// A component is a workflow element that a flow or graph builds with everything it needs;
// its Execute does the work, and it ends in one of these ways:
// - at once: Execute opens no bookmark and schedules no child, so the context closes it as
//   soon as Execute returns (one "CS: Closing activity {0}" line);
// - by its own message or callback: it holds a bookmark and calls its own Close when the
//   message or notice arrives (the message-handler bases; Close writes its line twice, once
//   from the context it lets close and once from itself);
// - with its children: OnGetChildren declares them, Execute schedules them, and the context
//   closes it when the last has closed;
// - by cancellation: the state that runs it is left or its instance stopped.
//
// The event and the entrant are borrowed: the event in progress owns the flow that owns
// the component, so the component holds them weakly and never disposes them.

#include <memory>

#include "core/Ledger.h"
#include "workflow/BorrowedLink.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities::Event {

/// Base of the components that work for the whole event.
class Component : public GameCore::Workflow::EventLinked<GameCore::Workflow::WorkflowElement> {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Component")
    explicit Component(const std::shared_ptr<GameCore::Event>& event) : EventLinked(event) {}
};

}  // namespace GameCore::Activities::Event

namespace GameCore::Activities::Entrant {

/// Base of the components that work for one entrant of the event.
class Component : public GameCore::Workflow::EntrantLinked<GameCore::Workflow::WorkflowElement> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Component")
    Component(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant)
        : EntrantLinked(event, entrant) {}
};

}  // namespace GameCore::Activities::Entrant
