// The HUD, map icons, tracker markers and objective slots through the module's facades.

#include <gtest/gtest.h>

#include "engine/events/Hud.h"
#include "engine/events/Icons.h"
#include "engine/events/InternalManager.h"
#include "engine/events/InternalObjectiveMonitor.h"
#include "engine/events/TrackerEntity.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

// Drives the display facades and checks each effect on the reference host's own records. The tests
// turn on ownership: a HUD or tracker marker built here takes its engine object with it, an icon
// stays the engine's and ends through Destroy, and the key read from an objective slot is a copy
// with its own lifetime. The inner blocks set where a facade goes out of scope, so moving a count
// across a brace changes what it proves.
struct HudTest : testing::ModuleTest {};

TEST_F(HudTest, GadgetsPromptsAndTheOwnedHud) {
    {
        auto hud = std::make_shared<GameCore::Hud>();
        ASSERT_EQ(World().session.huds.size(), 1u);
        gchost::HostHud* host = World().session.huds[0];
        hud->EnableGadget(std::string("TeamEscapePursuitBarGadget"), false);
        hud->DisposeGadget(std::string("TeamEscapePursuitBarGadget"));
        // The entry itself is looked for, not its flag: after DisposeGadget the name is unknown to
        // the host, and the next EnableGadget has to add it anew.
        EXPECT_EQ(host->gadgets.count("TeamEscapePursuitBarGadget"), 0u);
        hud->EnableGadget(std::string("TeamEscapePursuitBarGadget"), true);
        EXPECT_TRUE(host->gadgets.at("TeamEscapePursuitBarGadget")) << "a disposed gadget shows again";
        hud->OnExitEngagable(1001);  // an exit without an enter
        EXPECT_EQ(host->engageExits, (std::vector<uint32_t>{1001}));
        const int64_t persona = 0x1'0000'0005;
        // The cast keeps the low 32 bits of the id, so 0x1'0000'0005 is recorded as 5.
        hud->OnPerfectLaunchAcheived(static_cast<int32_t>(persona));
        EXPECT_EQ(host->perfectLaunches, (std::vector<int32_t>{5}));
        EXPECT_THROW(hud->EnableGadget(std::nullopt, true), NullReferenceError);
        GameCore::Hud::EnableMinimapTrackLayout(true);
        EXPECT_TRUE(World().session.minimapTrackLayout);
    }
    EXPECT_EQ(World().objects.Live("GameCore.Hud"), 0u) << "the owned HUD goes with its facade";
    EXPECT_TRUE(World().session.huds.empty());
}

TEST_F(HudTest, IconsLiveFromCreateToDestroyThroughAnyManagerWrapper) {
    auto manager = GameCore::InternalManager::FromPointer(World().objects.MakePermanent<gchost::HostInternalManager>());
    auto first = manager->IconManager();
    auto second = manager->IconManager();
    ASSERT_NE(first, nullptr);
    // Two wrappers stand for the same engine manager. The icon is created through one and
    // destroyed through the other, so its life cannot hang on the wrapper that made it.
    EXPECT_NE(first.get(), second.get());
    auto position = std::make_shared<GameCore::Math::Vector3>(4.0f, 5.0f, 6.0f);
    auto icon = first->Create(position, 0x55);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->Owned());
    icon->Enable();
    icon->Disable();
    icon->Enable();
    // Read only above the Destroy call, which takes the host's icon away.
    gchost::HostIcon* host = World().session.icons.at(0);
    EXPECT_TRUE(host->enabled);
    EXPECT_FLOAT_EQ(host->z, 6.0f);
    EXPECT_EQ(host->collectionKey, 0x55u);
    second->Destroy(icon);
    EXPECT_EQ(World().objects.Live("GameCore.Icon"), 0u);
    second->Destroy(icon);  // again: harmless
    // Still 1 after two calls: the second Destroy found no live icon to count.
    EXPECT_EQ(World().session.iconsDestroyed, 1);
    icon->Enable();  // a stale icon answers nothing
}

TEST_F(HudTest, TrackerMarkersAndObjectiveSlots) {
    Journal().enabled = true;
    {
        auto marker = std::make_shared<Interop::TrackerEntity>();
        marker->set_mId(3);
        marker->SetEntityName(std::string("Mate"));
        marker->set__visible(true);
        marker->set_distance(12.5f);
        // The text after the first comma and space is the argument that follows the first one,
        // here the Boolean written as 1.
        EXPECT_EQ(Journal().Matching("_visible__834")[0].arguments.substr(Journal().Matching("_visible__834")[0].arguments.find(',') + 2), "1");
        EXPECT_TRUE(marker->get__visible());
        EXPECT_FLOAT_EQ(marker->get_distance(), 12.5f);
        EXPECT_EQ(Interop::TrackerEntity::FromPointer(nullptr), nullptr);
    }
    EXPECT_EQ(World().objects.Released("Interop.TrackerEntity"), 1u);

    auto* record = World().objects.Make<gchost::HostObjectiveSlot>();
    record->announcementKey = 0x42;
    auto slot = GameCore::ObjectiveSlot::FromPointer(record);
    {
        auto key = slot->get_mAnnouncementKey();
        EXPECT_EQ(key->GetCollectionKey(), 0x42u);
        slot.reset();
        EXPECT_EQ(key->GetCollectionKey(), 0x42u) << "the key lives on its own";
    }
    EXPECT_EQ(World().objects.Live("GCollectionKey"), 0u) << "the copy released with its facade";
}

}  // namespace
}  // namespace gamecore
