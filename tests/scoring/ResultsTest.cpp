// What the host and the game server get out of an event: live standings and final results
// for each mode, the local player's arbitration record, and the server's verdict applied
// back onto the entrants with its accolades.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "activities/components/Countdown.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/PostRace.h"
#include "activities/components/Respawn.h"
#include "activities/components/RouteFollowing.h"
#include "activities/components/StartingGrid.h"
#include "bus/Activator.h"
#include "bus/Ports.h"
#include "bus/messages/TriggerMessages.h"
#include "engine/EngineFunctions.h"
#include "engine/events/XmlString.h"
#include "engine/world/Simulation.h"
#include "gameplay/Event.h"
#include "net/Arbitration.h"
#include "net/Callbacks.h"
#include "scoring/ResultsFixture.h"
#include "bus/Messenger.h"
#include "scoring/NullScoringMethod.h"
#include "scoring/RouteScoringMethod.h"
#include "scoring/RoutingMethods.h"
#include "workflow/Arguments.h"
#include "scoring/TeamEscapeScoringMethod.h"
#include "support/EngineOverride.h"
#include "support/HostActs.h"
#include "world/Clock.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Scoring::PursuitScoringState;
using GameCore::Scoring::RouteScoringState;
using GameCore::Scoring::TeamEscapeScoringState;
using gchost::OpponentKind;
using List = std::vector<std::string>;

// The slower entrant joins first, so a list in joining order would show persona 6 on top. The
// expected order follows progress instead: 0.7 of the route gives persona 5 rank 1, and 0.2 gives
// persona 6 rank 2.
TEST_F(ResultsTest, RouteLiveLinesComeInRankOrderWithLapsTimesAndTheLocalFlag) {
    auto event = CreateEvent(77, "events.circuit");
    auto slow = Join(*event, OpponentKind::LocalArtificial, 6, 1);
    auto player = Join(*event, OpponentKind::LocalHuman, 5, 0);
    StateOf<RouteScoringState>(*slow).set_FractionCompleted(0.2f);
    auto& mine = StateOf<RouteScoringState>(*player);
    mine.set_FractionCompleted(0.7f);
    mine.set_Lap(2);
    // 61250 ms reaches the packet as a time value split into parts: 1 minute and 1.25 seconds,
    // with 61.25 as the total in seconds. The other entrant keeps its initial best lap, which must
    // come out as a zero time and not as a missing part.
    mine.set_BestLapInMilliseconds(61250);
    // The lap timer has to start before the clock moves, since the lap time shown is what has
    // passed since the start: 12.5 s, read below as 12 seconds and 500 milliseconds.
    mine.get_LapTimer()->Start();
    gchost::AdvanceClock(12.5f);

    // The recording wraps the request alone, so the list holds the calls made while the packet is
    // filled and nothing from the setup above.
    const List order = Recorded([&] { event->SendLivePacket(Callback()); });
    const gchost::RecordData packet = Answer();
    EXPECT_EQ(packet.Int("NumLaps"), 3);
    ASSERT_EQ(packet.lines.size(), 2u);
    const gchost::RecordData& first = packet.lines[0];
    EXPECT_EQ(first.Int("PersonaId"), 5);
    EXPECT_EQ(first.Text("PersonaName"), "driver5");
    EXPECT_EQ(first.Int("Rank"), 1);
    EXPECT_TRUE(first.Flag("IsLocal"));
    EXPECT_FLOAT_EQ(static_cast<float>(first.Real("Percentage")), 0.7f);
    EXPECT_EQ(first.Int("Lap"), 3) << "two laps completed: the third is driven";
    EXPECT_EQ(first.Part("LapTime")->Int("Seconds"), 12);
    EXPECT_EQ(first.Part("LapTime")->Int("Milliseconds"), 500);
    EXPECT_EQ(first.Part("BestLapTime")->Int("Minutes"), 1);
    EXPECT_DOUBLE_EQ(first.Part("BestLapTime")->Real("TotalSeconds"), 61.25);
    const gchost::RecordData& second = packet.lines[1];
    EXPECT_EQ(second.Int("Rank"), 2);
    EXPECT_FALSE(second.Flag("IsLocal"));
    EXPECT_EQ(second.Int("Lap"), 1);
    EXPECT_DOUBLE_EQ(second.Part("BestLapTime")->Real("TotalSeconds"), 0.0) << "no lap completed: no best lap";
    // Checks the sequence of calls and not only the final values: the line's common fields are
    // written between the line's creation and Percentage, the first of the route figures.
    // Reordering the setters breaks this even when the packet's contents stay the same.
    EXPECT_EQ(Between(order, "Reset", "Percentage"),
              (List{"NumLaps", "CreateEntrantLivePacket", "SetPersonaName", "PersonaId", "FinishReason", "Rank", "IsLocal"}));
}

