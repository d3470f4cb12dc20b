#pragma once
// GameCore.GridOpponentPacket: the host's record of one grid entry. Declared for the host;
// the module itself never uses it.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class GridOpponentPacket : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.GridOpponentPacket")
    GC_FACADE_WRAPPERS(GridOpponentPacket, Vornic::ExposedCommonBase)
    /// A new engine entry; owned.
    GridOpponentPacket(int64_t personaId, int32_t gridIndex) : GridOpponentPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__GridOpponentPacket__GridOpponentPacket__466(personaId, gridIndex));
    }
    ~GridOpponentPacket() override { ReleaseWith(gamecore::engine::GameCore__GridOpponentPacket__465); }

    void SetGridIndex(int32_t gridIndex) { gamecore::engine::GameCore__GridOpponentPacket__SetGridIndex__467(Pointer(), gridIndex); }
    [[nodiscard]] int32_t GetGridIndex() const { return gamecore::engine::GameCore__GridOpponentPacket__GetGridIndex__468(Pointer()); }
    [[nodiscard]] int64_t GetPersonaId() const { return gamecore::engine::GameCore__GridOpponentPacket__GetPersonaId__469(Pointer()); }
};

}  // namespace GameCore
