// The moving world through the module's facades: vehicles, layouts, streaming tokens and
// their listeners, trigger volumes, traffic and props, trackers, map records, matrices,
// and the release accounting of everything the module owns.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EngineBinding.h"
#include "core/Errors.h"
#include "core/Object.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "engine/world/Grid.h"
#include "engine/world/InternalTrigger.h"
#include "engine/world/MapGeometry.h"
#include "engine/world/Matrices.h"
#include "engine/world/Streaming.h"
#include "engine/world/TrackLayout.h"
#include "engine/world/TrackerSystem.h"
#include "engine/world/Vehicle.h"
#include "engine/world/WorldServices.h"
#include "scenario/Scenario.h"
#include "support/ModuleFixture.h"
#include "types/CoordSys.h"
#include "world/MapGeometry.h"

namespace gamecore {
namespace {

using nlohmann::json;

// A square circuit in render coordinates (z up): start, three corners as checkpoints, a
// finish just before the start. In simulation coordinates (-x, z, y) it runs
// (0,0,0) -> (0,0,100) -> (-100,0,100) -> (-100,0,0) -> (-10,0,0) and back: 400 a lap.
json CircuitScenario(int laps, double speed) {
    // Builds a record that has a position as its one attribute. The points lie on the ground, so
    // the third render coordinate is 0 throughout.
    auto location = [](const char* key, double x, double y) {
        return json{{"key", key}, {"attributes", json::array({{{"key", "0x9f743a0e"}, {"type", "vector"}, {"value", {x, y, 0.0}}}})}};
    };
    // The sides are 100, 100, 100 and 90, and the way from the finish at x = 10 back to the start
    // adds 10. The distances in the tests below rest on this sum of 400.
    json records = json::array({
        {{"key", "layouts.square"},
         {"attributes", json::array({
                            {{"key", "0xebcdc4ee"}, {"type", "key"}, {"value", "loc.start"}},
                            {{"key", "0x18c1a5e6"}, {"type", "key"}, {"values", {"loc.cp1", "loc.cp2", "loc.cp3"}}},
                            {{"key", "0x9bcabfef"}, {"type", "key"}, {"value", "loc.finish"}},
                            {{"key", "0x0ebdc165"}, {"type", "int32"}, {"value", laps}},
                        })}},
        location("loc.start", 0, 0),
        location("loc.cp1", 0, 100),
        location("loc.cp2", 100, 100),
        location("loc.cp3", 100, 0),
        location("loc.finish", 10, 0),
    });
    // The car follows the layout by script at the given speed. A speed of 0 leaves it standing at
    // the start.
    return json{{"name", "circuit"},
                {"records", records},
                {"vehicleKinds", json::array({{{"name", "car_alpha"}, {"tier", 2}, {"rating", 0.625}, {"model", "Alpha"}}})},
                {"vehicles", json::array({{{"name", "car_alpha"}, {"drive", {{"layout", "layouts.square"}, {"speed", speed}}}}})}};
}

// Uses the host's own hash, so a name in the scenario and a key made here meet at the same record.
uint32_t KeyOf(const char* name) { return gchost::Hash32(name); }

struct MovingWorldTest : testing::ModuleTest {
    void TearDown() override {
        // Recording stops before the base class takes the module down, so the releases made there
        // are not journalled.
        Journal().enabled = false;
        testing::ModuleTest::TearDown();
    }
    static std::shared_ptr<GameCore::Vehicle> Car(size_t index = 0) {
        // at() throws when the scenario has no such car, where [] would read past the end. The
        // facade is a new one on each call, over the same car.
        return GameCore::Vehicle::FromPointer(World().moving.vehicles.cars.at(index));
    }
    // The layout built as the event set-up builds it: start, checkpoints, finish, each
    // converted from the record's render position.
    static std::shared_ptr<GameCore::TrackLayout> ResolveCircuit(int laps) {
        // Reads the position from the record and converts it, since the layout works in simulation
        // coordinates. The corner at render (0, 100, 0) becomes (0, 0, 100).
        auto point = [](const char* key) {
            GameCore::Data::Collection record(KeyOf(key));
            return GameCore::Math::CoordSys::RenderToSim(record.get_Position());
        };
        auto heading = GameCore::Math::CoordSys::Vector3Make(0.0f);
        // Three checkpoints and no alternate points. The start and the finish come on top, giving
        // the five path points filled below.
        auto data = std::make_shared<GameCore::TrackLayoutData>(3u, 0u, laps);
        const char* keys[] = {"loc.start", "loc.cp1", "loc.cp2", "loc.cp3", "loc.finish"};
        // The index decides the role: 0 is the start, 1 to 3 are the checkpoints and 4 is the
        // finish. The order of keys must therefore match the course.
        for (uint32_t i = 0; i < 5; ++i) data->AddPathPoint(i, point(keys[i]), heading);
        auto layout = std::make_shared<GameCore::TrackLayout>();
        layout->Resolve(data, false, -1, false);
        return layout;
    }
};

TEST_F(MovingWorldTest, AScriptedCarCrossesThreeCylindersInOrderAndItsDistanceGrowsAlongTheLap) {
    gchost::LoadScenario(CircuitScenario(2, 40.0));
    auto layout = ResolveCircuit(2);
    auto car = Car();

    // Three checkpoint volumes as the gameplay trigger shapes a cylinder: (id, position, radius, 0).
    std::vector<std::shared_ptr<GameCore::Collision::InternalTrigger>> volumes;
    const char* checkpoints[] = {"loc.cp1", "loc.cp2", "loc.cp3"};
    // Ids run from 1 while the array starts at 0. The ids come back in the reported stimuli and
    // tell the volumes apart.
    for (int32_t id = 1; id <= 3; ++id) {
        auto volume = std::make_shared<GameCore::Collision::InternalTrigger>();
        GameCore::Data::Collection record(KeyOf(checkpoints[id - 1]));
        volume->ConfigureCylinder(id, GameCore::Math::CoordSys::RenderToSim(record.get_Position()), 5.0f, 0.0f);
        // A configured volume reports nothing until it is enabled.
        volume->Enable();
        volumes.push_back(volume);
    }

    // 19 of the 20 seconds... 0.95 of a lap at 40 a second and 20 steps a second.
    std::vector<float> distances;
    // 190 steps of 0.05 at speed 40 make 380 of the lap's 400. Stopping short of the finish line
    // keeps the distance from starting again at 0, which would break the check for a rising
    // sequence.
    for (int frame = 0; frame < 190; ++frame) {
        gchost::Step(0.05);
        distances.push_back(layout->GetLapStartToVehicleDistance(car));
    }
    EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
    // The first step covers 40 * 0.05 = 2, and the last value is 190 times that.
    EXPECT_NEAR(distances.front(), 2.0f, 1e-3f);
    EXPECT_NEAR(distances.back(), 380.0f, 1e-2f);
    EXPECT_GT(car->GetSpeed(), 39.9f);

    using Stimulus = gchost::CollisionState::Stimulus;
    const int64_t object = car->GetWorldID();
    // An entry holds the volume's id, the car's id and what happened: 1 on entering, 2 on leaving.
    // The volumes are apart by far more than twice the radius of 5, so the car leaves one before
    // it enters the next.
    const std::vector<Stimulus> expected = {{1, object, 1}, {1, object, 2}, {2, object, 1},
                                            {2, object, 2}, {3, object, 1}, {3, object, 2}};
    EXPECT_EQ(World().moving.collision.stimuli, expected);

    // Lap lengths add up to the course, and checkpoints lie where the lap passes them.
    EXPECT_FLOAT_EQ(layout->GetLapLength(0), 400.0f);
    // The length of two laps must be the sum of the single laps.
    EXPECT_FLOAT_EQ(layout->GetLength(2), layout->GetLapLength(0) + layout->GetLapLength(1));
    // Checkpoints count from 1 here: the first lies one side of the square from the start, the
    // third lies three sides on.
    EXPECT_FLOAT_EQ(layout->GetLapStartToCheckpointDistance(1), 100.0f);
    EXPECT_FLOAT_EQ(layout->GetLapStartToCheckpointDistance(3), 300.0f);
    EXPECT_FLOAT_EQ(layout->GetSegmentLength(4), 10.0f);  // finish back to start
}

TEST_F(MovingWorldTest, VolumesReportNothingWhileDisabledAndForgetWhoIsInsideOnEnable) {
    gchost::LoadScenario(CircuitScenario(0, 0.0));  // a car standing at the start
    auto here = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f);
    auto volume = std::make_shared<GameCore::Collision::InternalTrigger>();
    volume->ConfigureCylinder(7, here, 3.0f, 0.0f);
    gchost::Step(0.1);
    EXPECT_TRUE(World().moving.collision.stimuli.empty());  // never enabled
    volume->Enable();
    // Two steps pass with the car inside. The entry is reported on the first, and staying inside
    // adds nothing on the second.
    gchost::Step(0.1);
    gchost::Step(0.1);
    ASSERT_EQ(World().moving.collision.stimuli.size(), 1u);  // one entry while it stays
    // No step runs between the two calls, so the car never left. A second entry can come only from
    // the volume having forgotten who was inside.
    volume->Disable();
    volume->Enable();  // the car inside is reported again
    gchost::Step(0.1);
    EXPECT_EQ(World().moving.collision.stimuli.size(), 2u);
    EXPECT_EQ(World().moving.collision.stimuli.back().stimulus, 1);
    volume.reset();  // released: no more reports
    gchost::Step(0.1);
    // The count stays at 2 after a further step, which shows that the host no longer tests a
    // volume whose facade has been released.
    EXPECT_EQ(World().moving.collision.stimuli.size(), 2u);
    EXPECT_EQ(World().objects.Live("TriggerVolume"), 0u);
}

TEST_F(MovingWorldTest, VehicleOperationsReachTheCar) {
    // The car has no speed, so its position changes just where the test moves it.
    gchost::LoadScenario(CircuitScenario(0, 0.0));
    auto car = Car();
    EXPECT_TRUE(car->IsValid());
    EXPECT_EQ(car->GetRacingTier(), 2u);
    EXPECT_FLOAT_EQ(car->GetPerformanceRating(), 0.625f);
    // The same figures can be asked by car name, without a car. Both ways must agree with the tier
    // and rating in the scenario.
    EXPECT_EQ(GameCore::Vehicle::GetRacingTier(std::string("car_alpha")), 2u);
    EXPECT_FLOAT_EQ(GameCore::Vehicle::GetPerformanceRating(std::string("car_alpha")), 0.625f);
    EXPECT_EQ(car->GetModel(), NullableString("Alpha"));
    // A null name is refused with an exception and is not treated as an unknown car.
    EXPECT_THROW(GameCore::Vehicle::GetRacingTier(NullableString()), NullReferenceError);
    EXPECT_EQ(GameCore::Vehicle::FromPointer(nullptr), nullptr);

    // A pose read from the car and given back to WarpTo puts it on the same spot.
    auto position = car->GetPosition();
    // Position and direction are owned copies. They keep the old pose while the car is warped
    // away, which is what makes the way back possible.
    auto direction = car->GetDirection();
    EXPECT_TRUE(position->Owned());
    EXPECT_NE(position->Pointer(), car->GetPosition()->Pointer());
    auto elsewhere = std::make_shared<GameCore::Math::Vector3>(-50.0f, 0.0f, 100.0f);
    car->WarpTo(elsewhere, direction, 0.0f);
    EXPECT_FLOAT_EQ(car->GetPosition()->get_x(), -50.0f);
    car->WarpTo(position, direction, 0.0f);
    EXPECT_FLOAT_EQ(car->GetPosition()->get_x(), 0.0f);
    EXPECT_FLOAT_EQ(car->GetPosition()->get_z(), 0.0f);

    // Staged and pinned at the start; a launch right after the release is perfect, a late one is not.
    car->PinInPlace(true);
    EXPECT_TRUE(car->IsStaging());
    // A pinned car has not been released yet, so there is no launch to judge.
    EXPECT_FALSE(car->TryPerfectLaunch());
    car->PinInPlace(false);
    EXPECT_FALSE(car->IsStaging());
    gchost::AdvanceClock(0.1f);  // the launch window runs on the simulation clock
    EXPECT_TRUE(car->TryPerfectLaunch());
    // This is 0.6 after the release, past the window, where the first try came at 0.1.
    gchost::AdvanceClock(0.5f);
    EXPECT_FALSE(car->TryPerfectLaunch());

    car->RepairTires();
    EXPECT_EQ(World().moving.vehicles.cars[0]->tyreRepairs, 1);
    GameCore::Vehicle::CommitRenderingAssets();
    EXPECT_EQ(World().moving.vehicles.renderingCommits, 1);
    car->Fill(nullptr);
    // A null packet does not reach the car, so its fill count stays at 0.
    EXPECT_EQ(World().moving.vehicles.cars[0]->fills, 0);
}

TEST_F(MovingWorldTest, ControlOverridesStopCoastAndHandBackTheScript) {
    gchost::LoadScenario(CircuitScenario(2, 20.0));
    auto car = Car();
    gchost::Step(0.5);
    EXPECT_FLOAT_EQ(car->GetSpeed(), 20.0f);
    // Coasting lets the speed fall over time: from 20 to 18 in half a second here.
    car->ForceCoast();
    gchost::Step(0.5);
    EXPECT_FLOAT_EQ(car->GetSpeed(), 18.0f);
    car->ForceStop();
    // No step lies between the call and this check, so the stop takes effect at once and not with
    // the next step.
    EXPECT_FLOAT_EQ(car->GetSpeed(), 0.0f);
    // The first side of the square runs along +z, and the car is still on it in this test, so z
    // alone shows whether it moves.
    const float z = car->GetPosition()->get_z();
    gchost::Step(0.5);
    EXPECT_FLOAT_EQ(car->GetPosition()->get_z(), z);
    // Gives the car back to its script, which brings it to the scripted speed again within the
    // next step.
    car->ReleaseControlOverride();
    gchost::Step(0.5);
    EXPECT_FLOAT_EQ(car->GetSpeed(), 20.0f);
    EXPECT_GT(car->GetPosition()->get_z(), z);
}

TEST_F(MovingWorldTest, WrongWayAgainstTheResolvedCourse) {
    gchost::LoadScenario(CircuitScenario(0, 0.0));
    auto layout = ResolveCircuit(0);
    // Takes the script away, so the pose set by WarpTo stays as the test gives it.
    World().moving.vehicles.cars[0]->hasScript = false;  // a car driven by hand
    auto car = Car();
    auto here = car->GetPosition();
    // The course leaves the start toward +z, so a direction of -1 in z faces against it.
    auto backwards = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, -1.0f);
    car->WarpTo(here, backwards, 0.0f);
    EXPECT_TRUE(car->IsFacingWrongWay());
    auto forwards = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 1.0f);
    car->WarpTo(here, forwards, 0.0f);
    EXPECT_FALSE(car->IsFacingWrongWay());
    // The same backward pose is tested again after the course is gone, so the changed answer comes
    // from the reset alone.
    layout->Reset();  // no course: nothing to face against
    car->WarpTo(here, backwards, 0.0f);
    EXPECT_FALSE(car->IsFacingWrongWay());
}

