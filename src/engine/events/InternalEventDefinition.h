/*
 * Gives typed access to the engine's event definitions and to a cursor that yields them. Calls
 * pass the facade's Pointer() to a matching engine function, so answers come from the engine at
 * the time of the call. To visit definitions, test the cursor with IsValid, take the current one
 * with GetEvent, then move on with Advance. Objects that come back are wrapped unowned, so
 * dropping a wrapper leaves the engine's object alone.
 */
#pragma once
// The engine's catalogue of enterable events: the repository, one definition (a world
// instance with an event id, a position and a rotation) and the engine's cursor over
// definitions. Every facade is unowned; nothing is cached.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"
#include "engine/world/IInternalBehaviorOwner.h"
#include "engine/world/InternalInstance.h"
#include "types/Vector3.h"

namespace GameCore {

class InternalEventDefinition : public InternalInstance {
public:
    GC_CLASS_NAME("GameCore.InternalEventDefinition")
    GC_FACADE_WRAPPERS(InternalEventDefinition, InternalInstance)
    GC_FACADE_RELEASE(InternalEventDefinition, GameCore__InternalEventDefinition__144)

    uint32_t GetEventId() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalEventDefinition__GetEventId__145, Pointer()); }
    int32_t GetEventType() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventDefinition__GetEventType__146, Pointer()); }
    // This and the mode variant below return a 32-bit integer, not text; turning it into words is
    // left to the caller.
    int32_t EventLocalization() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventDefinition__EventLocalization__147, Pointer());
    }
    int32_t EventModeLocalization() {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventDefinition__EventModeLocalization__148, Pointer());
    }
    // The two tier limits come from separate engine calls, and nothing here checks that the
    // minimum is not above the maximum.
    int32_t GetMinTier() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventDefinition__GetMinTier__149, Pointer()); }
    int32_t GetMaxTier() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventDefinition__GetMaxTier__150, Pointer()); }
    int32_t GetEffectHash() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventDefinition__GetEffectHash__151, Pointer()); }
    /// The engine's vector, unowned; null stays null.
    std::shared_ptr<Math::Vector3> GetPosition() {
        // The engine function is called directly because its raw pointer has to be wrapped by
        // Unowned.
        return gamecore::Unowned<Math::Vector3>(gamecore::engine::GameCore__InternalEventDefinition__GetPosition__152(Pointer()));
    }
    float GetRotation() { return gamecore::Forward<float>(gamecore::engine::GameCore__InternalEventDefinition__GetRotation__153, Pointer()); }
    float GetRadius() { return gamecore::Forward<float>(gamecore::engine::GameCore__InternalEventDefinition__GetRadius__154, Pointer()); }
    // Overrides the InternalInstance operation, so a call through the base type on this wrapper
    // uses the definition's own engine function.
    std::shared_ptr<IInternalBehaviorOwner> BehaviorOwner() override {
        return gamecore::Unowned<IInternalBehaviorOwner>(gamecore::engine::GameCore__InternalEventDefinition__BehaviorOwner__155(Pointer()));
    }
};

class InternalEventDefinitionIterator : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalEventDefinitionIterator")
    GC_FACADE_WRAPPERS(InternalEventDefinitionIterator, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalEventDefinitionIterator, GameCore__InternalEventDefinitionIterator__156)

    void Advance() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalEventDefinitionIterator__Advance__157, Pointer()); }
    bool IsValid() { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalEventDefinitionIterator__IsValid__158, Pointer()); }
    // Wraps the engine's pointer without taking ownership. To tell whether two results are the
    // same definition, compare their engine pointers or event ids, not the shared_ptr values.
    std::shared_ptr<InternalEventDefinition> GetEvent() {
        return gamecore::Unowned<InternalEventDefinition>(gamecore::engine::GameCore__InternalEventDefinitionIterator__GetEvent__159(Pointer()));
    }
};

}  // namespace GameCore
