/*
 * Checks the two engine calls that carry gameplay records through the shared world's NetState.
 * Records queued in incoming are taken out by the fetch, while those passed to the send end up in
 * sent and go to the onSend hook. Both tests also compare the counters for what was turned away.
 * The world is global, so each test resets it before filling it and again at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {
namespace {

// The fetch hands out one whole record that fits, never more than the capacity.
TEST(NetworkFetch, RecordsThatDoNotFitAreDroppedNotCut) {
    ResetWorld();
    NetState& net = TheWorld().net;
    net.incoming.push_back(std::vector<uint8_t>(20, 1));
    net.incoming.push_back({});                           // empty: would read as "nothing waits"
    net.incoming.push_back(std::vector<uint8_t>(8, 2));
    uint8_t buffer[16] = {};
    // A negative capacity takes nothing from the queue, so all three records still wait for the
    // next fetch.
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, -1), 0);
    EXPECT_EQ(net.incoming.size(), 3u);
    // One call skips the 20-byte record and the empty one, counts both as dropped, and returns the
    // 8-byte record behind them.
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, sizeof buffer), 8);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(net.droppedOnFetch, 2);
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, sizeof buffer), 0);
    ResetWorld();
}

// The send copies a record of at most 1024 bytes; any other length is refused, unread.
TEST(NetworkSend, NegativeAndOversizedLengthsAreRefused) {
    ResetWorld();
    NetState& net = TheWorld().net;
    size_t forwarded = 0;
    net.onSend = [&](const std::vector<uint8_t>&) { ++forwarded; };
    const std::vector<uint8_t> record(2048, 7);
    const struct {
        int32_t length;
        // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int
        // literal.
        bool sent;
    } cases[] = {{8, true}, {1024, true}, {1025, false}, {2048, false}, {2147483647, false}, {-1, false}, {-2147483647 - 1, false}};
    size_t sent = 0;
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        engine::GameCore__Net__SendGameplayMessage__262(record.data(), c.length);
        c.sent ? ++sent : ++refused;
        // Stops the test on a mismatch, since back() below needs a record to be there.
        ASSERT_EQ(net.sent.size(), sent);
        if (c.sent) {
            EXPECT_EQ(net.sent.back().size(), static_cast<size_t>(c.length));
        }
        EXPECT_EQ(net.refusedSends, refused);
    }
    EXPECT_EQ(forwarded, sent) << "nothing refused reaches the other players";
    engine::GameCore__Net__SendGameplayMessage__262(nullptr, 8);
    EXPECT_EQ(net.sent.size(), sent);
    ResetWorld();
}

}  // namespace
}  // namespace gchost
