#pragma once
// The four pursuit messages: the local player was engaged, cooled down, evaded or was
// busted. Payload: persona id (Int64); 8 bytes. One layout, four kinds.

#include <cstdint>
#include <memory>

#include "bus/IPersonaMessage.h"
#include "bus/Message.h"
#include "bus/MessageKinds.h"

namespace GameCore::Messages {

namespace detail {

/// What the four pursuit messages share: one layout, the persona id (Int64, 8 bytes), and a
/// reader that builds the message of the derived class.
template <typename Derived, gamecore::MessageClass Kind>
class PursuitMessage : public Message, public Interfaces::IPersonaMessage {
public:
    explicit PursuitMessage(int64_t personaId) : personaId_(personaId) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(Kind); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    void Serialize(gamecore::BinaryWriter& writer) const override { writer.WriteInt64(personaId_); }
    /// Reads the persona id and builds the message.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader) {
        return std::make_shared<Derived>(RequireReader(reader, Derived::kFullName).ReadInt64());
    }

private:
    int64_t personaId_;
};

}  // namespace detail

class OnPursuitEngaged final : public detail::PursuitMessage<OnPursuitEngaged, gamecore::MessageClass::OnPursuitEngaged> {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitEngaged")
    using PursuitMessage::PursuitMessage;
};

class OnPursuitCooldown final : public detail::PursuitMessage<OnPursuitCooldown, gamecore::MessageClass::OnPursuitCooldown> {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitCooldown")
    using PursuitMessage::PursuitMessage;
};

class OnPursuitEvaded final : public detail::PursuitMessage<OnPursuitEvaded, gamecore::MessageClass::OnPursuitEvaded> {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitEvaded")
    using PursuitMessage::PursuitMessage;
};

class OnPursuitBusted final : public detail::PursuitMessage<OnPursuitBusted, gamecore::MessageClass::OnPursuitBusted> {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitBusted")
    using PursuitMessage::PursuitMessage;
};

}  // namespace GameCore::Messages
