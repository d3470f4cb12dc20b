// The lifecycle of an entrant's scoring in each mode, and what each update makes of the
// engine's figures: the route race's fraction, laps and records, the pursuit's counts and
// the team escape's fraction, distance to the finish and time left.

#include <cmath>
#include <limits>
#include <optional>

#include "engine/world/Gameplay.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/GameplayState.h"
#include "scoring/PursuitScoringMethod.h"
#include "scoring/RouteScoringMethod.h"
#include "scoring/RoutingStates.h"
#include "scoring/ScoringFixture.h"
#include "scoring/TeamEscapeScoringMethod.h"
#include "gameplay/Trackers.h"
#include "net/Arbitration.h"
#include "support/EngineOverride.h"
#include "world/Clock.h"
#include "world/PacketStore.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Scoring::PursuitScoringState;
using GameCore::Scoring::RouteScoringState;
using GameCore::Scoring::TeamEscapeScoringState;
using gchost::OpponentKind;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The track layout's distances as a case gives them, and what was asked.
struct Layout {
    // Static because the replacements are handed over as plain functions that carry no object. The
    // values outlive each test, so `SetUp` has to put them back.
    static inline float vehicle = 0, checkpoint = 0, lap = 0, course = 0;
    // -1 stands for not asked yet, so an index of 0 can be told from no call.
    static inline int32_t askedCheckpoint = -1, askedLaps = -1;
    static float Vehicle(void*, void*) { return vehicle; }
    // The comma expression stores the index first and then returns the distance, so one call both
    // records the question and answers it.
    static float Checkpoint(void*, int32_t index) { return askedCheckpoint = index, checkpoint; }
    static float Lap(void*, int32_t) { return lap; }
    static float Course(void*, int32_t laps) { return askedLaps = laps, course; }
};

// Puts the test's own distances in place of the engine's track layout, so fractions and distances
// can be worked out by hand. A test sets the `Layout` values and then runs an update.
struct ProgressTest : ScoringTestBase {
    std::optional<EngineOverride> layout;  // made once the module's runtime services are filled
    void SetUp() override {
        ScoringTestBase::SetUp();
        layout.emplace();
        layout->Answer(engine::GameCore__TrackLayout__GetLapStartToVehicleDistance__374, &Layout::Vehicle);
        layout->Answer(engine::GameCore__TrackLayout__GetLapStartToCheckpointDistance__375, &Layout::Checkpoint);
        layout->Answer(engine::GameCore__TrackLayout__GetLapLength__372, &Layout::Lap);
        layout->Answer(engine::GameCore__TrackLayout__GetLength__373, &Layout::Course);
        // Zeroed for every test, because the statics would otherwise still hold the distances of
        // the test that ran before.
        Layout::vehicle = Layout::checkpoint = Layout::lap = Layout::course = 0;
        Layout::askedCheckpoint = Layout::askedLaps = -1;
    }
    void TearDown() override {
        // The overrides come off before the base fixture tears down what they were installed on,
        // in the reverse of the set-up order.
        layout.reset();
        ScoringTestBase::TearDown();
    }
};

