/*
 * Numbers the sources consecutively from 0 to 6, one per value; zero is a real source,
 * ProfileFlow, and so cannot stand for "not set".
 */
#pragma once
// TutorialSource: where a tutorial is started from.

#include <cstdint>

#include "core/EnumName.h"

enum class TutorialSource : int32_t {
    kTutorialSource_ProfileFlow = 0,
    kTutorialSource_Freeroam = 1,
    kTutorialSource_Race = 2,
    kTutorialSource_PostRace = 3,
    kTutorialSource_Safehouse = 4,
    kTutorialSource_Pursuit = 5,
    // Separate from Pursuit: a comparison with 5 does not match this value.
    kTutorialSource_PursuitCooldown = 6,
};

GC_ENUM_NAMES(TutorialSource, "TutorialSource",
              kTutorialSource_ProfileFlow, kTutorialSource_Freeroam, kTutorialSource_Race, kTutorialSource_PostRace,
              kTutorialSource_Safehouse, kTutorialSource_Pursuit, kTutorialSource_PursuitCooldown)
