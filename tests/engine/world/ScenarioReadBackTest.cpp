// A scenario file with an event record, a layout record and a few instances, loaded in the
// host and read back by the module through its facades.

#include <gtest/gtest.h>

#include "engine/world/AttributeReader.h"
#include "engine/world/BehaviorContainer.h"
#include "engine/world/BlackBoard.h"
#include "engine/world/BlackBoardSlots.h"
#include "engine/world/ConnectionWalk.h"
#include "engine/world/Gameplay.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

using gchost::Hash32;

// Each test starts from its own load of default.json, which runs after the base fixture's SetUp.
// Records are opened as a Collection by the hash of their name and read through getters or raw
// attribute keys. Some attributes hold the key of a further record, which is how a test gets from
// the event to its layout and start place. Placed instances come from InstanceCatalog under the
// same hashes, and what reaches the engine side is checked through World().
struct ScenarioReadBackTest : testing::ModuleTest {
    void SetUp() override {
        ModuleTest::SetUp();
        summary = gchost::LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/default.json");
    }
    gchost::ScenarioSummary summary;
};

// The counts are tied to default.json, so adding a record, instance or connection there means
// changing them here. The three connections are those of the cycle walked further down.
TEST_F(ScenarioReadBackTest, SummaryCountsWhatWasLoaded) {
    EXPECT_EQ(summary.name, "default");
    EXPECT_EQ(summary.records, 6u);
    EXPECT_EQ(summary.instances, 4u);
    EXPECT_EQ(summary.connections, 3u);
    EXPECT_NE(summary.Text().find("6 records"), std::string::npos);
}

TEST_F(ScenarioReadBackTest, EventRecordReadsThroughItsInstance) {
    GameCore::Data::Collection event(Hash32("events.sprint_docks"));
    EXPECT_FALSE(event.GetInternalCollection()->Owned());  // the placed instance
    EXPECT_TRUE(event.GetInternalCollection()->IsValid());
    EXPECT_EQ(event.get_TimeLimit(), 240.0f);
    EXPECT_EQ(attrib::ReadInt32(event.GetInternalCollection(), 0x6d075c5d), 2);
    EXPECT_TRUE(attrib::ReadBoolean(event.GetInternalCollection(), 0xb601a336));
    EXPECT_EQ(event.get_SpectateMethod()->GetKey(), Hash32("GameCore.Spectate.TeamEscapeSpectateMethod"));
    EXPECT_EQ(event.GetVehicle(1), "car_beta");
    EXPECT_EQ(attrib::ReadLength(event.GetInternalCollection(), 0x8a7650f8), 2u);
    EXPECT_EQ(event.GetCollection(), Hash32("events.sprint_docks"));
    EXPECT_TRUE(event.IsDerivedFrom(Hash32("events.base")));
    // Inherited from the parent record when the event lacks it; its own value otherwise.
    GameCore::Data::Collection base(Hash32("events.base"));
    // The parent holds 90 for the attribute that reads 240 on the event, so a record's own value
    // wins over the inherited one.
    EXPECT_EQ(base.get_TimeLimit(), 90.0f);
}

TEST_F(ScenarioReadBackTest, LayoutAndStartLocationRead) {
    GameCore::Data::Collection event(Hash32("events.sprint_docks"));
    // The layout is not looked up by name: the event's attribute yields its key, and a second
    // Collection opens that record.
    GameCore::Data::Collection bounds(attrib::ReadRecord<GCollectionKey>(event.GetInternalCollection(), 0xc34e9643));
    auto position = bounds.get_Position();
    EXPECT_EQ(position->get_x(), 120.0f);
    EXPECT_EQ(position->get_y(), 2.5f);
    EXPECT_EQ(position->get_z(), -40.0f);
    EXPECT_EQ(attrib::ReadSingle(bounds.GetInternalCollection(), 0xba847865), 150.0f);
    EXPECT_EQ(attrib::ReadSingle(bounds.GetInternalCollection(), 0x39bf8002), 30.0f);

    GameCore::Data::Collection start(bounds.get_StartLocation());
    EXPECT_EQ(start.get_Position()->get_x(), 100.0f);
    EXPECT_FLOAT_EQ(start.get_Rotation(), 1.5707964f);

    // Stop on a wrong count, because the lines below index children 0 and 1.
    ASSERT_EQ(bounds.GetChildCount(), 2u);
    GameCore::Data::Collection second(bounds.GetChildKey(1));
    EXPECT_EQ(second.GetCollection(), Hash32("triggers.docks_cp1"));
    EXPECT_TRUE(second.IsDerivedFrom(0x82fe21d1));  // a cop region
    // The same record answers true for two different keys, so derivation is not limited to a
    // single ancestor.
    EXPECT_TRUE(second.IsDerivedFrom(Attrib::Gen::gameplay::kClassKey));
    GameCore::Data::Collection first(bounds.GetChildKey(0));
    EXPECT_FALSE(first.IsDerivedFrom(0x82fe21d1));
    auto poiFlags = attrib::ReadRecord<GameCore::PoiBehaviorFlags>(first.GetInternalCollection(), 0x5f25a445);
    EXPECT_EQ(poiFlags->get_mBits(), 0x1u);
}

