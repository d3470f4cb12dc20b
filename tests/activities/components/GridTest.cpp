// The starting grid: artificial drivers filling an offline grid, the engine's grid order,
// the drivers' settings and the placing of every car on its slot.

#include <set>

#include <nlohmann/json.hpp>

#include "activities/components/ComponentFixture.h"
#include "activities/components/PadGrid.h"
#include "activities/components/StartingGrid.h"
#include "bus/Ports.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
namespace E = GameCore::Activities::Event::Components;
using gamecore::components::SeededRandom;
using gchost::OpponentKind;

/// Drivers (their name hash 0x25afe084 tells them apart) and the kinds of their cars: the
/// local player drives a 1000-rated car; the event allows tiers 2 to 3.
///   named.1: near (1060), far (tier 2, rated 1500), low (tier 1)
///   named.2: far only
///   pool:    named.1 again, six drivers with a near car, and one whose cars are all out of range
constexpr const char kDrivers[] = R"({"records": [
    { "key": "named.1", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 1 },
        { "key": "0x8a7650f8", "type": "text", "values": ["far", "near", "low"] } ] },
    { "key": "named.2", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 2 },
        { "key": "0x8a7650f8", "type": "text", "values": ["far"] } ] },
    { "key": "pool.3", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 3 }, { "key": "0x8a7650f8", "type": "text", "values": ["near"] } ] },
    { "key": "pool.4", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 4 }, { "key": "0x8a7650f8", "type": "text", "values": ["near"] } ] },
    { "key": "pool.5", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 5 }, { "key": "0x8a7650f8", "type": "text", "values": ["near", "far"] } ] },
    { "key": "pool.6", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 6 }, { "key": "0x8a7650f8", "type": "text", "values": ["near"] } ] },
    { "key": "pool.7", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 7 }, { "key": "0x8a7650f8", "type": "text", "values": ["far"] } ] },
    { "key": "pool.8", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 8 }, { "key": "0x8a7650f8", "type": "text", "values": ["near"] } ] },
    { "key": "pool.bad", "attributes": [ { "key": "0x25afe084", "type": "uint32", "value": 99 }, { "key": "0x8a7650f8", "type": "text", "values": ["low"] } ] },
    { "key": "0x06e6f9f0", "attributes": [ { "key": "0x916e0e78", "type": "key",
        "values": ["named.1", "pool.3", "pool.bad", "pool.4", "pool.5", "pool.6", "pool.7", "pool.8"] } ] }
  ],
  "vehicleKinds": [
    { "name": "player", "tier": 2, "rating": 1000 },
    { "name": "near", "tier": 3, "rating": 1060 },
    { "name": "far", "tier": 2, "rating": 1500 },
    { "name": "low", "tier": 1, "rating": 1000 }
  ]})";

// Builds a fragment of event attributes that starts with a comma, so it can only follow attributes
// already in a list. The named argument must hold keys that are already quoted and separated by
// commas, as in "named.1", "named.2" with the quotes included. An empty one leaves the attribute
// of named drivers out altogether instead of writing an empty list.
std::string Wanted(int wanted, const std::string& named) {
    return R"(, { "key": "0x8e4646d7", "type": "int16", "value": )" + std::to_string(wanted) + R"( },
              { "key": "0xb38fd949", "type": "uint32", "value": 2 }, { "key": "0xc3a9c2a4", "type": "uint32", "value": 3 })" +
           (named.empty() ? "" : R"(, { "key": "0x5839fa1a", "type": "key", "values": [)" + named + "] }");
}

struct GridTest : ComponentTest {
    void SetUp() override {
        ComponentTest::SetUp();
        // The drivers are loaded on each SetUp, so a test that calls TearDown and SetUp itself
        // gets them again without further work.
        Load(nlohmann::json::parse(kDrivers));
    }
    // Looked up through World() on each call and not kept, so that it still gives the current
    // manager after a test has torn its world down and set it up again.
    static gchost::HostOpponentManager& Engine() { return *World().gameplay.opponentManager; }
    /// The drivers the engine was asked for, by name hash, and their cars.
    static std::vector<std::pair<uint32_t, std::string>> Requests() { return Engine().aiRequests; }
    // The position in the result is the entrant's place in the event's list and the value is its
    // place on the grid: {2, 3, 1} means that the third entrant starts first. An entrant without a
    // number shows as -1.
    std::vector<int32_t> GridIndexes() {
        std::vector<int32_t> indexes;
        for (const auto& entrant : event->get_Entrants()) indexes.push_back(entrant->get_Opponent()->get_GridIndex());
        return indexes;
    }
};

