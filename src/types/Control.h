#pragma once
// Control: how the engine's override of a vehicle's controls is set.

#include <cstdint>

#include "core/EnumName.h"

enum class Control : int32_t {
    Coast = 0,
    Stop = 1,
    Release = 2,
};

GC_ENUM_NAMES(Control, "Control", Coast, Stop, Release)
