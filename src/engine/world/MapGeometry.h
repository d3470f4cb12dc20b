#pragma once
// Small engine records with named fields: barrier entries of an event layout, string
// hashes and the map's curves, points, triangles and regions. Every accessor is one engine
// call; UInt16 fields travel zero-extended in 32 bits and read back as their low 16 bits.

#include <cstdint>
#include <string>

#include "engine/world/Facade.h"
#include "types/Enum5.h"

/// A UInt16 field: low 16 bits of the engine's answer; the value zero-extended on the way in.
#define GC_FACADE_UINT16_FIELD(Field, GetSlot, SetSlot)                                                              \
    uint16_t get_##Field() { return static_cast<uint16_t>(::gamecore::engine::GetSlot(Pointer()) & 0xFFFFu); }       \
    void set_##Field(uint16_t value) { ::gamecore::engine::SetSlot(Pointer(), static_cast<uint32_t>(value)); }

class IndexedBarrierName : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("IndexedBarrierName")
    GC_FACADE_WRAPPERS(IndexedBarrierName, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(IndexedBarrierName, IndexedBarrierName__846)
    GC_FACADE_FIELD(int32_t, mIndex, IndexedBarrierName__mIndex__848, IndexedBarrierName__mIndex__847)

    /// The magnitude of an index (the barrier's number), computed in 64 bits so that the
    /// smallest 32-bit index gives 2147483648 instead of overflowing.
    static int64_t BarrierNumber(int32_t index) { return index < 0 ? -static_cast<int64_t>(index) : static_cast<int64_t>(index); }
};

class GStringHash : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GStringHash")
    GC_FACADE_WRAPPERS(GStringHash, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GStringHash, GStringHash__849)
    GC_FACADE_FIELD(uint32_t, hash, GStringHash__hash__851, GStringHash__hash__850)
};

class GMapCurvePoint : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GMapCurvePoint")
    GC_FACADE_WRAPPERS(GMapCurvePoint, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GMapCurvePoint, GMapCurvePoint__841)
    GC_FACADE_FIELD(float, mX, GMapCurvePoint__mX__843, GMapCurvePoint__mX__842)
    GC_FACADE_FIELD(float, mY, GMapCurvePoint__mY__845, GMapCurvePoint__mY__844)
};

class GMapCurve : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GMapCurve")
    GC_FACADE_WRAPPERS(GMapCurve, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GMapCurve, GMapCurve__852)
    GC_FACADE_UINT16_FIELD(mPointStart, GMapCurve__mPointStart__854, GMapCurve__mPointStart__853)
    GC_FACADE_UINT16_FIELD(mPointCount, GMapCurve__mPointCount__856, GMapCurve__mPointCount__855)
};

class GMapCurveRef : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GMapCurveRef")
    GC_FACADE_WRAPPERS(GMapCurveRef, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GMapCurveRef, GMapCurveRef__857)
    GC_FACADE_UINT16_FIELD(mCurveIndex, GMapCurveRef__mCurveIndex__859, GMapCurveRef__mCurveIndex__858)
    GC_FACADE_UINT16_FIELD(mFlags, GMapCurveRef__mFlags__861, GMapCurveRef__mFlags__860)
};

class GMapTriangle : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GMapTriangle")
    GC_FACADE_WRAPPERS(GMapTriangle, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GMapTriangle, GMapTriangle__862)
    GC_FACADE_UINT16_FIELD(mPoint0, GMapTriangle__mPoint0__864, GMapTriangle__mPoint0__863)
    GC_FACADE_UINT16_FIELD(mPoint1, GMapTriangle__mPoint1__866, GMapTriangle__mPoint1__865)
    GC_FACADE_UINT16_FIELD(mPoint2, GMapTriangle__mPoint2__868, GMapTriangle__mPoint2__867)
};

class GMapRegionInfo : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GMapRegionInfo")
    GC_FACADE_WRAPPERS(GMapRegionInfo, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GMapRegionInfo, GMapRegionInfo__869)
    /// A null name pointer reads as a null text; a null text given is the null-reference error.
    GC_FACADE_FIELD(gamecore::NullableString, mName, GMapRegionInfo__mName__871, GMapRegionInfo__mName__870)
    GC_FACADE_UINT16_FIELD(mCurveStart, GMapRegionInfo__mCurveStart__873, GMapRegionInfo__mCurveStart__872)
    GC_FACADE_UINT16_FIELD(mCurveCount, GMapRegionInfo__mCurveCount__875, GMapRegionInfo__mCurveCount__874)
    GC_FACADE_UINT16_FIELD(mTriangleStart, GMapRegionInfo__mTriangleStart__877, GMapRegionInfo__mTriangleStart__876)
    GC_FACADE_UINT16_FIELD(mTriangleCount, GMapRegionInfo__mTriangleCount__879, GMapRegionInfo__mTriangleCount__878)
};