TEST_F(GridTest, AnEventThatIsNotOfflineGetsNoDriverAndNoNumbers) {
    // The settings would fill an offline grid, with five drivers wanted and one of them named;
    // only the connection support holds the activity back.
    MakeEvent(Wanted(5, R"("named.1")"), "", GameCore::ConnectionSupport::kConnectionOnline);
    Enter(OpponentKind::LocalHuman, 100, "me", "player");
    RunAlone(std::make_shared<E::PadGrid>(event, std::make_shared<SeededRandom>(1)));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Engine().offlineIdResets, 0);
    EXPECT_EQ(GridIndexes(), std::vector<int32_t>{-1});
}

TEST_F(GridTest, NamedDriversThenDistinctDrawnOnesFillTheGridNumberedInEntrantOrder) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // The framework has already called SetUp before the body and will call TearDown after it.
        // Tearing down first and setting up second keeps the calls paired in each pass, and the
        // counts checked below start from zero for each seed.
        TearDown();
        SetUp();
        MakeEvent(Wanted(5, R"("named.1", "named.2")"));
        Enter(OpponentKind::LocalHuman, 100, "me", "player");
        RunAlone(std::make_shared<E::PadGrid>(event, std::make_shared<SeededRandom>(seed)));

        const auto requests = Requests();
        // Stops the test here if the size is wrong, because the next lines index the first two
        // requests.
        ASSERT_EQ(requests.size(), 5u);
        // named.1 lists its far car first, so taking the first car in range would give "far". The
        // near car is 60 above the player's 1000 and counts as close; the far one is 500 above.
        EXPECT_EQ(requests[0], (std::pair<uint32_t, std::string>{1, "near"})) << "the close car before the far one in range";
        EXPECT_EQ(requests[1], (std::pair<uint32_t, std::string>{2, "far"})) << "in range although not close";
        std::set<uint32_t> drivers;
        for (const auto& [driver, car] : requests) {
            drivers.insert(driver);
            EXPECT_NE(driver, 99u) << "a driver without a car in range is never drawn";
            // Drivers 2 and 7 own only the far car. Every other driver that can be drawn owns a
            // near one, and pool.5 owns both, so it must be given the near one.
            if (driver != 2 && driver != 7) {
                EXPECT_EQ(car, "near");
            }
        }
        EXPECT_EQ(drivers.size(), 5u) << "named.1 is in the pool too but is not drawn again";
        EXPECT_EQ(event->get_Entrants().size(), 6u);
        // The player entered first and gets 1; the five drivers follow as 2 to 6 in the order they
        // joined the event.
        EXPECT_EQ(GridIndexes(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Engine().offlineIdResets, 1);
    }
}

TEST_F(GridTest, AFullGridTakesNoMoreDriversAndARefusedDriverLeavesItsPlaceFree) {
    MakeEvent(Wanted(3, R"("named.1", "named.2")"));
    // Personas 100 to 106 are seven humans, which leaves one of the eight places although three
    // drivers are wanted.
    for (int64_t persona = 100; persona < 107; ++persona) Enter(OpponentKind::RemoteHuman, persona);
    RunAlone(std::make_shared<E::PadGrid>(event, std::make_shared<SeededRandom>(9)));
    ASSERT_EQ(Requests().size(), 1u) << "the eighth place goes to the first named driver";
    EXPECT_EQ(GridIndexes(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Starts from a new world, so the request of the first half is not counted in the second.
    TearDown();
    SetUp();
    // One named driver and three drawn ones make four requests. All are refused, and three
    // candidates are still left in the pool, so a count of four also shows that no substitute is
    // asked for.
    MakeEvent(Wanted(4, R"("named.1")"));
    World().gameplay.refuseArtificialDrivers = true;
    Enter(OpponentKind::LocalHuman, 100, "me", "player");
    RunAlone(std::make_shared<E::PadGrid>(event, std::make_shared<SeededRandom>(9)));
    EXPECT_EQ(Requests().size(), 4u) << "each driver is asked for once";
    EXPECT_EQ(event->get_Entrants().size(), 1u);
    EXPECT_EQ(Console().Count("no artificial opponent from driver"), 4u);
    EXPECT_EQ(LinesWith({"Closing activity GameCore.Activities.Event.Components.PadGrid"}).size(), 1u);
}

TEST(PadGridRule, AVehicleIsCloseWithin70OrWithinAFifthAndUnder200) {
    const struct {
        float human, rating;
        bool close;
    } cases[] = {
        {1000, 1150, true},  {1000, 1190, false}, {300, 360, true},  {2000, 2250, false}, {500, 590, false},
        {1000, 1170, true},  {300, 370, false},   {1200, 1400, false}, {0, 69, true},      {0, 70, false},
        {1000, 940, true},
    };
    // Both fixed limits are exclusive. Against 0, a rating of 69 is close and 70 is not; 1200
    // against 1400 fails at a gap of exactly 200, and 2000 against 2250 fails although the gap is
    // only an eighth. The gap counts in both directions, as 1000 against 940 shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.human << " / " << c.rating);
        EXPECT_EQ(E::PadGrid::IsClose(c.human, c.rating), c.close);
    }
}

TEST(PadGridRule, SeededDrawsRepeatAndStayBelowTheirBound) {
    SeededRandom a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        // The draw is kept in a variable because each call moves the generator on: calling a.Next
        // again in the checks would put it out of step with b.
        const int32_t draw = a.Next(7);
        EXPECT_EQ(draw, b.Next(7));
        EXPECT_GE(draw, 0);
        EXPECT_LT(draw, 7);
    }
    // A bound of 0 leaves no value to return, since draws lie from 0 up to but not including the
    // bound.
    EXPECT_THROW(a.Next(0), ArgumentOutOfRangeError);
}