TEST_F(MovingWorldTest, LayoutDataKeepsItsPointsAndASprintIsOneRun) {
    gchost::LoadScenario(CircuitScenario(0, 0.0));
    // No checkpoints, one alternate point and no laps. The two path points are then just start and
    // finish.
    auto data = std::make_shared<GameCore::TrackLayoutData>(0u, 1u, 0);
    auto a = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f);
    auto b = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 30.0f);
    auto dir = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 1.0f);
    data->AddPathPoint(0, a, dir);
    data->AddPathPoint(1, b, dir);
    data->AddAlternatePoint(0, b, dir);
    EXPECT_EQ(data->GetNumPathPoints(), 2u);
    EXPECT_EQ(data->GetNumCheckpoints(), 0u);
    EXPECT_EQ(data->GetNumAlternatePoints(), 1u);
    EXPECT_EQ(data->GetNumLaps(), 0);
    EXPECT_FALSE(data->IsLoopingLayout());
    // A view into the layout data and not a copy, as the check for ownership shows.
    auto point = data->GetPathPointPosition(1);
    ASSERT_TRUE(point);
    EXPECT_FALSE(point->Owned());
    EXPECT_FLOAT_EQ(point->get_z(), 30.0f);
    EXPECT_EQ(data->GetPathPointPosition(2), nullptr);  // past the end
    auto layout = std::make_shared<GameCore::TrackLayout>();
    layout->Resolve(data, false, -1, false);
    // Looks at the host's record of the call, to show that the three values after the data arrive
    // unchanged and in order.
    const auto& call = static_cast<gchost::HostTrackLayout*>(layout->Pointer())->resolveCalls.at(0);
    EXPECT_FALSE(call.first);
    EXPECT_EQ(call.value, -1);
    EXPECT_FALSE(call.second);
    data.reset();  // the layout keeps what it needs
    // Without a loop there is a single run, so a lap count of 0 and one of 1 both give the 30
    // between start and finish.
    EXPECT_FLOAT_EQ(layout->GetLength(0), 30.0f);
    EXPECT_FLOAT_EQ(layout->GetLength(1), 30.0f);
    layout->Reset();
    EXPECT_FLOAT_EQ(layout->GetLength(1), 0.0f);
    GameCore::TrackLayout::ResolveBarriers();
    GameCore::TrackLayout::ResetBarriers();
    EXPECT_EQ(World().moving.layouts.barrierResolves, 1);
    EXPECT_EQ(World().moving.layouts.barrierResets, 1);
}

