#pragma once
// HudToggle: what an entrant component does with the event's HUD gadgets; Dispose also disables.

#include <cstdint>

#include "core/EnumName.h"

enum class HudToggle : uint32_t {
    Enable = 0x1,
    Disable = 0x2,
    Dispose = 0x6,
};

GC_ENUM_NAMES(HudToggle, "HudToggle", Enable, Disable, Dispose)
