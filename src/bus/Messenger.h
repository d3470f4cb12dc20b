#pragma once
// GameCore.Messenger: the message bus. Posting queues a message for a port; the dispatch,
// once a frame, delivers the queue in posting order to the handlers subscribed to each
// message's class on its port. Synchronize sends a message's record to the other players'
// machines through one 1024-byte buffer; Receive posts every record they sent that the
// receive filter accepts.

#include <array>
#include <cstdint>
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
    /// The most records one Receive takes from the host; the rest wait for the next frame.
    static constexpr uint32_t kMaxRecordsPerReceive = 4'096;

    /// GameCore.Messenger+Envelope: one queued post.
    struct Envelope {
        std::shared_ptr<Message> message;
        uint32_t port;
    };
    using HandlerList = std::vector<std::shared_ptr<IPortHandler>>;

    /// Appends the message to the queue for delivery on the port.
    static void Post(const std::shared_ptr<Message>& message, uint32_t port);
    /// Delivers until the queue is empty, including messages posted while it runs. A
    /// handler's error leaves the dispatch; the messages still queued stay queued. Called
    /// while a dispatch is under way (a frame the host runs from inside an engine call that
    /// a handler makes), it delivers nothing: the dispatch under way goes on with the queue,
    /// so each message still reaches all its handlers before the next one is taken.
    static void Dispatch();

    /// Adds the handler on the port for messages of class T.
    template <typename T>
    static void Subscribe(MessageHandler<T> handler, uint32_t port) {
        Subscribe<T>(std::move(handler), port, [] { return true; });
    }
    /// The same for a subscriber that may be closed while the engine names the kind (the
    /// host may call into the module from inside that call): `wanted()`, asked once the
    /// engine has answered and before anything changes, says whether the subscription is
    /// still wanted. False when it was not, and nothing changed.
    template <typename T, typename Wanted>
    static bool Subscribe(MessageHandler<T> handler, uint32_t port, Wanted&& wanted) {
        static_assert(std::is_base_of_v<Message, T>, "subscriptions are to message classes");
        const uint32_t kind = KindOf<T>();
        if (!wanted()) return false;
        HolderOf<T>(kind, port)->AddHandler(handler);
        return true;
    }

    /// Removes the latest addition of the handler on the port, if any. Never changes a list.
    template <typename T>
    static void Unsubscribe(MessageHandler<T> handler, uint32_t port) {
        Unsubscribe<T>(std::move(handler), port, [] { return true; });
    }
    /// The same, with `wanted()` asked as Subscribe asks it: false when the removal was no
    /// longer wanted, and nothing changed.
    template <typename T, typename Wanted>
    static bool Unsubscribe(MessageHandler<T> handler, uint32_t port, Wanted&& wanted) {
        static_assert(std::is_base_of_v<Message, T>, "subscriptions are to message classes");
        const uint32_t kind = KindOf<T>();
        if (!wanted()) return false;
        if (PortHandler<T>* holder = FindHolder<T>(kind, port)) holder->RemoveHandler(handler);
        return true;
    }

    /// Writes the message's record (port, kind, payload) into the buffer and hands it to
    /// the host. Nothing is sent when writing fails; nothing is delivered locally.
    static void Synchronize(const std::shared_ptr<Message>& message, uint32_t port);
    /// Fetches every waiting record, up to kMaxRecordsPerReceive, and posts the message
    /// rebuilt from each, in fetch order, unless the receive filter drops it. Records that
    /// build no message are dropped and traced in one line per call, with their number.
    /// Called while a receive is under way (a frame the host runs from inside the filter's
    /// engine call), it takes nothing: the records wait for the receive under way, which
    /// posts them in the order they came.
    static void Receive();

    /// Asked for every message received from another machine before it is posted; false
    /// drops the message, which is then traced with the other dropped records of the call,
    /// with the reason the filter wrote into `why`. The bus cannot tell which players this
    /// machine simulates, so the layer that knows installs the filter; `owner` is handed
    /// back to it. One filter at a time: installing replaces the previous one.
    using ReceiveFilter = bool (*)(const void* owner, const Message& message, std::string& why);
    static void SetReceiveFilter(const void* owner, ReceiveFilter filter);
    /// Removes the filter if `owner` installed it. Safe once the module state is gone.
    static void ClearReceiveFilter(const void* owner) noexcept;

    /// The list of a kind, or null (tests and diagnostics).
    static const HandlerList* HandlersOf(uint32_t kind) { return FindList(kind); }
    static size_t QueueLength();
    /// Gives back the storage the handler lists and tables grew to beyond what they hold
    /// (after an event, outside any dispatch).
    static void TrimStorage();

    /// A kind's port handlers, in the order their ports were first subscribed, and the
    /// class of port handler they all are.
    struct KindList {
        HandlerList holders;
        const void* holderClass = nullptr;
    };
    /// The port handler of one (kind, port) and the list it belongs to.
    struct PortEntry {
        IPortHandler* holder;
        KindList* list;
    };

