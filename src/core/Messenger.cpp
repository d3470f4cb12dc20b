/*
 * Queues messages, delivers them to port handlers and exchanges them with the host as byte
 * records. Post appends to one queue, and Dispatch empties it in order, looking up each handler by
 * kind and port. Receive only posts what it decodes, so a received message reaches its handler
 * when Dispatch next runs. The queue, the handler tables and the buffer that Synchronize and
 * Receive share live in the module state, which must exist first.
 */
#include "core/Messenger.h"

#include "core/Activator.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ModuleState.h"
#include "core/Net.h"
#include "core/Trace.h"

namespace GameCore {

namespace {
MessengerState& Bus() { return *gamecore::State().messenger; }
// Kind 2 with port 5 gives 0x0000000200000005, so no two pairs share a key. The cast must precede
// the shift: shifting a 32-bit value by 32 is undefined.
uint64_t PortKey(uint32_t kind, uint32_t port) { return (static_cast<uint64_t>(kind) << 32) | port; }
}  // namespace

void Messenger::Post(const std::shared_ptr<Message>& message, uint32_t port) {
    if (!message) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.Messenger.Post: the message is null");
    MessengerState& bus = Bus();
    if (bus.queueHead == bus.queue.size()) {  // empty: start again at the front, keeping the capacity
        bus.queue.clear();
        bus.queueHead = 0;
    }
    bus.queue.push_back(Envelope{message, port});
}

void Messenger::Dispatch() {
    MessengerState& bus = Bus();
    // Head and size are read afresh on each pass because a handler may post. If it does so during
    // the last delivery, with head 3 of 3, Post restarts the queue at 0 and this same call
    // delivers the new message.
    while (bus.queueHead < bus.queue.size()) {
        // Moved out and stepped past before delivery: a Post from the handler may clear or
        // reallocate the vector, and a handler that throws leaves only the later messages queued.
        Envelope envelope = std::move(bus.queue[bus.queueHead++]);
        const uint32_t kind = envelope.message->get_Kind();
        // A kind keeps at most one port handler per port: the one of the envelope's port.
        PortEntry* entry = FindPort(kind, envelope.port);
        if (entry == nullptr) continue;
        // A handler may append to the kind's list (a subscription on a new port), which is
        // refused as soon as that handler returns.
        const size_t length = entry->list->holders.size();
        entry->holder->OnHandleMessage(envelope.message);
        if (entry->list->holders.size() != length)
            gamecore::Throw<gamecore::InvalidOperationError>("the handler list of {0} changed while a message was delivered",
                                                             envelope.message->FullTypeName());
    }
}

void Messenger::Synchronize(const std::shared_ptr<Message>& message, uint32_t port) {
    const Message& outgoing = gamecore::Deref(message, "GameCore.Messenger.Synchronize message");
    MessengerState& bus = Bus();
    gamecore::BinaryWriter writer(bus.buffer);  // every record starts at byte 0
    // Port, kind, then the message's own fields: Receive reads them back in this order.
    writer.WriteUInt32(port);
    writer.WriteUInt32(outgoing.get_Kind());
    outgoing.Serialize(writer);
    Net::SendGameplayMessage(bus.buffer.data(), static_cast<int32_t>(writer.Length()));
}

void Messenger::Receive() {
    MessengerState& bus = Bus();
    for (;;) {
        const int32_t count = Net::RecvGameplayMessage(bus.buffer.data(), static_cast<int32_t>(bus.buffer.size()));
        if (count == 0) return;
        if (count < 0 || static_cast<size_t>(count) > bus.buffer.size()) {
            // The host answered a length it cannot have copied: nothing in the buffer can be
            // trusted, and the records behind it wait for the next frame.
            gamecore::Trace("Messenger: the host answered a record length of {0} (buffer {1}); receiving stops for this frame",
                            count, bus.buffer.size());
            return;
        }
        gamecore::BinaryReader reader(std::span<const uint8_t>(bus.buffer.data(), static_cast<size_t>(count)));
        uint32_t port = 0;
        // Still 0 in the trace when the record ends before its kind, as a 6-byte one does.
        uint32_t kind = 0;
        std::shared_ptr<Message> message;
        try {
            port = reader.ReadUInt32();
            kind = reader.ReadUInt32();
            message = Activator::CreateMessage(kind, &reader);
        } catch (const gamecore::EndOfStreamError& error) {
            gamecore::Trace("Messenger: dropped a {0}-byte record of kind {1:X8}: {2}", count, kind, error.what());
            continue;
        }
        if (!message) {
            gamecore::Trace("Messenger: dropped a {0}-byte record of kind {1:X8}: not a registered message", count, kind);
            continue;
        }
        Post(message, port);
    }
}

// Delivered entries stay in the vector until Post resets it, so size 5 with head 3 means 2
// waiting.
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

// The first caller creates the kind's list and fixes its holder class; a later caller's differing
// class is ignored here and found by CheckClass.
Messenger::KindList& Messenger::KindFor(uint32_t kind, const void* holderClass) {
    KindList& list = Bus().handlers[kind];
    if (list.holderClass == nullptr) list.holderClass = holderClass;
    return list;
}

void Messenger::AddPort(uint32_t kind, uint32_t port, KindList& list, std::shared_ptr<IPortHandler> holder) {
    // Taken before the move empties holder. The list owns the handler; the port entry only borrows
    // both, so they must outlive it.
    IPortHandler* raw = holder.get();
    list.holders.push_back(std::move(holder));
    // An existing entry would be kept, so the port must still be free for this kind.
    Bus().ports.emplace(PortKey(kind, port), PortEntry{raw, &list});
}

void Messenger::CheckClass(const KindList& list, const void* holderClass, const char* className) {
    if (list.holderClass != holderClass)
        gamecore::Throw<gamecore::InvalidCastError>("a port handler of another class is filed under the kind of {0}",
                                                    className);
}

}  // namespace GameCore
