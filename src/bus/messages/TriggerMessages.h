#pragma once
// GameCore.Messages.OnTriggerEnter and OnTriggerExit: a local car entered or left a trigger
// volume. Payload: trigger key (UInt32), persona id (Int64); 12 bytes. Their readers are
// GameCore::Entry::ReadOnTriggerEnter and ReadOnTriggerExit.

#include <cstdint>

#include "bus/IPersonaMessage.h"
#include "bus/Message.h"
#include "bus/MessageKinds.h"

namespace GameCore::Messages {

namespace detail {

/// What the two trigger messages share: trigger key (UInt32) and persona id (Int64).
template <gamecore::MessageClass Kind>
class TriggerMessage : public Message, public Interfaces::IPersonaMessage {
public:
    TriggerMessage(uint32_t triggerKey, int64_t personaId) : triggerKey_(triggerKey), personaId_(personaId) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(Kind); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    [[nodiscard]] uint32_t get_TriggerKey() const { return triggerKey_; }
    void Serialize(gamecore::BinaryWriter& writer) const override {
        writer.WriteUInt32(triggerKey_);
        writer.WriteInt64(personaId_);
    }

private:
    uint32_t triggerKey_;
    int64_t personaId_;
};

}  // namespace detail

class OnTriggerEnter final : public detail::TriggerMessage<gamecore::MessageClass::OnTriggerEnter> {
public:
    GC_CLASS_NAME("GameCore.Messages.OnTriggerEnter")
    using TriggerMessage::TriggerMessage;
};

class OnTriggerExit final : public detail::TriggerMessage<gamecore::MessageClass::OnTriggerExit> {
public:
    GC_CLASS_NAME("GameCore.Messages.OnTriggerExit")
    using TriggerMessage::TriggerMessage;
};

}  // namespace GameCore::Messages
