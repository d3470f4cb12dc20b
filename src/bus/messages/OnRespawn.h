#pragma once
// GameCore.Messages.OnRespawn: the local player re-enters play at another entrant's place.
// Payload: persona id (Int64), respawn point (Int64, a persona id); 16 bytes.

#include <cstdint>

#include "bus/IPersonaMessage.h"
#include "bus/Message.h"
#include "bus/MessageKinds.h"

namespace GameCore::Messages {

class OnRespawn final : public Message, public Interfaces::IPersonaMessage {
public:
    GC_CLASS_NAME("GameCore.Messages.OnRespawn")
    OnRespawn(int64_t personaId, int64_t respawnPoint) : personaId_(personaId), respawnPoint_(respawnPoint) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnRespawn); }
    [[nodiscard]] int64_t get_PersonaId() const override { return personaId_; }
    [[nodiscard]] int64_t get_RespawnPoint() const { return respawnPoint_; }
    void Serialize(gamecore::BinaryWriter& writer) const override {
        writer.WriteInt64(personaId_);
        writer.WriteInt64(respawnPoint_);
    }
    /// Reads the persona id, then the respawn point, and builds the message.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader);

private:
    int64_t personaId_;
    int64_t respawnPoint_;
};

}  // namespace GameCore::Messages
