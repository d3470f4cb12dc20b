#pragma once
// GameCore.Ports: the gameplay port, kept by the engine. Every read asks the engine; the
// module keeps no copy.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class Ports : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Ports")
    GC_FACADE_WRAPPERS(Ports, Vornic::ExposedCommonBase)
    ~Ports() override { ReleaseWith(gamecore::engine::GameCore__Ports__74); }

    static uint32_t get_Gameplay() { return gamecore::engine::GameCore__Ports__Gameplay__76(); }
    static void set_Gameplay(uint32_t port) { gamecore::engine::GameCore__Ports__Gameplay__75(port); }
};

}  // namespace GameCore
