#pragma once
// Links from an element to what owns it, directly or not: the event in progress owns its
// flow and the flow its elements, so an element's event (and entrant) is held weakly and no
// cycle of ownership forms. An element that acts on a link requires it; one built without
// it, or whose event has gone, fails there with the null-reference error, never by reading
// through null.

#include <memory>
#include <utility>

#include "core/Errors.h"
#include "workflow/WorkflowElement.h"

namespace GameCore {
class Event;
class EntrantInfo;
}  // namespace GameCore

namespace GameCore::Workflow {

/// The linked object; the null-reference error naming the element and the link when there
/// is none.
template <typename T>
std::shared_ptr<T> RequireLink(const std::weak_ptr<T>& link, const WorkflowElement& element, const char* what) {
    std::shared_ptr<T> object = link.lock();
    if (object == nullptr) gamecore::Throw<gamecore::NullReferenceError>("{0}: no {1}", element.ToString(), what);
    return object;
}

/// An element of class Base that works for one event: the event comes first among the
/// constructor's arguments, the base's own follow.
template <typename Base>
class EventLinked : public Base {
public:
    template <typename... A>
    explicit EventLinked(const std::shared_ptr<GameCore::Event>& event, A&&... baseArguments)
        : Base(std::forward<A>(baseArguments)...), Event_(event) {}

    [[nodiscard]] std::shared_ptr<GameCore::Event> get_Event() const { return Event_.lock(); }
    /// The event; the null-reference error when there is none.
    [[nodiscard]] std::shared_ptr<GameCore::Event> RequireEvent() const { return RequireLink(Event_, *this, "event"); }

private:
    std::weak_ptr<GameCore::Event> Event_;
};

/// An element of class Base that works for one entrant of an event: the event and the
/// entrant come first among the constructor's arguments, the base's own follow.
template <typename Base>
class EntrantLinked : public EventLinked<Base> {
public:
    template <typename... A>
    EntrantLinked(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                  A&&... baseArguments)
        : EventLinked<Base>(event, std::forward<A>(baseArguments)...), Entrant_(entrant) {}

    [[nodiscard]] std::shared_ptr<GameCore::EntrantInfo> get_Entrant() const { return Entrant_.lock(); }
    /// The entrant; the null-reference error when there is none.
    [[nodiscard]] std::shared_ptr<GameCore::EntrantInfo> RequireEntrant() const { return RequireLink(Entrant_, *this, "entrant"); }

private:
    std::weak_ptr<GameCore::EntrantInfo> Entrant_;
};

}  // namespace GameCore::Workflow
