#include "engine/world/Conversions.h"

#include <cmath>
#include <limits>

#include "core/Errors.h"

namespace GameCore::Math {

gamecore::TimeSpan Conversions::ToTimeSpan(double milliseconds) {
    if (std::isnan(milliseconds)) gamecore::Throw<gamecore::ArgumentError>("ToTimeSpan: the millisecond count is not a number");
    constexpr int64_t kPerMs = gamecore::TimeSpan::kTicksPerMillisecond;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The product cut toward zero; beyond the range it saturates instead of overflowing.
    const double product = milliseconds * 10000.0;
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact in double
    int64_t ticks = 0;
    if (product >= kLimit) ticks = kMax;
    else if (product < -kLimit) ticks = kMin;
    else ticks = static_cast<int64_t>(product);
    // Drop the part below a whole millisecond; 5000 ticks or more round up.
    const int64_t remainder = ticks % kPerMs;
    int64_t whole = ticks - remainder;
    if (remainder >= 5000) {
        if (whole > kMax - kPerMs) return gamecore::TimeSpan(kMax - kMax % kPerMs);
        whole += kPerMs;
    }
    return gamecore::TimeSpan(whole);
}

}  // namespace GameCore::Math
