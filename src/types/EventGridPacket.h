/*
 * Wraps an engine packet: each method hands Pointer() and its arguments straight to an engine
 * function, so the entries live on the engine's side. The default constructor obtains the packet
 * and the destructor passes its release function to ReleaseWith. Entries go in through AddOpponent
 * and are then reached by persona id, or walked by index with GetOpponentCount as the limit.
 */
#pragma once
// GameCore.EventGridPacket: a host-held list of starting-grid entries (persona id, grid
// index), addressed by position and by persona id.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class EventGridPacket : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.EventGridPacket")
    GC_FACADE_WRAPPERS(EventGridPacket, Vornic::ExposedCommonBase)
    /// A new, empty engine packet; owned.
    EventGridPacket() : EventGridPacket(Vornic::ExposeTag_NoInitOwned{}) {
        // The delegated constructor has already built the base by the time the engine's new packet
        // is adopted.
        AdoptPointer(gamecore::engine::GameCore__EventGridPacket__EventGridPacket__471());
    }
    ~EventGridPacket() override { ReleaseWith(gamecore::engine::GameCore__EventGridPacket__470); }

    void AddOpponent(int64_t personaId, int32_t gridIndex) {
        gamecore::engine::GameCore__EventGridPacket__AddOpponent__472(Pointer(), personaId, gridIndex);
    }
    void SetGridIndex(int64_t personaId, int32_t gridIndex) {
        gamecore::engine::GameCore__EventGridPacket__SetGridIndex__473(Pointer(), personaId, gridIndex);
    }
    [[nodiscard]] int32_t GetGridIndex(int64_t personaId) const {
        return gamecore::engine::GameCore__EventGridPacket__GetGridIndex__474(Pointer(), personaId);
    }
    [[nodiscard]] int32_t GetOpponentCount() const { return gamecore::engine::GameCore__EventGridPacket__GetOpponentCount__475(Pointer()); }
    [[nodiscard]] int64_t GetPersonaId(int32_t index) const {
        return gamecore::engine::GameCore__EventGridPacket__GetPersonaId__476(Pointer(), index);
    }
    // `index` is the entry's place in the list and the result is its grid index; GetPersonaId with
    // the same index gives the other half of the entry.
    [[nodiscard]] int32_t GetOpponentGridIndex(int32_t index) const {
        return gamecore::engine::GameCore__EventGridPacket__GetOpponentGridIndex__477(Pointer(), index);
    }
};

}  // namespace GameCore
