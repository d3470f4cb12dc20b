#pragma once
// Skills.PerfectStart: the outcome of a perfect-start attempt. A scoring state holds 0xFFFFFFFF until an attempt is
// recorded, and that value reaches the arbitration record unchanged.

#include <cstdint>

#include "core/EnumName.h"

namespace Skills {

enum class PerfectStart : uint32_t {
    kPerfectStart_Fail = 0,
    kPerfectStart_Success = 1,
};

}  // namespace Skills

GC_ENUM_NAMES(Skills::PerfectStart, "Skills.PerfectStart", kPerfectStart_Fail, kPerfectStart_Success)
