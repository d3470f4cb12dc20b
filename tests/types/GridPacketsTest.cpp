/*
 * Checks that the wrappers for grid packets pass their entries through to the engine object and
 * that an owned object is released when its wrapper goes.
 */
#include <gtest/gtest.h>

#include "support/ModuleFixture.h"
#include "types/EventGridPacket.h"
#include "types/GridOpponentPacket.h"

namespace gamecore {
namespace {

struct GridPacketsTest : testing::ModuleTest {};

TEST_F(GridPacketsTest, AnOwnedPacketHoldsItsEntriesAndIsReleasedOnce) {
    {
        auto packet = std::make_shared<GameCore::EventGridPacket>();
        // This id is 4294967297, one more than 32 bits can hold plus one; cut to 32 bits it would
        // read back as 1.
        packet->AddOpponent(0x1'0000'0001, 3);
        packet->AddOpponent(-5, 0);
        EXPECT_EQ(packet->GetOpponentCount(), 2);
        EXPECT_EQ(packet->GetPersonaId(0), 0x1'0000'0001) << "64-bit persona ids";
        EXPECT_EQ(packet->GetOpponentGridIndex(1), 0);
        packet->SetGridIndex(-5, 7);
        EXPECT_EQ(packet->GetGridIndex(-5), 7);

        auto wrapped = GameCore::EventGridPacket::FromPointer(packet->Pointer());
        auto again = GameCore::EventGridPacket::FromPointer(packet->Pointer());
        EXPECT_TRUE(wrapped == again);
        EXPECT_FALSE(wrapped->Owned());
        EXPECT_EQ(GameCore::EventGridPacket::FromPointer(nullptr), nullptr);
    }
    // Read after the inner scope, once the owner and both unowned wrappers are gone. A single
    // release shows that the unowned ones gave nothing back.
    EXPECT_EQ(World().objects.Live("GameCore.EventGridPacket"), 0u);
    EXPECT_EQ(World().objects.Released("GameCore.EventGridPacket"), 1u);
}

TEST_F(GridPacketsTest, AGridOpponentPacketKeepsOneEntry) {
    {
        auto entry = std::make_shared<GameCore::GridOpponentPacket>(42, 1);
        EXPECT_EQ(entry->GetPersonaId(), 42);
        entry->SetGridIndex(4);
        EXPECT_EQ(entry->GetGridIndex(), 4);
    }
    EXPECT_EQ(World().objects.Live("GameCore.GridOpponentPacket"), 0u);
}

}  // namespace
}  // namespace gamecore
