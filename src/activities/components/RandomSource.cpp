#include "activities/components/RandomSource.h"

#include <chrono>

#include "core/Errors.h"

namespace gamecore::components {

int32_t SeededRandom::Next(int32_t bound) {
    if (bound <= 0) Throw<ArgumentOutOfRangeError>("a random draw needs a positive bound, not {0}", bound);
    // Draws at or above the largest multiple of the bound are drawn again, so that every
    // value below the bound has the same chance.
    const uint64_t range = uint64_t{1} << 32;
    const uint64_t limit = range - range % static_cast<uint64_t>(bound);
    uint64_t draw = 0;
    do draw = Engine();
    while (draw >= limit);
    return static_cast<int32_t>(draw % static_cast<uint64_t>(bound));
}

uint32_t SeededRandom::ClockSeed() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32));
}

}  // namespace gamecore::components
