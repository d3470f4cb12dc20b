/*
 * Queues messages, hands each to the port handler filed under its kind and port, and exchanges
 * records with the host through one shared buffer. Post appends envelopes and Dispatch consumes
 * them from queueHead; Receive rebuilds messages from records and passes them to the same Post, so
 * local and remote messages share one order. The handler table is double: lists by kind own the
 * port handlers, and a map by kind and port points into them.
 */
#include "bus/Messenger.h"

#include "bus/Activator.h"
#include "bus/Net.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/LayerState.h"
#include "core/Runtime.h"
#include "core/Trace.h"

namespace GameCore {

namespace {
MessengerState& Bus() { return gamecore::CurrentState<MessengerState>(); }

/// The records one Receive drops: counted, and traced in one line when the call ends
/// (however it ends), naming the first of them.
class DropLog {
public:
    DropLog() = default;
    DropLog(const DropLog&) = delete;
    DropLog& operator=(const DropLog&) = delete;
    ~DropLog() {
        if (count_ == 1) {
            gamecore::Trace("Messenger: dropped a {0}-byte record of kind {1:X8}: {2}", length_, kind_, reason_);
        } else if (count_ > 1) {
            gamecore::Trace("Messenger: dropped {0} records in this frame; the first, a {1}-byte record of kind {2:X8}: {3}", count_,
                            length_, kind_, reason_);
        }
    }
    void Add(int32_t length, uint32_t kind, std::string_view reason) {
        // The count rises for every record, but only the first fills in the details: three drops
        // are traced as 3 records with the first one's length, kind and reason.
        if (count_++ != 0) return;
        length_ = length;
        kind_ = kind;
        reason_ = reason;
    }

private:
    uint32_t count_ = 0;
    int32_t length_ = 0;
    uint32_t kind_ = 0;
    std::string reason_;
};
// The kind fills the high 32 bits and the port the low 32, so no two pairs share a key: kind 2 and
// port 5 give 0x0000000200000005. The cast comes first because shifting a 32-bit value by 32 is
// undefined.
uint64_t PortKey(uint32_t kind, uint32_t port) { return (static_cast<uint64_t>(kind) << 32) | port; }
}  // namespace

void Messenger::Post(const std::shared_ptr<Message>& message, uint32_t port) {
    if (!message) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.Messenger.Post: the message is null");
    MessengerState& bus = Bus();
    // A handler that posts while the last envelope is being delivered also comes here: the queue
    // restarts at index 0 and the running dispatch loop finds the new message there.
    if (bus.queueHead == bus.queue.size()) {  // empty: start again at the front, keeping the capacity
        bus.queue.clear();
        bus.queueHead = 0;
    }
    bus.queue.push_back(Envelope{message, port});
}

void Messenger::TrimStorage() {
    MessengerState& bus = Bus();
    // Shrinking may move the shared pointers but not the port handlers they own, so the raw holder
    // in each port entry stays valid.
    for (auto& [kind, list] : bus.handlers) list.holders.shrink_to_fit();
    bus.handlers.rehash(0);  // the entries stay where they are: a port entry points at its list
    bus.ports.rehash(0);
}

void Messenger::Dispatch() {
    MessengerState& bus = Bus();
    if (bus.dispatching) return;
    bus.dispatching = true;
    struct UnderWay {
        bool& dispatching;
        ~UnderWay() { dispatching = false; }  // also when a handler's error leaves the dispatch
    } underWay{bus.dispatching};
    while (bus.queueHead < bus.queue.size()) {
        // The envelope is moved out and the head advanced before the handler runs. A post from the
        // handler may reallocate the queue, and if the handler throws, the next dispatch starts
        // with the following message.
        Envelope envelope = std::move(bus.queue[bus.queueHead++]);
        const uint32_t kind = envelope.message->get_Kind();
        // A kind keeps at most one port handler per port: the one of the envelope's port.
        PortEntry* entry = FindPort(kind, envelope.port);
        if (entry == nullptr) continue;
        // A handler may append to the kind's list (a subscription on a new port), which is
        // refused as soon as that handler returns.
        const size_t length = entry->list->holders.size();
        entry->holder->OnHandleMessage(envelope.message);
        // A subscription may rehash both tables, but unordered_map keeps its elements in place, so
        // entry and its list can still be read here. The check undoes nothing: the new port
        // handler stays in the list.
        if (entry->list->holders.size() != length)
            gamecore::Throw<gamecore::InvalidOperationError>("the handler list of {0} changed while a message was delivered",
                                                             envelope.message->FullTypeName());
    }
}

void Messenger::Synchronize(const std::shared_ptr<Message>& message, uint32_t port) {
    const Message& outgoing = gamecore::Deref(message, "GameCore.Messenger.Synchronize message");
    MessengerState& bus = Bus();
    gamecore::BinaryWriter writer(bus.buffer);  // every record starts at byte 0
    // Receive reads the port and then the kind, so this order must match. The two take 8 of the
    // 1024 bytes, leaving 1016 for the payload.
    writer.WriteUInt32(port);
    writer.WriteUInt32(outgoing.get_Kind());
    outgoing.Serialize(writer);
    Net::SendGameplayMessage(bus.buffer.data(), static_cast<int32_t>(writer.Length()));
}

void Messenger::Receive() {
    MessengerState& bus = Bus();
    if (bus.receiving) return;
    bus.receiving = true;
    struct UnderWay {
        bool& receiving;
        ~UnderWay() { receiving = false; }
    } underWay{bus.receiving};
    DropLog dropped;
    for (uint32_t taken = 0;; ++taken) {
        // Tested before the fetch, so the record after the limit stays with the host instead of
        // being taken and lost.
        if (taken == kMaxRecordsPerReceive) {
            // A host that never runs dry would hold the frame for ever.
            gamecore::TraceOnce(&kMaxRecordsPerReceive,
                                "Messenger: the host still had records after {0} in one frame; the rest wait for the next frame",
                                kMaxRecordsPerReceive);
            break;
        }
        const int32_t count = Net::RecvGameplayMessage(bus.buffer.data(), static_cast<int32_t>(bus.buffer.size()));
        if (count == 0) break;
        if (count < 0 || static_cast<size_t>(count) > bus.buffer.size()) {
            // The host answered a length it cannot have copied: nothing in the buffer can be
            // trusted, and the records behind it wait for the next frame.
            gamecore::TraceOnce(&kBufferSize, "Messenger: the host answered a record length of {0} (buffer {1}); receiving stops for this frame",
                                count, bus.buffer.size());
            break;
        }
        gamecore::BinaryReader reader(std::span<const uint8_t>(bus.buffer.data(), static_cast<size_t>(count)));
        // Declared outside the try so that a drop can name what was read: a record too short to
        // hold its kind is traced with kind 0.
        uint32_t port = 0;
        uint32_t kind = 0;
        std::shared_ptr<Message> message;
        gamecore::EnterProtectedRegion();
        try {
            port = reader.ReadUInt32();
            kind = reader.ReadUInt32();
            message = Activator::CreateMessage(kind, &reader);
        } catch (const gamecore::EndOfStreamError& error) {
            dropped.Add(count, kind, error.what());
            continue;
        }
        if (!message) {
            dropped.Add(count, kind, "not a registered message");
            continue;
        }
        if (std::string why; bus.receiveFilter != nullptr && !bus.receiveFilter(bus.receiveFilterOwner, *message, why)) {
            dropped.Add(count, kind, why);
            continue;
        }
        Post(message, port);
    }
}

void Messenger::SetReceiveFilter(const void* owner, ReceiveFilter filter) {
    MessengerState& bus = Bus();
    bus.receiveFilterOwner = owner;
    bus.receiveFilter = filter;
}

void Messenger::ClearReceiveFilter(const void* owner) noexcept {
    // Looks at the current state pointer directly instead of through Bus, so that a missing state
    // means there is nothing to do. A filter since installed by another owner is left in place.
    MessengerState* bus = gamecore::LayerState<MessengerState>::current;
    if (bus == nullptr || bus->receiveFilterOwner != owner) return;
    bus->receiveFilterOwner = nullptr;
    bus->receiveFilter = nullptr;
}

// Envelopes already taken stay in the vector until Post resets it, so they are subtracted: 5
// entries with queueHead at 3 leave 2 waiting.
size_t Messenger::QueueLength() { return Bus().queue.size() - Bus().queueHead; }

Messenger::HandlerList* Messenger::FindList(uint32_t kind) {
    KindList* list = FindKind(kind);
    return list == nullptr ? nullptr : &list->holders;
}

Messenger::KindList* Messenger::FindKind(uint32_t kind) {
    auto& handlers = Bus().handlers;
    auto it = handlers.find(kind);
    return it == handlers.end() ? nullptr : &it->second;
}

Messenger::PortEntry* Messenger::FindPort(uint32_t kind, uint32_t port) {
    auto& ports = Bus().ports;
    auto it = ports.find(PortKey(kind, port));
    return it == ports.end() ? nullptr : &it->second;
}

Messenger::KindList& Messenger::KindFor(uint32_t kind, const void* holderClass) {
    KindList& list = Bus().handlers[kind];
    // Only a list with no class yet takes the caller's. An existing list keeps its own, and the
    // caller finds a mismatch through CheckClass.
    if (list.holderClass == nullptr) list.holderClass = holderClass;
    return list;
}

void Messenger::AddPort(uint32_t kind, uint32_t port, KindList& list, std::shared_ptr<IPortHandler> holder) {
    // Taken before the move empties holder. The list owns the port handler and the port entry only
    // points at it, so removing one without the other would leave a dangling pointer. An existing
    // key is not replaced by emplace, which is why HolderOf looks the port up first.
    IPortHandler* raw = holder.get();
    list.holders.push_back(std::move(holder));
    Bus().ports.emplace(PortKey(kind, port), PortEntry{raw, &list});
}

void Messenger::CheckClass(const KindList& list, const void* holderClass, const char* className) {
    // The class is an address, one for each PortHandler type, compared by identity. The
    // static_cast in FindHolder relies on this check.
    if (list.holderClass != holderClass)
        gamecore::Throw<gamecore::InvalidCastError>("a port handler of another class is filed under the kind of {0}",
                                                    className);
}

}  // namespace GameCore