// Each case runs a whole event with three entrants. The timer and the urgent flag get the same
// values on all of them, so the values cannot show whose timer was used; the count of
// GetEventTimer calls does that.
TEST_F(ResultsTest, TeamEscapeLiveLinesSumTheStrikesAndTimeTheLocalPlayerOnly) {
    // The local player's time left, shown rounded to the nearest whole millisecond.
    const struct {
        bool metric;
        float remaining;
        // Both parts carry the sign, so that seconds plus milliseconds / 1000 gives the total:
        // -1.5 s is -1 and -500, not -2 and 500. Rounding comes before the split. 1.9996 s becomes
        // 2000 ms and then 2 and 0, where cutting off the fraction would give 1 and 999.
        int seconds, milliseconds;
    } cases[] = {
        {true, -1.5f, -1, -500},   // the time limit has passed
        {false, -1.5f, -1, -500},
        {true, 1.9996f, 2, 0},     // 1999.6 ms: up to the next second
        {true, 1.0004f, 1, 0},     // 1000.4 ms: down
        {true, -1.9996f, -2, 0},   // past the limit: to the nearest as well
    };
    for (const auto& c : cases) {
        const bool metric = c.metric;
        SCOPED_TRACE(std::string(metric ? "metric " : "imperial ") + std::to_string(c.remaining));
        // The host's unit setting affects only the distance text. The numeric DistanceToFinish
        // stays 100 in both settings, while the text changes from "100 m" to "328 ft" (100 x
        // 3.2808 = 328.08, shown without decimals).
        World().session.bridge.metricUnits = metric;
        auto event = CreateEvent(77, "events.escape");
        // Indexed by persona - 1. The packet's NumBusts is the sum over the whole team, 1 + 0 + 2
        // = 3, and not the local player's own count, which is 0 here.
        const int strikes[] = {1, 0, 2};
        for (int64_t persona = 1; persona <= 3; ++persona) {
            // Persona 2 is the local player, so a timer taken from the first or the last to join
            // would belong to the wrong entrant.
            auto entrant = Join(*event, persona == 2 ? OpponentKind::LocalHuman : OpponentKind::RemoteHuman, persona,
                                static_cast<int32_t>(persona));
            auto& state = StateOf<TeamEscapeScoringState>(*entrant);
            state.set_Strikes(strikes[persona - 1]);
            state.set_DistanceToFinish(100.0f);
            state.set_TimeRemaining(c.remaining);
            state.set_IsTimerUrgent(true);
        }
        const List order = Recorded([&] { event->SendLivePacket(Callback()); });
        const gchost::RecordData packet = Answer();
        EXPECT_EQ(packet.Int("NumBusts"), 3);
        ASSERT_EQ(packet.lines.size(), 3u);
        EXPECT_FLOAT_EQ(static_cast<float>(packet.lines[0].Real("DistanceToFinish")), 100.0f);
        EXPECT_EQ(packet.lines[0].Text("DistanceToFinishString"), metric ? "100 m" : "328 ft");
        EXPECT_EQ(packet.Part("EventTimer")->Int("Seconds"), c.seconds);
        EXPECT_EQ(packet.Part("EventTimer")->Int("Milliseconds"), c.milliseconds);
        // The total is built from the rounded parts, so it is rounded too: for 1.9996 s remaining
        // the packet must say 2.0, the same as its seconds and milliseconds.
        EXPECT_DOUBLE_EQ(packet.Part("EventTimer")->Real("TotalSeconds"), c.seconds + c.milliseconds / 1000.0);
        EXPECT_TRUE(packet.Flag("IsTimerUrgent"));
        EXPECT_EQ(std::count(order.begin(), order.end(), "GetEventTimer"), 1) << "the local player's line alone";
        EXPECT_EQ(Between(order, "CreateEntrantLivePacket", "DistanceToFinish"),
                  (List{"PersonaId", "SetPersonaName", "FinishReason", "Rank", "IsLocal"}));
        // The next case creates an event with the same session id, 77, so this one is ended first.
        event->Dispose();
    }
    EXPECT_FLOAT_EQ(GameCore::Scoring::TeamEscapeScoringMethod::MetersToFeet(100.0f), 328.08f);
}

// Covers one event of each mode in turn. For each, CreateArbitratedPacket has to come before
// SendArbitratedPacket: the first prepares the packet that the second fills and hands to the
// callback, and without it the request gets no answer.
TEST_F(ResultsTest, FinalResultsCarryEachModesFiguresAndTotals) {
    auto race = CreateEvent(77, "events.circuit");
    auto player = Join(*race, OpponentKind::LocalHuman, 5);
    StateOf<RouteScoringState>(*player).set_BestLapInMilliseconds(83456);
    StateOf<RouteScoringState>(*player).set_TopSpeed(61.5f);
    // Announces a time-out of 90000 ms. The clock does not move before the packet is filled, so
    // the full 1 minute 30 seconds is still left and the Minutes part reads 1.
    race->OnEventTimingOut(Xml("<EventTimingOut><EventSessionId>77</EventSessionId><TimeInMilliseconds>90000</TimeInMilliseconds>"
                               "</EventTimingOut>"));
    race->CreateArbitratedPacket();
    const List order = Recorded([&] { race->SendArbitratedPacket(Callback()); });
    gchost::RecordData packet = Answer();
    EXPECT_EQ(packet.Int("NumLaps"), 3);
    EXPECT_EQ(packet.Part("EventTimeout")->Int("Minutes"), 1) << "the event's remaining time-out";
    ASSERT_EQ(packet.lines.size(), 1u);
    // The state keeps the best lap in whole milliseconds while the final results give it in
    // seconds: 83456 becomes 83.456. The comparison is made as float because the decimal value has
    // no exact binary form.
    EXPECT_FLOAT_EQ(static_cast<float>(packet.lines[0].Real("BestLapDuration")), 83.456f);
    // HasArbitrated through EventDuration are common to the line, and FillEntrantArbitratedPacket
    // follows them; the route's own BestLapDuration and TopSpeed come after the vehicle has been
    // read and filled in.
    EXPECT_EQ(Between(order, "CreateEntrantArbitratedPacket", "TopSpeed"),
              (List{"PersonaId", "SetPersonaName", "SetMotto", "HasArbitrated", "FinishReason", "Rank", "Level", "IconIndex", "IsLocal",
                    "EventDuration", "FillEntrantArbitratedPacket", "GetVehicleInfo", "Heat", "Fill", "BestLapDuration"}));

    auto escape = CreateEvent(78, "events.escape");
    const int strikes[] = {2, 0, 1};
    // The team's duration in the packet is the longest of the three, 312250 ms or 312.25 s, while
    // the strikes are added up: 2 + 0 + 1 = 3. Each entrant still gets its own line.
    const uint32_t durations[] = {310500, 295000, 312250};
    for (int i = 0; i < 3; ++i) {
        auto entrant = Join(*escape, OpponentKind::RemoteHuman, 10 + i, i);
        StateOf<TeamEscapeScoringState>(*entrant).set_Strikes(strikes[i]);
        entrant->get_ScoringState()->set_EventDurationInMilliseconds(durations[i]);
    }
    escape->CreateArbitratedPacket();
    escape->SendArbitratedPacket(Callback());
    packet = Answer();
    EXPECT_EQ(packet.Int("Strikes"), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(packet.Real("EventDuration")), 312.25f);
    EXPECT_EQ(packet.lines.size(), 3u);

    auto chase = CreateEvent(79, "events.pursuit");
    auto driver = Join(*chase, OpponentKind::LocalHuman, 20);
    StateOf<PursuitScoringState>(*driver).set_CopsRammed(4);
    StateOf<PursuitScoringState>(*driver).set_Heat(2.5f);
    chase->CreateArbitratedPacket();
    chase->SendArbitratedPacket(Callback());
    packet = Answer();
    // In this mode the entrant is a named part of the packet and not an element of its lines, so
    // it is looked up by name. The part may be absent, and the ASSERT stops the test before the
    // pointer is read.
    const gchost::RecordData* line = packet.Part("Entrant");  // the pursuit packet's one line
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Int("CopsRammed"), 4);
    EXPECT_FLOAT_EQ(static_cast<float>(line->Real("Heat")), 2.5f);
    EXPECT_EQ(packet.Part("EventTimeout"), nullptr) << "a pursuit packet gets no event-level values";
}

