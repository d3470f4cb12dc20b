// Vectors and the render-to-simulation conversion.

#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

// Makes, copies, compares and edits two- and three-component vectors that callers hold as opaque
// pointers. The vectors live in the world's object store, and each use looks the pointer up there
// by type before touching a component. When the lookup finds nothing, setters do nothing,
// component getters answer 0, copies start from a default vector and comparisons answer false.
// Operations that yield a vector make a new object, except the two zero constants, which are made
// once and shared.
HostVector3* NewVector3(float x, float y, float z) { return TheWorld().objects.Make<HostVector3>(x, y, z); }
HostVector3* FindVector3(void* pointer) { return TheWorld().objects.Get<HostVector3>(pointer); }

namespace {
HostVector2* FindVector2(void* pointer) { return TheWorld().objects.Get<HostVector2>(pointer); }

// Permanent vectors (the zero constants) are never released.
template <typename T>
void ReleaseVector(void* self) {
    TheWorld().objects.ReleaseUnlessPermanent<T>(self);
}
}  // namespace

namespace engine {

// Render coordinates are (x, y, z) with z up; simulation coordinates have y up and are
// (-x, z, y). A heading is in radians about the vertical: its simulation direction is
// (-sin h, 0, cos h), level, 0 facing simulation +z.
void GameCore__Math__CoordSys__525(void*) {}
// The input is left as it is and the result is a new vector. An unknown input gives null, not a
// zero vector, so a caller can tell a failed conversion from the origin.
void* GameCore__Math__CoordSys__RenderToSim__526(void* vector) {
    HostVector3* v = FindVector3(vector);
    if (v == nullptr) return nullptr;
    // Render (1, 2, 3) becomes simulation (-1, 3, 2). The mapping is its own inverse: applied
    // again, it gives back (1, 2, 3).
    return NewVector3(-v->x, v->z, v->y);
}
void* GameCore__Math__CoordSys__Vector3Make__527(float heading) {
    // Heading 0 gives (0, 0, 1), and a quarter turn, pi/2, gives about (-1, 0, 0). The result has
    // unit length up to rounding.
    return NewVector3(-std::sin(heading), 0.0f, std::cos(heading));
}

void GameCore__Math__Vector3__528(void* self) { ReleaseVector<HostVector3>(self); }
void* GameCore__Math__Vector3__Vector3__529() { return NewVector3(0, 0, 0); }
void* GameCore__Math__Vector3__Vector3__530(float x, float y, float z) { return NewVector3(x, y, z); }
void* GameCore__Math__Vector3__Vector3__531(void* other) {
    HostVector3* v = FindVector3(other);
    return v ? NewVector3(v->x, v->y, v->z) : NewVector3(0, 0, 0);
}
uint8_t GameCore__Math__Vector3__EqualTo__532(void* self, void* other) {
    HostVector3* a = FindVector3(self);
    HostVector3* b = FindVector3(other);
    // The comparison is exact, without tolerance, so values that differ only by rounding are
    // unequal. Two pointers that both fail the lookup are unequal too.
    return a && b && a->x == b->x && a->y == b->y && a->z == b->z;
}

void GameCore__Math__Vector2__533(void* self) { ReleaseVector<HostVector2>(self); }
void* GameCore__Math__Vector2__Vector2__534() { return TheWorld().objects.Make<HostVector2>(); }
void* GameCore__Math__Vector2__Vector2__535(float x, float y) { return TheWorld().objects.Make<HostVector2>(x, y); }
void* GameCore__Math__Vector2__Vector2__536(void* other) {
    HostVector2* v = FindVector2(other);
    return v ? TheWorld().objects.Make<HostVector2>(v->x, v->y) : TheWorld().objects.Make<HostVector2>();
}
uint8_t GameCore__Math__Vector2__EqualTo__537(void* self, void* other) {
    HostVector2* a = FindVector2(self);
    HostVector2* b = FindVector2(other);
    return a && b && a->x == b->x && a->y == b->y;
}

void UMath__Vector2__880(void* self) { ReleaseVector<HostVector2>(self); }
void UMath__Vector2__x__881(void* self, float value) {
    if (auto* v = FindVector2(self)) v->x = value;
}
float UMath__Vector2__x__882(void* self) {
    auto* v = FindVector2(self);
    return v ? v->x : 0.0f;
}
void UMath__Vector2__y__883(void* self, float value) {
    if (auto* v = FindVector2(self)) v->y = value;
}
float UMath__Vector2__y__884(void* self) {
    auto* v = FindVector2(self);
    return v ? v->y : 0.0f;
}
void* UMath__Vector2__kZero__886() {
    // A reference to the world's slot, so the assignment below stores the new constant there for
    // later calls.
    void*& zero = TheWorld().zeroVector2;
    // Made on first use and permanent, so a holder that releases it like an ordinary vector does
    // not leave the cached pointer dangling.
    if (zero == nullptr) zero = TheWorld().objects.MakePermanent<HostVector2>();
    return zero;
}

void UMath__Vector3__887(void* self) { ReleaseVector<HostVector3>(self); }
void UMath__Vector3__x__888(void* self, float value) {
    if (auto* v = FindVector3(self)) v->x = value;
}
float UMath__Vector3__x__889(void* self) {
    auto* v = FindVector3(self);
    return v ? v->x : 0.0f;
}
void UMath__Vector3__y__890(void* self, float value) {
    if (auto* v = FindVector3(self)) v->y = value;
}
float UMath__Vector3__y__891(void* self) {
    auto* v = FindVector3(self);
    return v ? v->y : 0.0f;
}
void UMath__Vector3__z__892(void* self, float value) {
    if (auto* v = FindVector3(self)) v->z = value;
}
float UMath__Vector3__z__893(void* self) {
    auto* v = FindVector3(self);
    return v ? v->z : 0.0f;
}
void* UMath__Vector3__kZero__895() {
    void*& zero = TheWorld().zeroVector3;
    if (zero == nullptr) zero = TheWorld().objects.MakePermanent<HostVector3>();
    return zero;
}

}  // namespace engine
}  // namespace gchost
