#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {
namespace {

// The same stretch of frames measures the same milliseconds wherever in the run it lies: a
// race of 490 frames of 1/60 s lasts 8.1667 s, 8167 ms to the nearest, whatever frame it
// starts in.
TEST(SimulationClock, ASpanOfFramesMeasuresTheSameMillisecondsWhateverFrameItStartsIn) {
    for (const double step : {1.0 / 60.0, 0.0166667, 0.01, 1.0 / 30.0}) {
        for (int start = 0; start < 7; ++start) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", start frame " << start);
            ResetWorld();
            for (int i = 0; i < start; ++i) AdvanceClock(step);
            const int64_t stamp = engine::GameCore__Simulation__GetTick__332();
            for (int i = 0; i < 490; ++i) AdvanceClock(step);
            EXPECT_EQ(engine::GameCore__Simulation__GetTickDifference__333(stamp), static_cast<uint32_t>(490 * step * 1000 + 0.5));
        }
    }
    ResetWorld();
}

TEST(SimulationClock, StampsDifferencesAndSecondsAgree) {
    ResetWorld();
    const int64_t start = engine::GameCore__Simulation__GetTick__332();
    AdvanceClock(1.5);
    AdvanceClock(-1.0);  // ignored, as are a zero and a non-finite step
    AdvanceClock(0.0);
    AdvanceClock(std::numeric_limits<double>::infinity());
    EXPECT_EQ(engine::GameCore__Simulation__GetTickDifference__333(start), 1500u);
    EXPECT_FLOAT_EQ(engine::GameCore__Simulation__GetTime__331(), 1.5f);
    EXPECT_EQ(TheWorld().clock.ticks, 1500);
    EXPECT_EQ(engine::GameCore__Simulation__Deprecated_GetTick__334(), 1500);
    // A stamp from the future wraps (2^64 less 2 ms, in ms, cut to 32 bits) instead of failing.
    const int64_t later = engine::GameCore__Simulation__GetTick__332() + 20'000;
    EXPECT_EQ(engine::GameCore__Simulation__GetTickDifference__333(later), static_cast<uint32_t>((UINT64_MAX - 14'999) / 10'000));
    ResetWorld();
}

// The longest run the command line allows (5,184,000 frames) of the longest step (a day)
// fits the 64-bit stamp; a longer step counts as a day, so no step can overflow it either.
TEST(SimulationClock, TheLongestRunOfTheLongestStepsFitsTheStamp) {
    constexpr int64_t kDay = 86'400LL * 10'000'000;  // ticks
    EXPECT_EQ(ClockTicksOf(86'400.0), kDay);
    for (const double step : {86'400.5, 1e6, 1e300, std::numeric_limits<double>::max()}) EXPECT_EQ(ClockTicksOf(step), kDay) << step;
    ResetWorld();
    constexpr int64_t kFrames = 5'184'000;
    for (int64_t i = 0; i < kFrames; ++i) AdvanceClock(1e300);
    EXPECT_EQ(engine::GameCore__Simulation__GetTick__332(), kFrames * kDay);
    EXPECT_EQ(TheWorld().clock.ticks, kFrames * 86'400'000);
    EXPECT_GT(engine::GameCore__Simulation__GetTime__331(), 0.0f);
    // Beyond any allowed run the stamp stops at its largest value rather than wrap.
    TheWorld().clock.stamp = std::numeric_limits<int64_t>::max() - 1;
    AdvanceClock(1.0);
    EXPECT_EQ(engine::GameCore__Simulation__GetTick__332(), std::numeric_limits<int64_t>::max());
    ResetWorld();
}

}  // namespace
}  // namespace gchost