TEST_F(GridTest, OrderGridWaitsForTheEnginesOrderAndCopiesItIntoEveryOpponent) {
    MakeEvent();
    auto a = Enter(OpponentKind::LocalHuman, 100);
    auto b = Enter(OpponentKind::RemoteHuman, 200);
    auto c = Enter(OpponentKind::RemoteHuman, 300);
    for (int32_t i = 0; i < 3; ++i) event->get_Entrants()[static_cast<size_t>(i)]->get_Opponent()->set_GridIndex(i + 1);
    // The preference names persona 300 first and 100 second and leaves 200 out, so 200 comes last.
    // In entrant order 100, 200, 300 that gives the indexes 2, 3, 1, which differ from the 1, 2, 3
    // set above.
    World().session.bridge.gridPreference = {300, 100};

    auto order = std::make_shared<E::OrderGrid>(event, GameCore::Ports::get_Gameplay());
    auto instance = RunAlone(order);
    ASSERT_EQ(World().session.bridge.gridOrders.size(), 1u);
    using Entries = std::vector<std::pair<int64_t, int32_t>>;
    // The request carries each persona with the index it held before the order, in entrant order.
    EXPECT_EQ(World().session.bridge.gridOrders[0].entries, (Entries{{100, 1}, {200, 2}, {300, 3}}));
    EXPECT_TRUE(instance->get_IsRunning()) << "it waits for the answer";

    gchost::StepSession(*module, 0.1);  // the engine answers with the grid-ordered message
    Frame();
    EXPECT_EQ(GridIndexes(), (std::vector<int32_t>{2, 3, 1}));
    // A run that waited and was then resumed logs the closing line twice; the cancelled run in the
    // next test logs it once.
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Event.Components.OrderGrid"), 2u);
    EXPECT_FALSE(instance->get_IsRunning());
}

TEST_F(GridTest, OrderGridCancelledBeforeTheAnswerIgnoresIt) {
    MakeEvent();
    // A grid of one car has no fourth place, so an index that is still 4 at the end shows that the
    // answer was not copied.
    Enter(OpponentKind::LocalHuman, 100)->get_Opponent()->set_GridIndex(4);
    auto instance = RunAlone(std::make_shared<E::OrderGrid>(event, GameCore::Ports::get_Gameplay()));
    instance->Stop();
    gchost::StepSession(*module, 0.1);
    Frame();
    // Without this check the test would also pass if no answer had ever come.
    EXPECT_EQ(World().session.bridge.gridAnswers.size(), 1u) << "the engine did answer";
    EXPECT_EQ(GridIndexes(), std::vector<int32_t>{4});
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Event.Components.OrderGrid"), 1u);
}

// The three driver settings are percentages: 35 becomes 0.35 and -20 becomes -0.2, while 250 would
// be 2.5 and is held at 1. The traffic density of 40 is passed on unscaled.
TEST_F(GridTest, PrepareGridSetsReadyDriversFromTheEventThenTheTrafficDensity) {
    MakeEvent(R"(, { "key": "0x88a7e3be", "type": "int32", "value": 35 }, { "key": "0x05552555", "type": "uint16", "value": 250 },
                { "key": "0x6fc6516e", "type": "int16", "value": -20 }, { "key": "0x90aece0f", "type": "uint16", "value": 40 })");
    std::vector<gchost::HostOpponent*> peers;
    for (int64_t persona : {1, 2, 3}) peers.push_back(&Peer(Enter(OpponentKind::RemoteHuman, persona)->get_Opponent()));
    // The middle driver is left unready, so the loop below checks the first and third, and the
    // second must keep its untouched values.
    peers[0]->status = peers[2]->status = 0x4;  // ready
    RunAlone(std::make_shared<E::PrepareGrid>(event));
    for (size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(peers[i]->prepares, 1);
        EXPECT_FLOAT_EQ(peers[i]->baseSkill, 0.35f);
        EXPECT_FLOAT_EQ(peers[i]->shortcutChance, 1.0f);
        EXPECT_FLOAT_EQ(peers[i]->rankingBias, -0.2f);
    }
    EXPECT_EQ(peers[1]->prepares, 0);
    EXPECT_EQ(peers[1]->baseSkill, 0.0f);
    // One entry in the list means the density is set once for the event, not once for each ready
    // driver.
    EXPECT_EQ(World().moving.traffic.densities, std::vector<int32_t>{40});
}

