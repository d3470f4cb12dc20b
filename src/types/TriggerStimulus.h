#pragma once
// TriggerStimulus: what the host reports for an object and a trigger volume.

#include <cstdint>

#include "core/EnumName.h"

enum class TriggerStimulus : int32_t {
    kNone = 0,
    kEntry = 1,
    kExit = 2,
};

GC_ENUM_NAMES(TriggerStimulus, "TriggerStimulus", kNone, kEntry, kExit)
