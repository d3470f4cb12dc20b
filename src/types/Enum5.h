#pragma once
// Enum5: flag bits of a map-curve reference: the curve is walked in reverse.

#include <cstdint>

#include "core/EnumName.h"

enum class Enum5 : uint32_t {
    kFlag_Reversed = 0x1,
};

GC_ENUM_NAMES(Enum5, "Enum5", kFlag_Reversed)