TEST_F(GridTest, PlaceGridWarpsEveryCarToItsSlotAtRestInOnePass) {
    MakeEvent();
    std::vector<gchost::HostVehicle*> cars;
    // The slots differ from the entrant order, so placing cars by their position in the list would
    // put the first two in the wrong place.
    const std::vector<int32_t> slots = {2, 1, 3};
    for (size_t i = 0; i < slots.size(); ++i) {
        auto entrant = Enter(OpponentKind::RemoteHuman, static_cast<int64_t>(i + 1), "car" + std::to_string(i), "player");
        entrant->get_Opponent()->set_GridIndex(slots[i]);
        // Enter has just added this entrant's car at the end of the list, so it must be picked up
        // before the next Enter.
        cars.push_back(World().moving.vehicles.cars.back());
        // The cars are given a speed so that the zero checked at the end is the work of the warp.
        cars.back()->speed = 12.0f;
    }
    RunAlone(std::make_shared<E::PlaceGrid>(event));
    EXPECT_EQ(LinesWith({"Placing"}), (std::vector<std::string>{"Placing car0 in grid index 2", "Placing car1 in grid index 1",
                                                                "Placing car2 in grid index 3"}));
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Components.WarpTo"), 3u);
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Event.Components.PlaceGrid"), 1u);
    gchost::HostGrid grid;  // the start location (10, 1, 20) in simulation coordinates, heading 0
    // Simulation coordinates negate x and swap the other two axes: (10, 1, 20) becomes (-10, 20,
    // 1).
    grid.start = {-10.0f, 20.0f, 1.0f};
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(i);
        std::array<float, 3> position{}, direction{};
        gchost::GridSlot(grid, World().services.grid, slots[i], position, direction);
        EXPECT_EQ(cars[i]->position, position);
        EXPECT_EQ(cars[i]->speed, 0.0f);
    }
}

TEST_F(GridTest, AWarpWithoutAPlaceLeavesTheCarWhereItIs) {
    MakeEvent();
    auto entrant = Enter(OpponentKind::RemoteHuman, 1, "", "player");
    gchost::HostVehicle* car = World().moving.vehicles.cars.back();
    car->position = {5.0f, 6.0f, 7.0f};
    auto warp = C::WarpTo::CreateDefault();
    warp->set_Vehicle(entrant->get_Opponent()->get_Vehicle());
    // A default warp does have a place to go to, the origin, as the next test relies on; it has to
    // be cleared to get a warp without one.
    warp->set_Position(nullptr);
    RunAlone(warp);
    EXPECT_EQ(car->position, (std::array<float, 3>{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(Console().Count("has no position or direction to warp to"), 1u);
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Components.WarpTo"), 1u);
}

TEST_F(GridTest, AWarpForADriverWithoutACarIsSkippedAndTheOthersStillWarp) {
    MakeEvent();
    auto entrant = Enter(OpponentKind::RemoteHuman, 1, "", "player");
    gchost::HostVehicle* car = World().moving.vehicles.cars.back();
    auto carless = C::WarpTo::CreateDefault();  // the engine gave that driver no car
    auto warp = C::WarpTo::CreateDefault();
    warp->set_Vehicle(entrant->get_Opponent()->get_Vehicle());
    // Moved off the origin, because the second warp keeps its default position and its effect
    // would otherwise not show.
    car->position = {5.0f, 6.0f, 7.0f};
    // The warp without a car goes first, so the second one runs only if skipping does not end the
    // sequence.
    auto instance = RunAlone({carless, warp});
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(Console().Count("has no car to warp; skipped"), 1u);
    EXPECT_EQ(car->position, (std::array<float, 3>{0.0f, 0.0f, 0.0f})) << "the next warp still ran";
    // The skipped warp closes like the one that moved its car, so nothing is left waiting for it.
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Components.WarpTo"), 2u);
}

}  // namespace
}  // namespace gamecore::testing
