#pragma once
// GadgetToggle: what an entrant component does with one HUD gadget; Dispose also disables.

#include <cstdint>

#include "core/EnumName.h"

enum class GadgetToggle : uint32_t {
    Enable = 0x1,
    Disable = 0x2,
    Dispose = 0x6,
};

GC_ENUM_NAMES(GadgetToggle, "GadgetToggle", Enable, Disable, Dispose)
