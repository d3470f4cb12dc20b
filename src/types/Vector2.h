/*
 * Wraps two-float vectors that live in the engine: each component read or write passes Pointer()
 * to an engine call, and no component is kept on this side. The UMath class gives component access
 * and the zero vector; the class derived from it creates engine vectors and compares them. The tag
 * passed at construction settles ownership, and each destructor hands ReleaseWith the engine
 * function of its own class.
 */
#pragma once
// Two-component engine vectors (screen points), mirroring the three-component ones.

#include <memory>

#include "core/ExposedCommonBase.h"

namespace UMath {

class Vector2 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Vector2")
    GC_FACADE_WRAPPERS(Vector2, Vornic::ExposedCommonBase)
    ~Vector2() override { ReleaseWith(gamecore::engine::UMath__Vector2__880); }

    [[nodiscard]] float get_x() const { return gamecore::engine::UMath__Vector2__x__882(Pointer()); }
    void set_x(float value) { gamecore::engine::UMath__Vector2__x__881(Pointer(), value); }
    [[nodiscard]] float get_y() const { return gamecore::engine::UMath__Vector2__y__884(Pointer()); }
    void set_y(float value) { gamecore::engine::UMath__Vector2__y__883(Pointer(), value); }

    /// A new unowned wrapper of the engine's zero vector at every read, never null.
    static std::shared_ptr<Vector2> get_kZero() {
        return std::make_shared<Vector2>(Vornic::ExposeTag_InitUnowned{}, gamecore::engine::UMath__Vector2__kZero__886());
    }
};

}  // namespace UMath

namespace GameCore::Math {

class Vector2 : public UMath::Vector2 {
public:
    GC_CLASS_NAME("GameCore.Math.Vector2")
    GC_FACADE_WRAPPERS(Vector2, UMath::Vector2)
    ~Vector2() override { ReleaseWith(gamecore::engine::GameCore__Math__Vector2__533); }

    // Delegates to the tag constructor first, so the wrapper is already complete when the engine
    // call runs: an exception from the body still runs the destructor.
    Vector2() : Vector2(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Math__Vector2__Vector2__534()); }
    Vector2(float x, float y) : Vector2(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Math__Vector2__Vector2__535(x, y));
    }
    // A null argument reaches the engine as a null pointer instead of being dereferenced here.
    explicit Vector2(const std::shared_ptr<UMath::Vector2>& other) : Vector2(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Math__Vector2__Vector2__536(other ? other->Pointer() : nullptr));
    }

    // The comparison is left entirely to the engine, a null argument included.
    [[nodiscard]] bool EqualTo(const std::shared_ptr<UMath::Vector2>& other) const {
        return gamecore::EngineBool(gamecore::engine::GameCore__Math__Vector2__EqualTo__537(Pointer(), other ? other->Pointer() : nullptr));
    }
};

}  // namespace GameCore::Math
