#pragma once
// BlackBoardChannel: the channels of the engine's blackboard; kBlackBoard_Count closes the list.

#include <cstdint>

#include "core/EnumName.h"

enum class BlackBoardChannel : int32_t {
    kBlackBoard_Audio = 0,
    kBlackBoard_Frontend = 1,
    kBlackBoard_AI = 2,
    kBlackBoard_WorldMap = 3,
    kBlackBoard_Count = 4,
};

GC_ENUM_NAMES(BlackBoardChannel, "BlackBoardChannel",
              kBlackBoard_Audio, kBlackBoard_Frontend, kBlackBoard_AI, kBlackBoard_WorldMap, kBlackBoard_Count)
