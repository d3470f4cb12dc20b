#pragma once
// FLASHER_ALIGNMENT: the vertical placement of a front-end flasher.

#include <cstdint>

#include "core/EnumName.h"

enum class FLASHER_ALIGNMENT : int32_t {
    FLASHER_ALIGN_TOP = 0,
    FLASHER_ALIGN_MIDDLE = 1,
    FLASHER_ALIGN_BOTTOM = 2,
};

GC_ENUM_NAMES(FLASHER_ALIGNMENT, "FLASHER_ALIGNMENT", FLASHER_ALIGN_TOP, FLASHER_ALIGN_MIDDLE, FLASHER_ALIGN_BOTTOM)
