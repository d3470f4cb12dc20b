#pragma once
// EffectType: the visual effects the engine can trigger.

#include <cstdint>

#include "core/EnumName.h"

enum class EffectType : int32_t {
    ENTER_ENGAGE_TRIGGER = 0,
    ENTER_COP_PURSUIT = 1,
    COP_DESTROYED = 2,
    TRAFFIC_DESTROYED = 3,
};

GC_ENUM_NAMES(EffectType, "EffectType", ENTER_ENGAGE_TRIGGER, ENTER_COP_PURSUIT, COP_DESTROYED, TRAFFIC_DESTROYED)
