#pragma once
// eFlasherStatus: the status of a queued heads-up flasher.

#include <cstdint>

#include "core/EnumName.h"

enum class eFlasherStatus : int32_t {
    eIdle = 0,
    eRunning = 1,
    eCanceled = 2,
    eMarkedForDeletion = 3,
};

GC_ENUM_NAMES(eFlasherStatus, "eFlasherStatus", eIdle, eRunning, eCanceled, eMarkedForDeletion)
