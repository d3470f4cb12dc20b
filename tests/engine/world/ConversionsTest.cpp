/*
 * Checks the conversion of a millisecond count to a time span, measured in ticks of which 10,000
 * make a millisecond. One table covers rounding to whole milliseconds, and a second test covers
 * values too large for the span, infinities and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Errors.h"
#include "engine/world/Conversions.h"

namespace gamecore {
namespace {

using GameCore::Math::Conversions;

TEST(ConversionsTest, ToTimeSpanRoundsPositiveCountsHalfUpAndCutsNegativeOnesTowardZero) {
    struct Case {
        double milliseconds;
        int64_t ticks;
    };
    // Rounding differs by sign: 2.5 goes up to 3 ms, or 30,000 ticks, while -1.7 loses its
    // fraction and becomes -1 ms, or -10,000 ticks.
    const Case cases[] = {
        {0.0, 0},
        {1500.0, 15'000'000},       // 1.5 s
        {1.4999, 10'000},           // 1 ms
        {1.5, 20'000},              // 2 ms
        {2.5, 30'000},              // 3 ms
        {-1.7, -10'000},            // -1 ms
        {-0.4, 0},
        {0.49999, 0},
        {4294967295.0, 42'949'672'950'000},  // the largest 32-bit count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(Conversions::ToTimeSpan(c.milliseconds).Ticks(), c.ticks);
    }
}

TEST(ConversionsTest, ToTimeSpanSaturatesAtTheEndsOfTheRangeAndRejectsNaN) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The largest and smallest whole milliseconds a span holds.
    EXPECT_EQ(Conversions::ToTimeSpan(1e300).Ticks(), kMax - kMax % 10'000);
    EXPECT_EQ(Conversions::ToTimeSpan(std::numeric_limits<double>::infinity()).Ticks(), kMax - kMax % 10'000);
    // The remainder of a negative number is negative in C++: kMin % 10'000 is -5808, so
    // subtracting it moves toward zero and stays in range.
    EXPECT_EQ(Conversions::ToTimeSpan(-1e300).Ticks(), kMin - kMin % 10'000);
    EXPECT_EQ(Conversions::ToTimeSpan(-std::numeric_limits<double>::infinity()).Ticks(), kMin - kMin % 10'000);
    EXPECT_THROW(Conversions::ToTimeSpan(std::nan("")), ArgumentError);
}

}  // namespace
}  // namespace gamecore
