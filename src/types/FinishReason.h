/*
 * Encodes the reasons so that a mask can sort them into groups: 0x8 beside the common 0x2 marks an
 * event that was not finished, and a further bit tells the particular cause.
 */
#pragma once
// GameCore.FinishReason: how an entrant's event ended, as a set of bits. Every reason but kReason_Unknown carries
// the bit 0x2.

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore {

enum class FinishReason : int32_t {
    kReason_Unknown = 0x0,
    kReason_Completed = 0x2,
    kReason_CrossedFinish = 0x6,
    // 0x8 | 0x2, the base of the failures: kReason_KnockedOut is 0x10 | 0xa = 0x1a. Compare the
    // masked value with 0xa, since kReason_Completed & 0xa is 0x2, not zero.
    kReason_DidNotFinish = 0xa,
    kReason_KnockedOut = 0x1a,
    kReason_Totalled = 0x2a,
    kReason_EngineBlown = 0x4a,
    kReason_Busted = 0x8a,
    kReason_Evaded = 0x102,
    kReason_ChallengeCompleted = 0x202,
    kReason_Disconnected = 0x40a,
    kReason_FalseStart = 0x80a,
    kReason_Aborted = 0x100a,
    kReason_TimedOut = 0x200a,
    // Lacks 0x8, unlike kReason_TimedOut, so it does not count as kReason_DidNotFinish.
    kReason_TimeLimitExpired = 0x4002,
    kReason_PauseDetected = 0x800a,
};

}  // namespace GameCore

GC_ENUM_NAMES(GameCore::FinishReason, "GameCore.FinishReason",
              kReason_Unknown, kReason_Completed, kReason_CrossedFinish, kReason_DidNotFinish, kReason_KnockedOut,
              kReason_Totalled, kReason_EngineBlown, kReason_Busted, kReason_Evaded, kReason_ChallengeCompleted,
              kReason_Disconnected, kReason_FalseStart, kReason_Aborted, kReason_TimedOut, kReason_TimeLimitExpired,
              kReason_PauseDetected)