// The distance covered is the completed laps times the lap length plus the distance into this lap,
// divided by the course length: 2 * 400 + 10 = 810 of 1200. A vehicle farther along than its next
// checkpoint, 395 against 100, counts as behind the line and gives 0. Three laps and 50 make 1250
// of 1200, which is held at 0.99999, so progress alone never reads as finished.
TEST_F(ProgressTest, TheRouteFractionCoversEveryLapAndStaysBelowOne) {
    auto event = CreateEvent(77, "events.circuit");
    auto entrant = Join(*event, OpponentKind::RemoteHuman, 7);
    auto& state = StateOf<RouteScoringState>(*entrant);
    const struct {
        const char* name;
        float vehicle, checkpoint, lap, course;
        int32_t laps;
        // Compared for exact equality, so the rows spell out the same float division instead of a
        // rounded decimal.
        float fraction;
    } cases[] = {
        {"on the grid behind the start line", 395, 100, 400, 1200, 0, 0.0f},
        {"just past the start line", 10, 100, 400, 1200, 0, 10.0f / 1200},
        {"two laps done, just past the line", 10, 100, 400, 1200, 2, 810.0f / 1200},
        {"past the end of the course", 50, 100, 400, 1200, 3, 0.99999f},
        {"a course of length 0", 10, 100, 400, 0, 0, 0.99999f},
        {"a course of length 0 at the line", 0, 100, 400, 0, 0, 0.99999f},
        {"a distance that is not a number", kNaN, 100, 400, 1200, 0, 0.0f},
        {"an infinite distance", kInfinity, kInfinity, 400, 1200, 0, 0.99999f},
        {"a course length that is not a number", 10, 100, 400, kNaN, 0, 0.99999f},
        {"a negative course length", 10, 100, 400, -1200, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout::vehicle = c.vehicle, Layout::checkpoint = c.checkpoint, Layout::lap = c.lap, Layout::course = c.course;
        // The lap count is set by hand for each row; `OnUpdate` reads it and leaves the counting
        // to `OnLapCompleted`.
        state.set_Lap(c.laps);
        event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
        EXPECT_EQ(state.get_FractionCompleted(), c.fraction);
        EXPECT_EQ(Peer(*entrant).fraction, c.fraction) << "the engine is told the stored fraction";
    }
    // The last row has 0 laps completed, so the 3 can only be the event's lap count and not the
    // entrant's progress.
    EXPECT_EQ(Layout::askedLaps, 3) << "over the event's lap count";
    EXPECT_EQ(Layout::askedCheckpoint, 0) << "no routing state yet: the lap start";
    auto routing = std::make_shared<GameCore::Routing::CircuitRoutingState>();
    // The index comes from the entrant's routing state, which the entrant lacked until now; only
    // the index asked for matters in this last update, not the distances.
    routing->set_NextIndex(2);
    entrant->set_RoutingState(routing);
    event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
    EXPECT_EQ(Layout::askedCheckpoint, 2) << "the checkpoint the entrant heads for";
}

TEST_F(ProgressTest, EachRouteUpdateKeepsTheRecordsAndMeasuresTheDistanceFromTheStart) {
    auto event = CreateEvent(77, "events.circuit");
    auto entrant = Join(*event, OpponentKind::RemoteHuman, 7);
    auto& state = StateOf<RouteScoringState>(*entrant);
    gchost::HostVehicle& car = Car(*entrant);
    gchost::HostOpponent& peer = Peer(*entrant);
    // The offset from the start is 3 in x and 4 in z, so the squared distance is 9 + 16 = 25. No
    // root is taken, and height plays no part.
    car.position = {-7.0f, 0.0f, 5.0f};  // the start lies at (-10, _, 1)
    // The rows build on each other: the state isn't reset between them, and each expected figure
    // is the highest seen so far. That is why the last row still expects a jump of 0.7 and 4
    // collisions although the engine now gives 0.0 and 2.
    const struct {
        float speed, airborne;
        int32_t collided;
        float topSpeed, longestJump;
        int32_t collisions;
    } updates[] = {
        {30, 0.5f, 3, 30, 0.5f, 3},
        {30, 0.2f, 1, 30, 0.5f, 3},  // equal, lower and falling figures change nothing
        {-50, 0.7f, 4, 30, 0.7f, 4},  // the speed as the engine signs it
        {kNaN, kNaN, 4, 30, 0.7f, 4},
        {45, 0.0f, 2, 45, 0.7f, 4},
    };
    for (const auto& u : updates) {
        car.speed = u.speed, car.airborneTime = u.airborne, peer.collided = u.collided;
        event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
        EXPECT_EQ(state.get_TopSpeed(), u.topSpeed);
        EXPECT_EQ(state.get_LongestJumpDuration(), u.longestJump);
        EXPECT_EQ(state.get_NumberOfCollisions(), u.collisions);
    }
    EXPECT_EQ(state.get_DistanceToStart(), 25.0f) << "squared, in the x-z plane";
}

TEST_F(ProgressTest, EachLapRecordsItsTimeAndTheBestLapAndRestartsTheLapTimer) {
    // The lap-time flasher's record says "Lap {0}" and lap times read minutes:seconds.millis.
    Load(nlohmann::json::parse(R"({"records": [ { "key": "0xb4095eb5", "class": "fe_flashers",
        "attributes": [ { "key": "0x4a8d4b7d", "type": "uint32", "value": 4660 } ] } ]})"));
    // 4660 is the text hash that the record loaded above holds, so the flasher finds its text
    // through this entry.
    World().session.localization.byHash[4660] = "Lap {0}";
    // The lap time fills the first text's placeholder after being formatted by this pattern, so
    // 1.2 s becomes "0:01.200" and then "Lap 0:01.200".
    gamecore::Gameplay().lapTimeFormat = std::string("{0}:{1:00}.{2:000}");
    auto event = CreateEvent(77, "events.circuit");
    auto scoring = gamecore::As<GameCore::Scoring::RouteScoringMethod>(event->get_ScoringMethod());
    auto entrant = Join(*event, OpponentKind::LocalHuman, 5);
    auto rival = Join(*event, OpponentKind::LocalArtificial, 6);
    auto& state = StateOf<RouteScoringState>(*entrant);
    // Launching starts the timers, so the first lap is measured from here.
    entrant->Launch(event->get_ScoringMethod());
    rival->Launch(event->get_ScoringMethod());
    // The best lap only ever goes down: 1200, then 800, and the slower third lap of 1000 leaves it
    // at 800.
    const struct {
        float seconds;
        uint32_t best;
    } laps[] = {{1.2f, 1200}, {0.8f, 800}, {1.0f, 800}};
    int32_t lap = 0;
    for (const auto& l : laps) {
        gchost::AdvanceClock(l.seconds);
        // The third argument is the number of laps completed including this one, so the counter
        // goes up before the call. The rival is given the same count without a second increase.
        scoring->OnLapCompleted(entrant, event, ++lap);
        scoring->OnLapCompleted(rival, event, lap);
        EXPECT_EQ(state.get_Lap(), lap);
        EXPECT_EQ(state.get_BestLapInMilliseconds(), l.best);
        EXPECT_EQ(StateOf<RouteScoringState>(*rival).get_BestLapInMilliseconds(), l.best);
        EXPECT_EQ(state.get_LapTimer()->get_ElapsedTicks(), 0u) << "the next lap is timed from now";
    }
    // The queue is read after all laps, so it shows the order of the flashers as well as their
    // number: six laps were completed, but only the player's three appear.
    std::vector<std::string> flashers;
    for (const auto& flasher : GameCore::FlasherManager::get_Instance()->get_Queue()) flashers.push_back(flasher->get_Text());
    EXPECT_EQ(flashers, (std::vector<std::string>{"Lap 0:01.200", "Lap 0:00.800", "Lap 0:01.000"}))
        << "the local player's laps, each its own time; none for the artificial driver";
    // After the third lap 0.3 s pass before `Conclude`, and the second that follows must count for
    // neither timer. The event's time is 1.2 + 0.8 + 1.0 + 0.3 = 3.3 s, or 3300 ms, while the lap
    // timer holds only the 300 since the last lap.
    gchost::AdvanceClock(0.3f);
    entrant->Conclude(event->get_ScoringMethod());
    gchost::AdvanceClock(1.0f);
    EXPECT_EQ(state.get_LapTimer()->get_ElapsedTicks(), 300u) << "the lap timer runs on after the last lap until Conclude";
    EXPECT_EQ(state.get_EventDurationInMilliseconds(), 3300u);

    auto pursuitEvent = CreateEvent(78, "events.pursuit");
    auto pursuer = Join(*pursuitEvent, OpponentKind::LocalHuman, 6);
    // The route method is handed a pursuit state here. There is nothing to compare afterwards; the
    // call just has to return without touching it.
    scoring->OnLapCompleted(pursuer, pursuitEvent, 1);  // a state of another mode: nothing
}

