#include "bus/messages/OnRespawn.h"

#include <memory>

namespace GameCore::Messages {

gamecore::ObjectPtr OnRespawn::Deserialize(gamecore::BinaryReader* reader) {
    gamecore::BinaryReader& in = RequireReader(reader, kFullName);
    int64_t personaId = in.ReadInt64();  // two reads in sequence: the order is the payload's
    int64_t respawnPoint = in.ReadInt64();
    return std::make_shared<OnRespawn>(personaId, respawnPoint);
}

}  // namespace GameCore::Messages
