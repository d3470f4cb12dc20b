// Trackers: markers that follow other drivers' cars on the screen, and their manager, driven by
// the engine's frame.

#include <cmath>

#include "engine/events/InternalOpponent.h"
#include "engine/events/TrackerEntity.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/Trackers.h"

namespace gamecore::testing {
namespace {

using GameCore::TrackerManager;

// Two remote drivers with cars in view of the camera. A marker's screen position is the car's
// offset divided by its depth from the camera, so the rival at z = 10 has depth 20 and the other
// at z = 30 has depth 40.
struct TrackerTest : GameplayTest {
    std::shared_ptr<GameCore::Opponent> rival, other;
    gchost::HostOpponent* rivalDriver = nullptr;

    void SetUp() override {
        GameplayTest::SetUp();
        auto& host = World().gameplay;
        auto& registry = *engine->get_OpponentManager();
        // The pointer is kept while a second driver is added, so the engine's list must not move
        // its drivers.
        rivalDriver = &host.AddOpponent(gchost::OpponentKind::RemoteHuman, 8, "Rival");
        auto& otherDriver = host.AddOpponent(gchost::OpponentKind::RemoteHuman, 9, "Other");
        // Their cars stand in front of the camera (a pinhole at (0, 0, -10) looking along +z).
        rivalDriver->car = World().moving.vehicles.Add("car_a", {2.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 1.0f})->worldId;
        otherDriver.car = World().moving.vehicles.Add("car_b", {-4.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 1.0f})->worldId;
        rival = registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(rivalDriver));
        other = registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&otherDriver));
        // Switched on last, so the first Calls of a test does not include the set-up.
        Journal().enabled = true;
    }
    static TrackerManager& Trackers() { return *TrackerManager::get_Instance(); }
    /// The engine calls of the trackers since the journal was last cleared, by short name.
    static std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        for (const auto& entry : Journal().entries) {
            const std::string& name = entry.name;
            for (const char* kind : {"Interop__TrackerEntity__", "Cameras__", "TrackerSystem__"}) {
                const size_t at = name.find(kind);
                if (at == std::string::npos) continue;
                const std::string rest = name.substr(at + std::string(kind).size());
                // What follows the prefix is cut at the last double underscore, which removes the
                // trailing number and leaves only the member's name, such as AddEntity or _x.
                calls.push_back(rest.substr(0, rest.rfind("__")));
            }
        }
        // Reading also clears, so each result covers the time since the previous read. A bare
        // Calls() serves to discard calls that a test does not check.
        Journal().Clear();
        return calls;
    }
    static const gchost::HostTrackerEntity& Marker(const std::shared_ptr<GameCore::TrackerEntity>& entity) {
        // Goes through the marker's pointer to the engine's own object, so the checks see what the
        // engine received and not a copy held by the module.
        return *World().objects.Get<gchost::HostTrackerEntity>(entity->get_Marker()->Pointer());
    }
};

using List = std::vector<std::string>;