// The data holds at most 4,096 path points: a start, 4,094 checkpoints and a finish. Larger
// requests lose checkpoints at the end, but must still keep the finish as the last point.
TEST_F(MovingWorldTest, LayoutDataCutAtItsCapKeepsTheFinishAndCountsThatAgree) {
    auto dir = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 1.0f);
    auto start = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f);
    auto finish = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 900.0f);
    auto beyond = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, -1.0f);
    const struct {
        uint32_t checkpoints;
        uint32_t keptCheckpoints;
    } cases[] = {{4093, 4093}, {4094, 4094}, {4095, 4094}, {100000, 4094}};
    // The rows lie around the edge: one below the limit, the limit itself, one above and far
    // above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkpoints);
        auto data = std::make_shared<GameCore::TrackLayoutData>(c.checkpoints, 0u, 0);
        EXPECT_EQ(data->GetNumCheckpoints(), c.keptCheckpoints);
        EXPECT_EQ(data->GetNumPathPoints(), c.keptCheckpoints + 2) << "the start, the checkpoints, the finish";
        data->AddPathPoint(0, start, dir);
        // The caller still numbers by the count it asked for. With 100,000 checkpoints the finish
        // is index 100,001, and it has to land in the last kept place, 4,095.
        data->AddPathPoint(c.checkpoints + 1, finish, dir);
        // In the caller's numbering this index is a checkpoint that was cut, yet it equals the
        // place where the finish is now kept. Storing it there would turn the 900 checked below
        // into -1.
        if (c.checkpoints != c.keptCheckpoints) data->AddPathPoint(c.keptCheckpoints + 1, beyond, dir);  // a checkpoint cut off
        auto last = data->GetPathPointPosition(data->GetNumPathPoints() - 1);
        ASSERT_TRUE(last);
        EXPECT_FLOAT_EQ(last->get_z(), 900.0f) << "the last path point is the finish";
        EXPECT_EQ(data->GetPathPointPosition(data->GetNumPathPoints()), nullptr);
    }
}

