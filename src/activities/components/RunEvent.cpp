#include "activities/components/RunEvent.h"

#include "core/Errors.h"
#include "core/HostEntries.h"
#include "core/Trace.h"
#include "engine/events/Marshal.h"
#include "gameplay/Event.h"
#include "gameplay/Manager.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Components {

RunEvent::~RunEvent() {
    // The event's handler list refers to this step by address.
    if (Running) Running->remove_Completed<&RunEvent::OnEventCompleted>(this);
}

void RunEvent::Execute(const Workflow::ContextPtr& context) {
    EndRun();  // a run still open (the step scheduled again) ends first
    if (!EventId) return;
    // The engine has one current event, and another event may still hold it: its disposal
    // is under way, or was asked inside an engine call (the run ended just above, its
    // completion in a frame the host runs there, or the host's Dispose() or last reference
    // of an event of its own) and waits for the host's outermost call to return. This run
    // then begins in that return, after the disposal, as it would between frames.
    if (gamecore::InHostEntry() && GameCore::Event::EngineEventBeingGivenBack()) {
        Bookmark_ = context->CreateBookmark(std::nullopt, Workflow::BookmarkCallback(), Workflow::BookmarkOptions::MultiResume);
        gamecore::HoldBackUntilOutermostReturn([self = SharedAs<RunEvent>(), bookmark = Bookmark_] { self->BeginHeldRun(bookmark); });
        return;
    }
    std::shared_ptr<GameCore::Event> event = CreateEvent();
    if (!event) return;
    // The creation, the event's id and its start call the engine, and the host may end this
    // step or the event from inside any of those calls. A step closed during the creation
    // runs no event; the run is recorded before the next call, so that a close from inside
    // it ends the run; and an event disposed before its flow ran never completes, so the
    // step does not wait for it.
    if (context->get_Status() != Workflow::ActivityExecutionStatus::Executing) {
        event->Dispose();
        return;
    }
    Bookmark_ = context->CreateBookmark(std::nullopt, Workflow::BookmarkCallback(), Workflow::BookmarkOptions::MultiResume);
    Start(event);
}

void RunEvent::BeginHeldRun(const std::shared_ptr<Workflow::Bookmark>& bookmark) {
    if (Bookmark_ != bookmark || Running) return;  // the step ended meanwhile
    std::shared_ptr<GameCore::Event> event = CreateEvent();
    if (!event) {
        EndRun();  // the wait ends, and the step with it
        return;
    }
    if (Bookmark_ != bookmark) {  // ended during the creation
        event->Dispose();
        return;
    }
    Start(event);
}

void RunEvent::Start(const std::shared_ptr<GameCore::Event>& event) {
    Running = event;
    event->add_Completed<&RunEvent::OnEventCompleted>(this);
    gamecore::Trace("CS: Running Event Id : {0}", event->get_EventId());
    if (Running != event) return;  // the step was closed meanwhile, and its run with it
    try {
        event->Run();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Event {0} could not be started: {1}", event->get_EventId(), gamecore::DescribeError(error));
        EndRun();
    }
    if (Running == event && event->get_IsDisposed()) EndRun();
}

std::shared_ptr<GameCore::Event> RunEvent::CreateEvent() {
    uint32_t eventId = 0;
    try {
        const int64_t sessionId = gamecore::Deref(SessionId, "RunEvent: the session id").Get();
        eventId = EventId->Get();
        const GameCore::ConnectionSupport connection = gamecore::Deref(ConnectionSupport_, "RunEvent: the connection kind").Get();
        return GameCore::Event::Create(Manager_.lock(), sessionId, eventId, connection);
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Event {0} could not be created: {1}", eventId, gamecore::DescribeError(error));
        return nullptr;
    }
}

void RunEvent::OnEventCompleted(const std::shared_ptr<GameCore::Event>& sender, const std::shared_ptr<EventCompletedArgs>& args) {
    auto self = SharedAs<RunEvent>();  // ending the step may let go of the tree that holds it
    std::shared_ptr<GameCore::Event> event = args ? args->get_Event() : sender;
    if (!event || event != Running) return;  // not the event of this run
    Running = nullptr;
    event->remove_Completed<&RunEvent::OnEventCompleted>(this);
    event->Dispose();  // carried out once the Completed raise has returned
    std::shared_ptr<Workflow::Bookmark> bookmark = std::move(Bookmark_);
    Bookmark_ = nullptr;
    if (bookmark) bookmark->Close();
}

void RunEvent::EndRun() {
    std::shared_ptr<GameCore::Event> event = std::move(Running);
    Running = nullptr;
    std::shared_ptr<Workflow::Bookmark> bookmark = std::move(Bookmark_);
    Bookmark_ = nullptr;
    if (event) {
        event->remove_Completed<&RunEvent::OnEventCompleted>(this);
        event->Dispose();  // stops its flow first
    }
    if (bookmark) bookmark->Close();
}

void RunEvent::Close() {
    EndRun();
    WorkflowElement::Close();
}

void RunEvent::Abandon() {
    Bookmark_ = nullptr;
    EndRun();
}

void EnterEventTriggered::OnExecute(const Workflow::ContextPtr&) {
    gamecore::Deref(SessionId, "EnterEventTriggered: the session id output");
    gamecore::Deref(EventId, "EnterEventTriggered: the event id output");
    gamecore::Deref(ConnectionSupport_, "EnterEventTriggered: the connection kind output");
}

void EnterEventTriggered::OnMessage(const std::shared_ptr<Messages::OnEnterEvent>& message) {
    SessionId->Set(message->get_SessionId());
    EventId->Set(message->get_EventId());
    ConnectionSupport_->Set(message->get_ConnectionSupport());
    Close();
}

void LaunchEvent::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<Marshal> bridge = Marshal::Get();
    if (!bridge) {
        gamecore::Trace("CS: LaunchEvent: the engine gives no session bridge; no event is launched");
        return;
    }
    bridge->LaunchEvent(First, Second);
}

}  // namespace GameCore::Activities::Components
