// Four-vectors and the 4x4 and 3x3 matrices: rows are read by copy and written from a
// row vector; the zero and identity constants are kept for the whole run.

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// These three lookups turn a raw pointer from the module into a typed object. The functions below
// treat a null answer as no object: a getter returns 0 or null and a setter does nothing.
HostVector4* Vector4(void* p) { return TheWorld().objects.Get<HostVector4>(p); }
HostMatrix4* Matrix4(void* p) { return TheWorld().objects.Get<HostMatrix4>(p); }
HostMatrix3* Matrix3(void* p) { return TheWorld().objects.Get<HostMatrix3>(p); }

// Makes the constant on first use and hands out that same object afterwards. The slot is taken by
// reference so that the new pointer is written back to the world's state.
template <typename T>
void* Constant(void*& slot, bool identity) {
    if (slot == nullptr) {
        // Nothing here clears the object: only ones are written below, so the zero constants rely
        // on a new object starting at zero.
        T* object = TheWorld().objects.MakePermanent<T>();
        // The choice is made at compile time because a four-vector is filled by its named w member
        // and a matrix through its elements array.
        if constexpr (std::is_same_v<T, HostVector4>) {
            if (identity) object->w = 1.0f;  // the identity four-vector: (0, 0, 0, 1)
        } else if (identity) {
            constexpr int n = std::is_same_v<T, HostMatrix4> ? 4 : 3;
            // The diagonal of an n by n matrix lies at i * n + i: elements 0, 5, 10 and 15 for n =
            // 4, and 0, 4 and 8 for n = 3.
            for (int i = 0; i < n; ++i) object->elements[i * n + i] = 1.0f;
        }
        // The slot is filled last, once the values are in place.
        slot = object;
    }
    return slot;
}

// Release used by all three types. The module may release a constant like any other object, so a
// permanent one is left alone; otherwise the slot would keep pointing at a released object.
template <typename T>
void ReleaseUnlessPermanent(void* self) {
    if (self != nullptr && TheWorld().objects.IsPermanent(self)) return;
    TheWorld().objects.Release<T>(self);
}

void* Row4(void* self, int row) {
    HostMatrix4* m = Matrix4(self);
    if (m == nullptr) return nullptr;
    // Rows lie one after another, four floats each: row 2 is elements 8 to 11. The callers pass 0
    // to 3, and no range check is made.
    const float* r = &m->elements[row * 4];
    // Each read makes a new vector, so changing it does not change the matrix; SetRow4 is needed
    // to write it back.
    return TheWorld().objects.Make<HostVector4>(r[0], r[1], r[2], r[3]);
}
void SetRow4(void* self, int row, void* vector) {
    HostMatrix4* m = Matrix4(self);
    HostVector4* v = Vector4(vector);
    // Both lookups must succeed before anything is written, so a row is replaced whole or not at
    // all.
    if (m == nullptr || v == nullptr) return;
    float* r = &m->elements[row * 4];
    r[0] = v->x, r[1] = v->y, r[2] = v->z, r[3] = v->w;
}
void* Row3(void* self, int row) {
    HostMatrix3* m = Matrix3(self);
    if (m == nullptr) return nullptr;
    // Here a row is three floats, so row 2 is elements 6 to 8.
    const float* r = &m->elements[row * 3];
    return NewVector3(r[0], r[1], r[2]);
}
void SetRow3(void* self, int row, void* vector) {
    HostMatrix3* m = Matrix3(self);
    HostVector3* v = FindVector3(vector);
    if (m == nullptr || v == nullptr) return;
    float* r = &m->elements[row * 3];
    r[0] = v->x, r[1] = v->y, r[2] = v->z;
}
}  // namespace

