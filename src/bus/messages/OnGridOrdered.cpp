#include "bus/messages/OnGridOrdered.h"

#include "core/EngineCounts.h"

namespace GameCore::Messages {

OnGridOrdered::OnGridOrdered(const std::shared_ptr<EventGridPacket>& source) {
    EventGridPacket& from = gamecore::Deref(source, "GameCore.Messages.OnGridOrdered source packet");
    try {
        auto grid = std::make_shared<EventGridPacket>();
        // Read once; 0 or less gives an empty copy.
        const int32_t count = static_cast<int32_t>(gamecore::BoundedCount(from.GetOpponentCount(), "GameCore.Messages.OnGridOrdered"));
        for (int32_t i = 0; i < count; ++i) grid->AddOpponent(from.GetPersonaId(i), from.GetOpponentGridIndex(i));
        grid_ = std::move(grid);
    } catch (...) {
        KeepBuildFailure();  // the partial copy is released: nothing reads it
    }
}

}  // namespace GameCore::Messages
