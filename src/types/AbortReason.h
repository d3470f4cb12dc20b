#pragma once
// AbortReason: why an event is aborted: the player disconnected or left.

#include <cstdint>

#include "core/EnumName.h"

enum class AbortReason : int32_t {
    kAbort_Disconnect = 0,
    kAbort_Exit = 1,
};

GC_ENUM_NAMES(AbortReason, "AbortReason", kAbort_Disconnect, kAbort_Exit)