namespace engine {

void UMath__Vector4__896(void* self) { ReleaseUnlessPermanent<HostVector4>(self); }
void UMath__Vector4__x__897(void* self, float value) {
    if (auto* v = Vector4(self)) v->x = value;
}
float UMath__Vector4__x__898(void* self) {
    auto* v = Vector4(self);
    // A missing vector reads as 0, which a caller cannot tell from a stored 0.
    return v ? v->x : 0.0f;
}
void UMath__Vector4__y__899(void* self, float value) {
    if (auto* v = Vector4(self)) v->y = value;
}
float UMath__Vector4__y__900(void* self) {
    auto* v = Vector4(self);
    return v ? v->y : 0.0f;
}
void UMath__Vector4__z__901(void* self, float value) {
    if (auto* v = Vector4(self)) v->z = value;
}
float UMath__Vector4__z__902(void* self) {
    auto* v = Vector4(self);
    return v ? v->z : 0.0f;
}
void UMath__Vector4__w__903(void* self, float value) {
    if (auto* v = Vector4(self)) v->w = value;
}
float UMath__Vector4__w__904(void* self) {
    auto* v = Vector4(self);
    return v ? v->w : 0.0f;
}
// All callers share this one object, so a write through the setters above would be seen by every
// later user of the constant.
void* UMath__Vector4__kZero__906() { return Constant<HostVector4>(TheWorld().moving.zeroVector4, false); }
void* UMath__Vector4__kIdentity__908() { return Constant<HostVector4>(TheWorld().moving.identityVector4, true); }

void UMath__Matrix4__909(void* self) { ReleaseUnlessPermanent<HostMatrix4>(self); }
void* UMath__Matrix4__GetElements__910(void* self) {
    HostMatrix4* m = Matrix4(self);
    // Points into the matrix itself, unlike the row getters: writes through it change the matrix,
    // and it must not be used after the matrix is released.
    return m ? m->elements : nullptr;
}
void UMath__Matrix4__v0__912(void* self, void* row) { SetRow4(self, 0, row); }
void* UMath__Matrix4__v0__913(void* self) { return Row4(self, 0); }
void UMath__Matrix4__v1__914(void* self, void* row) { SetRow4(self, 1, row); }
void* UMath__Matrix4__v1__915(void* self) { return Row4(self, 1); }
void UMath__Matrix4__v2__916(void* self, void* row) { SetRow4(self, 2, row); }
void* UMath__Matrix4__v2__917(void* self) { return Row4(self, 2); }
void UMath__Matrix4__v3__918(void* self, void* row) { SetRow4(self, 3, row); }
void* UMath__Matrix4__v3__919(void* self) { return Row4(self, 3); }
void* UMath__Matrix4__kZero__921() { return Constant<HostMatrix4>(TheWorld().moving.zeroMatrix4, false); }
void* UMath__Matrix4__kIdentity__923() { return Constant<HostMatrix4>(TheWorld().moving.identityMatrix4, true); }

void UMath__Matrix3__924(void* self) { ReleaseUnlessPermanent<HostMatrix3>(self); }
void* UMath__Matrix3__GetElements__925(void* self) {
    HostMatrix3* m = Matrix3(self);
    return m ? m->elements : nullptr;
}
void UMath__Matrix3__v0__927(void* self, void* row) { SetRow3(self, 0, row); }
void* UMath__Matrix3__v0__928(void* self) { return Row3(self, 0); }
void UMath__Matrix3__v1__929(void* self, void* row) { SetRow3(self, 1, row); }
void* UMath__Matrix3__v1__930(void* self) { return Row3(self, 1); }
void UMath__Matrix3__v2__931(void* self, void* row) { SetRow3(self, 2, row); }
void* UMath__Matrix3__v2__932(void* self) { return Row3(self, 2); }
void* UMath__Matrix3__kZero__934() { return Constant<HostMatrix3>(TheWorld().moving.zeroMatrix3, false); }
void* UMath__Matrix3__kIdentity__936() { return Constant<HostMatrix3>(TheWorld().moving.identityMatrix3, true); }

}  // namespace engine
}  // namespace gchost