// A fill calls into the engine for each line, and the host may use such a call to make another
// request. If the two fills shared a packet or a list of lines, one answer would hold the other's
// entrants as well. The test nests the same kind of request within itself and examines both
// answers.
TEST_F(ResultsTest, AStandingsRequestMadeInsideAnotherOnesFillIsAnsweredApartAndNeitherListsAnEntrantTwice) {
    // The host asks again from inside the outer fill's first line; in the last case it
    // first moves the last entrant ahead of everyone.
    const struct {
        const char* name;
        bool final;     // final results, else live standings
        bool overtake;  // the last entrant moves to the front before the second request
    } cases[] = {
        {"live standings", false, false},
        {"final results", true, false},
        {"live standings, an overtaking between the requests", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = CreateEvent(77, "events.circuit");
        std::vector<std::shared_ptr<GameCore::EntrantInfo>> entrants;
        for (int i = 0; i < 3; ++i) {
            entrants.push_back(Join(*event, i == 0 ? OpponentKind::LocalHuman : OpponentKind::LocalArtificial, 5 + i, i));
            // Progress falls with the index: 0.6, 0.4 and 0.2. The entrants therefore begin ranked
            // in joining order, as personas 5, 6 and 7.
            StateOf<RouteScoringState>(*entrants.back()).set_FractionCompleted(0.6f - 0.2f * static_cast<float>(i));
        }
        // Prepared once for both requests. The inner request has to be answered although the outer
        // one is already filling its results.
        if (c.final) event->CreateArbitratedPacket();
        auto request = [&] {
            if (c.final) event->SendArbitratedPacket(Callback());
            else event->SendLivePacket(Callback());
        };
        auto again = [&] {
            // Raises the last entrant from 0.2 to 0.9, past the leader's 0.6. The inner request
            // then ranks persona 7 first while the outer fill is still at its first line, so the
            // ranking changes underneath the outer walk.
            if (c.overtake) StateOf<RouteScoringState>(*entrants[2]).set_FractionCompleted(0.9f);
            request();
        };
        // Responses pile up over the cases, so each case counts from here and looks at its own two
        // answers only.
        const size_t before = World().packets.responses.size();
        // The two kinds of request create their lines through different engine functions, so each
        // needs its own hook. The hook is declared before the request and lives until the end of
        // its branch. Checking Acted() rules out a pass in which the inner request was never made.
        if (c.final) {
            ActInFunction<engine::Interop__RouteArbitratedPacket__CreateEntrantArbitratedPacket__753> host(again);
            request();
            ASSERT_TRUE(host.Acted());
        } else {
            ActInFunction<engine::Interop__RouteLivePacket__CreateEntrantLivePacket__615> host(again);
            request();
            ASSERT_TRUE(host.Acted());
        }
        const auto& responses = World().packets.responses;
        ASSERT_EQ(responses.size(), before + 2) << "both requests answered";
        // The inner request finishes while the outer is still filling, so its answer is stored
        // first, at index before, and the outer answer follows at before + 1.
        for (size_t i = before; i < responses.size(); ++i) {
            SCOPED_TRACE(i == before ? "the inner answer" : "the outer answer");
            ASSERT_TRUE(responses[i].packed);
            const gchost::RecordData packet = *responses[i].Packet();
            std::vector<int64_t> personas;
            for (size_t line = 0; line < packet.lines.size(); ++line) {
                personas.push_back(packet.lines[line].Int("PersonaId"));
                // Ranks must run 1, 2, 3 down the lines of each answer, even when an overtaking
                // happened between the two requests.
                EXPECT_EQ(packet.lines[line].Int("Rank"), static_cast<int64_t>(line + 1));
            }
            // Sorted because the overtaking case changes which persona stands on which line. What
            // matters here is membership: three lines, with nobody missing and nobody listed
            // twice.
            std::sort(personas.begin(), personas.end());
            EXPECT_EQ(personas, (std::vector<int64_t>{5, 6, 7})) << "each entrant listed once";
        }
        event->Dispose();
    }
}

// Two kinds of incomplete input: requests that cannot be answered, which must leave a trace and no
// response, and an entrant with no scoring state, which must end the lines without an error.
TEST_F(ResultsTest, RequestsWithoutAPacketOrCallbackAreNotAnsweredAndNumberingStopsAtAnUnpreparedEntrant) {
    auto event = CreateEvent(77, "events.sprint");
    Join(*event, OpponentKind::LocalHuman, 5, 0);
    // Added to the event directly and not through Join, so this entrant has no scoring state. It
    // stands between two prepared ones, which shows whether the walk skips it or stops there.
    event->AddEntrant(std::make_shared<GameCore::Opponents::LocalArtificalOpponent>(
        0u, GameCore::InternalLocalArtificalOpponent::FromPointer(&World().gameplay.AddOpponent(OpponentKind::LocalArtificial, 6, "x"))));
    auto third = Join(*event, OpponentKind::LocalArtificial, 7, 2);
    // No field of three can give rank 9, so finding it unchanged after the request proves that the
    // numbering never reached this entrant.
    third->get_ScoringState()->set_Rank(9);

    const struct {
        const char* name;
        std::function<void()> request;
        const char* trace;
    } cases[] = {
        {"no final results packet", [&] { event->SendArbitratedPacket(Callback()); },
         "GameCore.Event.SendArbitratedPacket: the event has no packet to fill; no answer"},
        {"no callback", [&] { event->SendLivePacket(nullptr); }, "GameCore.Event.SendLivePacket: no callback to answer"},
        {"no accolades callback", [&] { event->RequestAccolades(nullptr); }, "GameCore.Event.RequestAccolades: no callback to answer"},
        {"a pursuit event's live standings", [&] { CreateEvent(78, "events.pursuit")->SendLivePacket(Callback()); },
         "GameCore.Event.SendLivePacket: the event has no packet to fill; no answer"},
    };
    // Both effects are checked for each refusal: the number of responses stays the same, and the
    // newest console line names the method and the reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t answers = World().packets.responses.size();
        c.request();
        EXPECT_EQ(World().packets.responses.size(), answers);
        EXPECT_EQ(Console().lines.back(), c.trace);
    }
    // The same event then answers a proper live request, so the refusals before it left it usable.
    // Of its three entrants only the first gets a line.
    event->SendLivePacket(Callback());
    const gchost::RecordData packet = Answer();
    ASSERT_EQ(packet.lines.size(), 1u) << "the entrant without a scoring state ends the lines";
    EXPECT_EQ(third->get_ScoringState()->get_Rank(), 9u);
}