TEST_F(ProgressTest, LaunchAndConcludeTimeTheEventInEveryModeButNullScoring) {
    const struct {
        const char* event;
        uint32_t duration;
    } cases[] = {{"events.circuit", 750}, {"events.pursuit", 750}, {"events.escape", 750}, {"events.null_circuit", 0}};
    // Counted up before each `Join`, so every entrant across all the events has a persona of its
    // own.
    int64_t persona = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        auto event = CreateEvent(77, c.event);
        auto entrant = Join(*event, OpponentKind::RemoteHuman, ++persona);
        auto waiting = Join(*event, OpponentKind::RemoteHuman, ++persona);  // prepared, never launched
        entrant->Launch(event->get_ScoringMethod());
        entrant->Launch(event->get_ScoringMethod());  // a running timer is not restarted
        gchost::AdvanceClock(0.75f);
        entrant->Conclude(event->get_ScoringMethod());
        // This second falls after `Conclude` and must not appear in the duration read below.
        gchost::AdvanceClock(1.0f);
        EXPECT_EQ(entrant->get_ScoringState()->get_EventDurationInMilliseconds(), c.duration);
        EXPECT_FLOAT_EQ(entrant->get_ScoringState()->get_EventDurationInSeconds(), c.duration / 1000.0f);
        EXPECT_EQ(waiting->get_ScoringState()->get_EventDurationInMilliseconds(), 0u);
        entrant->Launch(event->get_ScoringMethod());  // resumes from the time on the watch
        gchost::AdvanceClock(0.25f);
        // The stopped timer held 750 ms and goes on from there, so another 250 ms make 1000 and
        // not 250. Under null scoring it stays 0.
        EXPECT_EQ(entrant->get_ScoringState()->get_EventDurationInMilliseconds(), c.duration == 0 ? 0u : 1000u);
    }
}

