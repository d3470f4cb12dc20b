#pragma once
// GameCore.ConnectionSupport: the connection kind under which an event runs (bit flags).

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore {

enum class ConnectionSupport : int32_t {
    kConnectionNone = 0x0,
    kConnectionOffline = 0x1,
    kConnectionOnline = 0x2,
    kConnectionPrivate = 0x4,
    kConnectionPlayNow = 0x8,
};

}  // namespace GameCore

GC_ENUM_NAMES(GameCore::ConnectionSupport, "GameCore.ConnectionSupport",
              kConnectionNone, kConnectionOffline, kConnectionOnline, kConnectionPrivate, kConnectionPlayNow)
