/*
 * Rebuilds each of the four pursuit messages from a binary stream. The reader and the class's full
 * name go through RequireReader, one Int64 is read as the persona id, and the matching class is
 * built around it, mirroring its Serialize.
 */
#include "core/messages/PursuitMessages.h"

#include <memory>

namespace GameCore::Messages {

gamecore::ObjectPtr OnPursuitEngaged::Deserialize(gamecore::BinaryReader* reader) {
    return std::make_shared<OnPursuitEngaged>(RequireReader(reader, kFullName).ReadInt64());
}

gamecore::ObjectPtr OnPursuitCooldown::Deserialize(gamecore::BinaryReader* reader) {
    return std::make_shared<OnPursuitCooldown>(RequireReader(reader, kFullName).ReadInt64());
}

gamecore::ObjectPtr OnPursuitEvaded::Deserialize(gamecore::BinaryReader* reader) {
    return std::make_shared<OnPursuitEvaded>(RequireReader(reader, kFullName).ReadInt64());
}

gamecore::ObjectPtr OnPursuitBusted::Deserialize(gamecore::BinaryReader* reader) {
    return std::make_shared<OnPursuitBusted>(RequireReader(reader, kFullName).ReadInt64());
}

}  // namespace GameCore::Messages