private:
    /// The kind of class T: the engine's hash of its full name, asked at every call (the
    /// text is the one every message of T reports its kind from).
    template <typename T>
    static uint32_t KindOf() {
        return Hash::Hash32Of(T::kFullName);
    }
    template <typename T>
    static const void* HolderClass() {
        return &PortHandler<T>::kFullNameText;
    }
    static HandlerList* FindList(uint32_t kind);
    static KindList* FindKind(uint32_t kind);
    static PortEntry* FindPort(uint32_t kind, uint32_t port);
    /// The kind's list, made empty for class T when absent.
    static KindList& KindFor(uint32_t kind, const void* holderClass);
    static void AddPort(uint32_t kind, uint32_t port, KindList& list, std::shared_ptr<IPortHandler> holder);
    /// A list of another class of port handler is the invalid-cast error, before anything
    /// changes (two message classes would have the same kind).
    static void CheckClass(const KindList& list, const void* holderClass, const char* className);

    template <typename T>
    static PortHandler<T>* FindHolder(uint32_t kind, uint32_t port) {
        if (PortEntry* entry = FindPort(kind, port)) {
            CheckClass(*entry->list, HolderClass<T>(), T::kFullName);
            return static_cast<PortHandler<T>*>(entry->holder);
        }
        if (KindList* list = FindKind(kind)) CheckClass(*list, HolderClass<T>(), T::kFullName);
        return nullptr;
    }
    /// The port handler of (kind, port), appended to the kind's list when absent.
    template <typename T>
    static PortHandler<T>* HolderOf(uint32_t kind, uint32_t port) {
        if (PortHandler<T>* holder = FindHolder<T>(kind, port)) return holder;
        KindList& list = KindFor(kind, HolderClass<T>());
        CheckClass(list, HolderClass<T>(), T::kFullName);
        auto holder = std::make_shared<PortHandler<T>>(port);
        PortHandler<T>* raw = holder.get();
        AddPort(kind, port, list, std::move(holder));
        return raw;
    }
};

/// The messenger's state, in the module state: the synchronisation buffer, the queue and
/// the handler table (kind -> port handlers, in the order their ports were first subscribed),
/// with every port handler also found directly by (kind, port).
struct MessengerState {
    std::array<uint8_t, Messenger::kBufferSize> buffer{};
    std::vector<Messenger::Envelope> queue;  // waiting from queueHead on; it keeps its capacity
    size_t queueHead = 0;
    bool dispatching = false;  // a dispatch is under way
    bool receiving = false;    // a receive is under way
    std::unordered_map<uint32_t, Messenger::KindList> handlers;
    std::unordered_map<uint64_t, Messenger::PortEntry> ports;
    const void* receiveFilterOwner = nullptr;
    Messenger::ReceiveFilter receiveFilter = nullptr;  // none: every received message is posted
};

}  // namespace GameCore
