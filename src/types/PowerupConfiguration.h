#pragma once
// PowerupConfiguration: the power-up configuration of a kind of play: free roam, circuit, sprint, pursuit,
// multiplayer pursuit.

#include <cstdint>

#include "core/EnumName.h"

enum class PowerupConfiguration : int32_t {
    kPowerupConfigFreeRoam = 0,
    kPowerupConfigCircuit = 1,
    kPowerupConfigSprint = 2,
    kPowerupConfigPursuit = 3,
    kPowerupConfigMultiplayerPursuit = 4,
};

GC_ENUM_NAMES(PowerupConfiguration, "PowerupConfiguration",
              kPowerupConfigFreeRoam, kPowerupConfigCircuit, kPowerupConfigSprint, kPowerupConfigPursuit,
              kPowerupConfigMultiplayerPursuit)
