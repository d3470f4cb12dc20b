#pragma once
// GameCore.PointOfInterest+Flags: the state bits of a point of interest; Disposable is Enabled
// with Hidden. GameCore.PointOfInterest names it as its nested type Flags.

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore {

enum class PointOfInterestFlags : uint32_t {
    None = 0x0,
    Enabled = 0x1,
    Hidden = 0x2,
    Disposable = 0x3,
};

}  // namespace GameCore

GC_ENUM_NAMES(GameCore::PointOfInterestFlags, "GameCore.PointOfInterest+Flags", None, Enabled, Hidden, Disposable)
