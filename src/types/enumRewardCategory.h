#pragma once
// enumRewardCategory: the category of a reward line of the server's accolades; the server's documents and the
// host's reward lines use these names.

#include <cstdint>

#include "core/EnumName.h"

enum class enumRewardCategory : int32_t {
    Base = 0,
    Rank = 1,
    Bonus = 2,
    TeamBonus = 3,
    Amplifier = 4,
    Skill = 5,
    Pursuit = 6,
    Objective = 7,
};

GC_ENUM_NAMES(enumRewardCategory, "enumRewardCategory",
              Base, Rank, Bonus, TeamBonus, Amplifier, Skill, Pursuit, Objective)
