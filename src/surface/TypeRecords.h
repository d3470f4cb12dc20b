#pragma once
// Every exposed type's record, declared once for the family translation units (rows/*.cpp),
// which define them, and for the registration, which lists them. kBase_<Id> is the address
// a derived type's record names as its base; kBase_None is null.

#include "gamecore/abi.h"

namespace gamecore::surface::rows {

inline constexpr const GcTypeRecord* kBase_None = nullptr;

#define GC_TYPE(Id, Class, Base) \
    extern const GcTypeRecord kType_##Id; \
    inline constexpr const GcTypeRecord* kBase_##Id = &kType_##Id;
#define GC_NAMED(Id, Name, Base) \
    extern const GcTypeRecord kType_##Id; \
    inline constexpr const GcTypeRecord* kBase_##Id = &kType_##Id;
#include "surface/RowDefaults.h"

#include "surface/All.inc"
#include "surface/Undef.h"

}  // namespace gamecore::surface::rows
