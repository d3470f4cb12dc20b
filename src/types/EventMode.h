/*
 * Fixes the numbers of the event modes and lists the enumerators for GC_ENUM_NAMES. The 18
 * enumerators are spread over 0 to 24, so a value is not a position in the list:
 * kEventMode_Pursuit is 12 but has eleven enumerators before it.
 */
#pragma once
// EventMode: the modes of an event. Nothing chooses a flow by it: the event's data names the flow.

#include <cstdint>

#include "core/EnumName.h"

enum class EventMode : int32_t {
    kEventMode_Unknown = 0,
    kEventMode_TollBooth = 1,
    kEventMode_Canyon = 2,
    kEventMode_Challenge = 3,
    kEventMode_Circuit = 4,
    kEventMode_Drift = 5,
    kEventMode_PursuitKnockOut = 6,
    kEventMode_PursuitTag = 7,
    kEventMode_SpeedTrap = 8,
    kEventMode_Sprint = 9,
    kEventMode_CanyonDrift = 10,
    // 11 has no enumerator, nor have 13, 14, 16 to 18 and 20, so a number cast to EventMode may
    // match no case of a switch.
    kEventMode_Pursuit = 12,
    kEventMode_LapKnockOut = 15,
    kEventMode_Drag = 19,
    kEventMode_CoopPursuit = 21,
    kEventMode_MeetingPlace = 22,
    kEventMode_TeamPursuit = 23,
    kEventMode_TeamEscape = 24,
};

GC_ENUM_NAMES(EventMode, "EventMode",
              kEventMode_Unknown, kEventMode_TollBooth, kEventMode_Canyon, kEventMode_Challenge, kEventMode_Circuit,
              kEventMode_Drift, kEventMode_PursuitKnockOut, kEventMode_PursuitTag, kEventMode_SpeedTrap,
              kEventMode_Sprint, kEventMode_CanyonDrift, kEventMode_Pursuit, kEventMode_LapKnockOut, kEventMode_Drag,
              kEventMode_CoopPursuit, kEventMode_MeetingPlace, kEventMode_TeamPursuit, kEventMode_TeamEscape)