// A module object that follows a token.
class Follower : public Object, public GameCore::Streaming::ITokenListener {
public:
    GC_CLASS_NAME("Tests.Follower")
    std::vector<bool> calls;
    // The two callbacks record true for in and false for out, so one list shows both the order and
    // the number of calls.
    void OnStreamIn() override { calls.push_back(true); }
    void OnStreamOut() override { calls.push_back(false); }
};

TEST_F(MovingWorldTest, StreamingCallsTheListenerThroughTheHostCallableEntriesUntilDestroy) {
    // The host calls the listener's operations through the module's entries and gives the
    // listener's reference back when the token ends.
    auto in = module->Entry<void (*)(void*)>("GameCore.Streaming.ITokenListener", "OnStreamIn()");
    auto out = module->Entry<void (*)(void*)>("GameCore.Streaming.ITokenListener", "OnStreamOut()");
    // The host sees the listener as a plain pointer. The lambda picks the module entry by
    // direction, so the call takes the same path as one from outside the module.
    World().moving.streaming.notify = [&](void* listener, bool streamedIn) { (streamedIn ? in : out)(listener); };
    World().moving.streaming.releaseListener = [&](void* listener) { module->Release(listener); };
    // Streaming follows the distance from this point to the token, which lies 1,000 away, so the
    // token starts outside.
    World().moving.streaming.focus = std::array<float, 3>{0.0f, 0.0f, 0.0f};

    auto monitor = GameCore::StreamingMonitor::FromPointer(&World().moving.streaming.Monitor());
    monitor->Enable();
    auto place = std::make_shared<GameCore::Math::Vector3>(1000.0f, 0.0f, 0.0f);
    auto token = monitor->Create(place, 0.0f);
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->Owned());
    auto follower = std::make_shared<Follower>();
    // Hands the engine a reference to the listener, which stays among the module's handles until
    // the token ends.
    token->Listen(follower);
    // Taken after Listen, so it includes the listener's reference. That is why one fewer is
    // expected after Destroy.
    const size_t handles = State().handles.Count();

    gchost::Step(0.1);
    // The focus is now 100 from the token, near enough to stream in. Two steps follow, and the
    // second must not report the same state again.
    World().moving.streaming.focus = std::array<float, 3>{900.0f, 0.0f, 0.0f};
    gchost::Step(0.1);
    gchost::Step(0.1);
    World().moving.streaming.focus = std::array<float, 3>{0.0f, 0.0f, 0.0f};
    gchost::Step(0.1);
    // The first entry is false: a token that is outside at the first step is reported as out.
    EXPECT_EQ(follower->calls, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(monitor->RefreshToken(token));  // reports the present state: out
    EXPECT_EQ(follower->calls.back(), false);
    // A refresh reports even when nothing changed, which makes this the fourth call after three
    // changes.
    EXPECT_EQ(follower->calls.size(), 4u);

    // This point is 10 from the token, so a radius of 20 takes it in and a radius of 5 does not.
    auto near = std::make_shared<GameCore::Math::Vector3>(990.0f, 0.0f, 0.0f);
    EXPECT_TRUE(token->IsNear(near, 20.0f));
    EXPECT_FALSE(token->IsNear(near, 5.0f));
    EXPECT_TRUE(token->IsOnSection(token->GetSectionId()));
    EXPECT_FALSE(token->IsOnSection(-1));

    monitor->Destroy(token);
    EXPECT_EQ(State().handles.Count(), handles - 1);  // the listener's reference came back
    // The focus is put right on the place of the destroyed token. A listener still attached would
    // be told of streaming in here or in the refresh.
    World().moving.streaming.focus = std::array<float, 3>{1000.0f, 0.0f, 0.0f};
    gchost::Step(0.1);
    monitor->RefreshTokens();
    EXPECT_EQ(follower->calls.size(), 4u);  // never called after Destroy
    // A null token is never handed to the engine.
    Journal().enabled = true;
    monitor->Destroy(nullptr);
    EXPECT_FALSE(monitor->RefreshToken(nullptr));
    EXPECT_EQ(Journal().Count("StreamingMonitor__Destroy"), 0u);
    EXPECT_EQ(Journal().Count("StreamingMonitor__RefreshToken"), 0u);
}