// Each scoring method makes its own kind of arbitration record from the state it is given. The
// test calls the methods directly, so no server or workflow is involved.
TEST_F(ResultsTest, TheArbitrationRecordCarriesTheLocalPlayersFigures) {
    auto race = CreateEvent(77, "events.sprint");
    auto player = Join(*race, OpponentKind::LocalHuman, 5);
    auto& state = StateOf<RouteScoringState>(*player);
    state.set_Rank(2);
    state.set_FinishReason(FinishReason::kReason_CrossedFinish);
    // The timer starts before the clock advances and no best lap is set yet. The record then falls
    // back on the running lap: 42 s gives 42000 ms.
    state.get_LapTimer()->Start();
    gchost::AdvanceClock(42.0f);
    auto scoring = race->get_ScoringMethod();
    std::optional<gchost::RecordData> record = gchost::CopyPacket(scoring->FillArbitrationRecord(player)->Pointer());
    EXPECT_EQ(record->className, "GameCore.Arbitration.RoutePacket");
    EXPECT_EQ(record->Int("PersonaId"), 5);
    EXPECT_EQ(record->Int("Rank"), 2);
    EXPECT_EQ(record->Int("FinishReason"), 0x6);
    EXPECT_DOUBLE_EQ(record->Real("BestLapDurationInMilliseconds"), 42000.0) << "no lap completed: the lap under way";
    EXPECT_EQ(record->Int("PerfectStart"), 0xFFFFFFFF);
    // With a best lap set, the record uses it and ignores the timer, which still stands at 42000
    // ms. Filling a record again reads the state afresh.
    state.set_BestLapInMilliseconds(83456);
    record = gchost::CopyPacket(scoring->FillArbitrationRecord(player)->Pointer());
    EXPECT_DOUBLE_EQ(record->Real("BestLapDurationInMilliseconds"), 83456.0);

    auto escape = CreateEvent(78, "events.escape");
    // The method checks the type of the scoring state before using it. Given an entrant whose
    // state belongs to another mode, it returns null and no record, so callers must be ready for
    // null.
    EXPECT_EQ(escape->get_ScoringMethod()->FillArbitrationRecord(player), nullptr) << "a route state in a team escape";
    auto chase = CreateEvent(79, "events.pursuit");
    auto driver = Join(*chase, OpponentKind::LocalHuman, 20);
    StateOf<PursuitScoringState>(*driver).set_Infractions(7);
    record = gchost::CopyPacket(chase->get_ScoringMethod()->FillArbitrationRecord(driver)->Pointer());
    EXPECT_EQ(record->className, "GameCore.Arbitration.PursuitPacket");
    EXPECT_EQ(record->Int("Infractions"), 7);
}

