#pragma once
// Four-vectors and the 4x4 and 3x3 matrices as the engine exposes them. The module can only
// wrap objects the engine hands out: rows are read by copy (a new owned vector each time)
// and written by handing the engine the row vector's pointer. Nothing is cached and nothing
// is computed here.

#include <memory>

#include "engine/world/Facade.h"
#include "types/Vector3.h"

namespace UMath {

class Vector4 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Vector4")
    GC_FACADE_WRAPPERS(Vector4, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Vector4, UMath__Vector4__896)

    GC_FACADE_FIELD(float, x, UMath__Vector4__x__898, UMath__Vector4__x__897)
    GC_FACADE_FIELD(float, y, UMath__Vector4__y__900, UMath__Vector4__y__899)
    GC_FACADE_FIELD(float, z, UMath__Vector4__z__902, UMath__Vector4__z__901)
    GC_FACADE_FIELD(float, w, UMath__Vector4__w__904, UMath__Vector4__w__903)

    /// New unowned wrappers of the engine's constants at every read, never null.
    static std::shared_ptr<Vector4> get_kZero() { return gamecore::Over<Vector4>(gamecore::engine::UMath__Vector4__kZero__906()); }
    static std::shared_ptr<Vector4> get_kIdentity() { return gamecore::Over<Vector4>(gamecore::engine::UMath__Vector4__kIdentity__908()); }
};

class Matrix4 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Matrix4")
    GC_FACADE_WRAPPERS(Matrix4, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Matrix4, UMath__Matrix4__909)

    GC_FACADE_RECORD_FIELD(Vector4, v0, UMath__Matrix4__v0__913, UMath__Matrix4__v0__912)
    GC_FACADE_RECORD_FIELD(Vector4, v1, UMath__Matrix4__v1__915, UMath__Matrix4__v1__914)
    GC_FACADE_RECORD_FIELD(Vector4, v2, UMath__Matrix4__v2__917, UMath__Matrix4__v2__916)
    GC_FACADE_RECORD_FIELD(Vector4, v3, UMath__Matrix4__v3__919, UMath__Matrix4__v3__918)

    static std::shared_ptr<Matrix4> get_kZero() { return gamecore::Over<Matrix4>(gamecore::engine::UMath__Matrix4__kZero__921()); }
    static std::shared_ptr<Matrix4> get_kIdentity() { return gamecore::Over<Matrix4>(gamecore::engine::UMath__Matrix4__kIdentity__923()); }
    /// The address of the engine's element storage, unchanged.
    void* GetElements() { return gamecore::engine::UMath__Matrix4__GetElements__910(Pointer()); }
};

class Matrix3 : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("UMath.Matrix3")
    GC_FACADE_WRAPPERS(Matrix3, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Matrix3, UMath__Matrix3__924)

    GC_FACADE_RECORD_FIELD(Vector3, v0, UMath__Matrix3__v0__928, UMath__Matrix3__v0__927)
    GC_FACADE_RECORD_FIELD(Vector3, v1, UMath__Matrix3__v1__930, UMath__Matrix3__v1__929)
    GC_FACADE_RECORD_FIELD(Vector3, v2, UMath__Matrix3__v2__932, UMath__Matrix3__v2__931)

    static std::shared_ptr<Matrix3> get_kZero() { return gamecore::Over<Matrix3>(gamecore::engine::UMath__Matrix3__kZero__934()); }
    static std::shared_ptr<Matrix3> get_kIdentity() { return gamecore::Over<Matrix3>(gamecore::engine::UMath__Matrix3__kIdentity__936()); }
    void* GetElements() { return gamecore::engine::UMath__Matrix3__GetElements__925(Pointer()); }
};

}  // namespace UMath
