#pragma once
// eOpponentPerformance: the performance level of artificial opponents, between its two bounds.

#include <cstdint>

#include "core/EnumName.h"

enum class eOpponentPerformance : int32_t {
    eOpponentPerformance_MIN = 0,
    DISABLED = 1,
    MIN_PERFORMANCE = 2,
    MAX_PERFORMANCE = 3,
    eOpponentPerformance_MAX = 4,
};

GC_ENUM_NAMES(eOpponentPerformance, "eOpponentPerformance",
              eOpponentPerformance_MIN, DISABLED, MIN_PERFORMANCE, MAX_PERFORMANCE, eOpponentPerformance_MAX)