// The verdict lists persona 6 before persona 5, against their ranks, and leaves out persona 7.
// Lines must therefore be matched by persona and not by position, and an entrant that is not
// listed keeps its state.
TEST_F(ResultsTest, ARouteVerdictOverwritesTheListedEntrantsAndYieldsItsAccolades) {
    auto event = CreateEvent(77, "events.circuit");
    auto a = Join(*event, OpponentKind::LocalHuman, 5, 0);
    auto b = Join(*event, OpponentKind::LocalArtificial, 6, 1);
    auto c = Join(*event, OpponentKind::LocalArtificial, 7, 2);
    int heard = 0;
    auto counter = Counter(*b->get_ScoringState(), heard);
    // Gives the entrant the very reason the verdict will bring, 0x6. The count is then set back to
    // zero, so that it holds only what the verdict announces and not this setup step.
    b->get_ScoringState()->set_FinishReason(FinishReason::kReason_CrossedFinish);
    heard = 0;
    // Each Line gives the persona, finish reason, rank and duration in milliseconds. Persona 6
    // finished second in 90500 ms, persona 5 first in 88000 ms. The mode's own figures are
    // appended and may differ from line to line: a top speed for one, a best lap for the other.
    event->OnArbitrated(Xml(RouteVerdict(77, {Line(6, 0x6, 2, 90500) + "<TopSpeed>61.5</TopSpeed>",
                                              Line(5, 0x6, 1, 88000) + "<BestLapDurationInMilliseconds>29000</BestLapDurationInMilliseconds>"},
                                         kAccolades)));
    auto& sa = StateOf<RouteScoringState>(*a);
    auto& sb = StateOf<RouteScoringState>(*b);
    EXPECT_TRUE(sa.get_HasArbitrated());
    EXPECT_EQ(sa.get_Rank(), 1u);
    EXPECT_EQ(sa.get_EventDurationInMilliseconds(), 88000u);
    EXPECT_EQ(sa.get_BestLapInMilliseconds(), 29000u);
    EXPECT_EQ(sb.get_Rank(), 2u);
    EXPECT_FLOAT_EQ(sb.get_TopSpeed(), 61.5f);
    EXPECT_EQ(heard, 1) << "the same finish reason is announced again";
    EXPECT_FALSE(c->get_ScoringState()->get_HasArbitrated()) << "not listed: untouched";
    ASSERT_NE(event->get_Accolades(), nullptr);

    // The final results show the verdict's figures, ranked by the event's own sort.
    event->CreateArbitratedPacket();
    // The final results come from the entrants' states, which the verdict has overwritten. The
    // first line is persona 5's, and its 88000 ms is shown as 88 seconds.
    event->SendArbitratedPacket(Callback());
    const gchost::RecordData packet = Answer();
    EXPECT_TRUE(packet.lines[0].Flag("HasArbitrated"));
    EXPECT_FLOAT_EQ(static_cast<float>(packet.lines[0].Real("EventDuration")), 88.0f);
}

// The lines are applied in document order, and the two faults have different reach. A finish
// reason with no name costs only its own line; an unknown persona ends the walk, so persona 7 gets
// nothing although its line is valid. What was applied earlier stays applied.
TEST_F(ResultsTest, AVerdictStopsAtAnUnknownPersonaAndRejectsAnUnnamedFinishReason) {
    auto event = CreateEvent(77, "events.escape");
    auto a = Join(*event, OpponentKind::LocalHuman, 5, 0);
    auto b = Join(*event, OpponentKind::RemoteHuman, 6, 1);
    auto c = Join(*event, OpponentKind::RemoteHuman, 7, 2);
    // A reason that differs from anything in the verdict, so that finding it again afterwards
    // shows the rejected line changed nothing, not even in part.
    b->get_ScoringState()->set_FinishReason(FinishReason::kReason_Busted);
    event->OnArbitrated(Xml(TeamEscapeVerdict(77, {Line(5, 0x6, 1, 1000), Line(6, 0x7, 2, 2000), Line(99, 0x6, 3, 3000),
                                                   Line(7, 0x6, 4, 4000)})));
    EXPECT_TRUE(a->get_ScoringState()->get_HasArbitrated());
    EXPECT_EQ(a->get_ScoringState()->get_EventDurationInMilliseconds(), 1000u);
    EXPECT_FALSE(b->get_ScoringState()->get_HasArbitrated()) << "0x7 names no finish reason";
    EXPECT_EQ(b->get_ScoringState()->get_FinishReason(), FinishReason::kReason_Busted);
    EXPECT_TRUE(Traced("The server's verdict gives persona 6 the finish reason 7, which is no finish reason; its line is not applied"));
    EXPECT_FALSE(c->get_ScoringState()->get_HasArbitrated()) << "after the unknown persona nothing is applied";
    EXPECT_EQ(event->get_Accolades(), nullptr);

    // Accolades do not depend on entrant lines: a verdict whose Entrants list is absent or nil
    // still delivers them. A verdict for another session or of another mode's type delivers none.
    const struct {
        const char* name;
        std::string xml;
        bool accolades;
    } documents[] = {
        {"another session", TeamEscapeVerdict(76, {}), false},
        {"a route verdict", RouteVerdict(77, {}), false},
        {"no Entrants list", "<TeamEscapeEventResult><EventSessionId>77</EventSessionId>" + std::string(kAccolades) + "</TeamEscapeEventResult>", true},
        {"nil Entrants", "<TeamEscapeEventResult><EventSessionId>77</EventSessionId><Entrants i:nil=\"true\"/>" + std::string(kAccolades) +
                             "</TeamEscapeEventResult>", true},
    };
    // One event takes all the documents in turn, so the rows that expect no accolades have to come
    // before those that bring some.
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        event->OnArbitrated(Xml(d.xml));
        EXPECT_EQ(event->get_Accolades() != nullptr, d.accolades);
    }
}

// Unlike the other modes, a pursuit keeps the finish reason the driver already has and takes from
// the verdict's entrant just the sign that arbitration is done. The rank and duration in the Line
// are there to be ignored.
TEST_F(ResultsTest, APursuitVerdictOnlyMarksItsEntrantAndALateVerdictIsIgnored) {
    auto event = CreateEvent(77, "events.pursuit");
    auto driver = Join(*event, OpponentKind::LocalHuman, 20);
    driver->get_ScoringState()->set_FinishReason(FinishReason::kReason_Evaded);
    const std::string verdict = "<PursuitEventResult><EventSessionId>77</EventSessionId><Entrant>" + Line(20, 0x8a, 3, 5) +
                                "</Entrant><Heat>2.5</Heat>" + kAccolades + "</PursuitEventResult>";
    event->OnArbitrated(Xml(verdict));
    EXPECT_TRUE(driver->get_ScoringState()->get_HasArbitrated());
    EXPECT_EQ(driver->get_ScoringState()->get_FinishReason(), FinishReason::kReason_Evaded);
    EXPECT_NE(event->get_Accolades(), nullptr);

    // Lowers the flag the first verdict raised; otherwise the nil entrant below could not be seen
    // to leave it alone.
    driver->get_ScoringState()->set_HasArbitrated(false);
    event->OnArbitrated(Xml("<PursuitEventResult><EventSessionId>77</EventSessionId><Entrant i:nil=\"true\" xmlns:i=\"x\"/>" +
                            std::string(kAccolades) + "</PursuitEventResult>"));
    EXPECT_FALSE(driver->get_ScoringState()->get_HasArbitrated()) << "no entrant result: nobody is marked";

    event->Dispose();
    // This verdict was accepted before the disposal, so the disposed state is the only reason for
    // it to be refused now. Both notices are dropped with a trace, and the empty queue shows that
    // neither posted a message.
    event->OnArbitrated(Xml(verdict));
    EXPECT_EQ(Console().lines.back(), "GameCore.Event.OnArbitrated: the event has been disposed");
    event->OnEventTimedOut(Xml("<EventTimedOut><EventSessionId>77</EventSessionId></EventTimedOut>"));
    EXPECT_EQ(Console().lines.back(), "GameCore.Event.OnEventTimedOut: the event has been disposed; the notice is ignored");
    EXPECT_EQ(GameCore::Messenger::QueueLength(), 0u);
}

