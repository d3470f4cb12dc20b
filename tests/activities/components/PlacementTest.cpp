// Putting cars at fixed places of the world: the reset-to-point activity that the host runs
// for a reset trigger, and a meeting place's locators and camera cylinder.

#include <array>

#include "activities/components/ComponentFixture.h"
#include "activities/components/MeetingPlace.h"
#include "activities/components/ResetToPoint.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "engine/world/Gameplay.h"
#include "engine/world/InternalCollection.h"
#include "workflow/WorkflowRunner.h"

namespace gamecore::testing {
namespace {

namespace E = GameCore::Activities::Event::Components;
using gchost::OpponentKind;
using Point = std::array<float, 3>;

/// The simulation-space place of a stored render position and heading 0.
Point SimOf(float x, float y, float z) { return {-x, z, y}; }

/// Two reset triggers with their reset points, and a trigger that names none.
constexpr const char kResets[] = R"({"records": [
    { "key": "reset.a", "attributes": [ { "key": "0xc5ec47b6", "type": "key", "value": "point.a" } ] },
    { "key": "reset.b", "attributes": [ { "key": "0xc5ec47b6", "type": "key", "value": "point.b" } ] },
    { "key": "reset.none" },
    { "key": "point.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1, 2, 3] } ] },
    { "key": "point.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [4, 5, 6] },
                                        { "key": "0x5a6a57c6", "type": "float", "value": 3.1415927 } ] }
]})";

/// Drivers with cars of the moving world.
struct PlacementTest : ComponentTest {
    /// A driver of the engine whose car stands at the origin, joined to the registry.
    std::shared_ptr<GameCore::Opponent> JoinWithCar(OpponentKind kind, int64_t persona, gchost::HostVehicle*& car) {
        // The persona id goes into the names of both the car and the driver: persona 2 gives
        // "car2" and "driver2". Position {0, 0, 0} and direction {0, 0, 1} are the baseline by
        // which a later check tells that a car was not moved.
        car = World().moving.vehicles.Add("car" + std::to_string(persona), {0, 0, 0}, {0, 0, 1});
        gchost::HostOpponent& peer = World().gameplay.AddOpponent(kind, persona, "driver" + std::to_string(persona));
        // The car is attached before the peer is wrapped and handed to the registry, so the driver
        // has its car from the moment it is registered.
        peer.vehicle = car;
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        // Any kind other than LocalHuman ends up registered as a remote human, so this helper fits
        // just the two human kinds that the tests below pass.
        if (kind == OpponentKind::LocalHuman)
            return registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&peer));
        return registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer));
    }
};

struct ResetToPointTest : PlacementTest {
    void SetUp() override {
        PlacementTest::SetUp();
        // The records must be in place before Runner() is called, because it looks the trigger up
        // by key and loads it.
        Load(nlohmann::json::parse(kResets));
    }
    /// A runner of the activity the module's entry registered, bound to the trigger's
    /// record (loaded, as the engine hands it).
    static std::shared_ptr<GameCore::Workflow::WorkflowRunner> Runner(const char* trigger) {
        auto record = std::make_shared<GameCore::InternalCollection>(Attrib::Gen::gameplay::kClassKey, Key(trigger));
        record->LoadSync();
        // The activity is created by its registered name, not by its type. A null result is passed
        // on instead of being started, so the test's ASSERT_NE can report it without a crash here.
        auto runner = GameCore::Workflow::WorkflowRunner::Create(std::string("GameCore.Activities.ResetToPoint"), record);
        if (runner) runner->Start();
        return runner;
    }
    static void EnterTrigger(const char* trigger, int64_t persona) {
        // The message goes to the gameplay port, where every running reset activity can hear it.
        // The tests run Frame() after this call before they look at the car.
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnTriggerEnter>(Key(trigger), persona), GameCore::Ports::get_Gameplay());
    }
};