TEST_F(ProgressTest, TheEndOfTheRouteFinishesTheEntrantsDrivenOnThisMachine) {
    // Only entrants driven here, human or artificial, get a finish reason, and it replaces an
    // earlier one such as Busted. A remote entrant is traced but keeps its reason, as its result
    // isn't decided on this machine. The pursuit and null methods do neither.
    const struct {
        const char* event;
        OpponentKind kind;
        FinishReason before, after;
        int raises;
        bool traced;
    } cases[] = {
        {"events.circuit", OpponentKind::LocalHuman, FinishReason::kReason_Busted, FinishReason::kReason_CrossedFinish, 1, true},
        {"events.escape", OpponentKind::LocalArtificial, FinishReason::kReason_Unknown, FinishReason::kReason_CrossedFinish, 1, true},
        {"events.circuit", OpponentKind::RemoteHuman, FinishReason::kReason_Unknown, FinishReason::kReason_Unknown, 0, true},
        {"events.pursuit", OpponentKind::LocalHuman, FinishReason::kReason_Unknown, FinishReason::kReason_Unknown, 0, false},
        {"events.null_circuit", OpponentKind::LocalHuman, FinishReason::kReason_Unknown, FinishReason::kReason_Unknown, 0, false},
    };
    // Counts how often the change is announced, so a reason set twice would be noticed even though
    // the final value looks the same. The shared pointer in the loop keeps it alive while the
    // event may still call it.
    struct Counter : gamecore::Object {
        int raises = 0;
        void OnChanged(const std::shared_ptr<GameCore::ScoringState>&, const std::shared_ptr<gamecore::EventArgs>&) { ++raises; }
    };
    int64_t persona = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + gchost::KindName(c.kind));
        auto event = CreateEvent(77, c.event);
        auto entrant = Join(*event, c.kind, ++persona);
        // Set before the counter subscribes, so this preparation isn't counted as a raise.
        entrant->get_ScoringState()->set_FinishReason(c.before);
        auto counter = std::make_shared<Counter>();
        entrant->get_ScoringState()->add_FinishReasonChanged<&Counter::OnChanged>(counter);
        // The console keeps the lines of earlier cases, so only the growth from here on is
        // compared.
        const size_t lines = Console().lines.size();
        event->get_ScoringMethod()->OnRoutingFinished(entrant);
        EXPECT_EQ(counter->raises, c.raises);
        EXPECT_EQ(entrant->get_ScoringState()->get_FinishReason(), c.before == c.after ? c.before : c.after);
        EXPECT_EQ(Console().lines.size(), lines + (c.traced ? 1 : 0));
        if (c.traced) {
            EXPECT_EQ(Console().lines.back(), "CS: driver" + std::to_string(persona) + " has finished routing.");
        }
    }
}

