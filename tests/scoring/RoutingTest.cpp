// Route points, routing states and their copies, and the two routing methods driven by a
// car's trigger entries as an entrant's routing step drives them.

#include "engine/world/WorldTestSupport.h"
#include "scoring/RoutingMethods.h"
#include "scoring/RoutingStates.h"
#include "scoring/ScoringFixture.h"
#include "support/RoutingDriver.h"
#include "world/Vectors.h"

namespace gamecore::testing {
namespace {

using GameCore::RoutingState;
using GameCore::Routing::CircuitRoutingState;
using GameCore::Routing::P2PRoutingState;
using GameCore::Scoring::RouteScoringState;

// A test calls Use to build an event and its driver, feeds checkpoints to the driver through
// Enter, then reads the result back through Target, Lap and the driver's state. Use may run
// several times in one test, and each run replaces both event and driver.
struct RoutingTest : ScoringTestBase {
    std::shared_ptr<GameCore::Event> event;
    RoutingDriver driver;

    void Use(const char* eventKey, std::initializer_list<const char*> route, int64_t persona = 5) {
        event = CreateEvent(77, eventKey);
        PlaceRoute(*event, route);
        // The whole driver is assigned anew, so its count of finishes begins at zero for this
        // event. The lap count test depends on that, because its driving loop runs only while the
        // count is zero.
        driver = {event, Join(*event, gchost::OpponentKind::LocalHuman, persona)};
        // The route has to be in place by now: a driver started on an empty route is finished
        // straight away.
        driver.Start();
    }
    // Turns the current target into a name that a table can hold. A null target reads "none",
    // which is how a finished route looks, and a key outside the list reads "?", so a new
    // checkpoint record has to be added to the list too.
    [[nodiscard]] std::string Target() const {
        const auto& target = driver.State().get_CurrentTarget();
        if (target == nullptr) return "none";
        for (const char* name : {"checkpoints.a", "checkpoints.b", "checkpoints.c", "checkpoints.finish"})
            if (target->get_Key() == Key(name)) return name;
        return "?";
    }
    // The reference cast throws std::bad_cast for a state of another class, so this is for circuit
    // events only.
    [[nodiscard]] int32_t Lap() const { return dynamic_cast<CircuitRoutingState&>(driver.State()).get_Lap(); }
};

// CopyTo answers whether it copied. A refused copy is refused whole: a circuit state put onto a
// point to point one leaves even the fields both classes share at their defaults.
TEST_F(RoutingTest, AStateCopiesOntoAnotherOnlyWhenACircuitLapHasACircuitToGoTo) {
    auto p2p = std::make_shared<P2PRoutingState>();
    auto circuit = std::make_shared<CircuitRoutingState>();
    // The cases that copy nothing are held against these defaults further down: no target, index 0
    // and not finished.
    EXPECT_EQ(circuit->get_CurrentTarget(), nullptr);
    EXPECT_EQ(circuit->get_PreviousTarget(), nullptr);
    EXPECT_EQ(circuit->get_NextIndex(), 0);
    EXPECT_FALSE(circuit->get_IsRoutingFinished());
    EXPECT_EQ(circuit->get_Lap(), 0);

    auto point = std::make_shared<GameCore::RoutePoint>(std::make_shared<GameCore::Data::Collection>(Key("checkpoints.a")));
    // Gives each shared field a value that differs from its default, so a copied field can be told
    // from one left alone. The lap is used only if the state is a circuit one; the 0 passed for a
    // point to point state goes nowhere.
    auto Source = [&](std::shared_ptr<RoutingState> state, int32_t lap) {
        state->set_CurrentTarget(point);
        state->set_PreviousTarget(point);
        state->set_NextIndex(2);
        state->set_IsRoutingFinished(true);
        if (auto c = gamecore::As<CircuitRoutingState>(state)) c->set_Lap(lap);
        return state;
    };
    const struct {
        const char* name;
        std::shared_ptr<RoutingState> source, target;
        bool copied;
        int32_t targetLap;  // of a circuit target afterwards
    } cases[] = {
        {"point to point onto a circuit keeps its lap", Source(std::make_shared<P2PRoutingState>(), 0), std::make_shared<CircuitRoutingState>(), true, 0},
        {"circuit onto a circuit takes the lap", Source(std::make_shared<CircuitRoutingState>(), 2), std::make_shared<CircuitRoutingState>(), true, 2},
        {"circuit onto point to point copies nothing", Source(std::make_shared<CircuitRoutingState>(), 2), std::make_shared<P2PRoutingState>(), false, 0},
        {"circuit onto nothing", Source(std::make_shared<CircuitRoutingState>(), 2), nullptr, false, 0},
        {"point to point onto nothing", Source(std::make_shared<P2PRoutingState>(), 0), nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto circuitTarget = gamecore::As<CircuitRoutingState>(c.target)) circuitTarget->set_Lap(0);
        EXPECT_EQ(c.source->CopyTo(c.target), c.copied);
        // A null target leaves nothing to inspect, so the false answer is the whole check for it.
        if (c.target == nullptr) continue;
        // Comparing shared pointers compares addresses, so this demands the very same point and
        // not an equal one.
        EXPECT_EQ(c.target->get_CurrentTarget(), c.copied ? point : nullptr) << "the copy shares the route's points";
        EXPECT_EQ(c.target->get_NextIndex(), c.copied ? 2 : 0);
        EXPECT_EQ(c.target->get_IsRoutingFinished(), c.copied);
        if (auto circuitTarget = gamecore::As<CircuitRoutingState>(c.target)) { EXPECT_EQ(circuitTarget->get_Lap(), c.targetLap); }
    }
}

// The first half reads a point directly; the second adds one to an event through the module's
// entry, as the host would, with handles in place of objects.
TEST_F(RoutingTest, ARoutePointReadsItsRecordAtEveryCall) {
    GameCore::RoutePoint point(std::make_shared<GameCore::Data::Collection>(Key("checkpoints.b")));
    EXPECT_EQ(point.get_Key(), Key("checkpoints.b"));
    std::shared_ptr<GameCore::Math::Vector3> first = point.get_Position(), second = point.get_Position();
    EXPECT_NE(first, second);
    EXPECT_NE(first->Pointer(), second->Pointer()) << "a new vector at every call";
    // The record holds [4, 5, 6]. The first component changes sign and the other two trade places,
    // which gives (-4, 6, 5).
    EXPECT_EQ((std::array<float, 3>{first->get_x(), first->get_y(), first->get_z()}), (std::array<float, 3>{-4.0f, 6.0f, 5.0f}))
        << "render coordinates turned into simulation coordinates";
    EXPECT_FLOAT_EQ(second->get_z(), 5.0f);
    // checkpoints.b has no attribute besides its vector, while checkpoints.a also carries a float,
    // so only a point such as b exercises the default heading.
    std::shared_ptr<GameCore::Math::Vector3> direction = point.get_Direction();
    EXPECT_FLOAT_EQ(direction->get_z(), 1.0f) << "a record without a heading faces heading 0";
    EXPECT_THROW(GameCore::RoutePoint(nullptr), gamecore::ArgumentNullError);
    event = CreateEvent(77, "events.sprint");
    auto addRoutePoint = module->Entry<void (*)(void*, void*)>("GameCore.Event", "AddRoutePoint(GameCore.RoutePoint)");
    void* eventHandle = State().handles.Add(event);
    void* pointHandle = State().handles.Add(std::make_shared<GameCore::RoutePoint>(std::make_shared<GameCore::Data::Collection>(Key("checkpoints.a"))));
    addRoutePoint(eventHandle, pointHandle);
    // The error does not travel to the caller through the entry. It shows only as a console line
    // and as a route that still holds one point.
    addRoutePoint(eventHandle, nullptr);  // refused: the route holds no null point
    // An ASSERT, since the next line indexes the route and must not run on an empty one.
    ASSERT_EQ(event->get_Route().size(), 1u);
    EXPECT_EQ(event->get_Route()[0]->get_Key(), Key("checkpoints.a"));
    EXPECT_NE(Console().lines.back().find("AddRoutePoint(GameCore.RoutePoint) failed: System.ArgumentNullException"), std::string::npos);
    module->Release(pointHandle);
    module->Release(eventHandle);
}

// Only the current target moves the route on. Any other checkpoint is remembered as the previous
// target and has to be passed again when its turn comes, as checkpoints.c is here.
TEST_F(RoutingTest, APointToPointRouteTakesItsTargetInWhateverOrderTheOthersWerePassed) {
    Use("events.sprint", {"checkpoints.a", "checkpoints.b", "checkpoints.c", "checkpoints.finish"});
    EXPECT_EQ(Target(), "checkpoints.a");
    // The index is that of the point after the current target: 1 while the target is point 0, and
    // 4, the route's length, once the finish is the target.
    EXPECT_EQ(driver.State().get_NextIndex(), 1);
    EXPECT_EQ(Peer(*driver.entrant).pathPoints.size(), 0u) << "the routing step, not the method, sends path points";
    driver.Enter(Key("checkpoints.a"));
    driver.Enter(Key("checkpoints.c"));  // further down the route: only the previous target changes
    EXPECT_EQ(Target(), "checkpoints.b");
    EXPECT_EQ(driver.State().get_PreviousTarget()->get_Key(), Key("checkpoints.c"));
    // This makes checkpoints.c the target. Its earlier pass did not count, hence the second one on
    // the next line.
    driver.Enter(Key("checkpoints.b"));
    driver.Enter(Key("checkpoints.c"));
    EXPECT_EQ(driver.finishes, 0);
    driver.Enter(Key("checkpoints.finish"));
    EXPECT_EQ(Target(), "none");
    EXPECT_TRUE(driver.State().get_IsRoutingFinished());
    EXPECT_EQ(driver.State().get_NextIndex(), 4);
    EXPECT_EQ(driver.finishes, 1);
    EXPECT_EQ(driver.entrant->get_ScoringState()->get_FinishReason(), GameCore::FinishReason::kReason_CrossedFinish);
}

// events.circuit is loaded with three laps, and the lap shown is the number completed, so it runs
// from 0 to 3 and the route ends as it becomes 3.
TEST_F(RoutingTest, ACircuitCountsItsCheckpointsInCourseOrderAndReportsEachLap) {
    Use("events.circuit", {"checkpoints.a", "checkpoints.b", "checkpoints.finish"});
    // Routing and scoring each hold a lap of their own. This reference is taken once and read
    // after every step to show that the two stay equal.
    auto& scored = StateOf<RouteScoringState>(*driver.entrant);
    // Row 4 passes b while a is the target, so a does not count in row 5: the point before it was
    // b, not the finish. Row 6 passes the finish again, which adds no lap because the finish is
    // not the target, and then a counts in row 7.
    const struct {
        const char* enter;
        const char* target;  // afterwards
        int32_t lap;
    } steps[] = {
        {"checkpoints.finish", "checkpoints.a", 0},  // the car starts behind the finish
        {"checkpoints.a", "checkpoints.b", 0},
        {"checkpoints.b", "checkpoints.finish", 0},
        {"checkpoints.finish", "checkpoints.a", 1},
        {"checkpoints.b", "checkpoints.a", 1},       // out of order, then the target: ignored
        {"checkpoints.a", "checkpoints.a", 1},
        {"checkpoints.finish", "checkpoints.a", 1},  // back through the expected checkpoint
        {"checkpoints.a", "checkpoints.b", 1},
        {"checkpoints.b", "checkpoints.finish", 1},
        {"checkpoints.finish", "checkpoints.a", 2},
        {"checkpoints.a", "checkpoints.b", 2},
        {"checkpoints.b", "checkpoints.finish", 2},
        {"checkpoints.finish", "none", 3},
    };
    int step = 0;
    for (const auto& s : steps) {
        // Checkpoints recur in the table, so the row number, counted from 0, is what identifies a
        // failing step.
        SCOPED_TRACE(std::to_string(step++) + ": " + s.enter);
        driver.Enter(Key(s.enter));
        EXPECT_EQ(Target(), s.target);
        EXPECT_EQ(Lap(), s.lap);
        EXPECT_EQ(scored.get_Lap(), s.lap) << "each lap is reported to route scoring, the last one too";
    }
    EXPECT_TRUE(driver.State().get_IsRoutingFinished());
    EXPECT_EQ(driver.State().get_NextIndex(), 3) << "the index stays at the route's length";
    EXPECT_EQ(driver.finishes, 1);
}

// Each case drives its own event until the route finishes and changes the lap count while lap 2 is
// under way. A change made in mid race must therefore move the end of the route.
TEST_F(RoutingTest, ACircuitEndsAtTheLapCountReadAtEachLapCompletion) {
    // With 3 laps on record, adding 2 gives 5, and taking off 1 gives 2, so the race ends with the
    // lap being driven. Taking off 2 would leave 1, below the current lap 2, so the count stays at
    // 3.
    const struct {
        const char* name;
        const char* scoring;
        int32_t recordLaps;
        int32_t addedDuringLap2;
        int32_t laps;  // driven when the route ends
        const char* declined = "";  // why the event adds none of the laps, as it traces it after the entrant's name
    } cases[] = {
        {"one lap", "GameCore.Scoring.RouteScoringMethod", 1, 0, 1},
        {"no lap count ends after the first lap", "GameCore.Scoring.RouteScoringMethod", 0, 0, 1},
        {"three laps and two added during lap 2", "GameCore.Scoring.RouteScoringMethod", 3, 2, 5},
        {"three laps and one taken off during lap 2", "GameCore.Scoring.RouteScoringMethod", 3, -1, 2},
        // A count below the lap an entrant is on would end its race after that lap while the
        // results give the count: the event adds none and says why.
        {"three laps and two taken off during lap 2", "GameCore.Scoring.RouteScoringMethod", 3, -2, 3,
         " is on lap 2: -2 laps added would leave 1, which its results would give while it races 2; no lap is added"},
        {"three laps and three taken off during lap 2", "GameCore.Scoring.RouteScoringMethod", 3, -3, 3,
         " is on lap 2: -3 laps added would leave 0, which its results would give while it races 2; no lap is added"},
        {"null scoring counts laps all the same", "GameCore.Scoring.NullScoringMethod", 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer difference is the case's index, so the cases use events.laps0 to
        // events.laps6, and personas from 100 upwards. No case reads a record that an earlier one
        // has changed.
        const std::string key = "events.laps" + std::to_string(&c - cases);
        // The scenario loader refuses a lap count below one: such a count is written into the
        // world's records directly, as an engine's own database may hold it.
        const int32_t loaded = std::max(c.recordLaps, 1);
        Load(EventRecord("Tests.TestFlow", c.scoring, R"(, { "key": "0x0ebdc165", "type": "int32", "value": )" + std::to_string(loaded) + " }",
                         key, "GameCore.Routing.CircuitRoutingMethod"));
        // Only the case with a count of 0 gets here: it was loaded as 1 and is now set to 0. This
        // has to precede Use, which creates the event from the record.
        if (loaded != c.recordLaps)
            SetPlain(*gchost::TheWorld().attributes.Find(kGameplayClass, Key(key.c_str())), 0x0ebdc165,
                     gchost::AttributeType::Int32, c.recordLaps);
        Use(key.c_str(), {"checkpoints.a", "checkpoints.finish"}, 100 + (&c - cases));
        // Taken after Use, so console lines written during set-up are not searched for refusals.
        const uint64_t linesBefore = Console().Total();
        int32_t laps = 0;
        // The bound of 10 stops a route that fails to end from looping for ever; the longest case
        // needs 5 laps.
        for (int32_t lap = 0; lap < 10 && driver.finishes == 0; ++lap) {
            // The loop counts from 0, so 1 is the second lap, with one lap completed and the next
            // checkpoint not yet entered.
            if (lap == 1) event->AddLaps(c.addedDuringLap2);
            driver.Enter(Key("checkpoints.a"));
            driver.Enter(Key("checkpoints.finish"));
            laps = Lap();
        }
        EXPECT_EQ(laps, c.laps);
        // The case with 0 on record is left out: it drives one lap, but its record does not say
        // one.
        if (c.recordLaps >= 1) {
            EXPECT_EQ(event->get_LapCount(), c.laps) << "the count the results give";
        }
        std::vector<std::string> declined;
        for (uint64_t line = linesBefore; line < Console().Total(); ++line) {
            const std::string& text = Console().lines[Console().lines.size() - static_cast<size_t>(Console().Total() - line)];
            if (text.starts_with("GameCore.Event.AddLaps: ")) declined.push_back(text);
        }
        if (*c.declined == '\0') {
            EXPECT_EQ(declined, std::vector<std::string>{});
        } else {
            ASSERT_EQ(declined.size(), 1u);
            // Only the end is compared, because the entrant's name comes before it.
            EXPECT_TRUE(declined[0].ends_with(c.declined)) << declined[0];
        }
        EXPECT_EQ(driver.finishes, 1);
        EXPECT_TRUE(driver.State().get_IsRoutingFinished());
        // The null scoring case has a state of another class, so the cast gives null and only the
        // routing state's lap is checked for it.
        if (auto scored = gamecore::As<RouteScoringState>(driver.entrant->get_ScoringState())) { EXPECT_EQ(scored->get_Lap(), c.laps); }
    }
}

// Two ways to end a route without crossing anything: no points at all, and a routing method that
// is handed the other method's state.
TEST_F(RoutingTest, AnEmptyRouteOrAStateOfAnotherClassEndsTheRouteAtOnce) {
    Use("events.circuit", {});
    EXPECT_TRUE(driver.State().get_IsRoutingFinished()) << "finished in Prepare";
    EXPECT_EQ(Lap(), 0) << "no lap without a finish to cross";
    EXPECT_EQ(StateOf<RouteScoringState>(*driver.entrant).get_Lap(), 0);
    Use("events.sprint", {}, 6);
    EXPECT_TRUE(driver.State().get_IsRoutingFinished());
    EXPECT_EQ(driver.State().get_NextIndex(), 0);

    event = CreateEvent(77, "events.circuit");
    PlaceRoute(*event, {"checkpoints.a", "checkpoints.finish"});
    GameCore::Routing::CircuitRoutingMethod circuit;
    GameCore::Routing::P2PRoutingMethod p2p;
    auto foreign = std::make_shared<P2PRoutingState>();
    // Index 1 lies within this route of two points, so the null answer below is not owed to an
    // index out of range.
    foreign->set_NextIndex(1);
    EXPECT_EQ(circuit.GetExpectedPreviousTarget(event, foreign), nullptr);
    // The trigger may be null here, as the class of the state alone ends the route. Shared
    // pointers are compared, so it is the same object that comes back.
    EXPECT_EQ(circuit.HitTrigger(event, nullptr, foreign), foreign) << "the state given is the state returned";
    EXPECT_TRUE(foreign->get_IsRoutingFinished());
    // The same mismatch the other way round, with a circuit state given to the point to point
    // method.
    auto otherForeign = std::make_shared<CircuitRoutingState>();
    p2p.HitTrigger(event, nullptr, otherForeign);
    EXPECT_TRUE(otherForeign->get_IsRoutingFinished());
    EXPECT_EQ(otherForeign->get_CurrentTarget(), nullptr);
}

}  // namespace
}  // namespace gamecore::testing