TEST_F(MovingWorldTest, ListeningOnANullTokenOrWithoutTheEngineKeepsNoReference) {
    auto follower = std::make_shared<Follower>();
    // A real facade around a null token, so Listen runs and has to decide by itself that there is
    // nothing to listen on.
    auto nullToken = std::make_shared<GameCore::StreamingToken>(Vornic::ExposeTag_InitUnowned{}, nullptr);
    Journal().enabled = true;
    nullToken->Listen(follower);
    EXPECT_TRUE(Journal().entries.empty()) << "no engine call";
    EXPECT_EQ(State().handles.Count(), 0u) << "no reference kept";

    // An engine that cannot be reached never received the reference either.
    void*& resolve = module->Record().runtimeServices[GC_SERVICE_RESOLVE];
    // Kept so the real resolver can be put back before the test ends.
    void* real = resolve;
    // A resolver that finds no function, as if the engine were absent. The plus sign turns the
    // lambda into a plain function pointer, which can be stored in the service table.
    resolve = reinterpret_cast<void*>(+[](const char*, const char*) -> void* { return nullptr; });
    // Raising the generation makes functions that are already bound be looked up again; without it
    // a cached binding could still reach the host.
    ++g_bindingGeneration;
    int storage = 0;
    // The reference is made for the engine before the call fails, so it has to be taken back on
    // the way out. The handle count below shows that.
    EXPECT_THROW(GameCore::StreamingToken::FromPointer(&storage)->Listen(follower), InvalidOperationError);
    resolve = real;
    EXPECT_EQ(State().handles.Count(), 0u);
}

