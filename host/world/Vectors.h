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
