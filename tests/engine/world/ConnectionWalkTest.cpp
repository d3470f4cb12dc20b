// The walk over instance connections: depth first in index order, each instance once,
// cycles in the data ending the walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/world/ConnectionWalk.h"
#include "support/ModuleFixture.h"
#include "engine/world/WorldTestSupport.h"

namespace gamecore {
namespace {

struct ConnectionWalkTest : testing::ModuleTest {};

TEST_F(ConnectionWalkTest, VisitsEachReachableInstanceOnce) {
    struct Case {
        const char* name;
        // Maps an instance's key to the keys it connects to, in index order.
        std::map<uint32_t, std::vector<uint32_t>> connections;  // instance 1 is the start
        std::vector<uint32_t> stopAt;                            // the walk does not descend into these
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"no connections", {{1, {}}}, {}, {}},
        {"depth first, in index order", {{1, {2, 5}}, {2, {3, 4}}, {3, {}}, {4, {}}, {5, {}}}, {}, {2, 3, 4, 5}},
        {"a shared target once", {{1, {2, 3}}, {2, {4}}, {3, {4}}, {4, {}}}, {}, {2, 4, 3}},
        {"a cycle back to the start", {{1, {2}}, {2, {3}}, {3, {1}}}, {}, {2, 3}},
        {"an instance connected to itself", {{1, {2}}, {2, {2, 3}}, {3, {}}}, {}, {2, 3}},
        {"a visit that declines descends no further", {{1, {2, 4}}, {2, {3}}, {3, {}}, {4, {}}}, {2}, {2, 4}},
        {"a connection to an unplaced key is dropped", {{1, {9, 2}}, {2, {}}}, {}, {2}},
    };
    // The row with a shared target shows the order: from 1 the walk goes to 2 and on to 4, then
    // back up to 3, whose connection to 4 is passed over as already seen. That gives 2, 4, 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gchost::ResetWorld();
        auto& instances = World().instances;
        // Targets are stored as keys, because an instance may name one that is placed later in
        // this loop.
        for (const auto& [key, targets] : c.connections) instances.Place(testing::kGameplayClass, key, gchost::kTrigger).connectionKeys = targets;
        // Has to follow the placing of all instances, so that a key such as 2 in instance 1 can
        // find its target. Key 9 has none and is dropped.
        instances.Reconnect();
        auto start = GameCore::InstanceCatalog::Get()->Find(1);
        ASSERT_NE(start, nullptr);
        std::vector<uint32_t> seen;
        // The visitor's answer says whether to descend. A declined instance still counts as
        // visited, so stopping at 2 gives 2, 4 and a count of 2.
        int count = WalkConnections(start, [&](const std::shared_ptr<GameCore::InternalInstance>& instance) {
            seen.push_back(instance->GetCollection());
            return std::find(c.stopAt.begin(), c.stopAt.end(), seen.back()) == c.stopAt.end();
        });
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(count, static_cast<int>(c.expected.size()));
    }
    // A null start is a walk of zero visits, not an error.
    EXPECT_EQ(WalkConnections(nullptr, [](const auto&) { return true; }), 0);
}

}  // namespace
}  // namespace gamecore
