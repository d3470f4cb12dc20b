// Counts the engine answers bound every loop they drive: an engine answering absurd counts
// costs the module at most 65,536 items per loop, and the cap is traced once.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "core/EngineCounts.h"
#include "bus/messages/OnGridOrdered.h"
#include "engine/world/BlackBoardSlots.h"
#include "engine/world/ConnectionWalk.h"
#include "engine/world/InternalCollection.h"
#include "support/EngineOverride.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

struct EngineCountsTest : testing::ModuleTest {
    /// The trace lines that mention `what`.
    static size_t LinesAbout(const std::string& what) {
        size_t n = 0;
        // Adds the result of the comparison as 0 or 1, so a line that mentions the text twice
        // still counts once.
        for (const std::string& line : Console().lines) n += line.find(what) != std::string::npos;
        return n;
    }
};

using testing::FakeOf;

// Two loops driven by an engine count are run against an engine that answers INT32_MAX. The number
// of calls made per item shows where the loop stopped.
TEST_F(EngineCountsTest, ACountOfTwoBillionCostsTheCapTracedOnce) {
    testing::EngineOverride engine;
    auto& opponents = engine::GameCore__EventGridPacket__GetOpponentCount__475;
    auto& add = engine::GameCore__EventGridPacket__AddOpponent__472;
    auto& length = engine::GameCore__Attribute__GetLength__7;
    auto& slot = engine::GameCore__InternalCollection__GetAttributePointer__130;
    engine.AnswerWithFakes(opponents, add, length, slot);
    FakeOf<decltype(opponents)>::answer = INT32_MAX;
    FakeOf<decltype(length)>::answer = INT32_MAX;
    int storage = 0;
    // An unowned facade over a plain address is enough, since the packet's functions used here are
    // answered by fakes.
    auto grid = GameCore::EventGridPacket::FromPointer(&storage);
    auto record = std::make_shared<Attrib::Gen::gameplay>(
        std::make_shared<GameCore::InternalCollection>(Attrib::Gen::gameplay::kClassKey, 0x1234u));
    struct Case {
        const char* traced;
        std::function<void()> run;
        // A reference to the fake's own call counter, so the loop below can zero it before a row
        // and read it afterwards.
        int& itemCalls;
    };
    const Case cases[] = {
        {"OnGridOrdered", [&] { GameCore::Messages::OnGridOrdered copy(grid); }, FakeOf<decltype(add)>::calls},
        {"blackboard slots", [&] { EXPECT_EQ(ApplyBlackBoardSlots(record, 0x1), 0); }, FakeOf<decltype(slot)>::calls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traced);
        // Clears lines from earlier work, so that the count below covers this row alone.
        Console().Clear();
        c.itemCalls = 0;
        // Run twice on purpose. The cap holds per run, giving 2 * 65,536 = 131,072 item calls,
        // while the trace line appears for the first run and not again.
        c.run();
        c.run();
        EXPECT_EQ(c.itemCalls, 2 * static_cast<int>(kEngineCountCap));
        EXPECT_EQ(LinesAbout(c.traced), 1u) << "traced once, not once per run";
    }
}

TEST_F(EngineCountsTest, AWalkOverEndlessConnectionsStopsAtTheCap) {
    testing::EngineOverride engine;
    auto& count = engine::GameCore__InternalInstance__GetConnectionCount__174;
    // Static because the fake below is a lambda without captures, which is what lets it become a
    // plain function pointer. Multiplying the counter by 16 gives addresses 16, 32, 48 and so on:
    // not null and all different, so the rule of visiting once cannot end the walk.
    static int fetched = 0;
    engine.AnswerWithFakes(count);
    FakeOf<decltype(count)>::answer = UINT32_MAX;
    // Every connection is a new instance with as many connections again.
    engine.Answer(engine::GameCore__InternalInstance__GetConnectionAt__175,
                  [](void*, uint32_t) -> void* { return reinterpret_cast<void*>(static_cast<uintptr_t>(++fetched) * 16); });
    // A static keeps its value when the test is repeated in one process, so it is set back here.
    fetched = 0;
    int storage = 0;
    Console().Clear();
    const int visited = WalkConnections(GameCore::InternalInstance::FromPointer(&storage), [](const auto&) { return true; });
    // The cap covers the whole walk and not just one instance's connections. Each new instance
    // claims UINT32_MAX more, so a cap per instance alone would let the walk go on.
    EXPECT_EQ(fetched, static_cast<int>(kEngineCountCap));
    EXPECT_EQ(visited, static_cast<int>(kEngineCountCap));
    EXPECT_EQ(LinesAbout("world instance connections"), 1u);
}

TEST(EngineCounts, NegativeCountsTakeNothingAndCountsUpToTheCapAreTakenWhole) {
    // Signed and unsigned counts of different widths go through the same function. A negative
    // count must become 0 before any conversion to unsigned, where -1 would turn into a huge
    // number.
    EXPECT_EQ(BoundedCount(-1, "test"), 0u);
    EXPECT_EQ(BoundedCount(INT32_MIN, "test"), 0u);
    EXPECT_EQ(BoundedCount(0u, "test"), 0u);
    EXPECT_EQ(BoundedCount(65'536, "test"), 65'536u);
    // One above the cap is the first value cut: 65,537 becomes 65,536, while 65,536 itself passes
    // whole.
    EXPECT_EQ(BoundedCount(65'537u, "test"), 65'536u);
    EXPECT_EQ(BoundedCount(UINT64_MAX, "test"), 65'536u);
}

}  // namespace
}  // namespace gamecore
