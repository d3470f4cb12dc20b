#pragma once
// The message-handler activities: workflow elements that wait for gameplay messages of one
// class on one port, at three levels: the world (the port only), the event (the event in
// progress) and the entrant (the event and one entrant). While a run waits, the element is
// subscribed with the messenger and holds an open bookmark, so its context stays open; it
// ends the wait by calling its own Close, which unsubscribes and closes the bookmark.
//
// The event and the entrant are borrowed: the event in progress owns the flow that owns the
// element, so the element refers to them weakly.

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

#include "bus/Message.h"
#include "bus/Messenger.h"
#include "core/Errors.h"
#include "core/GenericName.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/BorrowedLink.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Workflow::Activities {

template <typename T>
class MessageHandler : public WorkflowElement {
    static_assert(std::is_base_of_v<GameCore::Message, T>, "a message handler waits for a message class");

public:
    static constexpr auto kFullNameText =
        gamecore::JoinNames("GameCore.Workflow.Activities.MessageHandler<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    explicit MessageHandler(uint32_t port) : Port(port) {}

    [[nodiscard]] uint32_t get_Port() const { return Port; }

    /// Opens the wait: bookmark, subscription, then OnExecute. The element runs once at a
    /// time (a context scheduled while another one's run holds it waits for that run to end,
    /// see ActivityExecutionContext.h), so the fields hold one run. A bookmark still kept
    /// here belongs to a run whose context was let go of without ending (its instance gone):
    /// it is closed, reaching no one.
    ///
    /// The subscription asks the engine for the kind of T, and the host may close this
    /// element from inside that call: the handler then goes in only if the run is still
    /// open, and OnExecute runs only then.
    void Execute(const ContextPtr& context) override {
        if (std::shared_ptr<Bookmark> previous = std::move(Bookmark_)) {
            Open = false;
            Unsubscribe();
            previous->Close();
        }
        Bookmark_ = context->CreateBookmark(std::nullopt, BookmarkCallback(), BookmarkOptions::MultiResume);
        Open = true;
        Abandoned = false;
        if (GameCore::Messenger::Subscribe<T>(Handler(), get_Port(), [this] { return Open && !Subscribed; }))
            Subscribed = true;
        if (!Open) return;  // closed from inside the call
        OnExecute(context);
    }

    /// Ends the wait: unsubscribes, closes the bookmark, then the default close. Harmless
    /// when repeated. The unsubscription asks the engine for the kind of T; the run being
    /// closed still holds the element then, so no new run of it begins before this one
    /// has ended. An unsubscription that fails leaves the bookmark open and the error goes
    /// on: the run then ends Faulted, and Abandon tries the unsubscription again.
    void Close() override {
        std::shared_ptr<Bookmark> bookmark = std::move(Bookmark_);  // held across the engine call
        Open = false;
        Unsubscribe();
        if (bookmark) bookmark->Close();
        WorkflowElement::Close();
    }

    /// A faulted run gives up its subscription and bookmark without closing. An
    /// unsubscription that fails is tried again at the next message, which the faulted run
    /// does not handle.
    void Abandon() override {
        Bookmark_ = nullptr;
        Open = false;
        Abandoned = true;
        Unsubscribe();
    }

    virtual void OnExecute(const ContextPtr& context) = 0;
    /// Handles one message delivered on the port while subscribed. An error it lets out
    /// (an engine call that fails, in the handling or in the Close it makes) faults the run,
    /// as one in Execute does; the message's other handlers and the rest of the dispatch go on.
    virtual void OnMessage(const std::shared_ptr<T>& message) = 0;

    [[nodiscard]] const std::shared_ptr<Bookmark>& get_Bookmark() const { return Bookmark_; }

private:
    /// What the subscription calls: OnMessage (the most-derived override), an error it lets
    /// out faulting the run; a faulted run handles nothing and only tries to unsubscribe. A
    /// message that could not be built whole (Message::get_BuildFailure: an answer the
    /// engine could not give) is not handled: its error faults the run that waits for it.
    void Deliver(const std::shared_ptr<T>& message) {
        if (Abandoned) [[unlikely]] {
            try {
                Unsubscribe();
            } catch (...) {  // told when the run gave it up; tried again at the next message
            }
            return;
        }
        try {
            if (const std::exception_ptr& failure = message->get_BuildFailure()) [[unlikely]]
                std::rethrow_exception(failure);
            OnMessage(message);
        } catch (const std::exception& error) {
            this->FaultRun(error);
        } catch (...) {
            this->FaultRun(gamecore::Exception("an unknown error"));
        }
    }

    /// A handler bound to this element and Deliver; equal to every other one made the same way.
    GameCore::MessageHandler<T> Handler() {
        return GameCore::MessageHandler<T>::template Bind<&MessageHandler::Deliver>(SharedAs<MessageHandler>());
    }

    /// Removes this element's subscription once no run of it is open. Only this element
    /// subscribes its handler, so one that knows it holds none (the second pass of a close)
    /// has nothing to remove. The engine names the kind first; a close or a new run from
    /// inside that call does its own share, and this one then changes nothing.
    void Unsubscribe() {
        if (!Subscribed) return;
        // Handlers match by target and method: a probe that holds nothing finds the entry.
        if (GameCore::Messenger::Unsubscribe<T>(GameCore::MessageHandler<T>::template BindUnowned<&MessageHandler::Deliver>(this),
                                                get_Port(), [this] { return Subscribed && !Open; }))
            Subscribed = false;
    }

    uint32_t Port;
    std::shared_ptr<Bookmark> Bookmark_;
    bool Subscribed = false;  // this element's handler is in the messenger's table
    bool Open = false;        // a run is under way: executed, not yet closed or abandoned
    bool Abandoned = false;   // the last run faulted (see Abandon)
};

}  // namespace GameCore::Workflow::Activities

namespace GameCore::Activities::Event {

template <typename T>
class MessageHandler : public GameCore::Workflow::EventLinked<GameCore::Workflow::Activities::MessageHandler<T>> {
public:
    static constexpr auto kFullNameText =
        gamecore::JoinNames("GameCore.Activities.Event.MessageHandler<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    MessageHandler(const std::shared_ptr<GameCore::Event>& event, uint32_t port)
        : GameCore::Workflow::EventLinked<GameCore::Workflow::Activities::MessageHandler<T>>(event, port) {}
};

}  // namespace GameCore::Activities::Event

namespace GameCore::Activities::Entrant {

template <typename T>
class MessageHandler : public GameCore::Workflow::EntrantLinked<GameCore::Workflow::Activities::MessageHandler<T>> {
public:
    static constexpr auto kFullNameText =
        gamecore::JoinNames("GameCore.Activities.Entrant.MessageHandler<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    MessageHandler(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                   uint32_t port)
        : GameCore::Workflow::EntrantLinked<GameCore::Workflow::Activities::MessageHandler<T>>(event, entrant, port) {}
};

}  // namespace GameCore::Activities::Entrant
