/*
 * Gives each blocking reason its own bit, from 0x1 to 0x20, so that several can hold together:
 * InEventQueue with AutoDriving is 0x21. No member stands for zero, the value with no reason set.
 */
#pragma once
// ePursuitBlockingFlags: reasons for which the start of pursuits is blocked (bit flags).

#include <cstdint>

#include "core/EnumName.h"

enum class ePursuitBlockingFlags : int32_t {
    kPursuitBlockingFlag_InEventQueue = 0x1,
    kPursuitBlockingFlag_InEventLobby = 0x2,
    kPursuitBlockingFlag_InPreRace = 0x4,
    kPursuitBlockingFlag_InPostRace = 0x8,
    kPursuitBlockingFlag_OnEngageTrigger = 0x10,
    kPursuitBlockingFlag_AutoDriving = 0x20,
};

GC_ENUM_NAMES(ePursuitBlockingFlags, "ePursuitBlockingFlags",
              kPursuitBlockingFlag_InEventQueue, kPursuitBlockingFlag_InEventLobby, kPursuitBlockingFlag_InPreRace,
              kPursuitBlockingFlag_InPostRace, kPursuitBlockingFlag_OnEngageTrigger, kPursuitBlockingFlag_AutoDriving)
