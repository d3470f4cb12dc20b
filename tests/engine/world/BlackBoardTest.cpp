// The blackboard rules: per channel, the first slot whose flags share a bit with the phase
// decides; the record's own slots come before its parents', lower index first.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/world/BlackBoard.h"
#include "engine/world/BlackBoardSlots.h"
#include "support/ModuleFixture.h"
#include "engine/world/WorldTestSupport.h"

namespace gamecore {
namespace {

using testing::AddRecord;
using testing::AddSlot;

struct BlackBoardTest : testing::ModuleTest {};

// Each row builds its own small world, applies the slots of record 0x1 for one phase and compares
// the Change calls with the expected list. The returned number must equal the count of those
// calls, so skipped slots and already decided channels add nothing to it.
TEST_F(BlackBoardTest, SlotsApplyByTheRules) {
    struct Case {
        const char* name;
        std::function<void()> build;  // the event record is 0x1, its parents 0x2, 0x3
        uint32_t phase;
        std::vector<std::pair<int32_t, const char*>> changes;  // expected Change calls, in order
    };
    const Case cases[] = {
        {"lower index wins and the parent's slot for the channel is ignored",
         [] {
             // Both own slots share bit 0x2 with the phase, so "first" at index 0 decides channel
             // 0. "second" and the parent's slot then find the channel taken, which leaves one
             // change.
             auto& event = AddRecord(0x1, 0x2);
             AddSlot(event, 0, "first", 0x2);
             AddSlot(event, 0, "second", 0x2);
             AddSlot(AddRecord(0x2), 0, "parent", 0x2);
         },
         0x2, {{0, "first"}}},
        {"a slot without a shared bit is skipped and leaves its channel open",
         [] {
             // 0x1 & 0x2 is 0, so "loading" does not count as a decision and "running" at index 1
             // can still take channel 1.
             auto& event = AddRecord(0x1);
             AddSlot(event, 1, "loading", 0x1);
             AddSlot(event, 1, "running", 0x2);
         },
         0x2, {{1, "running"}}},
        {"a record without slots passes on to its parent",
         [] {
             AddRecord(0x1, 0x2);
             AddSlot(AddRecord(0x2), 3, "map", 0x4);
         },
         0x4, {{3, "map"}}},
        {"flags 0x6 pass for the running phase", [] { AddSlot(AddRecord(0x1), 2, "ai", 0x6); }, 0x2, {{2, "ai"}}},
        {"flags 0x6 pass for the countdown phase", [] { AddSlot(AddRecord(0x1), 2, "ai", 0x6); }, 0x4, {{2, "ai"}}},
        {"flags 0x6 fail for the loading phase", [] { AddSlot(AddRecord(0x1), 2, "ai", 0x6); }, 0x1, {}},
        {"channels are decided independently, own record first",
         [] {
             // The expected order is that of the walk, not of the channel numbers: own channel 1,
             // then the parent's 0, then the grandparent's 3. "parent_frontend" is dropped because
             // channel 1 is already decided.
             auto& event = AddRecord(0x1, 0x2);
             AddSlot(event, 1, "own_frontend", 0x2);
             auto& parent = AddRecord(0x2, 0x3);
             AddSlot(parent, 0, "parent_audio", 0x2);
             AddSlot(parent, 1, "parent_frontend", 0x2);
             AddSlot(AddRecord(0x3), 3, "grand_map", 0x2);
         },
         0x2, {{1, "own_frontend"}, {0, "parent_audio"}, {3, "grand_map"}}},
        {"a parent that names no record ends the walk",
         [] { AddSlot(AddRecord(0x1, 0x9), 0, "own", 0x2); }, 0x2, {{0, "own"}}},
        {"a cycle of parents ends the walk",
         [] {
             // The parent links run 0x1 -> 0x2 -> 0x1, so the walk has to notice that it has been
             // at 0x1 before. Both records still give their slots once.
             AddSlot(AddRecord(0x1, 0x2), 0, "a", 0x2);
             AddSlot(AddRecord(0x2, 0x1), 1, "b", 0x2);
         },
         0x2, {{0, "a"}, {1, "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows reuse the keys 0x1 to 0x3, so records left from the row before would mix into
        // this one.
        gchost::ResetWorld();
        c.build();
        auto record = std::make_shared<GameCore::InternalCollection>(testing::kGameplayClass, 0x1u);
        record->Load();
        int changed = ApplyBlackBoardSlots(std::make_shared<Attrib::Gen::gameplay>(record), c.phase);
        EXPECT_EQ(changed, static_cast<int>(c.changes.size()));
        // The service may not exist when no change was made, as in the row that expects none. An
        // empty list then stands in for it, and the reference keeps the temporary alive.
        const auto& made = World().services.blackboard ? World().services.blackboard->changes : std::vector<std::pair<int32_t, uint32_t>>{};
        // Stops the row on a length mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(made.size(), c.changes.size());
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].first, c.changes[i].first);
            EXPECT_EQ(made[i].second, gchost::Hash32(c.changes[i].second));
        }
        // The gameplay facade above was a temporary and is gone by now, so this drops the test's
        // last hold on the record before live objects are counted.
        record.reset();
        EXPECT_EQ(World().objects.Live("InternalCollection"), 0u);  // parent handles released too
        EXPECT_EQ(World().objects.Live("Word") + World().objects.Live("StringKey"), 0u);
    }
}

TEST_F(BlackBoardTest, GetGivesEqualFacadesAndChangeReachesTheBoard) {
    auto first = GameCore::BlackBoard::Get();
    auto second = GameCore::BlackBoard::Get();
    // The facades are two objects over one engine board, so the raw addresses differ while the
    // comparison of the shared pointers holds.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first == second);
    first->Change(BlackBoardChannel::kBlackBoard_WorldMap, 0x1234);
    EXPECT_EQ(World().services.blackboard->boards[3], 0x1234u);
    // A channel outside the enumeration reaches the engine unchanged.
    first->Change(static_cast<BlackBoardChannel>(9), 7);
    EXPECT_EQ(World().services.blackboard->changes.back(), (std::pair<int32_t, uint32_t>{9, 7}));
}

}  // namespace
}  // namespace gamecore
