/*
 * Gives the driver skills fixed int32_t numbers, then hands the same enumerators to GC_ENUM_NAMES
 * along with the type's full name. The numbers run from 0 to 26 without a gap, so a value can
 * serve directly as an index.
 */
#pragma once
// GameCore.DriverSkill: a driver skill of the local player; kDriverSkill_Count closes the list.

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore {

enum class DriverSkill : int32_t {
    // Zero stands for no skill, so a value-initialized DriverSkill names none.
    kDriverSkill_None = 0,
    kDriverSkill_CollisionMass = 1,
    kDriverSkill_PerfectStart = 2,
    kDriverSkill_FastCooldown = 3,
    kDriverSkill_ExtendedNOS = 4,
    kDriverSkill_CopRadar = 5,
    kDriverSkill_CatchUp = 6,
    kDriverSkill_Dragster = 7,
    kDriverSkill_Velocitor = 8,
    kDriverSkill_NervesOfSteel = 9,
    kDriverSkill_RapidFire = 10,
    kDriverSkill_StrongFinisher = 11,
    kDriverSkill_SuperShot = 12,
    kDriverSkill_TrafficCop = 13,
    kDriverSkill_Dreadlist = 14,
    kDriverSkill_Socialite = 15,
    kDriverSkill_Tycoon = 16,
    kDriverSkill_Terminator = 17,
    kDriverSkill_DemolitionMan = 18,
    kDriverSkill_Evasion = 19,
    kDriverSkill_Untouchable = 20,
    kDriverSkill_Rampage = 21,
    kDriverSkill_JumpStart = 22,
    kDriverSkill_RollingFortress = 23,
    kDriverSkill_Vampire = 24,
    kDriverSkill_LightningReflex = 25,
    kDriverSkill_Scout = 26,
    // Written out by hand, so it does not move by itself: a skill added as 27 needs this raised to
    // 28. At 27 it counts kDriverSkill_None too, which leaves 26 real skills.
    kDriverSkill_Count = 27,
};

}  // namespace GameCore

// Stands outside the namespace, hence the qualified type name. An enumerator added above is not in
// this list until it is added here by hand.
GC_ENUM_NAMES(GameCore::DriverSkill, "GameCore.DriverSkill",
              kDriverSkill_None, kDriverSkill_CollisionMass, kDriverSkill_PerfectStart, kDriverSkill_FastCooldown,
              kDriverSkill_ExtendedNOS, kDriverSkill_CopRadar, kDriverSkill_CatchUp, kDriverSkill_Dragster,
              kDriverSkill_Velocitor, kDriverSkill_NervesOfSteel, kDriverSkill_RapidFire,
              kDriverSkill_StrongFinisher, kDriverSkill_SuperShot, kDriverSkill_TrafficCop, kDriverSkill_Dreadlist,
              kDriverSkill_Socialite, kDriverSkill_Tycoon, kDriverSkill_Terminator, kDriverSkill_DemolitionMan,
              kDriverSkill_Evasion, kDriverSkill_Untouchable, kDriverSkill_Rampage, kDriverSkill_JumpStart,
              kDriverSkill_RollingFortress, kDriverSkill_Vampire, kDriverSkill_LightningReflex, kDriverSkill_Scout,
              kDriverSkill_Count)
