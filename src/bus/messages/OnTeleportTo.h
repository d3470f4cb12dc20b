#pragma once
// GameCore.Messages.OnTeleportTo: move the player's car. Position and direction travel
// without height and are rebuilt as owned engine vectors (x, 0, z).

#include <memory>

#include "bus/Message.h"
#include "bus/MessageKinds.h"
#include "types/Vector3.h"

namespace GameCore::Messages {

class OnTeleportTo final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnTeleportTo")
    OnTeleportTo(float positionX, float positionZ, float directionX, float directionZ)
        : position_(std::make_shared<Math::Vector3>(positionX, 0.0f, positionZ)),
          direction_(std::make_shared<Math::Vector3>(directionX, 0.0f, directionZ)) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnTeleportTo); }
    /// The stored vectors themselves, not copies.
    [[nodiscard]] std::shared_ptr<Math::Vector3> get_Position() const { return position_; }
    [[nodiscard]] std::shared_ptr<Math::Vector3> get_Direction() const { return direction_; }

private:
    std::shared_ptr<Math::Vector3> position_;
    std::shared_ptr<Math::Vector3> direction_;
};

}  // namespace GameCore::Messages
