#pragma once
// TriggerType: the shape of a gameplay trigger volume.

#include <cstdint>

#include "core/EnumName.h"

enum class TriggerType : int32_t {
    Unknown = 0,
    Cylinder = 1,
    Box = 2,
    Plane = 3,
};

GC_ENUM_NAMES(TriggerType, "TriggerType", Unknown, Cylinder, Box, Plane)