// A host that disposes the event in progress from inside an engine call the event makes (the
// binary interface allows the call back into the module).
std::weak_ptr<GameCore::Event> g_disposedByTheHost;
int g_callsBeforeTheDispose = 0;  // calls of the answered function that pass first
// Shared by the engine replacements below. While the counter is above zero a call only takes one
// off it: with 1, the first call passes and the second disposes. A row that leaves it at 0
// disposes on the first call.
void DisposeFromTheHost() {
    if (g_callsBeforeTheDispose > 0) {
        --g_callsBeforeTheDispose;
        return;
    }
    // The event is held weakly so that these hooks never keep it alive themselves. The local
    // reference holds it just for the length of Dispose; once the event has gone, lock() gives
    // null and the call does nothing.
    if (std::shared_ptr<GameCore::Event> event = g_disposedByTheHost.lock()) event->Dispose();
}
// Stands in for a packet setter, so there is no result to return and the number is dropped; the
// row that uses it looks only at whether the request is answered.
void SetNumLapsAndDispose(void*, int32_t) { DisposeFromTheHost(); }
// Gives every driver grid index 0. The value hardly matters: by the time the caller receives it,
// the event it was ranking or placing is disposed.
int32_t GridIndexAndDispose(void*) {
    DisposeFromTheHost();
    return 0;
}
uint8_t StagingAndDispose(void*) {
    DisposeFromTheHost();
    return 0;
}
// Disposes first and only then asks the test engine for the real tick. The caller thus gets an
// ordinary value back and carries on along its normal path, with the event already ended. The
// position and persona replacements work the same way.
int64_t TickAndDispose() {
    DisposeFromTheHost();
    return gchost::engine::GameCore__Simulation__GetTick__332();
}
void* PositionAndDispose(void* vehicle) {
    DisposeFromTheHost();
    return gchost::engine::GameCore__Vehicle__GetPosition__397(vehicle);
}
int64_t PersonaIdAndDispose(void* driver) {
    DisposeFromTheHost();
    return gchost::engine::GameCore__InternalOpponent__GetPersonaId__200(driver);
}

/// Null scoring whose entrant steps each ask the engine for the time and then count
/// themselves: a method freed under its own step is written after it has gone, which the
/// sanitizers report.
class TimedScoring : public GameCore::Scoring::NullScoringMethod {
public:
    GC_CLASS_NAME("Tests.TimedScoring")
    std::shared_ptr<GameCore::ScoringState> Prepare(const std::shared_ptr<GameCore::EntrantInfo>& entrant) override {
        // The step comes before the base call, so the base class also runs on this object after
        // the dispose. Whoever called Prepare must hold a reference to the method until it
        // returns.
        Step();
        return NullScoringMethod::Prepare(entrant);
    }
    void Launch(const std::shared_ptr<GameCore::ScoringState>&) override { Step(); }
    void Conclude(const std::shared_ptr<GameCore::ScoringState>&) override { Step(); }
    void OnRoutingFinished(const std::shared_ptr<GameCore::EntrantInfo>&) override { Step(); }
    // Returning null means there is no record to send, so the step that asked has to cope with
    // that on top of the disposal.
    std::shared_ptr<GameCore::Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<GameCore::EntrantInfo>&) override {
        Step();
        return nullptr;
    }

private:
    // GetTick is the call the test replaces with one that disposes the event, which makes the
    // event let go of its scoring method. The increment then writes to this object, and that is
    // valid only if the caller kept its own reference across the call.
    void Step() {
        GameCore::Simulation::GetTick();
        ++steps;
    }
    int steps = 0;
};

/// Point-to-point routing that does the same at each checkpoint, the first included.
class TimedRouting : public GameCore::Routing::P2PRoutingMethod {
public:
    GC_CLASS_NAME("Tests.TimedRouting")
    std::shared_ptr<GameCore::RoutingState> HitTrigger(const std::shared_ptr<GameCore::Event>& event,
                                                       const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                                                       const std::shared_ptr<GameCore::RoutingState>& state) override {
        // The tick may dispose the event. The count and the base call that follow both still use
        // this object, and the base also uses the event, entrant and state passed in.
        GameCore::Simulation::GetTick();
        ++hits;
        return P2PRoutingMethod::HitTrigger(event, entrant, state);
    }

private:
    int hits = 0;
};

