// The host's moving world on its own: volume shapes, courses, driving scripts and the
// scenario section that places cars.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/Scenario.h"
#include "world/World.h"

namespace gchost {
namespace {

using nlohmann::json;

// Checks the simulated cars, volumes and courses of the one shared world, first through its small
// parts and then through a whole host run. Each test starts and ends with a reset, because
// scenarios, cars, volumes and the collision callback live in that world and would carry over into
// the next test. Single tests fix the geometry, warps, drives and scenario errors by hand-worked
// numbers. The collision step is instead compared with a plain double loop over volumes and cars,
// both run over the same seeded crowd.
struct MovingWorldHostTest : ::testing::Test {
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }
};

// The cases pin down how the sizes are read. The rim counts as inside: (3, 4) lies exactly 5 from
// the axis, while (3.1, 4) lies just beyond. A box's size is its full extent, so a width of 4
// reaches 2 to each side. A plane's a reaches that far sideways, taking in 9 but not 11 for a =
// 10. A cylinder height of 0 means no limit in height.
TEST_F(MovingWorldHostTest, VolumeShapesContainWhatTheirGeometrySays) {
    struct Case {
        const char* what;
        VolumeShape shape;
        Point3 size;
        float a, b;
        Point3 point;
        bool inside;
    };
    const float quarter = static_cast<float>(M_PI / 2);
    // Each comparison with NaN is false, so a test written as "outside if farther than the radius"
    // would take a NaN point as inside. Infinity slips through where the bound is infinite or
    // absent. The last cases of the table cover both.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"cylinder, on the rim", VolumeShape::kCylinder, {}, 5.0f, 0.0f, {3.0f, 100.0f, 4.0f}, true},
        {"cylinder, outside the radius", VolumeShape::kCylinder, {}, 5.0f, 0.0f, {3.1f, 0.0f, 4.0f}, false},
        {"cylinder with a height, above it", VolumeShape::kCylinder, {}, 5.0f, 2.0f, {0.0f, 2.5f, 0.0f}, false},
        {"cylinder with a height, below its base", VolumeShape::kCylinder, {}, 5.0f, 2.0f, {0.0f, -0.5f, 0.0f}, false},
        {"box, inside", VolumeShape::kBox, {4.0f, 2.0f, 10.0f}, 0.0f, 0.0f, {1.9f, 0.9f, 4.9f}, true},
        {"box, past its x extent", VolumeShape::kBox, {4.0f, 2.0f, 10.0f}, 0.0f, 0.0f, {2.1f, 0.0f, 0.0f}, false},
        {"box turned a quarter, along its long side", VolumeShape::kBox, {4.0f, 2.0f, 10.0f}, quarter, 0.0f, {4.9f, 0.0f, 0.0f}, true},
        {"plane, ahead within its width", VolumeShape::kPlane, {}, 10.0f, 0.0f, {9.0f, 0.0f, 0.5f}, true},
        {"plane, behind", VolumeShape::kPlane, {}, 10.0f, 0.0f, {0.0f, 0.0f, -0.5f}, false},
        {"plane, beside its width", VolumeShape::kPlane, {}, 10.0f, 0.0f, {11.0f, 0.0f, 5.0f}, false},
        {"no shape", VolumeShape::kNone, {}, 10.0f, 10.0f, {0.0f, 0.0f, 0.0f}, false},
        // A point without a place is inside nothing, whatever the shape; so is any point of
        // a cylinder whose radius is not a number.
        {"cylinder of unbounded height, a NaN point", VolumeShape::kCylinder, {}, 5.0f, 0.0f, {kNaN, kNaN, kNaN}, false},
        {"cylinder of unbounded height, NaN across", VolumeShape::kCylinder, {}, 5.0f, 0.0f, {kNaN, 0.0f, 0.0f}, false},
        {"cylinder of unbounded height, infinitely high", VolumeShape::kCylinder, {}, 5.0f, 0.0f, {0.0f, kInf, 0.0f}, false},
        {"cylinder of unbounded radius, infinitely far", VolumeShape::kCylinder, {}, kInf, 0.0f, {kInf, 0.0f, 0.0f}, false},
        {"cylinder of NaN radius", VolumeShape::kCylinder, {}, kNaN, 0.0f, {0.0f, 0.0f, 0.0f}, false},
        {"box, a NaN point", VolumeShape::kBox, {4.0f, 2.0f, 10.0f}, 0.0f, 0.0f, {kNaN, 0.0f, 0.0f}, false},
        {"plane, infinitely far ahead", VolumeShape::kPlane, {}, kInf, 0.0f, {0.0f, 0.0f, kInf}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostTriggerVolume volume;
        volume.shape = c.shape;
        volume.size = c.size;
        volume.a = c.a;
        volume.b = c.b;
        EXPECT_EQ(volume.Contains(c.point), c.inside);
    }
}

// A refused warp must change nothing at all: position, direction and speed stay, no warp is
// listed, and only the count of refusals rises.
TEST_F(MovingWorldHostTest, AWarpToAPositionThatIsNotFiniteLeavesTheCarWhereItWas) {
    World& world = TheWorld();
    auto* volume = world.objects.Make<HostTriggerVolume>();
    volume->id = 1;
    volume->shape = VolumeShape::kCylinder;
    volume->a = 5.0f;  // of unbounded height
    volume->enabled = true;
    world.moving.collision.volumes.push_back(volume);
    HostVehicle* car = world.moving.vehicles.Add("car", {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    car->speed = 12.0f;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // One bad coordinate on each axis in turn, so a check that looks at only some of them fails
    // here.
    const Point3 nowhere[] = {{kNaN, 0.0f, 0.0f}, {0.0f, kInf, 0.0f}, {0.0f, 0.0f, -kInf}};
    for (const Point3& position : nowhere) {
        EXPECT_FALSE(WarpVehicle(*car, position, {1.0f, 0.0f, 0.0f}, 30.0f));
        EXPECT_EQ(car->position, (Point3{100.0f, 0.0f, 0.0f}));
        EXPECT_EQ(car->direction, (Point3{0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(car->speed, 12.0f);
        // Stepping after each refusal lets a bad position that was stored after all show up as a
        // stimulus; the cylinder has no height limit, so height alone could not keep the car out.
        StepCollision();
    }
    EXPECT_EQ(world.moving.vehicles.refusedWarps, 3);
    EXPECT_TRUE(car->warps.empty());
    EXPECT_TRUE(world.moving.collision.stimuli.empty()) << "the car never left its place far from the volume";
    // A finite warp still moves it, into the volume.
    EXPECT_TRUE(WarpVehicle(*car, {1.0f, 50.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 30.0f));
    // The point (1, 50, 1) is about 1.4 from the axis, well within the radius of 5, and its height
    // does not matter, so exactly one entry is expected.
    StepCollision();
    ASSERT_EQ(world.moving.collision.stimuli.size(), 1u);
    EXPECT_EQ(world.moving.collision.stimuli[0].stimulus, kStimulusEntry);
}

// Seen from above, the course is a leg of 30 along z and then one of 40 along x. The point (20,
// 33) is nearest to the second leg at x = 20, giving 30 + 20 = 50, and a point past the end is
// held to 70.
TEST_F(MovingWorldHostTest, CoursesMeasureInThePlaneAndProjectOntoTheNearestSegment) {
    Polyline course;
    course.points = {{0, 0, 0}, {0, 5, 30}, {40, 5, 30}};
    EXPECT_FLOAT_EQ(course.Length(), 70.0f);  // height does not count
    EXPECT_FLOAT_EQ(course.DistanceToPoint(2), 70.0f);
    EXPECT_FLOAT_EQ(course.Project({3, 0, 10}), 10.0f);
    EXPECT_FLOAT_EQ(course.Project({20, 0, 33}), 50.0f);
    EXPECT_FLOAT_EQ(course.Project({100, 0, 100}), 70.0f);
    course.closed = true;
    // Closing adds the leg from the last point back to the first: (40, 30) to (0, 0) is 50 long,
    // so 70 becomes 120.
    EXPECT_FLOAT_EQ(course.Length(), 120.0f);
    Point3 at{}, direction{};
    // 35 is 5 past the corner at 30, so the place is x = 5 on the second leg, heading along x.
    course.At(35.0f, at, direction);
    EXPECT_FLOAT_EQ(at[0], 5.0f);
    EXPECT_FLOAT_EQ(direction[0], 1.0f);
    // A course without points must answer 0 rather than read a first point that is not there.
    EXPECT_FLOAT_EQ(Polyline{}.Project({1, 2, 3}), 0.0f);
}

// The speed is taken from the distance at the start of a step and rises evenly between the points
// of the profile, staying at the last value beyond them.
TEST_F(MovingWorldHostTest, ADrivingScriptFollowsItsSpeedProfileJumpsAndStopsAtTheEnd) {
    LoadScenario(json::parse(R"({
      "vehicles": [ { "name": "car", "loadingFrames": 2, "drive": {
        "waypoints": [[0, 0, 0], [0, 0, 100]], "speed": [[0, 10], [50, 30]], "jumps": [[20, 30]] } } ]
    })"));
    HostVehicle& car = *TheWorld().moving.vehicles.cars.at(0);
    Step(1.0);
    Step(1.0);
    EXPECT_FLOAT_EQ(car.position[2], 0.0f);  // still loading for two frames
    EXPECT_EQ(car.loadingFrames, 0);
    Step(1.0);
    EXPECT_FLOAT_EQ(car.position[2], 10.0f);
    Step(1.0);  // at 10: speed 10 + 20 * 10 / 50 = 14
    EXPECT_FLOAT_EQ(car.speed, 14.0f);
    EXPECT_FLOAT_EQ(car.position[2], 24.0f);
    // The step ended at 24, inside the jump from 20 to 30, so its whole second counts as airborne.
    // The next one runs at 10 + 20 * 24 / 50 = 19.6 to 43.6, past the landing, and the time
    // returns to 0.
    EXPECT_FLOAT_EQ(car.airborneTime, 1.0f);
    Step(1.0);
    EXPECT_FLOAT_EQ(car.airborneTime, 0.0f);
    // From 43.6 the car goes to 71.04 and would then reach 101.04, so it is held at 100. The
    // remaining steps show that it stays there with no speed.
    for (int i = 0; i < 10; ++i) Step(1.0);
    EXPECT_FLOAT_EQ(car.position[2], 100.0f);
    EXPECT_FLOAT_EQ(car.speed, 0.0f);
    // Steps that are not a time are refused.
    Step(std::nan(""));
    Step(-1.0);
    // 5 steps and 10 more make 15: the two spent loading count, the two refused do not.
    EXPECT_EQ(TheWorld().moving.steps, 15);
}

TEST_F(MovingWorldHostTest, ScenarioVehiclesAreChecked) {
    struct Case {
        const char* document;
        const char* message;
    };
    const Case cases[] = {
        {R"({"vehicles": {}})", "vehicles: expected a list"},
        {R"({"vehicles": [{}]})", "vehicles[0]: \"name\" is required"},
        {R"({"vehicles": [{"name": "a", "position": [1, 2]}]})", "vehicles[0].position: expected [x, y, z], not [1,2]"},
        {R"({"vehicles": [{"name": "a", "loadingFrames": -1}]})", "vehicles[0].loadingFrames: -1 is out of range (0 to 100000)"},
        {R"({"vehicles": [{"name": "a", "drive": {"speed": 1}}]})", "vehicles[0].drive: a drive has either \"waypoints\" or a \"layout\""},
        {R"({"vehicles": [{"name": "a", "drive": {"waypoints": [[0,0,0]], "speed": 1}}]})", "vehicles[0].drive: a drive needs at least two points"},
        {R"({"vehicles": [{"name": "a", "drive": {"waypoints": [[0,0,0],[1,0,0]], "speed": [[5, 1], [2, 1]]}}]})", "vehicles[0].drive.speed[1]: distances must rise"},
        {R"({"vehicles": [{"name": "a", "drive": {"layout": "nowhere", "speed": 1}}]})",
         "vehicles[0].drive.layout: no record \"nowhere\" in \"records\" (it defines none)"},
        {R"({"vehicleKinds": [{"name": "k", "rating": "fast"}]})", "vehicleKinds[0].rating: expected a number (or a numeric text), not \"fast\""},
        {R"({"vehicleKinds": [{"name": "k", "tier": -2}]})", "vehicleKinds[0].tier: -2 is out of range (0 to 4294967295)"},
        {R"({"triggers": {}})", "triggers: expected a list, not {}"},
        {R"({"triggers": [{"type": "box"}]})", "triggers[0]: \"key\" is required"},
        {R"({"triggers": [{"key": 1, "type": "sphere"}]})", "triggers[0].type: one of cylinder, box or plane (or a number), not \"sphere\""},
        {R"({"triggers": [{"key": 1, "size": [1, 2]}]})", "triggers[0].size: expected [x, y, z], not [1,2]"},
        {R"({"triggers": [{"key": 1, "enabled": 1}]})", "triggers[0].enabled: expected true or false, not 1"},
        {R"({"triggers": [{"key": 1, "sise": [1, 1, 1]}]})", "triggers[0].sise: unknown key; the nearest known is \"size\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // A document may be refused after part of it was taken, so each case starts from an empty
        // world.
        ResetWorld();
        try {
            LoadScenario(json::parse(c.document), "s");
            // Reached only when the load threw nothing. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "expected a scenario error";
        } catch (const ScenarioError& error) {
            // The text is looked for anywhere in the error, so the message may carry more around
            // it; the path to the faulty entry is part of what is checked.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// With sections of 250, 0 and 249 share one and 250 opens the next. -1 must not share the section
// of 0, which it would if the division were cut towards zero instead of rounded down.
TEST_F(MovingWorldHostTest, StreamingSectionsFollowThePosition) {
    EXPECT_EQ(SectionOf({0, 0, 0}, 250.0f), SectionOf({249, 0, 249}, 250.0f));
    EXPECT_NE(SectionOf({0, 0, 0}, 250.0f), SectionOf({250, 0, 0}, 250.0f));
    EXPECT_NE(SectionOf({0, 0, 0}, 250.0f), SectionOf({0, 0, -1}, 250.0f));
    // Far and odd positions stay in range.
    EXPECT_EQ(SectionOf({1e30f, 0, 1e30f}, 250.0f), SectionOf({1e31f, 0, 1e31f}, 250.0f));
    // Converting NaN, or a float too large for the integer type, is undefined in C++, so such
    // positions need a settled answer before the conversion; for NaN it is the section of the
    // origin.
    EXPECT_EQ(SectionOf({NAN, 0, NAN}, 250.0f), SectionOf({0, 0, 0}, 250.0f));
}

}  // namespace
}  // namespace gchost

namespace gchost {
namespace {

TEST_F(MovingWorldHostTest, TheCheckpointCircuitScenarioDrivesItsCarsAroundTheLayout) {
    const ScenarioSummary summary = LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/checkpoint_circuit.json");
    EXPECT_EQ(summary.vehicles, 2u);
    HostVehicle& alpha = *TheWorld().moving.vehicles.cars.at(0);
    HostVehicle& beta = *TheWorld().moving.vehicles.cars.at(1);
    EXPECT_TRUE(alpha.script.path.closed);  // the layout has laps
    EXPECT_FLOAT_EQ(alpha.script.path.Length(), 400.0f);
    EXPECT_FALSE(beta.script.path.closed);
    // 20 s at 20 to 40 a second: more than a lap of 400.
    float furthest = 0.0f;
    for (int frame = 0; frame < 400; ++frame) {
        Step(0.05);
        // The largest distance seen is kept because the distance falls back when a lap closes.
        // Without that wrap the last value would equal the largest, and the check below would
        // fail.
        furthest = std::max(furthest, alpha.script.distance);
    }
    EXPECT_GT(alpha.script.driven, 400.0f);  // beyond one lap
    EXPECT_LT(alpha.script.distance, furthest);  // and wrapped into the second
    EXPECT_FLOAT_EQ(beta.position[0], -60.0f);  // at the end of its waypoints
    EXPECT_FLOAT_EQ(beta.speed, 0.0f);
}

}  // namespace
}  // namespace gchost

#include <sstream>

#include "runtime/HostApp.h"

namespace gchost {
namespace {

// Every volume against every car, in volume order and then car order, each report told at
// once and the volume checked again after it: what a step must report, however it finds the
// cars near a volume.
void StepEveryCarAgainstEveryVolume() {
    CollisionState& collision = TheWorld().moving.collision;
    // Both lists are copied, since a report calls out in the middle of the loops and may change
    // the world's own lists.
    const std::vector<HostTriggerVolume*> volumes = collision.volumes;
    const std::vector<HostVehicle*> cars = TheWorld().moving.vehicles.cars;
    for (HostTriggerVolume* volume : volumes) {
        auto watching = [volume] {
            // The lookup comes first so that the fields of a volume no longer among the world's
            // objects are not read.
            return TheWorld().objects.Get<HostTriggerVolume>(volume) != nullptr && volume->enabled && volume->shape != VolumeShape::kNone;
        };
        if (!watching()) continue;
        for (HostVehicle* car : cars) {
            if (car->loadingFrames > 0) continue;
            const bool now = volume->Contains(car->position);
            // Only a change is reported: a car that was inside and still is, or outside and still
            // is, gives nothing.
            if (now == (volume->inside.count(car->worldId) != 0)) continue;
            // The set is updated before the report is told. A report may disable the volume and
            // clear the set; an insert made after it would leave a car inside a disabled volume.
            if (now) volume->inside.insert(car->worldId);
            else volume->inside.erase(car->worldId);
            const HostOpponent* driver = TheWorld().gameplay.DriverOf(car->worldId);
            const int64_t object = driver != nullptr ? driver->personaId : car->worldId;
            const int32_t stimulus = now ? kStimulusEntry : kStimulusExit;
            collision.stimuli.push_back({volume->id, object, stimulus});
            // A stimulus is listed for driven and undriven cars alike, under the persona or else
            // the car's world id, but only a driven car's is told to the callback.
            if (driver != nullptr && collision.report) collision.report(volume->id, object, stimulus);
            if (!watching()) break;
        }
    }
}

/// A crowd of cars wandering among volumes of every shape, some without a place or loading;
/// the module, told of a driven car's entry or exit, disables volumes, moves cars and moves
/// volumes. The stimuli of 40 steps.
std::vector<CollisionState::Stimulus> Wander(bool everyCar) {
    ResetWorld();
    World& world = TheWorld();
    // The fixed seed gives both runs the same draws. How many are drawn never depends on what was
    // reported, so the runs can part only through the collision steps themselves.
    std::mt19937 random(20261215);
    auto within = [&random](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    std::vector<HostVehicle*> cars;
    for (int i = 0; i < 60; ++i) {
        HostVehicle* car = world.moving.vehicles.Add("car", {within(-150, 150), within(-2, 2), within(-150, 150)}, {0, 0, 1});
        // Cars 0, 11, 22 and so on start out loading. The count falls before each step, so they
        // are passed over in the first four and tested from the fifth.
        car->loadingFrames = i % 11 == 0 ? 5 : 0;
        cars.push_back(car);
        if (i % 2 == 0) {
            auto* driver = world.objects.Make<HostOpponent>();
            driver->car = car->worldId;
            driver->personaId = 5000 + i;
            world.gameplay.opponents.push_back(driver);
        }
    }
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // Adding to NaN or infinity leaves it so, and these two cars stay without a place unless a
    // report moves them.
    cars[7]->position[0] = kNaN;
    cars[8]->position[2] = kInf;
    std::vector<HostTriggerVolume*> volumes;
    for (int v = 0; v < 40; ++v) {
        auto* volume = world.objects.Make<HostTriggerVolume>();
        volume->id = v + 1;
        // The box rule wins where both match: 15 and 36 are boxes, which leaves 1, 8, 22 and 29 as
        // planes. The volumes altered by index further down, 2, 4 and 10, are all cylinders.
        volume->shape = v % 3 == 0 ? VolumeShape::kBox : v % 7 == 1 ? VolumeShape::kPlane : VolumeShape::kCylinder;
        volume->position = {within(-150, 150), 0, within(-150, 150)};
        volume->size = {within(2, 40), 10, within(2, 40)};
        volume->a = volume->shape == VolumeShape::kBox ? within(-3.2f, 3.2f) : within(2, 30);
        // For a plane this is its heading in radians; for a cylinder it is the height, 1 on every
        // fourth index and otherwise 0 for no limit. Cars lie between -2 and 2 in height, so the
        // limit does shut some out.
        volume->b = volume->shape == VolumeShape::kPlane ? within(-3.2f, 3.2f) : (v % 4 == 0 ? 1.0f : 0.0f);
        volume->enabled = v % 13 != 5;
        world.moving.collision.volumes.push_back(volume);
        volumes.push_back(volume);
    }
    volumes[2]->a = -1.0f;  // a cylinder of no radius
    volumes[4]->a = kInf;   // and one without bounds
    volumes[10]->position[0] = kNaN;
    int told = 0;
    world.moving.collision.report = [&](int32_t, int64_t, int32_t) {
        ++told;
        // The choice hangs on how many reports came before: the first moves car 13 into volume 17,
        // the second puts volume 34 onto car 26, the third disables volume 11. One report missing
        // or out of order therefore changes the world for those that follow.
        HostTriggerVolume* volume = volumes[static_cast<size_t>(told * 17) % volumes.size()];
        HostVehicle* car = cars[static_cast<size_t>(told * 13) % cars.size()];
        if (told % 3 == 0) {
            volume->enabled = false;
            // With the set emptied, cars still within the volume count as new entries if a later
            // report enables it again.
            volume->inside.clear();
        } else if (told % 3 == 1) {
            car->position = volume->position;  // into a volume, maybe one still to come this step
        } else {
            volume->position = car->position;  // a volume onto a car
            volume->enabled = true;
        }
    };
    for (int step = 0; step < 40; ++step) {
        for (HostVehicle* car : cars) {
            car->position[0] += within(-12, 12);
            car->position[2] += within(-12, 12);
            if (car->loadingFrames > 0) --car->loadingFrames;
        }
        if (everyCar) StepEveryCarAgainstEveryVolume();
        else StepCollision();
    }
    std::vector<CollisionState::Stimulus> stimuli = world.moving.collision.stimuli;
    // The callback holds references to this function's local variables and must not stay in the
    // world after the return.
    world.moving.collision.report = nullptr;
    return stimuli;
}

TEST_F(MovingWorldHostTest, AStepReportsWhatTestingEveryCarAgainstEveryVolumeReports) {
    const std::vector<CollisionState::Stimulus> expected = Wander(true);
    const std::vector<CollisionState::Stimulus> stimuli = Wander(false);
    // Two empty lists would be equal too, so the crowd must first prove busy enough for the
    // comparison to mean something.
    ASSERT_GT(expected.size(), 300u);
    // The order counts as well as the content, since each report can change what the later tests
    // of the same step find.
    EXPECT_EQ(stimuli, expected);
}

TEST_F(MovingWorldHostTest, TheHostRunStepsTheWorldOnceAFrame) {
    std::ostringstream out, err;
    const std::vector<std::string> args{"--module", GAMECORE_MODULE_PATH, "--scenario", GAMECORE_SOURCE_DIR "/scenarios/checkpoint_circuit.json",
                                        "--frames", "40", "--step", "0.25", "--json"};
    // Asserted rather than expected: after a failed run the output need not be a JSON document to
    // parse.
    ASSERT_EQ(RunHost(args, out, err), 0) << err.str();
    const auto document = nlohmann::json::parse(out.str());
    const auto& moving = document.at("movingWorld");
    EXPECT_EQ(moving.at("steps"), 40);
    // 40 frames of 0.25 s make 10 s, so each frame steps the world once and by the step given.
    EXPECT_DOUBLE_EQ(moving.at("seconds").get<double>(), 10.0);
    // The waypoint car has reached the end of its 80 long route and stands there.
    EXPECT_EQ(moving.at("vehicles").at(1).at("position"), nlohmann::json::array({-60.0, 0.0, 80.0}));
    EXPECT_FALSE(TheWorld().moving.streaming.notify);  // no calls into a module that is gone
}

}  // namespace
}  // namespace gchost
