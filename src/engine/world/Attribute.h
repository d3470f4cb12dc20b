#pragma once
// GameCore.Attribute: a handle on one attribute of a record (the module reads only the
// length of array attributes). GameCore.StringKey: a text-named value whose 32-bit key is
// the id hash of its text.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace GameCore {

class Attribute : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Attribute")
    GC_FACADE_WRAPPERS(Attribute, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Attribute, GameCore__Attribute__0)

    bool IsValid() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Attribute__IsValid__1, Pointer()); }
    bool IsInherited() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Attribute__IsInherited__2, Pointer()); }
    bool IsMutable() { return gamecore::Forward<bool>(gamecore::engine::GameCore__Attribute__IsMutable__3, Pointer()); }
    uint32_t GetKey() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__Attribute__GetKey__4, Pointer()); }
    uint32_t GetSize() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__Attribute__GetSize__6, Pointer()); }
    uint32_t GetLength() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__Attribute__GetLength__7, Pointer()); }
    bool SetLength(uint32_t length) { return gamecore::Forward<bool>(gamecore::engine::GameCore__Attribute__SetLength__8, Pointer(), length); }
    /// The engine handle's own release operation (not the facade's finalisation).
    void Release() { gamecore::Forward<void>(gamecore::engine::GameCore__Attribute__Release__9, Pointer()); }
};

class StringKey : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.StringKey")
    GC_FACADE_WRAPPERS(StringKey, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(StringKey, GameCore__StringKey__292)

    uint32_t GetKey() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__StringKey__GetKey__293, Pointer()); }
};

}  // namespace GameCore