// Each row replaces one engine function so that the event is disposed in the middle of a request.
// The request must then finish on the references it took beforehand, because after the call the
// event no longer hands out its methods.
TEST_F(ResultsTest, AHostThatDisposesTheEventInsideAnEngineCallEndsTheRequestOnWhatItHolds) {
    GameCore::Activator::Register<TimedScoring, GameCore::IScoringMethod>(&ConstructTest<TimedScoring>);
    GameCore::Activator::Register<TimedRouting, GameCore::IRoutingMethod>(&ConstructTest<TimedRouting>);
    // The first event has timed scoring and ordinary routing, the second ordinary scoring and
    // timed routing, so a row exercises one of the two at a time. The classes are registered under
    // their names above, before any event is created from these records.
    Load(EventRecord("Tests.TestFlow", "Tests.TimedScoring", "", "events.timed", "GameCore.Routing.P2PRoutingMethod"));
    Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.NullScoringMethod", "", "events.timed_route", "Tests.TimedRouting"));
    namespace E = GameCore::Activities::Entrant::Components;
    namespace EC = GameCore::Activities::Event::Components;
    // The request lambdas in the table capture these by reference. They are null while the table
    // is built and are assigned afresh for each row before its request runs.
    std::shared_ptr<GameCore::Event> event;
    std::shared_ptr<GameCore::EntrantInfo> player, rival;  // the local player, then an artificial driver
    // An entrant step run as the workflow runs it.
    const auto run = [](const ElementPtr& step) { StartInstance(step)->Run(0); };
    // The answer column is a plain function pointer, so those lambdas capture nothing and name
    // just the function to replace. The request column uses std::function because its lambdas need
    // the event and its entrants.
    const struct {
        const char* name;
        const char* event;
        void (*answer)(EngineOverride&);
        std::function<void()> request;
        size_t answers;  // callbacks answered
    } cases[] = {
        {"live standings, in a packet setter", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::Interop__RouteLivePacket__NumLaps__616, &SetNumLapsAndDispose); },
         [&] { event->SendLivePacket(Callback()); }, 1},
        {"ranking, in a grid-index read", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__InternalOpponent__GetGridIndex__208, &GridIndexAndDispose); },
         [&] { event->RankEntrants(); }, 0},
        {"a driver skill, in the staging test", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Vehicle__IsStaging__388, &StagingAndDispose); },
         [&] { EXPECT_FALSE(event->IsDriverSkillActive(GameCore::DriverSkill::kDriverSkill_JumpStart)); }, 0},
        {"a host's finish reason, in a persona read", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__InternalOpponent__GetPersonaId__200, &PersonaIdAndDispose); },
         [&] { event->SetFinishReason(6, FinishReason::kReason_DidNotFinish); }, 0},
        {"a team-escape entrant's update, in its car's position", "events.escape",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Vehicle__GetPosition__397, &PositionAndDispose); },
         [&] { rival->Update(event, 0.1f); }, 0},
        {"choosing the spectated team-mate, in a persona read", "events.escape",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__InternalOpponent__GetPersonaId__200, &PersonaIdAndDispose); },
         [&] {
             const std::shared_ptr<GameCore::ISpectateMethod> spectate = event->get_SpectateMethod();  // the host's own reference
             // The player's entrant found (no engine call) and its persona read: the walk of
             // the others disposes.
             g_callsBeforeTheDispose = 1;
             spectate->UpdateTarget(event);
         },
         0},
        {"preparing an entrant's scoring", "events.timed", [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Simulation__GetTick__332, &TickAndDispose); },
         [&] { run(std::make_shared<E::PrepareScoringMethod>(event, rival)); }, 0},
        {"launching the local player", "events.timed", [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Simulation__GetTick__332, &TickAndDispose); },
         [&] { run(std::make_shared<E::Launch>(event, player)); }, 0},
        {"concluding an entrant", "events.timed", [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Simulation__GetTick__332, &TickAndDispose); },
         [&] { run(std::make_shared<E::Conclude>(event, rival)); }, 0},
        {"the local player's arbitration record", "events.timed",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Simulation__GetTick__332, &TickAndDispose); },
         [&] { run(std::make_shared<E::ArbitrateWithServer>(event, player)); }, 0},
        {"the end of an entrant's route", "events.timed",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Simulation__GetTick__332, &TickAndDispose); },
         [&] {
             // With a single checkpoint, the first entry also ends the route and so leads to
             // OnRoutingFinished. The routing step must be running before the trigger for persona
             // 6, the rival, is posted, and the message is delivered only by Dispatch.
             PlaceRoute(*event, {"checkpoints.a"});
             run(std::make_shared<E::RoutingTriggered>(event, rival, GameCore::Ports::get_Gameplay()));
             GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnTriggerEnter>(Key("checkpoints.a"), 6),
                                       GameCore::Ports::get_Gameplay());
             GameCore::Messenger::Dispatch();
         },
         0},
        {"ordering the grid, in a persona read", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__InternalOpponent__GetPersonaId__200, &PersonaIdAndDispose); },
         [&] { run(std::make_shared<EC::OrderGrid>(event, GameCore::Ports::get_Gameplay())); }, 0},
        {"placing the grid, in a grid-index read", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__InternalOpponent__GetGridIndex__208, &GridIndexAndDispose); },
         [&] { run(std::make_shared<EC::PlaceGrid>(event)); }, 0},
        {"a respawn's routing copy, in a persona read", "events.circuit",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__InternalOpponent__GetPersonaId__200, &PersonaIdAndDispose); },
         [&] {
             // The argument names persona 6, the rival, as the one whose routing state the player
             // is to receive. Finding that entrant takes a persona read, and that is where the
             // dispose happens.
             auto source = std::make_shared<GameCore::Workflow::InArgument<int64_t>>(std::make_shared<GameCore::Workflow::Variable<int64_t>>(6));
             run(std::make_shared<E::CopyRoutingState>(event, player, source));
         },
         0},
        {"the start of an entrant's route", "events.timed_route",
         [](EngineOverride& host) { host.Answer(gamecore::engine::GameCore__Simulation__GetTick__332, &TickAndDispose); },
         [&] {
             // Two checkpoints keep the route open after the first. Starting the step is enough to
             // reach HitTrigger, so no trigger message is posted here.
             PlaceRoute(*event, {"checkpoints.a", "checkpoints.b"});
             run(std::make_shared<E::RoutingTriggered>(event, rival, GameCore::Ports::get_Gameplay()));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        event = CreateEvent(77, c.event);
        player = Join(*event, OpponentKind::LocalHuman, 5, 0);
        rival = Join(*event, OpponentKind::LocalArtificial, 6, 1);
        g_disposedByTheHost = event;
        const size_t answers = World().packets.responses.size();
        {
            // The replacement is limited to this block: the entrants above join with the normal
            // engine functions, and the checks below no longer dispose anything.
            EngineOverride host;
            c.answer(host);
            c.request();
        }
        // Back to zero even if a row did not use up its count, since a leftover would let the next
        // row's first call pass without disposing.
        g_callsBeforeTheDispose = 0;
        // Shows that the replaced function really was called during the request; without this, a
        // row whose request never reached the engine would pass. The event object itself is still
        // held here, so it can be questioned after its disposal.
        EXPECT_TRUE(event->get_IsDisposed());
        EXPECT_EQ(event->get_ScoringMethod(), nullptr);
        EXPECT_EQ(World().packets.responses.size(), answers + c.answers) << "a request already under way still answers";
        // Lets go of this row's event and entrants before the next row builds its own, so that
        // nothing from one case outlives it.
        event = nullptr;
        player = rival = nullptr;
    }
}