TEST_F(ProgressTest, AnUpdateOfAnotherModesStateOrOfAnEntrantWithoutACarChangesNothing) {
    auto event = CreateEvent(77, "events.circuit");
    auto entrant = Join(*event, OpponentKind::RemoteHuman, 7);
    Journal().enabled = true;
    for (const char* other : {"events.pursuit", "events.escape"}) {
        auto otherEvent = CreateEvent(78, other);
        // The entrant carries a route state while the method expects its own kind. The journal
        // checks below show that it stops before reading the car's speed, not merely before
        // storing a result.
        otherEvent->get_ScoringMethod()->OnUpdate(entrant, otherEvent, 0.1f);
    }
    EXPECT_EQ(Journal().Count("SetFractionEventComplete"), 0u) << "the engine is not told a fraction";
    EXPECT_EQ(Journal().Count("GetSpeed"), 0u);

    // Built by hand instead of through `Join`, so that the car can be taken away before the
    // entrant is made around its opponent.
    gchost::HostOpponent& peer = World().gameplay.AddOpponent(OpponentKind::RemoteHuman, 8, "driver8");
    peer.vehicle = nullptr;  // the engine gives its driver no car
    auto carless = std::make_shared<GameCore::EntrantInfo>(
        std::make_shared<GameCore::Opponents::RemoteHumanOpponent>(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer)));
    // The entrant still gets a proper route state, which leaves the missing car as the only thing
    // that can stop the update.
    carless->PrepareScoring(event->get_ScoringMethod());
    event->get_ScoringMethod()->OnUpdate(carless, event, 0.1f);
    EXPECT_EQ(Console().lines.back(), "GameCore.Scoring.RouteScoringMethod.OnUpdate: entrant driver8 has no car; its figures are not updated");
    EXPECT_EQ(Journal().Count("SetFractionEventComplete"), 0u);
}

TEST_F(ProgressTest, APursuitMirrorsTheEnginesCountsForTheLocalPlayerAndKeepsEveryonesRecords) {
    auto event = CreateEvent(77, "events.pursuit");
    auto player = Join(*event, OpponentKind::LocalHuman, 5);
    auto rival = Join(*event, OpponentKind::RemoteHuman, 6);
    auto& mine = StateOf<PursuitScoringState>(*player);
    auto& theirs = StateOf<PursuitScoringState>(*rival);
    player->Launch(event->get_ScoringMethod());
    gchost::HostPursuit& counts = *World().objects.MakePermanent<gchost::HostPursuit>();
    // The host holds a pointer to `counts`, so later changes to that object are what the next
    // update reads, without setting it again.
    World().services.police.pursuit = &counts;  // the engine's record of the player's pursuit
    World().services.police.heat = 2.5f;
    counts.copsDisabled = 3, counts.copsRammed = 4, counts.copsDeployed = 9, counts.costToState = 1500;
    counts.spikeStripsDodged = 1, counts.roadBlocksDodged = 2, counts.infractions = 5, counts.durationMs = 42000;
    // The two cars get different speeds, so a figure written to the wrong entrant's state would
    // show.
    Car(*player).speed = 40, Car(*rival).speed = 60;
    Car(*rival).airborneTime = 1.5f;
    for (const auto& entrant : {player, rival}) event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
    EXPECT_EQ(mine.get_Heat(), 2.5f);
    // The differing values in one vector reveal any two counts that were swapped, not just a
    // missing one.
    EXPECT_EQ((std::vector<int32_t>{mine.get_CopsDisabled(), mine.get_CopsRammed(), mine.get_CopsDeployed(), mine.get_CostToState(),
                                    mine.get_SpikeStripsDodged(), mine.get_RoadBlocksDodged(), mine.get_Infractions()}),
              (std::vector<int32_t>{3, 4, 9, 1500, 1, 2, 5}));
    EXPECT_EQ(mine.get_EventDurationInMilliseconds(), 42000u) << "the engine's pursuit duration, not the event timer";
    EXPECT_EQ(mine.get_TopSpeed(), 40.0f);
    EXPECT_EQ(theirs.get_TopSpeed(), 60.0f);
    EXPECT_EQ(theirs.get_LongestJumpDuration(), 1.5f);
    EXPECT_EQ(theirs.get_CopsDeployed(), 0) << "another entrant's counts stay 0";
    EXPECT_EQ(theirs.get_Heat(), 0.0f);

    // Counts are copied and not kept as maxima, so 9 may drop to 7, unlike the top speed. The
    // clock hasn't moved since the launch, so the event timer shows exactly the 500 ms added here
    // once the engine's duration is 0.
    counts.copsDeployed = 7, counts.durationMs = 0;
    gchost::AdvanceClock(0.5f);
    event->get_ScoringMethod()->OnUpdate(player, event, 0.1f);
    EXPECT_EQ(mine.get_CopsDeployed(), 7) << "a count falls with the engine's";
    EXPECT_EQ(mine.get_EventDurationInMilliseconds(), 500u) << "a duration of 0 hands it back to the event timer";

    // The engine gives no pursuit record: the records are still kept, the counts stay, and
    // one trace line says so.
    layout->Answer(engine::GameCore__InternalLocalHumanOpponent__GetPursuitData__463, [](void*) -> void* { return nullptr; });
    // Were the counts still read, the next update would bring 11; the state must keep the 7 of the
    // last good answer, while the top speed goes on to 50.
    counts.copsDeployed = 11;
    Car(*player).speed = 50;
    const size_t lines = Console().lines.size();
    event->get_ScoringMethod()->OnUpdate(player, event, 0.1f);
    EXPECT_EQ(mine.get_TopSpeed(), 50.0f);
    EXPECT_EQ(mine.get_CopsDeployed(), 7);
    ASSERT_EQ(Console().lines.size(), lines + 1);
    EXPECT_NE(Console().lines.back().find("no pursuit record"), std::string::npos) << Console().lines.back();

    // The last step goes through the entrant's own `Update`, not straight to the scoring method as
    // before.
    mine.set_FinishReason(FinishReason::kReason_Busted);
    counts.copsDeployed = 12;
    player->Update(event, 0.1f);
    EXPECT_EQ(mine.get_CopsDeployed(), 7) << "a finished entrant's figures are frozen";
}

