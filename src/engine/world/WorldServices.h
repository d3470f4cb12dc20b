#pragma once
// Static facades over the engine's ambient traffic and the world's barriers and props.
// Each operation is one engine call; the module makes no instance of either class.

#include <cstdint>

#include "engine/world/Facade.h"

namespace GameCore {

class Traffic : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Traffic")
    GC_FACADE_WRAPPERS(Traffic, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Traffic, GameCore__Traffic__381)

    static void SetTrafficDensity(int32_t density) { gamecore::Forward<void>(gamecore::engine::GameCore__Traffic__SetTrafficDensity__382, density); }
    static void FlushAllTraffic() { gamecore::Forward<void>(gamecore::engine::GameCore__Traffic__FlushAllTraffic__383); }
};

class World : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.World")
    GC_FACADE_WRAPPERS(World, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(World, GameCore__World__414)

    static void DisableBarriers() { gamecore::Forward<void>(gamecore::engine::GameCore__World__DisableBarriers__415); }
    /// A null name is the null-reference error before the engine is called.
    static void EnableBarrier(const gamecore::NullableString& name, bool flag) {
        gamecore::Forward<void>(gamecore::engine::GameCore__World__EnableBarrier__416, name, flag);
    }
    static void DisableBarrier(const gamecore::NullableString& name) { gamecore::Forward<void>(gamecore::engine::GameCore__World__DisableBarrier__417, name); }
    static void ResetProps() { gamecore::Forward<void>(gamecore::engine::GameCore__World__ResetProps__418); }
};

}  // namespace GameCore