// The four reward parts cover what a part can hold. The first has reputation and tokens and gives
// two lines, reputation first; the second has tokens only and gives one; the third has neither
// type name nor category and gives one with fallbacks; the fourth has no amount and gives none.
// That makes four lines.
TEST_F(ResultsTest, AccoladesReachTheHostInTheirLineOrder) {
    auto event = CreateEvent(77, "events.sprint");
    Join(*event, OpponentKind::LocalHuman, 5);
    const std::string accolades =
        "<Accolades><FinalRewards><Rep>1300</Rep><Tokens>80</Tokens></FinalRewards><HasLeveledUp>true</HasLeveledUp>"
        "<LuckyDrawDef xmlns:b=\"http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.LuckyDraw\">"
        "<b:CardCount>5</b:CardCount><b:DrawsAllowed>1</b:DrawsAllowed></LuckyDrawDef>"
        "<RewardInfo><RewardPart><RepPart>300</RepPart><RewardCategory>Rank</RewardCategory><RewardType>Player1</RewardType>"
        "<TokenPart>30</TokenPart></RewardPart><RewardPart><RewardCategory>Bonus</RewardCategory><RewardType>TimeBonus</RewardType>"
        "<TokenPart>5</TokenPart></RewardPart><RewardPart><RepPart>7</RepPart><RewardType>None</RewardType></RewardPart>"
        "<RewardPart><RewardCategory>Skill</RewardCategory></RewardPart></RewardInfo></Accolades>";
    // The accolades arrive with a verdict and are kept by the event; RequestAccolades only reads
    // them back. The verdict must therefore come first.
    event->OnArbitrated(Xml(RouteVerdict(77, {Line(5, 0x6, 1, 1)}, accolades)));
    event->RequestAccolades(Callback());
    const gchost::RecordData record = Answer();
    EXPECT_EQ(record.Int("Reputation"), 1300);
    EXPECT_EQ(record.Int("Tokens"), 80);
    EXPECT_TRUE(record.Flag("HasLeveledUp"));
    EXPECT_EQ(record.Text("LuckyDrawCardSet"), "") << "no CardSet: the empty text";
    EXPECT_EQ(record.Int("LuckyDrawCardCount"), 5);
    // The verdict carries a count, DrawsAllowed of 1, where the host's record has a flag.
    EXPECT_TRUE(record.Flag("LuckyBoxWon"));
    // A value the record does not set must be absent, which differs from being present and zero.
    EXPECT_FALSE(record.Has("OriginalReputation"));
    // The name joins the reward type and the kind of amount, as in Player1 with _REP or _TOKEN.
    // The type None gives an empty name, and a missing category becomes "Base".
    const struct {
        const char* name;
        const char* type;
        const char* category;
        int value;
    } lines[] = {
        {"REWARD_TYPE_Player1_REP", "rep", "Rank", 300},
        {"REWARD_TYPE_Player1_TOKEN", "tokens", "Rank", 30},
        {"REWARD_TYPE_TimeBonus_TOKEN", "tokens", "Bonus", 5},
        {"", "rep", "Base", 7},
    };
    // Stops the test on a wrong number of lines, since the loop below indexes the record by the
    // length of the expected table.
    ASSERT_EQ(record.lines.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.lines[i].Text("Name"), lines[i].name);
        EXPECT_EQ(record.lines[i].Text("Type"), lines[i].type);
        EXPECT_EQ(record.lines[i].Text("Category"), lines[i].category);
        EXPECT_EQ(record.lines[i].Int("Value"), lines[i].value);
    }
}

// The remaining time is the announced length less the time passed: 90 - 30.5 = 59.5 s. It does not
// go below zero: 1 s announced and 2 s passed gives 0, not -1.
TEST_F(ResultsTest, TheRemainingTimeOutSaturatesAndEndsAtZero) {
    auto event = CreateEvent(77, "events.sprint");
    const struct {
        const char* length;
        float after;
        // The last length is the largest signed 64-bit number, in milliseconds. Converted to 100
        // ns ticks it would overflow, so it is held at the largest tick count instead:
        // 9223372036854775807 / 10000000 = 922337203685.4775 s. The second that passes does not
        // lower that figure.
        double totalSeconds;
    } cases[] = {
        {"90000", 30.5f, 59.5},
        {"1000", 2.0f, 0.0},
        {"9223372036854775807", 1.0f, 922337203685.4775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Every notice restarts the time-out on the same event. When the second row arrives, 59.5
        // s are left from the first; if the old deadline stayed, 57.5 s would remain after two
        // more seconds instead of the expected 0.
        event->OnEventTimingOut(Xml(std::string("<EventTimingOut><EventSessionId>77</EventSessionId><TimeInMilliseconds>") + c.length +
                                    "</TimeInMilliseconds></EventTimingOut>"));
        gchost::AdvanceClock(c.after);
        EXPECT_NEAR(event->GetTimeOutRemaining().TotalSeconds(), c.totalSeconds, 1e-3);
    }
}

}  // namespace
}  // namespace gamecore::testing