// What goes to the game server is finite: an engine figure that is not (a speed, an
// airborne time, the heat) counts as 0, and each figure's first such answer is traced once.
TEST_F(ProgressTest, AFigureTheEngineGivesAsNotFiniteCountsAsZeroAndIsTracedOnce) {
    auto race = CreateEvent(77, "events.circuit");
    auto chase = CreateEvent(78, "events.pursuit");
    auto racer = Join(*race, OpponentKind::LocalHuman, 5);
    auto driver = Join(*chase, OpponentKind::LocalHuman, 6);
    driver->Launch(chase->get_ScoringMethod());
    World().services.police.pursuit = World().objects.MakePermanent<gchost::HostPursuit>();
    const size_t lines = Console().lines.size();
    // The first infinity produces the trace lines; the negative infinity, the NaN and the second
    // infinity must stay silent.
    for (float figure : {kInfinity, -kInfinity, kNaN, kInfinity}) {
        // Both entrants read speed and airborne time through the same engine functions, so the
        // pursuit's first bad speed adds no line after the race has already reported one. Only the
        // heat is new with the pursuit.
        for (const auto& [event, entrant] : {std::pair{race, racer}, std::pair{chase, driver}}) {
            Car(*entrant).speed = figure, Car(*entrant).airborneTime = figure;
            World().services.police.heat = figure;
            event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
        }
    }
    // Only the speeds become finite again. Airborne time and heat still answer infinity, so the
    // records below show real top speeds next to zeros, and an earlier bad answer doesn't stop
    // later good ones from counting.
    Car(*racer).speed = 30, Car(*driver).speed = 20;
    for (const auto& [event, entrant] : {std::pair{race, racer}, std::pair{chase, driver}})
        event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);

    // The filled record is a temporary that lives until the end of this statement, so its contents
    // are copied out within it.
    std::optional<gchost::RecordData> route = gchost::CopyPacket(race->get_ScoringMethod()->FillArbitrationRecord(racer)->Pointer());
    std::optional<gchost::RecordData> pursuit = gchost::CopyPacket(chase->get_ScoringMethod()->FillArbitrationRecord(driver)->Pointer());
    ASSERT_TRUE(route && pursuit);
    EXPECT_EQ(route->Real("TopSpeed"), 30.0);
    EXPECT_EQ(route->Real("LongestJumpDuration"), 0.0);
    EXPECT_EQ(pursuit->Real("TopSpeed"), 20.0);
    EXPECT_EQ(pursuit->Real("LongestJumpDuration"), 0.0);
    EXPECT_EQ(pursuit->Real("Heat"), 0.0);
    // Takes only the lines added since `lines` was noted. The cast matches the iterator's signed
    // offset type.
    const std::vector<std::string> traced(Console().lines.begin() + static_cast<std::ptrdiff_t>(lines), Console().lines.end());
    // Ten updates ran in all, and three lines come out: one for each engine function, naming the
    // value that came first.
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "CS: the engine answered Infinity for GameCore.Vehicle.GetSpeed; 0 is taken, here and for any later answer that "
                          "is not a finite number",
                          "CS: the engine answered Infinity for GameCore.Vehicle.GetCurrentAirborneTime; 0 is taken, here and for any "
                          "later answer that is not a finite number",
                          "CS: the engine answered Infinity for GameCore.Cops.GetPursuitHeat; 0 is taken, here and for any later answer "
                          "that is not a finite number"}));
}