TEST_F(MovingWorldTest, TrafficBarriersPropsAndTrackers) {
    GameCore::Traffic::SetTrafficDensity(0);
    GameCore::Traffic::SetTrafficDensity(65535);
    GameCore::Traffic::FlushAllTraffic();
    // Both ends of the range reach the engine unchanged: 65535 is not cut and does not turn
    // negative.
    EXPECT_EQ(World().moving.traffic.densities, (std::vector<int32_t>{0, 65535}));
    EXPECT_EQ(World().moving.traffic.flushes, 1);

    GameCore::World::EnableBarrier(std::string("BARRIER_SPLINE_7"), true);
    GameCore::World::EnableBarrier(std::string("BARRIER_SPLINE_0"), false);
    // Disabling removes the entry altogether. That differs from enabling with false, which leaves
    // an entry with that flag, as the map below shows.
    GameCore::World::DisableBarrier(std::string("BARRIER_SPLINE_7"));
    // The null name is refused before anything reaches the engine, so the map compared next holds
    // no trace of it.
    EXPECT_THROW(GameCore::World::EnableBarrier(NullableString(), true), NullReferenceError);
    EXPECT_EQ(World().moving.props.barriers, (std::map<std::string, bool>{{"BARRIER_SPLINE_0", false}}));
    GameCore::World::ResetProps();
    GameCore::World::DisableBarriers();
    EXPECT_TRUE(World().moving.props.barriers.empty());
    EXPECT_EQ(World().moving.props.propResets, 1);

    // Markers are the module's; the list takes each once.
    gchost::HostTrackerMarker* none = nullptr;
    (void)none;
    // The tracker system handles a marker by its address here, so a host record of another kind
    // can serve as one.
    auto marker = Interop::TrackerEntity::FromPointer(World().objects.Make<gchost::HostMapRecord>());
    GameCore::TrackerSystem::AddEntity(marker);
    GameCore::TrackerSystem::UpdateEntity(marker);
    GameCore::TrackerSystem::RemoveEntity(marker);
    // The marker is already gone, so the second removal is counted as refused and not as another
    // removal.
    GameCore::TrackerSystem::RemoveEntity(marker);
    EXPECT_EQ(World().moving.trackers.adds, 1);
    EXPECT_EQ(World().moving.trackers.updates, 1);
    EXPECT_EQ(World().moving.trackers.removes, 1);
    EXPECT_EQ(World().moving.trackers.refused, 1);
}

TEST_F(MovingWorldTest, MapRecordsReadTheirFieldsAtTheirWidths) {
    // One raw record is read through several facade classes, each touching its own fields.
    auto* raw = World().objects.Make<gchost::HostMapRecord>();
    auto region = GMapRegionInfo::FromPointer(raw);
    EXPECT_EQ(region->get_mName(), std::nullopt);  // a null name pointer reads as null
    // An empty name is a value of its own and must not read back as null. A null name can be read
    // but not written.
    region->set_mName(std::string());
    EXPECT_EQ(region->get_mName(), NullableString(""));
    EXPECT_THROW(region->set_mName(NullableString()), NullReferenceError);
    auto curve = GMapCurve::FromPointer(raw);
    curve->set_mPointCount(0xFFFF);
    // Sixteen bits read without a sign: the stored 0xFFFF comes back as 65535 and not as -1.
    EXPECT_EQ(curve->get_mPointCount(), 65535);
    auto point = GMapCurvePoint::FromPointer(raw);
    point->set_mX(-2.5f);
    EXPECT_FLOAT_EQ(point->get_mX(), -2.5f);
    auto barrier = IndexedBarrierName::FromPointer(raw);
    barrier->set_mIndex(-3);
    // This field keeps its sign, since a negative index carries meaning in addition to the number.
    EXPECT_EQ(barrier->get_mIndex(), -3);
    EXPECT_EQ(IndexedBarrierName::BarrierNumber(-3), 3);
    // The magnitude of INT32_MIN does not fit in 32 bits, so the result must be wider; negating
    // inside int32_t would overflow.
    EXPECT_EQ(IndexedBarrierName::BarrierNumber(INT32_MIN), 2147483648LL);
    EXPECT_EQ(GStringHash::FromPointer(nullptr), nullptr);
}

