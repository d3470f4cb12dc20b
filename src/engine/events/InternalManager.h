#pragma once
// The engine's gameplay manager, handed to the engine object's creation by the host and
// never released by the module.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class InternalManager : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalManager")
    GC_FACADE_WRAPPERS(InternalManager, Vornic::ExposedCommonBase)
    /// A new engine manager, owned.
    explicit InternalManager(int32_t value) : InternalManager(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__InternalManager__InternalManager__178(value));
    }
    ~InternalManager() override { ReleaseWith(gamecore::engine::GameCore__InternalManager___InternalManager__179); }

    void Ready() { gamecore::engine::GameCore__InternalManager__Ready__180(Pointer()); }
    void Cleanup() { gamecore::engine::GameCore__InternalManager__Cleanup__181(Pointer()); }
};

}  // namespace GameCore
