/*
 * Tick arithmetic that clamps to the int64 limits instead of overflowing.
 */
#include "core/TimeSpan.h"

#include <cmath>

namespace gamecore {

TimeSpan TimeSpan::FromTicksSaturated(double ticks) {
    // NaN fails both limit checks below and would reach the cast, which is undefined for it.
    if (std::isnan(ticks)) return TimeSpan(0);
    // To the nearest tick, halves away from zero.
    const double rounded = std::round(ticks);
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (rounded >= kLimit) return TimeSpan(std::numeric_limits<int64_t>::max());
    // Strict, since -2^63 itself fits.
    if (rounded < -kLimit) return TimeSpan(std::numeric_limits<int64_t>::min());
    return TimeSpan(static_cast<int64_t>(rounded));
}

TimeSpan TimeSpan::operator+(TimeSpan other) const {
    int64_t sum = 0;
    // A sum overflows only when both signs agree, so other's sign tells the end: max + 1 gives
    // max.
    if (__builtin_add_overflow(ticks_, other.ticks_, &sum))
        return TimeSpan(other.ticks_ > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min());
    return TimeSpan(sum);
}

TimeSpan TimeSpan::operator-(TimeSpan other) const {
    int64_t difference = 0;
    // Here a negative other overflows upwards: 0 - min gives max.
    if (__builtin_sub_overflow(ticks_, other.ticks_, &difference))
        return TimeSpan(other.ticks_ < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min());
    return TimeSpan(difference);
}

}  // namespace gamecore
