/*
 * Route results as bits of a uint32_t: zero means that no flag is set, so test it with ==, not &;
 * 0x4 has no enumerator.
 */
#pragma once
// Enum3: route flags.

#include <cstdint>

#include "core/EnumName.h"

enum class Enum3 : uint32_t {
    kRouteFlags_OK = 0x0,
    kRouteFlags_NoRoute = 0x1,
    kRouteFlags_ShorcutInFirstLeg = 0x2,
    kRouteFlags_CantTakeShortcut = 0x8,
};

GC_ENUM_NAMES(Enum3, "Enum3",
              kRouteFlags_OK, kRouteFlags_NoRoute, kRouteFlags_ShorcutInFirstLeg, kRouteFlags_CantTakeShortcut)
