#pragma once
// Enum2: route limits: the most checkpoints, path points and alternate points.

#include <cstdint>

#include "core/EnumName.h"

enum class Enum2 : int32_t {
    kMaxCheckpoints = 16,
    kMaxPathPoints = 18,
    kMaxAlternatePoints = 32,
};

GC_ENUM_NAMES(Enum2, "Enum2", kMaxCheckpoints, kMaxPathPoints, kMaxAlternatePoints)