TEST_F(ScenarioReadBackTest, InstancesTheirFlagsConnectionsAndBehaviours) {
    auto catalog = GameCore::InstanceCatalog::Get();
    auto event = catalog->Find(Hash32("events.sprint_docks"));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(catalog->Find(0xdeadbeef), nullptr);
    EXPECT_TRUE(event == catalog->Find(Hash32("events.sprint_docks")));
    EXPECT_TRUE(event->IsTypeOf(ObjType::kObjType_Event));
    EXPECT_EQ(GameCore::InternalInstance::GetInstanceCount(ObjType::kObjType_Trigger), 2);

    // The data's connections form a cycle (event -> start -> checkpoint -> event): the walk
    // visits each instance once and ends.
    std::vector<uint32_t> visitedKeys;
    int visited = WalkConnections(event, [&](const std::shared_ptr<GameCore::InternalInstance>& next) {
        visitedKeys.push_back(next->GetCollection());
        return true;
    });
    // Three connections give two visits: the event leads to the start (1), the start to the
    // checkpoint (2), and the last link returns to the event, which is where the walk began and is
    // not reported.
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(visitedKeys, (std::vector<uint32_t>{Hash32("triggers.docks_start"), Hash32("triggers.docks_cp1")}));

    auto start = event->GetConnectionAt(0);
    EXPECT_TRUE(start->IsTypeOf(ObjType::kObjType_Trigger));
    EXPECT_TRUE(start->IsFlagSet(0x40));
    EXPECT_TRUE(start->IsFlagSet(0x80));
    EXPECT_EQ(event->GetConnectionAt(1), nullptr);  // past the end

    auto container = std::make_shared<GameCore::InternalBehaviorContainer>(start);
    // The container is given the instance's behaviour owner before it is activated; the host's
    // owner and behaviour list checked below come from this step.
    container->Load(start->BehaviorOwner());
    container->Activate();
    // Finds the host's object behind the module's pointer, so the same object shows active going
    // on and then off.
    auto* host = World().objects.Get<gchost::HostBehaviorContainer>(container->Pointer());
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->owner, nullptr);
    EXPECT_EQ(host->owner->behaviors, (std::vector<std::string>{"StartGlow"}));
    EXPECT_TRUE(host->active);
    container->Deactivate();
    EXPECT_FALSE(host->active);
    // BehaviorOwner may be null, as for this trigger, so a caller cannot count on having something
    // to load.
    EXPECT_EQ(catalog->Find(Hash32("triggers.docks_cp1"))->BehaviorOwner(), nullptr);
}

TEST_F(ScenarioReadBackTest, EventBlackboardSlotsApplyWithTheirParents) {
    GameCore::Data::Collection event(Hash32("events.sprint_docks"));
    auto record = std::make_shared<Attrib::Gen::gameplay>(event.GetInternalCollection());
    // Three slots are applied and land on boards 0, 1 and 3, so a board's index is not its place
    // in the order of application.
    EXPECT_EQ(ApplyBlackBoardSlots(record, kBlackBoardFlag_Running), 3);
    const auto& boards = World().services.blackboard->boards;
    EXPECT_EQ(boards[0], Hash32("audio_race"));
    EXPECT_EQ(boards[1], Hash32("frontend_race"));
    EXPECT_EQ(boards[3], Hash32("worldmap_event"));
}

}  // namespace
}  // namespace gamecore
