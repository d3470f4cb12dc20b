#pragma once
// Engine vectors: one kind for 3-vectors and one for 2-vectors, whichever facade class
// the module wraps them in.

#include "world/Objects.h"

namespace gchost {

struct HostVector3 final : HostObject {
    GCHOST_OBJECT_KIND("Vector3")
    float x = 0, y = 0, z = 0;
    HostVector3() = default;
    HostVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct HostVector2 final : HostObject {
    GCHOST_OBJECT_KIND("Vector2")
    float x = 0, y = 0;
    HostVector2() = default;
    HostVector2(float x_, float y_) : x(x_), y(y_) {}
};

/// A new vector the module owns (an engine function's result by copy).
HostVector3* NewVector3(float x, float y, float z);
HostVector3* FindVector3(void* pointer);

}  // namespace gchost

namespace gchost {

struct HostVector4 final : HostObject {
    GCHOST_OBJECT_KIND("Vector4")
    float x = 0, y = 0, z = 0, w = 0;
    HostVector4() = default;
    HostVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

/// A 4x4 matrix of rows; the elements lie row after row.
struct HostMatrix4 final : HostObject {
    GCHOST_OBJECT_KIND("Matrix4")
    float elements[16] = {};
};

/// A 3x3 matrix of rows; the elements lie row after row.
struct HostMatrix3 final : HostObject {
    GCHOST_OBJECT_KIND("Matrix3")
    float elements[9] = {};
};

}  // namespace gchost
