/*
 * Reads pursuit figures through the engine pointer that the wrapper holds. Each getter is a
 * separate engine call and nothing is stored here, so two reads in a row may differ while the
 * pursuit goes on. The getters do not consult IsValid themselves; that check is left to the
 * caller.
 */
#pragma once
// GameCore.Pursuit: the engine's statistics of the local human player's pursuit.

#include <cstdint>

#include "engine/world/Facade.h"

namespace GameCore {

/// The engine's record of the local human player's pursuit; always unowned.
class Pursuit : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Pursuit")
    GC_FACADE_WRAPPERS(Pursuit, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Pursuit, GameCore__Pursuit__279)

    int32_t GetNumCopsDisabled() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetNumCopsDisabled__280, Pointer()); }
    int32_t GetNumCopsRammed() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetNumCopsRammed__281, Pointer()); }
    int32_t GetNumCopsDeployed() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetNumCopsDeployed__282, Pointer()); }
    int32_t GetCostToState() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetCostToState__283, Pointer()); }
    int32_t GetSpikeStripsDodged() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetSpikeStripsDodged__284, Pointer()); }
    int32_t GetRoadBlocksDodged() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetRoadBlocksDodged__285, Pointer()); }
    // Handed back exactly as the engine gives it; nothing here treats the number as a count or as
    // a set of flags.
    int32_t GetInfractions() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__Pursuit__GetInfractions__286, Pointer()); }
    /// Milliseconds since the pursuit began.
    uint32_t GetPursuitDuration() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__Pursuit__GetPursuitDuration__287, Pointer()); }
    // Asks about the same pointer the getters use, and its answer is not remembered for them.
    bool IsValid() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Pursuit__IsValid__288, Pointer()); }
};

}  // namespace GameCore
