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
    DropLog dropped;
    for (uint32_t taken = 0;; ++taken) {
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
    MessengerState* bus = gamecore::LayerState<MessengerState>::current;
    if (bus == nullptr || bus->receiveFilterOwner != owner) return;
    bus->receiveFilterOwner = nullptr;
    bus->receiveFilter = nullptr;
}

size_t Messenger::QueueLength() { return Bus().queue.size(); }

Messenger::HandlerList* Messenger::FindList(uint32_t kind) {
    auto& handlers = Bus().handlers;
    auto it = handlers.find(kind);
    return it == handlers.end() ? nullptr : &it->second;
}

Messenger::HandlerList& Messenger::ListFor(uint32_t kind) { return Bus().handlers[kind]; }

}  // namespace GameCore
