#pragma once
// Three-component engine vectors. UMath::Vector3 reads and writes the components and gives
// the engine's zero vector; GameCore::Math::Vector3 adds the constructors that make new
// engine vectors and the engine's equality test. Nothing is cached: every component access
// is one engine call.

#include <memory>

#include "core/ExposedCommonBase.h"

namespace UMath {

class Vector3 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Vector3")
    GC_FACADE_WRAPPERS(Vector3, Vornic::ExposedCommonBase)
    ~Vector3() override { ReleaseWith(gamecore::engine::UMath__Vector3__887); }

    [[nodiscard]] float get_x() const { return gamecore::engine::UMath__Vector3__x__889(Pointer()); }
    void set_x(float value) { gamecore::engine::UMath__Vector3__x__888(Pointer(), value); }
    [[nodiscard]] float get_y() const { return gamecore::engine::UMath__Vector3__y__891(Pointer()); }
    void set_y(float value) { gamecore::engine::UMath__Vector3__y__890(Pointer(), value); }
    [[nodiscard]] float get_z() const { return gamecore::engine::UMath__Vector3__z__893(Pointer()); }
    void set_z(float value) { gamecore::engine::UMath__Vector3__z__892(Pointer(), value); }

    /// A new unowned wrapper of the engine's zero vector at every read, never null (even
    /// around a null pointer).
    static std::shared_ptr<Vector3> get_kZero() {
        return std::make_shared<Vector3>(Vornic::ExposeTag_InitUnowned{}, gamecore::engine::UMath__Vector3__kZero__895());
    }
};

}  // namespace UMath

namespace GameCore::Math {

class Vector3 : public UMath::Vector3 {
public:
    GC_CLASS_NAME("GameCore.Math.Vector3")
    GC_FACADE_WRAPPERS(Vector3, UMath::Vector3)
    ~Vector3() override { ReleaseWith(gamecore::engine::GameCore__Math__Vector3__528); }

    /// A new engine vector with the engine's initial contents; owned.
    Vector3() : Vector3(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Math__Vector3__Vector3__529()); }
    /// A new engine vector with these components; owned.
    Vector3(float x, float y, float z) : Vector3(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Math__Vector3__Vector3__530(x, y, z));
    }
    /// A new engine vector with the other's components (null crosses as a null pointer); owned.
    explicit Vector3(const std::shared_ptr<UMath::Vector3>& other) : Vector3(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Math__Vector3__Vector3__531(other ? other->Pointer() : nullptr));
    }

    /// A new engine vector with the other's components, made in the caller's frame; owned.
    static Vector3 CopyLocal(const UMath::Vector3& other) {
        return Vector3(Vornic::ExposeTag_InitOwned{}, gamecore::engine::GameCore__Math__Vector3__Vector3__531(other.Pointer()));
    }
    /// The engine's equality of the two vectors.
    [[nodiscard]] bool EqualTo(const std::shared_ptr<UMath::Vector3>& other) const {
        return gamecore::EngineBool(gamecore::engine::GameCore__Math__Vector3__EqualTo__532(Pointer(), other ? other->Pointer() : nullptr));
    }
};

}  // namespace GameCore::Math
