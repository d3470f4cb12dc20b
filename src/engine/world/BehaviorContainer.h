#pragma once
// Behaviours: the engine container that loads the behaviours of an owner and switches them
// on and off as a whole, and the engine records of the same family (a behaviour slot, its
// flag word, an object flag word), which the module declares for the host.

#include <cstdint>
#include <memory>

#include "engine/world/Attribute.h"
#include "engine/world/Facade.h"
#include "engine/world/IInternalBehaviorOwner.h"
#include "engine/world/InternalInstance.h"

namespace GameCore {

class InternalBehaviorContainer : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalBehaviorContainer")
    GC_FACADE_WRAPPERS(InternalBehaviorContainer, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalBehaviorContainer, GameCore__InternalBehaviorContainer___InternalBehaviorContainer__107)

    /// A new engine container for the instance (a null instance crosses as null); owned.
    explicit InternalBehaviorContainer(std::shared_ptr<InternalInstance> instance) : InternalBehaviorContainer(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::Forward<void*>(gamecore::engine::GameCore__InternalBehaviorContainer__InternalBehaviorContainer__106, instance));
    }
    void Load(std::shared_ptr<IInternalBehaviorOwner> owner) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalBehaviorContainer__Load__108, Pointer(), owner);
    }
    void Activate() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalBehaviorContainer__Activate__109, Pointer()); }
    void Deactivate() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalBehaviorContainer__Deactivate__110, Pointer()); }
};

class BehaviorFlags : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.BehaviorFlags")
    GC_FACADE_WRAPPERS(BehaviorFlags, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(BehaviorFlags, GameCore__BehaviorFlags__294)
    GC_FACADE_FIELD(uint32_t, mBits, GameCore__BehaviorFlags__mBits__296, GameCore__BehaviorFlags__mBits__295)
};

class BehaviorSlot : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.BehaviorSlot")
    GC_FACADE_WRAPPERS(BehaviorSlot, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(BehaviorSlot, GameCore__BehaviorSlot__297)
    GC_FACADE_RECORD_FIELD(StringKey, mBehaviorChannel, GameCore__BehaviorSlot__mBehaviorChannel__299, GameCore__BehaviorSlot__mBehaviorChannel__298)
    GC_FACADE_RECORD_FIELD(StringKey, mBehaviorType, GameCore__BehaviorSlot__mBehaviorType__301, GameCore__BehaviorSlot__mBehaviorType__300)
    GC_FACADE_RECORD_FIELD(BehaviorFlags, mFlags, GameCore__BehaviorSlot__mFlags__303, GameCore__BehaviorSlot__mFlags__302)
};

class ObjFlags : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.ObjFlags")
    GC_FACADE_WRAPPERS(ObjFlags, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(ObjFlags, GameCore__ObjFlags__289)
    GC_FACADE_FIELD(uint32_t, mBits, GameCore__ObjFlags__mBits__291, GameCore__ObjFlags__mBits__290)
};

}  // namespace GameCore
