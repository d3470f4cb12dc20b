#pragma once
// The three steps that take the player from free roam into an event and back: the wait for
// the host's enter-event message, which hands its session id, event id and connection kind
// to the game flow; the run of the event in progress built from them; and the request to
// the engine to launch an event.

#include <cstdint>
#include <memory>

#include "bus/messages/LocalMessages.h"
#include "workflow/Arguments.h"
#include "workflow/MessageHandlerActivity.h"

namespace GameCore {
class Event;
class EventCompletedArgs;
class Manager;
}  // namespace GameCore

namespace GameCore::Activities::Components {

/// Builds the event in progress from its three inputs, runs it and ends once its flow has
/// completed and it has been disposed. Without an event-id input it ends at once with no
/// event. An event that cannot be built or started (an unknown event id, a record without
/// a flow or scoring class the module knows, a flow that cannot be built) is traced in one
/// line and the step ends, so that the game goes back to free roam; so is an event refused
/// because another of the module's events holds the engine's current event. When that
/// other's disposal is under way, or was asked inside an engine call (by the game flow, or
/// by the host: its Dispose() or its last reference given back) and waits for the host's
/// outermost call to return, the step waits too and builds its event in that return, after
/// the disposal. Ended from outside while its event runs (the state left, the game
/// flow stopped), it stops and disposes the event.
class RunEvent : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.RunEvent")

    explicit RunEvent(const std::shared_ptr<GameCore::Manager>& manager) : Manager_(manager) {}
    ~RunEvent() override;

    void set_SessionId(std::shared_ptr<GameCore::Workflow::InArgument<int64_t>> value) { SessionId = std::move(value); }
    void set_EventId(std::shared_ptr<GameCore::Workflow::InArgument<uint32_t>> value) { EventId = std::move(value); }
    void set_ConnectionSupport(std::shared_ptr<GameCore::Workflow::InArgument<GameCore::ConnectionSupport>> value) {
        ConnectionSupport_ = std::move(value);
    }

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Close() override;
    void Abandon() override;
    /// The event's flow has completed: the event is disposed (once the raise that brings
    /// this call has returned) and the step ends.
    void OnEventCompleted(const std::shared_ptr<GameCore::Event>& sender, const std::shared_ptr<GameCore::EventCompletedArgs>& args);

    /// The event that runs now; null between runs.
    [[nodiscard]] const std::shared_ptr<GameCore::Event>& get_RunningEvent() const { return Running; }

private:
    /// The event of the inputs, or null (with the trace line) when it cannot be built.
    std::shared_ptr<GameCore::Event> CreateEvent();
    /// Lets go of the event (stopped and disposed) and of the wait.
    void EndRun();
    /// Records the event as the run's and starts it.
    void Start(const std::shared_ptr<GameCore::Event>& event);
    /// The run held back until the event before it was disposed: begins it, unless the step
    /// ended meanwhile (its wait is no longer `bookmark`).
    void BeginHeldRun(const std::shared_ptr<GameCore::Workflow::Bookmark>& bookmark);

    std::shared_ptr<GameCore::Workflow::Bookmark> Bookmark_;
    std::weak_ptr<GameCore::Manager> Manager_;  // the engine's
    std::shared_ptr<GameCore::Workflow::InArgument<uint32_t>> EventId;
    std::shared_ptr<GameCore::Workflow::InArgument<GameCore::ConnectionSupport>> ConnectionSupport_;
    std::shared_ptr<GameCore::Workflow::InArgument<int64_t>> SessionId;
    std::shared_ptr<GameCore::Event> Running;  // owned from its creation to its disposal
};

/// Waits for the host's enter-event message and writes its session id, event id and
/// connection kind into the outputs, then ends. Any such message on its port is taken.
/// The three outputs must be set before it runs (the null-reference error when one is not).
class EnterEventTriggered : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnEnterEvent> {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.EnterEventTriggered")
    using MessageHandler::MessageHandler;

    void set_SessionId(std::shared_ptr<GameCore::Workflow::OutArgument<int64_t>> value) { SessionId = std::move(value); }
    void set_EventId(std::shared_ptr<GameCore::Workflow::OutArgument<uint32_t>> value) { EventId = std::move(value); }
    void set_ConnectionSupport(std::shared_ptr<GameCore::Workflow::OutArgument<GameCore::ConnectionSupport>> value) {
        ConnectionSupport_ = std::move(value);
    }

    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnEnterEvent>& message) override;

private:
    std::shared_ptr<GameCore::Workflow::OutArgument<int64_t>> SessionId;
    std::shared_ptr<GameCore::Workflow::OutArgument<uint32_t>> EventId;
    std::shared_ptr<GameCore::Workflow::OutArgument<GameCore::ConnectionSupport>> ConnectionSupport_;
};

/// Asks the engine's session bridge to launch an event with the two values, unchanged.
/// Without a bridge nothing is asked (one trace line).
class LaunchEvent : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.LaunchEvent")
    LaunchEvent(uint32_t first, uint32_t second) : First(first), Second(second) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    uint32_t First;
    uint32_t Second;
};

}  // namespace GameCore::Activities::Components
