#pragma once
// The engine's single-precision vectors: UMath.Vector2 and UMath.Vector3 hold an engine
// vector; GameCore.Math.Vector2 and GameCore.Math.Vector3 add the constructors that make a
// new one. Facades over attribute storage are unowned; copies the engine returns are owned.

#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace UMath {

class Vector3 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Vector3")
    GC_FACADE_WRAPPERS(Vector3, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Vector3, UMath__Vector3__887)

    GC_FACADE_FIELD(float, x, UMath__Vector3__x__889, UMath__Vector3__x__888)
    GC_FACADE_FIELD(float, y, UMath__Vector3__y__891, UMath__Vector3__y__890)
    GC_FACADE_FIELD(float, z, UMath__Vector3__z__893, UMath__Vector3__z__892)
    /// The engine's zero vector, unowned.
    static std::shared_ptr<Vector3> get_kZero() { return gamecore::Unowned<Vector3>(gamecore::engine::UMath__Vector3__kZero__895()); }
};

class Vector2 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Vector2")
    GC_FACADE_WRAPPERS(Vector2, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Vector2, UMath__Vector2__880)

    GC_FACADE_FIELD(float, x, UMath__Vector2__x__882, UMath__Vector2__x__881)
    GC_FACADE_FIELD(float, y, UMath__Vector2__y__884, UMath__Vector2__y__883)
    static std::shared_ptr<Vector2> get_kZero() { return gamecore::Unowned<Vector2>(gamecore::engine::UMath__Vector2__kZero__886()); }
};

}  // namespace UMath

namespace GameCore::Math {

class Vector3 : public UMath::Vector3 {
public:
    GC_CLASS_NAME("GameCore.Math.Vector3")
    GC_FACADE_WRAPPERS(Vector3, UMath::Vector3)
    GC_FACADE_RELEASE(Vector3, GameCore__Math__Vector3__528)

    Vector3() : Vector3(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Math__Vector3__Vector3__529()); }
    Vector3(float x, float y, float z) : Vector3(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Math__Vector3__Vector3__530(x, y, z));
    }
    explicit Vector3(const std::shared_ptr<UMath::Vector3>& other) : Vector3(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::Forward<void*>(gamecore::engine::GameCore__Math__Vector3__Vector3__531, other));
    }
    bool EqualTo(std::shared_ptr<Vector3> other) { return gamecore::Forward<bool>(gamecore::engine::GameCore__Math__Vector3__EqualTo__532, Pointer(), other); }
};

class Vector2 : public UMath::Vector2 {
public:
    GC_CLASS_NAME("GameCore.Math.Vector2")
    GC_FACADE_WRAPPERS(Vector2, UMath::Vector2)
    GC_FACADE_RELEASE(Vector2, GameCore__Math__Vector2__533)

    Vector2() : Vector2(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Math__Vector2__Vector2__534()); }
    Vector2(float x, float y) : Vector2(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Math__Vector2__Vector2__535(x, y));
    }
    bool EqualTo(std::shared_ptr<Vector2> other) { return gamecore::Forward<bool>(gamecore::engine::GameCore__Math__Vector2__EqualTo__537, Pointer(), other); }
};

}  // namespace GameCore::Math
