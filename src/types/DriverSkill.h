#pragma once
// DriverSkill: a driver skill of the local player.

#include <cstdint>

enum class DriverSkill : int32_t {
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
    kDriverSkill_Count = 27,
};

namespace gamecore::surface {
template <typename E>
struct EnumName;
template <>
struct EnumName<DriverSkill> {
    static constexpr const char kFullName[] = "DriverSkill";
};
}  // namespace gamecore::surface