TEST_F(MovingWorldTest, MatrixRowsAreCopiesAndConstantsAreNeverReleased) {
    auto identity = UMath::Matrix4::get_kIdentity();
    auto again = UMath::Matrix4::get_kIdentity();
    EXPECT_NE(identity.get(), again.get());
    // The facades are different objects over one engine constant, so neither of them may own it.
    EXPECT_EQ(identity->Pointer(), again->Pointer());
    auto row = identity->get_v1();
    auto other = identity->get_v1();
    // Reading a row makes a new engine object, so a caller can change its copy without touching
    // the constant that others share.
    EXPECT_NE(row->Pointer(), other->Pointer());
    EXPECT_FLOAT_EQ(row->get_y(), 1.0f);
    row->set_y(5.0f);
    EXPECT_FLOAT_EQ(other->get_y(), 1.0f);
    // Read afresh from the matrix, to show that writing 5 to the copy left the constant at 1.
    EXPECT_FLOAT_EQ(identity->get_v1()->get_y(), 1.0f);

    auto* m3 = World().objects.Make<gchost::HostMatrix3>();
    auto matrix = UMath::Matrix3::FromPointer(m3);
    auto v = std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f);
    // The row takes the values of the vector, which the read below gives back.
    matrix->set_v0(v);
    EXPECT_FLOAT_EQ(matrix->get_v0()->get_z(), 3.0f);
    // Unlike the row readers, this gives the address of the matrix's own elements, so writing
    // through it would change the matrix.
    EXPECT_EQ(matrix->GetElements(), static_cast<void*>(m3->elements));
    EXPECT_FLOAT_EQ(UMath::Vector4::get_kIdentity()->get_w(), 1.0f);
    // Both facades go, yet the count of released matrices stays at zero because the constant
    // belongs to the engine.
    identity.reset();
    again.reset();
    EXPECT_EQ(World().objects.Released("Matrix4"), 0u);
}

TEST_F(MovingWorldTest, EveryOwnedEngineObjectIsReleasedOnceAndNoUnownedOneEver) {
    gchost::LoadScenario(CircuitScenario(1, 10.0));
    // The kinds whose live counts are compared before and after the block below.
    const char* kinds[] = {"Vector3", "Vector4", "InternalCollection", "CollectionKey", "TrackLayoutData", "TrackLayout",
                           "TriggerVolume", "Vehicle", "StreamingToken", "InternalInstance", "Location"};
    // Must come before the counting: the first use makes a lasting Vector3, which would otherwise
    // look like a leak at the end.
    UMath::Vector3::get_kZero();  // the engine's constant, made on first use and kept
    std::map<std::string, size_t> before;
    for (const char* kind : kinds) before[kind] = World().objects.Live(kind);
    const size_t releasedBefore = World().objects.Released("Vector3");
    {
        // Owned: made by constructors, conversions and copies. Unowned: zero vectors, the
        // cars, layout points, attribute views, placed records.
        auto made = std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f);
        // Copying a vector makes a second engine object with its own release, unlike a second
        // wrapper around one pointer.
        auto copy = std::make_shared<GameCore::Math::Vector3>(made);
        auto zero = UMath::Vector3::get_kZero();
        auto car = Car();
        auto position = car->GetPosition();
        auto direction = car->GetDirection();
        auto layout = ResolveCircuit(1);
        GameCore::Data::Collection record(KeyOf("loc.cp1"));
        auto view = record.get_Position();
        auto sim = GameCore::Math::CoordSys::RenderToSim(view);
        auto key = std::make_shared<GCollectionKey>(42u);
        auto volume = std::make_shared<GameCore::Collision::InternalTrigger>();
        auto row = UMath::Matrix4::get_kIdentity()->get_v2();
        auto definition = std::make_shared<GameCore::TrackLayoutDefinition>(1u, 2u);
        auto data = std::make_shared<GameCore::TrackLayoutData>(1u, 0u, 1);
        // A view into the layout data. If it counted as owned, leaving the block would release a
        // point that belongs to the data, and BadReleases or the live counts would show it.
        auto point = data->GetPathPointPosition(0);
        EXPECT_FALSE(point->Owned());
        auto locator = std::make_shared<GameCore::Location>();
        auto locatorPosition = locator->GetPosition();
        // Checked inside the block, so that the equal counts afterwards mean made and released,
        // and not never made.
        EXPECT_EQ(World().objects.Live("Location"), before["Location"] + 1);
        EXPECT_FALSE(view->Owned());
        EXPECT_EQ(World().objects.Live("TrackLayout"), before["TrackLayout"] + 1);
        gchost::Step(0.1);
    }
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(World().objects.Live(kind), before[kind]);
    }
    EXPECT_EQ(World().objects.BadReleases(), 0u);
    // Guards against an empty success: the live counts would also match if no vector had been made
    // and released at all.
    EXPECT_GT(World().objects.Released("Vector3"), releasedBefore);
    // The engine's own objects are still there.
    EXPECT_EQ(World().moving.vehicles.cars.size(), 1u);
    EXPECT_NE(World().objects.Get<gchost::HostVector3>(World().zeroVector3), nullptr);
}

