#pragma once
// GameCore.Messages.OnGridOrdered: the host settled the starting grid. The message keeps its
// own copy of the host's packet, made when it is built; the source is only read.

#include <memory>

#include "bus/Message.h"
#include "bus/MessageKinds.h"
#include "types/EventGridPacket.h"

namespace GameCore::Messages {

class OnGridOrdered final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnGridOrdered")
    /// Copies every (persona id, grid index) pair of the source in index order. A null
    /// source is the null-reference error. An engine call of the copy that fails (the host
    /// lacks a reader of its packet) does not fail the construction: the message is built
    /// without a grid, carrying the error (get_BuildFailure), and the grid's step that
    /// receives it fails its event.
    explicit OnGridOrdered(const std::shared_ptr<EventGridPacket>& source);

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnGridOrdered); }
    /// The message's own packet, never the source; null when it could not be copied.
    [[nodiscard]] std::shared_ptr<EventGridPacket> get_Grid() const { return grid_; }

private:
    std::shared_ptr<EventGridPacket> grid_;
};

}  // namespace GameCore::Messages
