#pragma once
// A signed span of 100-nanosecond ticks, like the platform's time span. Conversions from
// outside values saturate instead of overflowing.

#include <compare>
#include <cstdint>
#include <limits>

namespace gamecore {

class TimeSpan {
public:
    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMinute = 600'000'000;
    static constexpr int64_t kTicksPerHour = 36'000'000'000;
    static constexpr int64_t kTicksPerDay = 864'000'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}

    [[nodiscard]] constexpr int64_t Ticks() const { return ticks_; }
    [[nodiscard]] constexpr double TotalMilliseconds() const { return static_cast<double>(ticks_) / kTicksPerMillisecond; }
    [[nodiscard]] constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }

    /// Conversions to the nearest tick (a half tick away from zero) that saturate: values
    /// beyond the range give the largest or smallest span; NaN gives zero.
    [[nodiscard]] static TimeSpan FromTicksSaturated(double ticks);
    [[nodiscard]] static TimeSpan FromMilliseconds(double milliseconds) { return FromTicksSaturated(milliseconds * kTicksPerMillisecond); }
    [[nodiscard]] static TimeSpan FromSeconds(double seconds) { return FromTicksSaturated(seconds * kTicksPerSecond); }

    /// Sum and difference saturate at the ends of the range.
    [[nodiscard]] TimeSpan operator+(TimeSpan other) const;
    [[nodiscard]] TimeSpan operator-(TimeSpan other) const;
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

private:
    int64_t ticks_ = 0;
};

}  // namespace gamecore
