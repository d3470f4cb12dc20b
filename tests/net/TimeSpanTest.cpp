// Durations written into the engine's time spans: the component table, the order of the
// writes, negative spans, whole days, and a null target.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gameplay/TimeSpan.h"
#include "net/TimingOutPacket.h"
#include "support/ModuleFixture.h"
#include "world/PacketStore.h"

namespace gamecore {
namespace {

struct TimeSpanTest : testing::ModuleTest {};

// One row of the table: a span in ticks and what the target must hold afterwards. The four
// whole-number parts leave days out, while `totalSeconds` covers the entire span, days included.
struct SpanCase {
    const char* what;
    int64_t ticks;
    int64_t hours, minutes, seconds, milliseconds;
    double totalSeconds;
};

TEST_F(TimeSpanTest, ComponentsTruncateTowardZeroAndDaysLeaveOnlyTheTotal) {
    constexpr int64_t kMs = TimeSpan::kTicksPerMillisecond;
    // 100,000,000 ms is 100,000 s, or 27 h 46 min 40 s: the full day drops out of the parts,
    // leaving 3, 46 and 40, yet the total stays 100000. For a negative span each part carries the
    // sign, so -1.5 s reads as -1 s and -500 ms, not as -2 s and +500 ms.
    const std::vector<SpanCase> cases{
        {"1 d 2 h 3 min 4.005 s", TimeSpan::kTicksPerDay + 2 * TimeSpan::kTicksPerHour + 3 * TimeSpan::kTicksPerMinute + 4005 * kMs, 2, 3, 4,
         5, 93784.005},
        {"-1.5 s", -1500 * kMs, 0, 0, -1, -500, -1.5},
        {"zero", 0, 0, 0, 0, 0, 0.0},
        {"1 h 2 min 3.456 s", 3'723'456 * kMs, 1, 2, 3, 456, 3723.456},
        {"25 h", 25 * TimeSpan::kTicksPerHour, 1, 0, 0, 0, 90000.0},
        {"time-out: 90,000 ms less 30,000 ms", 60'000 * kMs, 0, 1, 0, 0, 60.0},
        {"time-out: 5,250 ms less 1,000 ms", 4'250 * kMs, 0, 0, 4, 250, 4.25},
        {"time-out: 100,000,000 ms", 100'000'000 * kMs, 3, 46, 40, 0, 100000.0},
        {"a fraction of a millisecond drops", 9'999, 0, 0, 0, 0, 0.0009999},
        {"-1 d -1 ms", -TimeSpan::kTicksPerDay - kMs, 0, 0, 0, -1, -86400.001},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto span = std::make_shared<Interop::TimeSpan>();
        // The journal is on only around `CopyTo`, so the entry count below belongs to that one
        // call.
        Journal().Clear();
        Journal().enabled = true;
        GameCore::TimeSpan::CopyTo(TimeSpan(c.ticks), span);
        Journal().enabled = false;
        // This has to be an assertion that stops the test, because the loop below indexes five
        // entries without checking the size again.
        ASSERT_EQ(Journal().entries.size(), 5u) << "every component is written, zero included";
        const std::vector<std::string> order{"Hours", "Minutes", "Seconds", "Milliseconds", "TotalSeconds"};
        // The underscores on both sides are part of the search: a bare "Seconds" would also match
        // the entries for "Milliseconds" and "TotalSeconds".
        for (size_t i = 0; i < order.size(); ++i) EXPECT_NE(Journal().entries[i].name.find("__" + order[i] + "__"), std::string::npos);
        EXPECT_EQ(span->get_Hours(), c.hours);
        EXPECT_EQ(span->get_Minutes(), c.minutes);
        EXPECT_EQ(span->get_Seconds(), c.seconds);
        EXPECT_EQ(span->get_Milliseconds(), c.milliseconds);
        EXPECT_DOUBLE_EQ(span->get_TotalSeconds(), c.totalSeconds);
    }
}

TEST(TimeSpanRounding, SecondsAndMillisecondsRoundToTheNearestTickHalvesAwayFromZero) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr double kTwoToMinus20 = 1.0 / 1048576.0;  // 9.5367431640625 ticks, exactly
    struct Case {
        const char* what;
        TimeSpan span;
        int64_t ticks;
    };
    // At 10,000,000 ticks a second, 1.23456789 s is 12,345,678.9 ticks and rounds to 12,345,679.
    // The float 0.1f lies slightly above 0.1, and the excess of about 0.015 ticks rounds away.
    // Results outside the 64-bit range stop at its ends and NaN becomes 0; converting such doubles
    // to an integer directly would be undefined behaviour.
    const Case cases[] = {
        {"half a tick", TimeSpan::FromTicksSaturated(0.5), 1},
        {"minus half a tick", TimeSpan::FromTicksSaturated(-0.5), -1},
        {"two and a half ticks", TimeSpan::FromTicksSaturated(2.5), 3},
        {"minus two and a half ticks", TimeSpan::FromTicksSaturated(-2.5), -3},
        {"just under half a tick", TimeSpan::FromTicksSaturated(0.4999), 0},
        {"just over minus half a tick", TimeSpan::FromTicksSaturated(-0.4999), 0},
        {"1.6 ticks", TimeSpan::FromTicksSaturated(1.6), 2},
        {"-1.6 ticks", TimeSpan::FromTicksSaturated(-1.6), -2},
        {"2^-20 s", TimeSpan::FromSeconds(kTwoToMinus20), 10},
        {"-2^-20 s", TimeSpan::FromSeconds(-kTwoToMinus20), -10},
        {"1.23456789 s", TimeSpan::FromSeconds(1.23456789), 12'345'679},
        {"-1.23456789 s", TimeSpan::FromSeconds(-1.23456789), -12'345'679},
        {"0.1 s in single precision", TimeSpan::FromSeconds(0.1f), 1'000'000},
        {"1.00005 ms", TimeSpan::FromMilliseconds(1.00005), 10'001},
        {"whole milliseconds", TimeSpan::FromMilliseconds(16'777'216.0), 167'772'160'000},
        {"beyond the range", TimeSpan::FromSeconds(1e300), kMax},
        {"below the range", TimeSpan::FromSeconds(-1e300), kMin},
        {"not a number", TimeSpan::FromSeconds(std::nan("")), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.span.Ticks(), c.ticks) << c.what;
}

TEST_F(TimeSpanTest, ANullTargetGetsNoCall) {
    Journal().enabled = true;
    GameCore::TimeSpan::CopyTo(TimeSpan(123), nullptr);
    EXPECT_TRUE(Journal().entries.empty());
}

TEST_F(TimeSpanTest, ResetClearsAHeldSpanWhichStaysWithItsRecord) {
    auto packet = std::make_shared<Interop::TimingOutPacket>();
    auto left = packet->GetTimeLeft();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->Owned()) << "the packet keeps its span";
    GameCore::TimeSpan::CopyTo(TimeSpan(2 * TimeSpan::kTicksPerSecond), left);
    // Reading the seconds back through the packet, not through `left`, shows that the write landed
    // in the span the packet itself holds.
    EXPECT_EQ(gchost::CopyPacket(packet->Pointer())->Part("TimeLeft")->Int("Seconds"), 2);
    EXPECT_EQ(packet->GetTimeLeft()->Pointer(), left->Pointer()) << "the same span on every read";
    left->Reset();
    EXPECT_EQ(left->get_Seconds(), 0);
    // `Reset` above cleared the values in the record; this `reset` only drops the test's shared
    // pointer. Both pointers must be gone before the live records are counted.
    left.reset();
    packet.reset();
    EXPECT_EQ(gchost::LiveRecords(), 0u) << "the span went with its packet";
}

}  // namespace
}  // namespace gamecore