TEST_F(ResetToPointTest, TheLocalPlayerEnteringItsTriggerIsPutAtTheResetPointEveryTime) {
    auto runner = Runner("reset.a");
    ASSERT_NE(runner, nullptr);
    auto activity = std::dynamic_pointer_cast<GameCore::Activities::ResetToPoint>(runner->get_Instance()->get_Root());
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->get_Trigger()->GetCollection(), Key("reset.a")) << "bound before it runs";
    // The returned pointer is dropped, yet the reset.b step below expects this runner to react: a
    // started runner does not depend on the caller holding it.
    ASSERT_NE(Runner("reset.b"), nullptr);
    gchost::HostVehicle* car = nullptr;
    JoinWithCar(OpponentKind::LocalHuman, 1, car);
    // The reference is bound to the car object here because the next join overwrites the `car`
    // pointer.
    gchost::HostVehicle& mine = *car;
    JoinWithCar(OpponentKind::RemoteHuman, 2, car);
    gchost::HostVehicle& theirs = *car;
    Frame();

    // The car is moved away and given speed again in both passes. The second pass shows that the
    // activity goes back to waiting after a reset instead of ending.
    for (int pass = 0; pass < 2; ++pass) {
        mine.position = {50, 50, 50};
        mine.speed = 12.0f;
        EnterTrigger("reset.a", 1);
        Frame();
        // The stored point (1, 2, 3) becomes {-1, 3, 2}: x is negated, and y and z change places.
        EXPECT_EQ(mine.position, SimOf(1, 2, 3));
        // "point.a" stores no heading, which counts as 0, and heading 0 faces along {0, 0, 1}.
        EXPECT_EQ(mine.direction, (Point{0, 0, 1}));
        EXPECT_EQ(mine.speed, 0.0f);
    }
    EnterTrigger("reset.a", 2);  // another player's car
    Frame();
    EXPECT_EQ(theirs.position, (Point{0, 0, 0}));
    EnterTrigger("reset.b", 1);  // the other runner's trigger: its own point only
    Frame();
    EXPECT_EQ(mine.position, SimOf(4, 5, 6));
    // The heading of 3.1415927 radians is a half turn, so the z component goes from 1 to -1. The
    // tolerance absorbs the rounding of the float angle.
    EXPECT_NEAR(mine.direction[2], -1.0f, 1e-6f);
    // Another player's entry is passed over silently; neither it nor the valid resets may leave a
    // console line.
    EXPECT_TRUE(LinesWith({"ignored", "stays where"}).empty());

    // Nobody joined with persona 99. Both runners are active, but one line is expected, so the
    // runner bound to reset.b must drop the foreign trigger before it looks for the driver.
    EnterTrigger("reset.a", 99);
    Frame();
    EXPECT_EQ(LinesWith({"ignored"}), std::vector<std::string>{"CS: GameCore.Activities.ResetToPoint: no driver has the persona id 99; the message is ignored"});
    // The car still stands at point.b, so a reset by the stopped runner would show as a jump to
    // point.a.
    runner->Stop();
    EnterTrigger("reset.a", 1);
    Frame();
    EXPECT_EQ(mine.position, SimOf(4, 5, 6)) << "a stopped runner resets nothing";
}

TEST_F(ResetToPointTest, ATriggerWithoutAResetPointLeavesTheCarAndARunnerWithoutATriggerFaults) {
    Runner("reset.none");
    gchost::HostVehicle* car = nullptr;
    JoinWithCar(OpponentKind::LocalHuman, 1, car);
    gchost::HostVehicle& mine = *car;
    Frame();
    // {7, 7, 7} is neither the car's starting place nor a reset point, so any warp, even one to
    // the origin, would be seen.
    mine.position = {7, 7, 7};
    EnterTrigger("reset.none", 1);
    Frame();
    EXPECT_EQ(mine.position, (Point{7, 7, 7}));
    EXPECT_EQ(LinesWith({"stays where"}).size(), 1u);

    // Creating a runner without a record succeeds. The fault comes when the activity runs, so it
    // is looked for in the console after Start() and Frame().
    auto unbound = GameCore::Workflow::WorkflowRunner::Create(std::string("GameCore.Activities.ResetToPoint"), nullptr);
    ASSERT_NE(unbound, nullptr);
    unbound->Start();
    Frame();
    EXPECT_EQ(Console().Count("Workflow Instance Faulted: GameCore.Activities.ResetToPoint"), 1u);
}

/// Three locators in the layout; "bounds.c" is the event's camera cylinder.
constexpr const char kMeetingPlace[] = R"({"records": [
    { "key": "loc.0", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1, 0, 0] } ] },
    { "key": "loc.1", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [2, 0, 0] } ] },
    { "key": "loc.2", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [3, 0, 0] } ] },
    { "key": "bounds.c", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [10, 20, 30] },
                                         { "key": "0xba847865", "type": "float", "value": 150 },
                                         { "key": "0x39bf8002", "type": "float", "value": 40 } ] },
    { "key": "bounds.bare", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1, 2, 3] } ] }
]})";