TEST_F(ProgressTest, ATeamEscapeMarksEveryTeamMateButThePlayerUntilTheirStatesAreDisposed) {
    GameCore::TrackerManager& trackers = *GameCore::TrackerManager::get_Instance();
    gchost::HostOpponent& earlier = World().gameplay.AddOpponent(OpponentKind::RemoteHuman, 99, "earlier");
    trackers.CreateEntity(std::make_shared<GameCore::Opponents::RemoteHumanOpponent>(
        GameCore::InternalRemoteHumanOpponent::FromPointer(&earlier)));  // an earlier marker of the run takes id 1
    // The player is entered first and then three mates. The player gets no marker, so the ids go
    // 2, 3, 4 without a gap for it.
    auto event = CreateEvent(77, "events.escape");
    auto player = Join(*event, OpponentKind::LocalHuman, 5);
    // Elements of a braced list are evaluated from left to right, so the mates join in the order
    // written, and the marker ids checked below depend on that.
    auto mates = {Join(*event, OpponentKind::RemoteHuman, 6), Join(*event, OpponentKind::LocalArtificial, 7),
                  Join(*event, OpponentKind::RemoteHuman, 8)};
    EXPECT_EQ(StateOf<TeamEscapeScoringState>(*player).get_TeamMateTracker(), nullptr);
    std::vector<std::pair<int32_t, std::string>> shown;
    // Reads what the host would draw rather than the manager's own list: each marker refers to an
    // entity, whose id and name are looked up there.
    for (const auto& marker : World().moving.trackers.list) {
        const auto& entity = *World().objects.Get<gchost::HostTrackerEntity>(marker.entity);
        shown.emplace_back(entity.id, entity.name);
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int32_t, std::string>>{{2, "driver6"}, {3, "driver7"}, {4, "driver8"}}));
    ASSERT_EQ(trackers.get_Entities().size(), 3u);

    // One star reaches the shared pointer in the list and the other the entrant, here driver6.
    auto& first = StateOf<TeamEscapeScoringState>(**mates.begin());
    first.Dispose();
    // The second call has to find the marker already gone; otherwise the count would drop to 1 or
    // the engine would be asked to remove it again.
    first.Dispose();
    EXPECT_EQ(trackers.get_Entities().size(), 2u) << "taken off the screen once";
    EXPECT_EQ(World().moving.trackers.list.size(), 2u);
    EXPECT_EQ(first.get_TeamMateTracker(), nullptr);
    StateOf<TeamEscapeScoringState>(*player).Dispose();  // no marker: only marked disposed
    EXPECT_TRUE(StateOf<TeamEscapeScoringState>(*player).get_IsDisposed());
    EXPECT_EQ(trackers.get_Entities().size(), 2u);
}

TEST_F(ProgressTest, ATeamEscapeDisposedBeforeItsEntrantsWereCleanedUpTakesTheirMarkersWithIt) {
    // Two escapes in a row, each disposed as the engine may (before the entrants' clean-up):
    // neither leaves a marker behind; a mate already cleaned up is not removed twice.
    GameCore::TrackerManager& trackers = *GameCore::TrackerManager::get_Instance();
    // Both rounds use the same tracker manager, so a marker left over from session 77 would still
    // be there when 78 is checked.
    for (int64_t session : {77, 78}) {
        SCOPED_TRACE(session);
        auto event = CreateEvent(session, "events.escape");
        Join(*event, OpponentKind::LocalHuman, 5);
        auto cleaned = Join(*event, OpponentKind::RemoteHuman, 6);
        auto mate = Join(*event, OpponentKind::LocalArtificial, 7);
        // This mate's marker is gone before the journal is cleared, so its removal isn't in the
        // count.
        cleaned->get_ScoringState()->Dispose();
        Journal().Clear();
        Journal().enabled = true;
        event->Dispose();
        Journal().enabled = false;
        EXPECT_TRUE(trackers.get_Entities().empty());
        EXPECT_TRUE(World().moving.trackers.list.empty());
        // Two mates had markers and one was cleaned up beforehand, so disposing the event may
        // remove just one. A count of 2 would mean that the cleaned mate was removed again, and 0
        // that the other was left on screen.
        EXPECT_EQ(Journal().Count("TrackerSystem__RemoveEntity"), 1u);
        EXPECT_TRUE(mate->get_ScoringState()->get_IsDisposed());
    }
}

