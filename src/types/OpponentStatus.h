/*
 * Gives each opponent state its own bit in an unsigned 32-bit word, so that several states can
 * hold at once: Ready with Loaded is 0x4 + 0x1000 = 0x1004.
 */
#pragma once
// GameCore.OpponentStatus: the status bits of an engine opponent, one bit per member.

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore {

enum class OpponentStatus : uint32_t {
    kOpponent_Free = 0x1,
    kOpponent_Joining = 0x2,
    kOpponent_Ready = 0x4,
    kOpponent_Queued = 0x8,
    kOpponent_Competing = 0x10,
    kOpponent_Disposable = 0x20,
    // The values jump here from 0x20 to 0x400; the four bits between them have no name in this
    // enum.
    kOpponent_Disconnected = 0x400,
    kOpponent_Described = 0x800,
    kOpponent_Loaded = 0x1000,
    kOpponent_Collidable = 0x2000,
    kOpponent_NotSpectatable = 0x4000,
};

}  // namespace GameCore

GC_ENUM_NAMES(GameCore::OpponentStatus, "GameCore.OpponentStatus",
              kOpponent_Free, kOpponent_Joining, kOpponent_Ready, kOpponent_Queued, kOpponent_Competing,
              kOpponent_Disposable, kOpponent_Disconnected, kOpponent_Described, kOpponent_Loaded,
              kOpponent_Collidable, kOpponent_NotSpectatable)
