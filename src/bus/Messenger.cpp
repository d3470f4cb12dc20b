#include "bus/Messenger.h"

#include "bus/Activator.h"
#include "bus/Net.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/LayerState.h"
#include "core/Trace.h"

namespace GameCore {

namespace {
MessengerState& Bus() { return gamecore::CurrentState<MessengerState>(); }
}  // namespace

void Messenger::Post(const std::shared_ptr<Message>& message, uint32_t port) {
    if (!message) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.Messenger.Post: the message is null");
    Bus().queue.push_back(Envelope{message, port});
}

void Messenger::Dispatch() {
    MessengerState& bus = Bus();
    while (!bus.queue.empty()) {
        Envelope envelope = std::move(bus.queue.front());
        bus.queue.pop_front();
        const uint32_t kind = envelope.message->get_Kind();
        HandlerList* list = FindList(kind);
        if (list == nullptr) continue;
        // The list is walked by index: a handler may append to it (a subscription on a new
        // port), which is refused as soon as that handler returns.
        const size_t length = list->size();
        for (size_t i = 0; i < list->size(); ++i) {
            std::shared_ptr<IPortHandler> holder = (*list)[i];
            if (holder->get_Port() != envelope.port) continue;
            holder->OnHandleMessage(envelope.message);
            if (list->size() != length)
                gamecore::Throw<gamecore::InvalidOperationError>(
                    "the handler list of {0} changed while a message was delivered", envelope.message->FullTypeName());
        }
    }
}

void Messenger::Synchronize(const std::shared_ptr<Message>& message, uint32_t port) {
    const Message& outgoing = gamecore::Deref(message, "GameCore.Messenger.Synchronize message");
    MessengerState& bus = Bus();
    gamecore::BinaryWriter writer(bus.buffer);  // every record starts at byte 0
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

size_t Messenger::QueueLength() { return Bus().queue.size(); }

Messenger::HandlerList* Messenger::FindList(uint32_t kind) {
    auto& handlers = Bus().handlers;
    auto it = handlers.find(kind);
    return it == handlers.end() ? nullptr : &it->second;
}

Messenger::HandlerList& Messenger::ListFor(uint32_t kind) { return Bus().handlers[kind]; }

}  // namespace GameCore
