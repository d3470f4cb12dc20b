#pragma once
// BlackBoardFlag: the bits of a blackboard slot's flag word: which slots of an event are written.

#include <cstdint>

#include "core/EnumName.h"

enum BlackBoardFlag : uint32_t {
    kBlackBoardFlag_Loading = 0x1,
    kBlackBoardFlag_Running = 0x2,
    kBlackBoardFlag_Countdown = 0x4,
};

GC_ENUM_NAMES(BlackBoardFlag, "BlackBoardFlag",
              kBlackBoardFlag_Loading, kBlackBoardFlag_Running, kBlackBoardFlag_Countdown)