TEST_F(ProgressTest, ATeamEscapeMeasuresItsCourseTheDistanceLeftAndTheTimeLeft) {
    // The time rows below depend on these two values: 60.0 is the time limit in seconds, and 10.0
    // the time left under which the timer turns urgent.
    Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.TeamEscapeScoringMethod",
                     R"(, { "key": "0x7585f041", "type": "float", "value": 60.0 }, { "key": "0x49454d07", "type": "float", "value": 10.0 })",
                     "events.timed_escape", "GameCore.Routing.P2PRoutingMethod"));
    auto event = CreateEvent(77, "events.timed_escape");
    auto entrant = Join(*event, OpponentKind::RemoteHuman, 7);
    auto& state = StateOf<TeamEscapeScoringState>(*entrant);
    Car(*entrant).position = {-7.0f, 0.0f, 5.0f};  // 25 (squared) from the start
    // Past the line the distance left is the course minus the distance driven, 1000 - 10 = 990.
    // Behind the line or exactly on it, the value of `DistanceToStart` is added instead, 1000 + 25
    // = 1025, and that 25 is the squared distance. Beyond the end the fraction is held at 1.0, not
    // at the route race's 0.99999, while the distance left goes negative, 1000 - 1100 = -100.
    const struct {
        const char* name;
        float vehicle, checkpoint;
        float fraction, toFinish;
    } cases[] = {
        {"just past the start line", 10, 100, 10.0f / 1000, 990},
        {"behind the start line", 395, 100, 0.0f, 1025},
        {"exactly at the start line", 0, 100, 0.0f, 1025},
        {"past the end of the course", 1100, 1200, 1.0f, -100},
    };
    Layout::lap = 400, Layout::course = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout::vehicle = c.vehicle, Layout::checkpoint = c.checkpoint;
        event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
        EXPECT_EQ(state.get_FractionCompleted(), c.fraction);
        EXPECT_EQ(state.get_DistanceToFinish(), c.toFinish);
        EXPECT_EQ(Peer(*entrant).fraction, c.fraction);
    }
    EXPECT_EQ(state.get_DistanceToStart(), 25.0f);
    // With nothing driven and nothing to drive the fraction is still expected to be 1, although a
    // vehicle distance of 0 gave 0 on the course of 1000 above.
    Layout::course = 0, Layout::vehicle = 0;
    event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
    EXPECT_EQ(state.get_FractionCompleted(), 1.0f) << "a course of length 0";

    // The time left is 60 minus the time elapsed and isn't stopped at 0, so 70 s give -10. Exactly
    // 10 s left isn't urgent yet; 9.5 is.
    const struct {
        float elapsed;  // seconds since launch
        float remaining;
        bool urgent;
    } times[] = {{0, 60, false}, {50, 10, false}, {50.5f, 9.5f, true}, {70, -10, true}};
    // Launched only now, after the distance cases, so the elapsed times in the table count from
    // this point.
    entrant->Launch(event->get_ScoringMethod());
    float clock = 0;
    for (const auto& t : times) {
        // The clock is moved by a step and not set to a time, so each row advances it by the
        // difference from the row before: 50, then 0.5, then 19.5 seconds.
        gchost::AdvanceClock(t.elapsed - clock);
        clock = t.elapsed;
        event->get_ScoringMethod()->OnUpdate(entrant, event, 0.1f);
        EXPECT_FLOAT_EQ(state.get_TimeRemaining(), t.remaining) << t.elapsed;
        EXPECT_EQ(state.get_IsTimerUrgent(), t.urgent) << t.elapsed;
    }

    // An event without the two extra values: the limit counts as 0, so half a second after the
    // launch the time left is 0 - 0.5, which is negative and already urgent.
    auto untimed = CreateEvent(78, "events.escape");
    auto other = Join(*untimed, OpponentKind::RemoteHuman, 8);
    other->Launch(untimed->get_ScoringMethod());
    gchost::AdvanceClock(0.5f);
    untimed->get_ScoringMethod()->OnUpdate(other, untimed, 0.1f);
    EXPECT_FLOAT_EQ(StateOf<TeamEscapeScoringState>(*other).get_TimeRemaining(), -0.5f) << "no time limit: minus the time elapsed";
    EXPECT_TRUE(StateOf<TeamEscapeScoringState>(*other).get_IsTimerUrgent());
}

}  // namespace
}  // namespace gamecore::testing
