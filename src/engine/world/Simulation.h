#pragma once
// The engine's simulation clock: a time in seconds and a tick stamp with a difference in
// milliseconds. Every operation is static; the class has the facade's wrapping forms only.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class Simulation : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Simulation")
    GC_FACADE_WRAPPERS(Simulation, Vornic::ExposedCommonBase)
    ~Simulation() override { ReleaseWith(gamecore::engine::GameCore__Simulation__330); }

    static float GetTime() { return gamecore::engine::GameCore__Simulation__GetTime__331(); }
    static int64_t GetTick() { return gamecore::engine::GameCore__Simulation__GetTick__332(); }
    static uint32_t GetTickDifference(int64_t start) {
        return gamecore::engine::GameCore__Simulation__GetTickDifference__333(start);
    }
    static int32_t Deprecated_GetTick() { return gamecore::engine::GameCore__Simulation__Deprecated_GetTick__334(); }
    static float Deprecated_GetTickDifference(int32_t start) {
        return gamecore::engine::GameCore__Simulation__Deprecated_GetTickDifference__335(start);
    }
};

}  // namespace GameCore
