#pragma once
// Subscriptions: the typed handler delegate, the port handler interface the dispatch uses,
// and the per-(class, port) holder of the subscribed handlers.

#include <cstdint>
#include <memory>

#include "bus/Message.h"
#include "core/Delegate.h"
#include "core/Errors.h"
#include "core/GenericName.h"

namespace GameCore {

/// GameCore.MessageHandler<T>: handlers of one message class as one immutable multicast
/// value; equal entries have the same target and method, and each keeps its target alive.
template <typename T>
using MessageHandler = gamecore::Delegate<const std::shared_ptr<T>&>;

/// GameCore.IPortHandler: what the dispatch needs of a port's handlers.
class IPortHandler {
public:
    GC_INTERFACE_NAME("GameCore.IPortHandler")
    virtual ~IPortHandler() = default;
    [[nodiscard]] virtual uint32_t get_Port() const = 0;
    virtual void OnHandleMessage(const std::shared_ptr<Message>& message) = 0;
};

/// GameCore.PortHandler<T>: the handlers subscribed to class T on one port, in the order
/// they were added. A delivery calls every handler present when it began, also one removed
/// during it, and none added during it, whatever one of them fails (a message step takes
/// its own error; another handler's goes on to the dispatch once all have run).
template <typename T>
class PortHandler final : public gamecore::Object, public IPortHandler {
public:
    static constexpr auto kFullNameText = gamecore::JoinNames("GameCore.PortHandler<", T::kFullName, ">");
    [[nodiscard]] const char* FullTypeName() const override { return kFullNameText.data(); }

    explicit PortHandler(uint32_t port) : port_(port) {}

    [[nodiscard]] uint32_t get_Port() const override { return port_; }
    /// The handlers present.
    [[nodiscard]] size_t HandlerCount() const { return handlers_.Count(); }

    /// Appends the value's entries.
    void AddHandler(const MessageHandler<T>& value) { handlers_.Add(value); }
    /// Takes out the latest occurrence of the value's entries.
    void RemoveHandler(const MessageHandler<T>& value) { handlers_.Remove(value); }

    /// Invokes the handlers with the message as a T. The dispatch finds this holder by the
    /// message's own kind; the cast is still checked, so a message of another class is the
    /// invalid-cast error, never a call with a wrong object.
    void OnHandleMessage(const std::shared_ptr<Message>& message) override {
        if (handlers_.Empty()) return;
        std::shared_ptr<T> typed = gamecore::As<T>(message);
        if (!typed)
            gamecore::Throw<gamecore::InvalidCastError>("{0} cannot be delivered as {1}",
                                                        message ? message->FullTypeName() : "null", T::kFullName);
        handlers_.Raise(typed);
    }

private:
    uint32_t port_;
    gamecore::Handlers<const std::shared_ptr<T>&> handlers_{gamecore::RemovedDuringRaise::StillCalled};
};

}  // namespace GameCore