TEST_F(PlacementTest, EntrantsArePlacedAtTheLocatorOfTheirGridIndexTakenUnsigned) {
    Load(nlohmann::json::parse(kMeetingPlace));
    // The attribute text starts with a comma because it continues the event's attribute list. The
    // order of the keys matters, as a grid index selects a locator by its position.
    MakeEvent("", R"(, { "key": "0x785796c1", "type": "key", "values": ["loc.0", "loc.1", "loc.2"] })");
    std::vector<gchost::HostVehicle*> cars;
    // The persona is 100 plus the grid index, so index -1 becomes persona 99 and the six drivers
    // stay distinct. The grid index is set before the driver enters the event.
    for (int32_t gridIndex : {0, 1, 2, 3, 4, -1}) {
        gchost::HostVehicle* car = nullptr;
        auto driver = JoinWithCar(OpponentKind::RemoteHuman, 100 + gridIndex, car);
        Peer(driver).gridIndex = gridIndex;
        event->AddEntrant(driver);
        cars.push_back(car);
    }
    auto place = std::make_shared<E::PlaceAtLocators>(event);
    EXPECT_FALSE(RunAlone(place)->get_IsRunning()) << "all warps run and end in the same pass";
    EXPECT_EQ(place->get_Warps().size(), 6u);
    // Indices past the list wrap around: 3 modulo 3 is 0 and 4 modulo 3 is 1, so those cars share
    // loc.0 and loc.1. A signed remainder of -1 would be -1, which is no valid index.
    const float expected[] = {1, 2, 3, 1, 2, 1};  // -1 is 4294967295, which is 0 modulo 3
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_EQ(cars[i]->position, SimOf(expected[i], 0, 0)) << i;
}

TEST_F(PlacementTest, WithoutLocatorsNoEntrantMoves) {
    MakeEvent();
    gchost::HostVehicle* car = nullptr;
    event->AddEntrant(JoinWithCar(OpponentKind::LocalHuman, 1, car));
    // The car leaves the origin first, so that a warp to a zero position could not pass for no
    // warp.
    car->position = {5, 5, 5};
    auto place = std::make_shared<E::PlaceAtLocators>(event);
    EXPECT_FALSE(RunAlone(place)->get_IsRunning());
    EXPECT_TRUE(place->get_Warps().empty());
    EXPECT_EQ(car->position, (Point{5, 5, 5}));
}

TEST_F(ComponentTest, CameraBoundsAreClearedThenSetToTheEventsCylinderAsStored) {
    Load(nlohmann::json::parse(kMeetingPlace));
    using Cylinder = std::array<float, 5>;
    // The lambda copies the camera's bounds afresh at each call, so it can be compared before and
    // after a run.
    auto bounds = [] {
        std::vector<Cylinder> out;
        for (const auto& b : World().services.camera.bounds) out.push_back({b.x, b.y, b.z, b.extent1, b.extent2});
        return out;
    };
    const struct {
        const char* event;
        const char* record;
        std::vector<Cylinder> cylinders;
    } cases[] = {
        {"events.cylinder", "bounds.c", {{10, 20, 30, 150, 40}}},  // the position is not converted
        {"events.bare", "bounds.bare", {{1, 2, 3, 0, 0}}},         // absent measures read 0.0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Both cases load their own event record under a separate key, so the second does not
        // depend on the first one's attributes.
        Load(EventRecord("Tests.TestFlow", "Tests.NamedScoring",
                         std::string(R"(, { "key": "0xc34e9643", "type": "key", "value": ")") + c.record + "\" }", c.event));
        event = CreateEvent(77, c.event);
        // This leftover has to be gone afterwards: setting without clearing first would leave two
        // cylinders in the list.
        World().services.camera.bounds.push_back({9, 9, 9, 9, 9});  // a bound set earlier
        // The counter runs on across the cases, so the checks use the difference from this value.
        const int clears = World().services.camera.clears;
        RunAlone(std::make_shared<E::SetCameraBounds>(event, true));
        EXPECT_EQ(World().services.camera.clears, clears + 1);
        EXPECT_EQ(bounds(), c.cylinders);
        // With false the activity clears and sets nothing, which is how the bounds are removed
        // again.
        RunAlone(std::make_shared<E::SetCameraBounds>(event, false));
        EXPECT_EQ(World().services.camera.clears, clears + 2);
        EXPECT_TRUE(bounds().empty());
        event->Dispose();
    }
    // One assignment per case, from the run with true. The bound pushed in by hand and the
    // clearing runs do not count.
    EXPECT_EQ(World().services.camera.assignments, 2);
}

}  // namespace
}  // namespace gamecore::testing
