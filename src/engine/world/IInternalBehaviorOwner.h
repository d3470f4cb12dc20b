#pragma once
// GameCore.IInternalBehaviorOwner: the engine object that owns the behaviours of a world
// instance or an event definition. The module only passes it on to a behaviour container.

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace GameCore {

class IInternalBehaviorOwner : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.IInternalBehaviorOwner")
    GC_FACADE_WRAPPERS(IInternalBehaviorOwner, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(IInternalBehaviorOwner, GameCore__IInternalBehaviorOwner__452)
};

}  // namespace GameCore
