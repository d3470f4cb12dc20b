// Counts the engine answers bound every loop they drive: an engine answering absurd counts
// costs the module at most 65,536 items per loop, and the cap is traced once.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/EngineCounts.h"
#include "core/messages/OnGridOrdered.h"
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
        for (const std::string& line : Console().lines) n += line.find(what) != std::string::npos;
        return n;
    }
};

template <typename Slot>
using FakeOf = testing::Fake<typename std::remove_reference_t<Slot>::Function>;

TEST_F(EngineCountsTest, AGridPacketOfTwoBillionOpponentsCopiesTheCapTracedOnce) {
    testing::EngineOverride engine;
    auto& count = engine::GameCore__EventGridPacket__GetOpponentCount__475;
    auto& add = engine::GameCore__EventGridPacket__AddOpponent__472;
    engine.Answer(count, &FakeOf<decltype(count)>::Call);
    engine.Answer(add, &FakeOf<decltype(add)>::Call);
    FakeOf<decltype(count)>::answer = INT32_MAX;
    FakeOf<decltype(add)>::calls = 0;
    int storage = 0;
    auto source = GameCore::EventGridPacket::FromPointer(&storage);
    Console().Clear();
    GameCore::Messages::OnGridOrdered first(source);
    GameCore::Messages::OnGridOrdered second(source);
    EXPECT_EQ(FakeOf<decltype(add)>::calls, 2 * static_cast<int>(kEngineCountCap));
    EXPECT_EQ(LinesAbout("OnGridOrdered"), 1u) << "traced once, not once per copy";
}

TEST_F(EngineCountsTest, AWalkOverEndlessConnectionsStopsAtTheCap) {
    testing::EngineOverride engine;
    auto& count = engine::GameCore__InternalInstance__GetConnectionCount__174;
    static int fetched = 0;
    engine.Answer(count, &FakeOf<decltype(count)>::Call);
    FakeOf<decltype(count)>::answer = UINT32_MAX;
    // Every connection is a new instance with as many connections again.
    engine.Answer(engine::GameCore__InternalInstance__GetConnectionAt__175,
                  [](void*, uint32_t) -> void* { return reinterpret_cast<void*>(static_cast<uintptr_t>(++fetched) * 16); });
    fetched = 0;
    int storage = 0;
    Console().Clear();
    const int visited = WalkConnections(GameCore::InternalInstance::FromPointer(&storage), [](const auto&) { return true; });
    EXPECT_EQ(fetched, static_cast<int>(kEngineCountCap));
    EXPECT_EQ(visited, static_cast<int>(kEngineCountCap));
    EXPECT_EQ(LinesAbout("world instance connections"), 1u);
}

TEST_F(EngineCountsTest, ABlackboardSlotArrayOfTwoBillionEntriesReadsTheCap) {
    testing::EngineOverride engine;
    auto& length = engine::GameCore__Attribute__GetLength__7;
    auto& slot = engine::GameCore__InternalCollection__GetAttributePointer__130;
    engine.Answer(length, &FakeOf<decltype(length)>::Call);
    engine.Answer(slot, &FakeOf<decltype(slot)>::Call);
    FakeOf<decltype(length)>::answer = INT32_MAX;
    FakeOf<decltype(slot)>::calls = 0;
    auto collection = std::make_shared<GameCore::InternalCollection>(Attrib::Gen::gameplay::kClassKey, 0x1234u);
    Console().Clear();
    EXPECT_EQ(ApplyBlackBoardSlots(std::make_shared<Attrib::Gen::gameplay>(collection), 0x1), 0);
    EXPECT_EQ(FakeOf<decltype(slot)>::calls, static_cast<int>(kEngineCountCap));
    EXPECT_EQ(LinesAbout("blackboard slots"), 1u);
}

TEST(EngineCounts, NegativeCountsTakeNothingAndCountsUpToTheCapAreTakenWhole) {
    EXPECT_EQ(BoundedCount(-1, "test"), 0u);
    EXPECT_EQ(BoundedCount(INT32_MIN, "test"), 0u);
    EXPECT_EQ(BoundedCount(0u, "test"), 0u);
    EXPECT_EQ(BoundedCount(65'536, "test"), 65'536u);
    EXPECT_EQ(BoundedCount(65'537u, "test"), 65'536u);
    EXPECT_EQ(BoundedCount(UINT64_MAX, "test"), 65'536u);
}

}  // namespace
}  // namespace gamecore
