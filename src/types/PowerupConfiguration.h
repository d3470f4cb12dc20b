#pragma once
// PowerupConfiguration: the power-up configuration of a kind of play.

#include <cstdint>

enum class PowerupConfiguration : int32_t {
    kPowerupConfigFreeRoam = 0,
    kPowerupConfigCircuit = 1,
    kPowerupConfigSprint = 2,
    kPowerupConfigPursuit = 3,
    kPowerupConfigMultiplayerPursuit = 4,
};

namespace gamecore::surface {
template <typename E>
struct EnumName;
template <>
struct EnumName<PowerupConfiguration> {
    static constexpr const char kFullName[] = "PowerupConfiguration";
};
}  // namespace gamecore::surface
