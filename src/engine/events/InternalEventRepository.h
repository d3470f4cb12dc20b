#pragma once
// The engine's repository of event definitions, handed to the engine object's creation by
// the host and never released by the module.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class InternalEventRepository : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalEventRepository")
    GC_FACADE_WRAPPERS(InternalEventRepository, Vornic::ExposedCommonBase)
    ~InternalEventRepository() override { ReleaseWith(gamecore::engine::GameCore__InternalEventRepository__160); }

    virtual int32_t Count() { return gamecore::engine::GameCore__InternalEventRepository__Count__164(Pointer()); }
};

}  // namespace GameCore
