#pragma once
// The four pursuit messages: the local player was engaged, cooled down, evaded or was
// busted. Payload: persona id (Int64); 8 bytes. One layout, four kinds.

#include <cstdint>

#include "core/IPersonaMessage.h"
#include "core/Message.h"
#include "core/MessageKinds.h"

namespace GameCore::Messages {

class OnPursuitEngaged final : public Message, public Interfaces::IPersonaMessage {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitEngaged")
    explicit OnPursuitEngaged(int64_t personaId) : personaId_(personaId) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnPursuitEngaged); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    void Serialize(gamecore::BinaryWriter& writer) const override { writer.WriteInt64(personaId_); }
    /// Reads the persona id and builds the message.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader);

private:
    int64_t personaId_;
};

class OnPursuitCooldown final : public Message, public Interfaces::IPersonaMessage {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitCooldown")
    explicit OnPursuitCooldown(int64_t personaId) : personaId_(personaId) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnPursuitCooldown); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    void Serialize(gamecore::BinaryWriter& writer) const override { writer.WriteInt64(personaId_); }
    /// Reads the persona id and builds the message.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader);

private:
    int64_t personaId_;
};

class OnPursuitEvaded final : public Message, public Interfaces::IPersonaMessage {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitEvaded")
    explicit OnPursuitEvaded(int64_t personaId) : personaId_(personaId) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnPursuitEvaded); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    void Serialize(gamecore::BinaryWriter& writer) const override { writer.WriteInt64(personaId_); }
    /// Reads the persona id and builds the message.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader);

private:
    int64_t personaId_;
};

class OnPursuitBusted final : public Message, public Interfaces::IPersonaMessage {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitBusted")
    explicit OnPursuitBusted(int64_t personaId) : personaId_(personaId) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnPursuitBusted); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    void Serialize(gamecore::BinaryWriter& writer) const override { writer.WriteInt64(personaId_); }
    /// Reads the persona id and builds the message.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader);

private:
    int64_t personaId_;
};

}  // namespace GameCore::Messages
