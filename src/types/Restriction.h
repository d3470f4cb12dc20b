/*
 * Numbers the conditions consecutively from 0 to 14, so that a value names one condition and a set
 * of them cannot be packed into one integer: 1 | 2 gives 3, which is a different condition,
 * IAmOnTheLastLap.
 */
#pragma once
// PowerUps.Restriction: a condition that may forbid a power-up; the host asks about one at a time.

#include <cstdint>

#include "core/EnumName.h"

namespace PowerUps {

enum class Restriction : int32_t {
    kPowerupRestriction_None = 0,
    kPowerupRestriction_NobodyHasFinishedEvent = 1,
    kPowerupRestriction_IAmNotInFirstPlace = 2,
    kPowerupRestriction_IAmOnTheLastLap = 3,
    kPowerupRestriction_IHaveAFlatTire = 4,
    kPowerupRestriction_IHaveAtLeastOnePowerupRecharging = 5,
    kPowerupRestriction_IAmInPursuitCooldown = 6,
    // Some names state a condition and others its negation, so read each one literally: this one
    // holds while not reversing, the next one while in a race.
    kPowerupRestriction_IAmNotReversing = 7,
    kPowerupRestriction_IAmInARace = 8,
    kPowerupRestriction_IAmInAPursuit = 9,
    kPowerupRestriction_IAmNotNOSing = 10,
    kPowerupRestriction_IAmNotAutoDriving = 11,
    kPowerupRestriction_ICanOnlyUseThisOncePerRace = 12,
    kPowerupRestriction_WeCanOnlyUseThisOncePerRace = 13,
    kPowerupRestriction_ThisPowerupIsNotCurrentlyActive = 14,
};

}  // namespace PowerUps

// Placed outside the namespace, hence the qualified type; the enumerators are listed by hand, so a
// new one must be added here too.
GC_ENUM_NAMES(PowerUps::Restriction, "PowerUps.Restriction",
              kPowerupRestriction_None, kPowerupRestriction_NobodyHasFinishedEvent,
              kPowerupRestriction_IAmNotInFirstPlace, kPowerupRestriction_IAmOnTheLastLap,
              kPowerupRestriction_IHaveAFlatTire, kPowerupRestriction_IHaveAtLeastOnePowerupRecharging,
              kPowerupRestriction_IAmInPursuitCooldown, kPowerupRestriction_IAmNotReversing,
              kPowerupRestriction_IAmInARace, kPowerupRestriction_IAmInAPursuit, kPowerupRestriction_IAmNotNOSing,
              kPowerupRestriction_IAmNotAutoDriving, kPowerupRestriction_ICanOnlyUseThisOncePerRace,
              kPowerupRestriction_WeCanOnlyUseThisOncePerRace, kPowerupRestriction_ThisPowerupIsNotCurrentlyActive)
