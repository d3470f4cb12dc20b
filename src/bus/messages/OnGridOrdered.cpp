#include "bus/messages/OnGridOrdered.h"

#include "core/EngineCounts.h"

namespace GameCore::Messages {

OnGridOrdered::OnGridOrdered(const std::shared_ptr<EventGridPacket>& source) : grid_(std::make_shared<EventGridPacket>()) {
    EventGridPacket& from = gamecore::Deref(source, "GameCore.Messages.OnGridOrdered source packet");
    // Read once; 0 or less gives an empty copy.
    const int32_t count = static_cast<int32_t>(gamecore::BoundedCount(from.GetOpponentCount(), "GameCore.Messages.OnGridOrdered"));
    for (int32_t i = 0; i < count; ++i) grid_->AddOpponent(from.GetPersonaId(i), from.GetOpponentGridIndex(i));
}

}  // namespace GameCore::Messages
