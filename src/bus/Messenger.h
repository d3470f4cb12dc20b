#pragma once
// GameCore.Messenger: the message bus. Posting queues a message for a port; the dispatch,
// once a frame, delivers the queue in posting order to the handlers subscribed to each
// message's class on its port. Synchronize sends a message's record to the other players'
// machines through one 1024-byte buffer; Receive posts every record they sent.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "bus/Message.h"
#include "bus/PortHandler.h"
#include "core/Errors.h"
#include "core/Hash.h"

namespace GameCore {

class Messenger {
public:
    static constexpr const char kFullName[] = "GameCore.Messenger";
    static constexpr size_t kBufferSize = 1024;

    /// GameCore.Messenger+Envelope: one queued post.
    struct Envelope {
        std::shared_ptr<Message> message;
        uint32_t port;
    };
    using HandlerList = std::vector<std::shared_ptr<IPortHandler>>;

    /// Appends the message to the queue for delivery on the port.
    static void Post(const std::shared_ptr<Message>& message, uint32_t port);
    /// Delivers until the queue is empty, including messages posted while it runs. A
    /// handler's error leaves the dispatch; the messages still queued stay queued.
    static void Dispatch();

    /// Adds the handler on the port for messages of class T.
    template <typename T>
    static void Subscribe(MessageHandler<T> handler, uint32_t port) {
        static_assert(std::is_base_of_v<Message, T>, "subscriptions are to message classes");
        const uint32_t kind = KindOf<T>();
        HandlerList& list = ListFor(kind);
        if (auto holder = FindPortHandler<T>(list, port)) {
            holder->AddHandler(handler);
            return;
        }
        auto holder = std::make_shared<PortHandler<T>>(port);
        holder->AddHandler(handler);
        list.push_back(std::move(holder));
    }

    /// Removes the latest addition of the handler on the port, if any. Never changes a list.
    template <typename T>
    static void Unsubscribe(MessageHandler<T> handler, uint32_t port) {
        static_assert(std::is_base_of_v<Message, T>, "subscriptions are to message classes");
        HandlerList* list = FindList(KindOf<T>());
        if (list == nullptr) return;
        if (auto holder = FindPortHandler<T>(*list, port)) holder->RemoveHandler(handler);
    }

    /// Writes the message's record (port, kind, payload) into the buffer and hands it to
    /// the host. Nothing is sent when writing fails; nothing is delivered locally.
    static void Synchronize(const std::shared_ptr<Message>& message, uint32_t port);
    /// Fetches every waiting record and posts the message rebuilt from each, in fetch order.
    static void Receive();

    /// The list of a kind, or null (tests and diagnostics).
    static const HandlerList* HandlersOf(uint32_t kind) { return FindList(kind); }
    static size_t QueueLength();

private:
    /// The kind of class T, hashed from its full name at every call.
    template <typename T>
    static uint32_t KindOf() {
        return Hash::Hash32(std::string(T::kFullName));
    }
    static HandlerList* FindList(uint32_t kind);
    static HandlerList& ListFor(uint32_t kind);

    /// The holder of the port, or null. Every element is checked to be a PortHandler<T>
    /// first: another class is the invalid-cast error before anything changes.
    template <typename T>
    static std::shared_ptr<PortHandler<T>> FindPortHandler(const HandlerList& list, uint32_t port) {
        for (const auto& element : list) {
            auto holder = std::dynamic_pointer_cast<PortHandler<T>>(element);
            if (!holder)
                gamecore::Throw<gamecore::InvalidCastError>("a port handler of another class is filed under the kind of {0}",
                                                            T::kFullName);
            if (holder->get_Port() == port) return holder;
        }
        return nullptr;
    }
};

/// The messenger's state, in the module state: the synchronisation buffer, the queue and
/// the handler table (kind -> port handlers, in the order their ports were first subscribed).
struct MessengerState {
    std::array<uint8_t, Messenger::kBufferSize> buffer{};
    std::deque<Messenger::Envelope> queue;
    std::unordered_map<uint32_t, Messenger::HandlerList> handlers;
};

}  // namespace GameCore
