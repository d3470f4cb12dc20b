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
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, -1), 0);
    EXPECT_EQ(net.incoming.size(), 3u);
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, sizeof buffer), 8);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(net.droppedOnFetch, 2);
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, sizeof buffer), 0);
    ResetWorld();
}

}  // namespace
}  // namespace gchost