TEST_F(MovingWorldTest, ANegativeArrayCountFromTheEngineCountsAsZero) {
    // One record with an array of two keys, so the honest child count is 2 before the engine's
    // answer is replaced.
    gchost::LoadScenario(json{{"records", json::array({{{"key", "spawn"}, {"attributes", json::array({{{"key", "0x10ecbe24"}, {"type", "key"}, {"values", {"a", "b"}}}})}}, {{"key", "a"}}, {{"key", "b"}}})}});
    // This and the pointers below are static, because the resolver must be a lambda without
    // captures to become a plain function pointer.
    static void* (*real)(const char*, const char*) = &gchost::Resolve;
    // 0xFFFFFFFF is -1 when the 32 bits are read with a sign. Taken as unsigned it would be over
    // four billion children.
    auto negative = [](void*) -> uint32_t { return 0xFFFFFFFFu; };
    static uint32_t (*answer)(void*) = negative;
    auto resolver = [](const char* library, const char* function) -> void* {
        // Replaces the length function alone. All other names go on to the real resolver, so the
        // record itself still works.
        if (std::string(function) == "_Vornic_expose___GameCore__Attribute__GetLength__7") return reinterpret_cast<void*>(answer);
        return real(library, function);
    };
    GameCore::Data::Collection record(KeyOf("spawn"));
    // Also binds the real length function, so the second count shows that the raised generation
    // replaced a binding already in use.
    EXPECT_EQ(record.GetChildCount(), 2u);
    static void* (*substitute)(const char*, const char*) = resolver;
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(substitute);
    ++g_bindingGeneration;
    EXPECT_EQ(record.GetChildCount(), 0u);
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&gchost::Resolve);
    // Raised again after the real resolver is back, so the false length function does not stay
    // bound for later calls.
    ++g_bindingGeneration;
}

}  // namespace
}  // namespace gamecore

namespace gamecore {
namespace {

// The release calls of the journal, in order, as "name(self)" or "name(null)".
std::vector<std::string> ReleaseCalls(const gchost::Journal& journal, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    // The outer loop runs over the journal, so the result keeps the order of the calls and not
    // that of the names given.
    for (const auto& entry : journal.entries)
        for (const char* name : names)
            if (entry.name == name) out.push_back(entry.name + (entry.arguments == "null" ? "(null)" : "(self)"));
    return out;
}

TEST_F(MovingWorldTest, OwnedFacadesReleaseThroughTheirOwnFunctionThenTheBasesWithNull) {
    Journal().enabled = true;
    // Made and released at once, so the releases stand in the journal in the order of these three
    // lines.
    std::make_shared<GameCore::TrackLayoutDefinition>(1u, 2u).reset();
    std::make_shared<GameCore::TrackLayout>().reset();
    std::make_shared<GameCore::Collision::InternalTrigger>().reset();
    // The base functions are in the filter too. A base call that got the object's pointer would
    // read "(self)" where "(null)" is expected and so show a double release.
    EXPECT_EQ(ReleaseCalls(Journal(), {"GameCore__TrackLayoutDefinition___TrackLayoutDefinition__379", "GameCore__InternalInstance__166",
                                       "GameCore__InternalCollection__111", "GameCore__TrackLayout__367",
                                       "GameCore__Collision__InternalTrigger___InternalTrigger__521"}),
              (std::vector<std::string>{"GameCore__TrackLayoutDefinition___TrackLayoutDefinition__379(self)",
                                        "GameCore__InternalInstance__166(null)", "GameCore__InternalCollection__111(null)",
                                        "GameCore__TrackLayout__367(self)",
                                        "GameCore__Collision__InternalTrigger___InternalTrigger__521(self)"}));
    // Unowned wrappers release nothing: two wrappers of one car, one token, the tracker list.
    Journal().Clear();
    // Added straight to the host, so the car exists without a scenario and belongs to the host.
    gchost::HostVehicle* raw = World().moving.vehicles.Add("car", {}, {0.0f, 0.0f, 1.0f});
    auto first = GameCore::Vehicle::FromPointer(raw);
    auto second = GameCore::Vehicle::FromPointer(raw);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->Pointer(), second->Pointer());
    first.reset();
    second.reset();
    // The pointer serves merely as an address here. Wrapping and dropping it must not call the
    // token's or the tracker's release function.
    GameCore::StreamingToken::FromPointer(raw).reset();
    GameCore::TrackerSystem::FromPointer(raw).reset();
    EXPECT_EQ(Journal().Count("GameCore__Vehicle__384"), 0u);
    EXPECT_EQ(Journal().Count("GameCore__StreamingToken__344"), 0u);
    EXPECT_EQ(Journal().Count("GameCore__TrackerSystem__350"), 0u);
}

TEST_F(MovingWorldTest, BarrierEntriesStoredInARecordCarryANumberAndAFlag) {
    // The same number is stored with both signs, plus 0, to show what the sign changes and what it
    // does not.
    gchost::LoadScenario(json{{"records", json::array({{{"key", "layout"},
                                                        {"attributes", json::array({{{"key", "0xe244f26b"}, {"type", "word"}, {"values", {-3, 3, 0}}}})}}})}});
    GameCore::Data::Collection record(KeyOf("layout"));
    const int32_t expected[] = {-3, 3, 0};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Reads the entry at index i as a facade over the record's own storage, which is why it is
        // unowned.
        auto entry = attrib::ReadRecord<IndexedBarrierName>(record.GetInternalCollection(), 0xe244f26b, i);
        EXPECT_FALSE(entry->Owned());
        EXPECT_EQ(entry->get_mIndex(), expected[i]);
        // The number is the magnitude, so -3 and 3 name the same barrier, and the sign left over
        // in the index is the flag. 0 stays 0 and cannot carry one.
        EXPECT_EQ(IndexedBarrierName::BarrierNumber(entry->get_mIndex()), expected[i] < 0 ? -expected[i] : expected[i]);
    }
}

}  // namespace
}  // namespace gamecore