// Creating a marker labels it without asking the camera. Adding, updating and removing each
// refresh its position and distance first, so the tracker system is handed current values.
TEST_F(TrackerTest, AMarkerIsMadeLabelledAndShownOnceThenFollowsItsCarEachFrame) {
    auto first = Trackers().CreateEntity(rival);
    EXPECT_EQ(Calls(), (List{"TrackerEntity", "mId", "SetEntityName", "SetClipName", "_x", "_y", "distance", "_visible"}));
    EXPECT_EQ(Marker(first).id, 1);
    EXPECT_EQ(Marker(first).name, "Rival");
    EXPECT_EQ(Marker(first).clip, "TeamMate");
    EXPECT_TRUE(Marker(first).visible);
    EXPECT_TRUE(World().moving.trackers.list.empty()) << "made, not shown";

    Trackers().AddEntity(first);
    EXPECT_EQ(Calls(), (List{"WorldToScreenPosition", "_x", "_y", "GetDistanceToCamera", "distance", "AddEntity"}));
    // The car is at x = 2 and z = 10 and the camera at z = -10, so the depth is 20 and x becomes 2
    // / 20 = 0.1.
    EXPECT_FLOAT_EQ(Marker(first).x, 2.0f / 20.0f);
    EXPECT_FLOAT_EQ(Marker(first).y, 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(Marker(first).distance, std::hypot(2.0f, 1.0f, 20.0f));
    Trackers().AddEntity(first);
    EXPECT_EQ(Calls(), List{}) << "shown already: no engine call";

    auto second = Trackers().CreateEntity(other);
    EXPECT_EQ(Marker(second).id, 2);
    Trackers().AddEntity(second);
    Calls();
    // Only the rival's car moves, to depth 30, so its marker must come to 6 / 30 = 0.2 while the
    // other stays at -4 / 40 = -0.1.
    World().moving.vehicles.FindByWorldId(rivalDriver->car)->position = {6.0f, 0.0f, 20.0f};
    Frame();
    const List refresh{"WorldToScreenPosition", "_x", "_y", "GetDistanceToCamera", "distance", "UpdateEntity"};
    List both = refresh;
    both.insert(both.end(), refresh.begin(), refresh.end());
    EXPECT_EQ(Calls(), both) << "each shown marker in the order added, once a frame";
    EXPECT_FLOAT_EQ(Marker(first).x, 6.0f / 30.0f);
    EXPECT_FLOAT_EQ(Marker(second).x, -4.0f / 40.0f);

    // The marker gets one last refresh before it is taken away. Removing it again, or removing
    // null, makes no engine call.
    Trackers().RemoveEntity(first);
    EXPECT_EQ(Calls(), (List{"WorldToScreenPosition", "_x", "_y", "GetDistanceToCamera", "distance", "RemoveEntity"}));
    Trackers().RemoveEntity(first);
    Trackers().RemoveEntity(nullptr);
    EXPECT_EQ(Calls(), List{}) << "not shown: nothing";
    EXPECT_EQ(Trackers().get_Entities(), std::vector<std::shared_ptr<GameCore::TrackerEntity>>{second});
    // Marker 1 has been removed by now, yet the same opponent's new marker gets 3, so the number
    // does not depend on how many are shown.
    EXPECT_EQ(Marker(Trackers().CreateEntity(rival)).id, 3) << "ids are never reused";
    // Null is an error when adding or creating, unlike when removing.
    EXPECT_THROW(Trackers().AddEntity(nullptr), ArgumentNullError);
    EXPECT_THROW(Trackers().CreateEntity(nullptr), ArgumentNullError);
}

// Two opponents with cars exist, but no marker has been added, so a frame must not even ask the
// camera.
TEST_F(TrackerTest, NothingToTrackMeansNoEngineCall) {
    Frame();
    EXPECT_EQ(Calls(), List{});
}

// A missing car is no error: the marker is still added and updated each frame, but hidden and
// without camera calls. The car is looked up again by its world id each frame, so the marker
// appears once that id resolves.
TEST_F(TrackerTest, AnOpponentWithoutACarIsNotFollowedAndItsMarkerHidesUntilTheCarIsThere) {
    gchost::HostOpponent& ghostDriver = World().gameplay.AddOpponent(gchost::OpponentKind::RemoteHuman, 10, "Ghost");
    ghostDriver.car = 999;  // the engine has no such car yet
    auto ghost = engine->get_OpponentManager()->AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&ghostDriver));
    auto entity = Trackers().CreateEntity(ghost);
    Calls();
    Trackers().AddEntity(entity);
    // Creation had made the marker visible, so hiding it is a real change and is sent once; the
    // next frame does not repeat it.
    EXPECT_EQ(Calls(), (List{"_visible", "AddEntity"}));
    EXPECT_FALSE(Marker(entity).visible);
    Frame();
    EXPECT_EQ(Calls(), (List{"UpdateEntity"})) << "hidden once, not followed";
    ghostDriver.car = World().moving.vehicles.Add("car_c", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f})->worldId;
    Frame();
    // The marker is made visible in the same frame that finds the car, and its position is
    // refreshed before the update is sent.
    EXPECT_EQ(Calls(), (List{"_visible", "WorldToScreenPosition", "_x", "_y", "GetDistanceToCamera", "distance", "UpdateEntity"}));
    EXPECT_TRUE(Marker(entity).visible);
    // The car stands at the origin and the camera at z = -10, so the distance is 10.
    EXPECT_FLOAT_EQ(Marker(entity).distance, 10.0f);
}

}  // namespace
}  // namespace gamecore::testing
