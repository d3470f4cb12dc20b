/*
 * Wraps two kinds of engine object made from a name: one is closed by an explicit End, the other
 * takes float samples through Record. Each constructor first delegates to the tagged form, then
 * has the engine make the object and adopts its pointer, which later calls pass as their first
 * argument.
 */
#pragma once
// Profiling: a named scope ended explicitly, and a named recorder of samples. For the
// host; no module caller.

#include "core/Text.h"
#include "engine/world/Facade.h"

namespace GameCore {

class InternalProfile : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalProfile")
    GC_FACADE_WRAPPERS(InternalProfile, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalProfile, GameCore__InternalProfile__273)

    explicit InternalProfile(gamecore::NullableString name) : InternalProfile(Vornic::ExposeTag_NoInitOwned{}) {
        // The delegated constructor has finished by now, so if this line throws, the destructor
        // still runs, on a wrapper that has adopted no pointer.
        AdoptPointer(gamecore::Forward<void*>(gamecore::engine::GameCore__InternalProfile__InternalProfile__274, name));
    }
    void End() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalProfile__End__275, Pointer()); }
};

class InternalTickKeeper : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalTickKeeper")
    GC_FACADE_WRAPPERS(InternalTickKeeper, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalTickKeeper, GameCore__InternalTickKeeper__276)

    explicit InternalTickKeeper(gamecore::NullableString name) : InternalTickKeeper(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::Forward<void*>(gamecore::engine::GameCore__InternalTickKeeper__InternalTickKeeper__277, name));
    }
    void Record(float value) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalTickKeeper__Record__278, Pointer(), value); }
};

}  // namespace GameCore
