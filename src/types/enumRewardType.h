/*
 * Numbers the reward types consecutively from 0 to 32; they are identifiers, not bits, so a reward
 * line carries one of them.
 */
#pragma once
// enumRewardType: the type of a reward line of the server's accolades; the server's documents and the host's
// reward lines use these names.

#include <cstdint>

#include "core/EnumName.h"

enum class enumRewardType : int32_t {
    None = 0,
    Busted = 1,
    Evaded = 2,
    RepAmplifier = 3,
    TokenAmplifier = 4,
    SkillDreadlist = 5,
    SkillSocialite = 6,
    SkillTycoon = 7,
    SkillTerminator = 8,
    HeatLevel = 9,
    PursuitLength = 10,
    Bounty = 11,
    CopCarsDeployed = 12,
    CopCarsRammed = 13,
    CopCarsDisabled = 14,
    RhinosDisabled = 15,
    CostToState = 16,
    RoadblocksDodged = 17,
    SpikeStripsDodged = 18,
    Infractions = 19,
    LevelCap = 20,
    EntitlementLevelCap = 21,
    // The spelling matters: the names are shared with the server's documents, so a rename here
    // alone would no longer match them.
    TopenCap = 22,
    SafehouseReached = 23,
    Finished = 24,
    TimeBonus = 25,
    // Player n has the value 25 + n, so Player3 is 28; the four must stay consecutive for that to
    // hold.
    Player1 = 26,
    Player2 = 27,
    Player3 = 28,
    Player4 = 29,
    StrikeFree = 30,
    TeamStrikeBonus = 31,
    PowerupBonus = 32,
};

// Repeats the enumerators by hand in the enum's order; an addition above needs its entry here.
GC_ENUM_NAMES(enumRewardType, "enumRewardType",
              None, Busted, Evaded, RepAmplifier, TokenAmplifier, SkillDreadlist, SkillSocialite, SkillTycoon,
              SkillTerminator, HeatLevel, PursuitLength, Bounty, CopCarsDeployed, CopCarsRammed, CopCarsDisabled,
              RhinosDisabled, CostToState, RoadblocksDodged, SpikeStripsDodged, Infractions, LevelCap,
              EntitlementLevelCap, TopenCap, SafehouseReached, Finished, TimeBonus, Player1, Player2, Player3,
              Player4, StrikeFree, TeamStrikeBonus, PowerupBonus)
