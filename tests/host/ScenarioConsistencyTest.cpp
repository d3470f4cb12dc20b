// A scenario whose parts disagree is refused at load, in one line naming the field, the
// disagreement and the fix: otherwise it would run a story other than the one written and end
// as if all went well.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/World.h"

namespace gchost {
namespace {

using nlohmann::json;

// Runs its tests against the shared world that loading fills, and clears it after each one so that
// nothing loaded here reaches the next. The tests follow one pattern: build a small document with
// the helpers below, change the few fields a case is about, pass it to Refusal and compare the
// whole text. The expected texts name fields by position, such as records[0].attributes[4], so the
// order in which a test appends records and attributes is part of what it checks.
struct ScenarioConsistencyTest : ::testing::Test {
    void TearDown() override { ResetWorld(); }
};

/// "loaded", or the error of loading the document as "x.json" into a fresh world.
std::string Refusal(const json& document) {
    // A test loads many documents in one loop while TearDown runs once, after the last of them, so
    // the world has to be cleared here as well. Otherwise a case would load on top of what the
    // case before it left.
    ResetWorld();
    // Only a ScenarioError counts as a refusal. Another kind of exception escapes to gtest, which
    // fails the test, so it can't pass for a refusal with an odd text.
    try {
        LoadScenario(document, "x.json");
        // A marker that shares the return value with the error texts, so one EXPECT_EQ covers both
        // outcomes: a case that should load but is refused prints the refusal as the mismatch.
        return "loaded";
    } catch (const ScenarioError& error) {
        return error.what();
    }
}

// The braces make a JSON object because each inner pair starts with a string. The value is taken
// as json, so a number, a string or a list such as {0, 0, 0} can be passed directly, the last
// becoming an array. Attributes that hold a list use "values" instead and are written out where
// they are needed.
json Attribute(const char* key, const char* type, const json& value) { return {{"key", key}, {"type", type}, {"value", value}}; }
// Events, parent records and layouts hold their laps under this same key, so which record it is
// appended to decides whose laps they are.
json Laps(int laps) { return Attribute("0x0ebdc165", "int32", laps); }

/// records[0] the event "events.race" of `flow` over records[1], the layout "layouts.race";
/// records[2] a location, records[3] "events.base", a parent record with nothing yet; three cars
/// and a driver record; the script enters the event at frame 100.
json Scenario(const char* flow = "GameCore.Activities.Event.Modes.BasicEventFlow", const char* scoring = "GameCore.Scoring.RouteScoringMethod") {
    // The order here fixes the indices in the expected texts. The event's attributes are flow at
    // 0, scoring at 1 and layout at 2, so the next one appended lands at 3. The layout and the
    // parent record start with empty lists, so their first addition lands at 0. The driver record
    // has no attributes until Session gives it some, and the script is empty until a test assigns
    // one.
    json document = {
        {"records",
         {{{"key", "events.race"},
           {"attributes",
            {Attribute("0x8b0aa26b", "stringkey", flow), Attribute("0x42791b7f", "stringkey", scoring),
             Attribute("0x7668d5a9", "key", "layouts.race")}}},
          {{"key", "layouts.race"}, {"attributes", json::array()}},
          {{"key", "loc.a"}, {"attributes", {Attribute("0x9f743a0e", "vector", {0, 0, 0})}}},
          {{"key", "events.base"}, {"attributes", json::array()}},
          {{"key", "drivers.razor"}}}},
        {"vehicles", {{{"name", "car"}}, {{"name", "car"}}, {{"name", "car"}}}},
        {"script", json::array()},
    };
    return document;
}

// Gives a reference into the document, so changes through it are changes to the document.
// Appending to "records" can move the records and leave an earlier reference dangling; call this
// afresh for each use, as the tests do, rather than keeping the result.
json& Attributes(json& document, size_t record) { return document["records"][record]["attributes"]; }
// On an untouched Scenario the routing becomes attributes[3]. Call it before adding laps or a
// grid, since the expected texts look for those at attributes[4].
void Route(json& document, const char* routing) { Attributes(document, 0).push_back(Attribute("0x1de898a0", "stringkey", routing)); }

constexpr const char* kCircuit = "GameCore.Routing.CircuitRoutingMethod";
constexpr const char* kPointToPoint = "GameCore.Routing.P2PRoutingMethod";

// Two tables: races, where the laps of the event, its parent record and its layout must fit each
// other and the routing, and meeting places, whose layout must list locators.
TEST_F(ScenarioConsistencyTest, AnEventsLapsRoutingAndLocatorsAgree) {
    // Both the circuit and the point-to-point case with laps on the layout only expect this text.
    // For the circuit it takes the place of the refusal for a circuit without laps, which the next
    // test gets when the layout has none either.
    const std::string layoutLapsOnly =
        "x.json: records[1].attributes[0]: the layout \"layouts.race\" (records[1]) has laps (0x0ebdc165) but its event \"events.race\" "
        "(records[0]) has none: the layout's laps close the host's route, so the cars drive on around it, while the module counts the "
        "event's laps and ends the race after one; give the event the lap count too, or leave the layout's out";
    // Starts after the field's path because the path differs by case: the laps are reported where
    // they are written, on the event at records[0].attributes[4] or on its parent record at
    // records[3].attributes[0].
    const std::string pointToPointLaps =
        ": the event \"events.race\" (records[0]) has laps (0x0ebdc165) but is routed point to point "
        "(GameCore.Routing.P2PRoutingMethod), which runs its route once; to run laps, route it as a circuit (0x1de898a0: "
        "\"GameCore.Routing.CircuitRoutingMethod\"), else leave the laps out";
    // Laps on the event itself, on its parent record (records[3]) or on the layout (records[1]).
    const struct {
        const char* name;
        const char* routing;
        bool onEvent, onParent, onLayout;
        std::string refusal;  // "loaded" when it loads
    } races[] = {
        {"a circuit with laps on the event and the layout", kCircuit, true, false, true, "loaded"},
        {"a circuit whose event takes its laps from a parent record", kCircuit, false, true, true, "loaded"},
        {"a circuit with laps on the layout only", kCircuit, false, false, true, layoutLapsOnly},
        {"a point-to-point race without laps", kPointToPoint, false, false, false, "loaded"},
        {"a point-to-point race with laps on the layout only", kPointToPoint, false, false, true, layoutLapsOnly},
        {"a point-to-point race with laps", kPointToPoint, true, false, false, "x.json: records[0].attributes[4]" + pointToPointLaps},
        {"a point-to-point race whose laps come from its parent record", kPointToPoint, false, true, false,
         "x.json: records[3].attributes[0]" + pointToPointLaps},
    };
    for (const auto& c : races) {
        SCOPED_TRACE(c.name);
        json document = Scenario();
        Route(document, c.routing);
        // Set for every case, even those without laps on the parent, so the cases differ only in
        // where laps are written. An empty parent record adds nothing to the event.
        document["records"][0]["parent"] = "events.base";
        // The routing is already at index 3, so these laps are attributes[4] of the event, the
        // position its refusal names.
        if (c.onEvent) Attributes(document, 0).push_back(Laps(3));
        if (c.onParent) Attributes(document, 3).push_back(Laps(3));
        if (c.onLayout) Attributes(document, 1).push_back(Laps(3));
        EXPECT_EQ(Refusal(document), c.refusal);
    }

    const std::string noLocators =
        "the meeting place \"events.race\" (records[0]) is held on the layout \"layouts.race\" (records[1]), which lists no locators "
        "(0x785796c1): the module places each entrant at a locator, so it would place no one; list the locator records on the layout: "
        "{\"key\": \"0x785796c1\", \"type\": \"key\", \"values\": [...]}";
    const struct {
        const char* name;
        // Null leaves the attribute out, while an empty array writes it with no values. Both leave
        // the module without a locator, but the refusal points at the layout record in the first
        // case and at the empty attribute, records[1].attributes[0], in the second.
        json locators;  // the layout's 0x785796c1, or null for none
        std::string refusal;
    } meetings[] = {
        {"a meeting place with a locator", json::array({"loc.a"}), "loaded"},
        {"a meeting place whose layout has no locators", nullptr, "x.json: records[1]: " + noLocators},
        {"a meeting place whose layout lists none", json::array(), "x.json: records[1].attributes[0]: " + noLocators},
    };
    for (const auto& c : meetings) {
        SCOPED_TRACE(c.name);
        json document = Scenario("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod");
        // Testing for null rather than for emptiness keeps the two cases apart: an empty list must
        // still reach the document.
        if (!c.locators.is_null()) Attributes(document, 1).push_back({{"key", "0x785796c1"}, {"type", "key"}, {"values", c.locators}});
        EXPECT_EQ(Refusal(document), c.refusal);
    }
}

// A lap count is a count of at least one, and laps are added only to an event that runs them:
// the module races one lap for a count below one, and a point-to-point route once, while its
// results give the count, so the results would not say what was raced.
TEST_F(ScenarioConsistencyTest, LapsAreCountsOfAtLeastOneOfAnEventRoutedAsACircuit) {
    // Shared by the refusals of a lap count written in a record and of one the script brings below
    // one, so the reason reads the same in both.
    const std::string atLeastOne = "a lap count is 1 or more: the module races one lap for any count below one, while its results give the count";
    const std::string belowOne = " laps (0x0ebdc165); " + atLeastOne;
    // The session number defaults to 1. A case that enters the event a second time passes 2, so
    // that the second entry is a session of its own.
    const auto enterAt = [](int frame, int session = 1) {
        return json{{"frame", frame}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventKey", "events.race"}, {"eventSessionId", session}, {"connection", 2}};
    };
    const json enter = enterAt(100);
    // The other way a script can start the event. The case using it expects the same refusal as
    // the one that enters by message, which shows that later lap changes are judged against a
    // created event too.
    const json create = {{"frame", 100}, {"event", "create"}, {"eventKey", "events.race"}, {"eventSessionId", 1}, {"connection", 2}};
    // The laps are a change to the running event's count, not a new count, so a negative number
    // takes laps off.
    const auto add = [](int frame, int laps) { return json{{"frame", frame}, {"event", "addLaps"}, {"laps", laps}}; };
    // Script laps are summed in frame order from the record's count. With 2 laps, +1 and then -2
    // gives 3 and then 1, which loads, while -5 gives -3. In the out-of-order case the -1 at frame
    // 200 leaves 1 and the -1 at frame 300 leaves 0, so script[0], written first but run last, is
    // blamed. A second entry at frame 350 starts again from 2; were the count carried over, the -1
    // at frame 400 would leave 0 and be refused.
    const struct {
        const char* name;
        const char* routing;
        // An empty optional writes no laps attribute at all, which differs from writing 0: a
        // circuit with 0 laps is refused at the laps field, attributes[4], and one with none at
        // its routing, attributes[3], as there is no laps field to name.
        std::optional<int> eventLaps, layoutLaps;
        json script;
        std::string refusal;  // "loaded" when it loads
    } cases[] = {
        {"a circuit of two laps", kCircuit, 2, 2, {enter, add(200, 1), add(300, -2)}, "loaded"},
        {"a circuit of one lap, its layout without laps", kCircuit, 1, std::nullopt, json::array(), "loaded"},
        {"no laps on the event", kCircuit, 0, 2, json::array(), "x.json: records[0].attributes[4]: the event \"events.race\" (records[0]) has 0" + belowOne},
        {"negative laps on the event", kCircuit, -2, -2, json::array(),
         "x.json: records[0].attributes[4]: the event \"events.race\" (records[0]) has -2" + belowOne},
        {"no laps on the layout", kCircuit, 2, 0, json::array(),
         "x.json: records[1].attributes[0]: the layout \"layouts.race\" (records[1]) of the event \"events.race\" (records[0]) has 0" + belowOne},
        {"negative laps on the layout", kCircuit, 2, -2, json::array(),
         "x.json: records[1].attributes[0]: the layout \"layouts.race\" (records[1]) of the event \"events.race\" (records[0]) has -2" + belowOne},
        {"a circuit without a lap count", kCircuit, std::nullopt, std::nullopt, json::array(),
         "x.json: records[0].attributes[3]: the event \"events.race\" (records[0]) is routed as a circuit (GameCore.Routing.CircuitRoutingMethod) "
         "but has no laps (0x0ebdc165): the module races one lap while its results give 0; give it a lap count of 1 or more"},
        {"laps added to a point-to-point race", kPointToPoint, std::nullopt, std::nullopt, {enter, add(200, 2)},
         "x.json: script[1].laps: adds laps to the event \"events.race\" (records[0]), which is routed GameCore.Routing.P2PRoutingMethod and runs "
         "its route once: its results would count 2 laps while it races one; add laps only to an event routed as a circuit "
         "(GameCore.Routing.CircuitRoutingMethod)"},
        {"laps added to a point-to-point race the script created", kPointToPoint, std::nullopt, std::nullopt, {create, add(200, 1)},
         "x.json: script[1].laps: adds laps to the event \"events.race\" (records[0]), which is routed GameCore.Routing.P2PRoutingMethod and runs "
         "its route once: its results would count 1 laps while it races one; add laps only to an event routed as a circuit "
         "(GameCore.Routing.CircuitRoutingMethod)"},
        {"laps taken off past the first", kCircuit, 2, 2, {enter, add(200, -5)},
         "x.json: script[1].laps: -5 leaves the event \"events.race\" (records[0]) -3 laps; " + atLeastOne},
        {"laps taken off in two steps, written out of frame order", kCircuit, 2, 2, {add(300, -1), enter, add(200, -1)},
         "x.json: script[0].laps: -1 leaves the event \"events.race\" (records[0]) 0 laps; " + atLeastOne},
        {"each event entered starts from its record's laps", kCircuit, 2, 2, {enter, add(200, -1), enterAt(350, 2), add(400, -1)}, "loaded"},
        {"laps added to a meeting place, which has no routing", nullptr, std::nullopt, std::nullopt, {enter, add(200, 2)},
         "x.json: script[1].laps: adds laps to the event \"events.race\" (records[0]), which has no routing method (0x1de898a0) and runs no "
         "laps; add laps only to an event routed as a circuit (GameCore.Routing.CircuitRoutingMethod)"},
        {"laps added before any event", kPointToPoint, std::nullopt, std::nullopt, {add(50, 2)}, "loaded"},  // it finds no event running
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null routing selects a meeting place, the kind of event here that has no routing
        // method. It needs its own flow and scoring, because the loader refuses a flow paired with
        // a scoring method it doesn't go with.
        json document = c.routing != nullptr ? Scenario() : Scenario("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod");
        if (c.routing != nullptr) Route(document, c.routing);
        else Attributes(document, 1).push_back({{"key", "0x785796c1"}, {"type", "key"}, {"values", {"loc.a"}}});
        // Appended after the routing, so the event's laps are attributes[4]. On a race's layout
        // the laps are the only attribute, hence attributes[0] in its refusals.
        if (c.eventLaps) Attributes(document, 0).push_back(Laps(*c.eventLaps));
        if (c.layoutLaps) Attributes(document, 1).push_back(Laps(*c.layoutLaps));
        document["script"] = c.script;
        EXPECT_EQ(Refusal(document), c.refusal);
    }
}

// A race the run could only leave running to the end of its frames, or that the module would
// refuse to make, is refused as it loads, naming the field: a flow scored by a method it does
// not go with, a class of another kind named as the flow, a checkpoint or finish with no
// trigger, a trigger of negative size.
TEST_F(ScenarioConsistencyTest, ARaceTheRunCouldNotPlayIsRefusedByTheField) {
    constexpr const char* kFlow = "GameCore.Activities.Event.Modes.BasicEventFlow";
    constexpr const char* kRoute = "GameCore.Scoring.RouteScoringMethod";
    const json enter = {{"frame", 10}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 5}, {"eventKey", "events.race"}, {"connection", 2}};
    // Common ending for a checkpoint and a finish without a trigger. The rows add the place's
    // path, key name and hash in front; the hash is computed by the same helpers, so no number has
    // to be kept in step by hand.
    const std::string noTrigger = " of the layout \"layouts.race\" (records[1]) of the event \"events.race\" (records[0]) has no trigger in "
                                  "\"triggers\": the module hears of a car there only through a gameplay trigger of that key, so no car "
                                  "would pass it; add one where the location puts it";
    const struct {
        const char* name;
        const char* flow;
        const char* scoring;
        // The position in this list is the index a refusal uses: the negative size belongs to the
        // second trigger, so it is reported at triggers[1].size. A trigger may leave its size out,
        // as loc.a does in the row that loads, and extents of zero are accepted; one negative
        // extent is enough for a refusal.
        json triggers;  // the triggers of the layout's checkpoint and finish, loc.a and loc.b
        std::string refusal;
    } cases[] = {
        {"a race with its triggers", kFlow, kRoute, json::array({{{"key", "loc.a"}}, {{"key", "loc.b"}, {"size", {6, 0, 0}}}}), "loaded"},
        {"a race scored by no method", kFlow, "GameCore.Scoring.NullScoringMethod", json::array({{{"key", "loc.a"}}, {{"key", "loc.b"}}}),
         "x.json: records[0].attributes[1]: the event \"events.race\" (records[0]) has the flow " + std::string(kFlow) +
             " and the scoring method GameCore.Scoring.NullScoringMethod; that flow goes with " + kRoute + " (docs/scenarios.md, \"Class names\")"},
        {"a scoring method named as the flow", kRoute, kRoute, json::array({{{"key", "loc.a"}}, {{"key", "loc.b"}}}),
         "x.json: records[0].attributes[0].value: \"GameCore.Scoring.RouteScoringMethod\" is a scoring method, not a flow: 0x8b0aa26b names "
         "a flow, a class of GameCore.Activities.Event.Modes.* (docs/scenarios.md, \"Class names\")"},
        {"a checkpoint with no trigger", kFlow, kRoute, json::array({{{"key", "loc.b"}}}),
         "x.json: records[1].attributes[0]: the checkpoint loc.a (" + HexKey(Hash32("loc.a")) + ")" + noTrigger},
        {"a finish with no trigger", kFlow, kRoute, json::array({{{"key", "loc.a"}}}),
         "x.json: records[1].attributes[1]: the finish loc.b (" + HexKey(Hash32("loc.b")) + ")" + noTrigger},
        {"a trigger of negative size", kFlow, kRoute, json::array({{{"key", "loc.a"}}, {{"key", "loc.b"}, {"size", {-6, 0, 0}}}}),
         "x.json: triggers[1].size: [-6,0,0] has a negative extent: a trigger's radius, extents or half-width are never negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json document = Scenario(c.flow, c.scoring);
        Route(document, kPointToPoint);
        // The base scenario has only loc.a, so the finish gets a location record of its own. It
        // goes at the end, as records[5], which leaves the indices of the records before it alone.
        document["records"].push_back({{"key", "loc.b"}, {"attributes", {Attribute("0x9f743a0e", "vector", {0, 100, 0})}}});
        // Replaces the layout's whole list: the checkpoints, here only loc.a, become attributes[0]
        // and the finish loc.b becomes attributes[1]. These are the positions the two
        // missing-trigger refusals name.
        Attributes(document, 1) = {{{"key", "0x18c1a5e6"}, {"type", "key"}, {"values", {"loc.a"}}}, Attribute("0x9bcabfef", "key", "loc.b")};
        document["triggers"] = c.triggers;
        document["script"] = {enter};
        EXPECT_EQ(Refusal(document), c.refusal);
    }
}

// Most rows differ only in the frames and the written order of their actions, since who holds a
// car depends on when each driver joins and leaves.
TEST_F(ScenarioConsistencyTest, ACarHasOneDriverAtATime) {
    // Two humans of "entrants" and the script's actions: a driver holds its car from its join
    // until it leaves; an artificial driver (numbered 1, 2, ... as they join) until it leaves
    // or until the event it serves, entered at frame 100.
    const json a = {{"kind", "localHuman"}, {"personaId", 4294967301}, {"name", "A"}, {"car", 1}};
    const json b = {{"kind", "remoteHuman"}, {"personaId", 4294967302}, {"name", "B"}, {"car", 2}};
    // The persona is 64 bits wide because the human ids used here, such as 4294967303, don't fit
    // in 32. That also keeps them apart from the small numbers given to artificial drivers.
    const auto join = [](int frame, int64_t persona, int car) {
        return json{{"frame", frame}, {"join", "remoteHuman"}, {"personaId", persona}, {"name", "J"}, {"car", car}};
    };
    // Takes a human's persona id or an artificial driver's number, so the same action can free
    // either kind of driver's car.
    const auto leave = [](int frame, int64_t persona) { return json{{"frame", frame}, {"leave", persona}}; };
    // No persona is given, because artificial drivers are numbered as they join. A row that makes
    // one leave has to count the joins before it.
    const auto artificial = [](int frame, int car) { return json{{"frame", frame}, {"join", "ai"}, {"driver", "drivers.razor"}, {"car", car}}; };
    const json enter = {{"frame", 100}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventKey", "events.race"}, {"eventSessionId", 1}, {"connection", 2}};
    const std::string shared = ", still in the session then; a car has one driver at a time (the host tells its crossings to one of "
                               "them, so the other would never finish): give each driver a car of its own";
    // The same second human as b with only the car changed, so the first two rows differ in
    // nothing but the clash.
    json onCarOne = b;
    onCarOne["car"] = 1;
    // Actions run by frame, and those of one frame in the order written. A leave at 5 frees the
    // car for a join at 6 even when written after it, but a join written before a leave of the
    // same frame still finds the car taken. The artificial drivers at frame 5 get personas 1 (car
    // 2) and 2 (car 3), so leave 2 frees car 3 for the join at frame 7, while leave 1 frees car 2
    // and that join clashes with script[1].
    const struct {
        const char* name;
        json entrants;
        json script;
        std::string refusal;  // "loaded" when it loads
    } cases[] = {
        {"each its own car", {a, b}, {join(5, 4294967303, 3), enter}, "loaded"},
        {"two entrants", {a, onCarOne}, json::array(), "x.json: entrants[1].car: car 1 is also the car of entrants[0]" + shared},
        {"an entrant and a human who joins", {a}, {join(5, 4294967303, 1)}, "x.json: script[0].car: car 1 is also the car of entrants[0]" + shared},
        {"a human who joins after the other left", {a}, {leave(5, 4294967301), join(6, 4294967303, 1)}, "loaded"},
        {"the same, written out of frame order", {a}, {join(6, 4294967303, 1), leave(5, 4294967301)}, "loaded"},
        {"a human who joins before the other leaves, written after", {a}, {leave(6, 4294967301), join(5, 4294967303, 1)},
         "x.json: script[1].car: car 1 is also the car of entrants[0]" + shared},
        {"a join written before the leave of its frame", {a}, {join(5, 4294967303, 1), leave(5, 4294967301)},
         "x.json: script[0].car: car 1 is also the car of entrants[0]" + shared},
        {"a driver who joins, leaves and joins again", json::array(), {join(5, 4294967303, 1), leave(6, 4294967303), join(7, 4294967303, 1)}, "loaded"},
        {"two artificial drivers for one event", json::array(), {artificial(5, 3), artificial(6, 3), enter},
         "x.json: script[1].car: car 3 is also the car of script[0]" + shared},
        {"an artificial driver for each of two events", json::array(), {artificial(5, 3), enter, artificial(200, 3)}, "loaded"},
        {"an artificial driver made to leave (the second to join, persona 2) and its car taken again", json::array(),
         {artificial(5, 2), artificial(5, 3), leave(6, 2), artificial(7, 3), enter}, "loaded"},
        {"the other artificial driver made to leave", json::array(), {artificial(5, 2), artificial(5, 3), leave(6, 1), artificial(7, 3), enter},
         "x.json: script[3].car: car 3 is also the car of script[1]" + shared},
        {"an artificial driver on a human's car after an event", {a}, {enter, artificial(200, 1)},
         "x.json: script[1].car: car 1 is also the car of entrants[0]" + shared},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json document = Scenario();
        // Point to point needs no lap count, so the race itself loads and a refusal can only be
        // about the cars.
        Route(document, kPointToPoint);
        // The key stays absent when a row has no entrants, as in the base scenario, so these rows
        // have drivers from the script alone.
        if (!c.entrants.empty()) document["entrants"] = c.entrants;
        document["script"] = c.script;
        EXPECT_EQ(Refusal(document), c.refusal);
    }
}

/// The event "events.race" of `flow` and `scoring` with the local player "Player" of entrants[0]
/// and the other human of `other` (none when null); the driver record "drivers.razor" names its
/// driver "Razor" (0x25afe084 and localization.hashes).
json Session(const char* flow, const char* scoring, const json& other, const json& script) {
    json document = Scenario(flow, scoring);
    // The name hash is written as a number here and as text in the localization table below. The
    // two must stay the same value, or the driver's name would not be found.
    document["records"][4]["attributes"] = {Attribute("0x25afe084", "uint32", 0x1a2b3c4d)};
    document["localization"] = {{"hashes", {{"0x1a2b3c4d", "Razor"}}}};
    // Status 12 contains the bit 0x8, which the refusals call queued, so the player is taken into
    // the next event. The tests give the other human 12 to be queued and 4 not to be.
    document["entrants"] = {{{"kind", "localHuman"}, {"personaId", 4294967301}, {"name", "Player"}, {"status", 12}}};
    if (!other.is_null()) document["entrants"].push_back(other);
    document["script"] = script;
    return document;
}

// The frame doubles as the event session id, so events entered at different frames get different
// sessions without another argument.
json Enter(int frame) {
    return {{"frame", frame}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventKey", "events.race"}, {"eventSessionId", frame}, {"connection", 2}};
}
// Names no car, unlike the joins of the one-driver-per-car test, so the documents built with it
// say nothing about sharing one.
json JoinRazor(int frame) { return {{"frame", frame}, {"join", "ai"}, {"driver", "drivers.razor"}}; }
// The persona id is fixed and differs from the player's, so a document can hold one such human
// beside the player.
json Human(const char* name, uint32_t status) {
    return {{"kind", "remoteHuman"}, {"personaId", 4294967302}, {"name", name}, {"status", status}};
}

// A single-player pursuit runs a pursuit graph for each of its entrants, and the police's
// pursuit of the local player's car ends only the player's: a second driver queued when it
// begins (an artificial driver joined before it, which serves the next event, or another human
// queued) would be an entrant that never ends, and the results would answer with it.
TEST_F(ScenarioConsistencyTest, ASinglePlayerPursuitTakesTheLocalPlayerAlone) {
    constexpr const char* kPursuit = "GameCore.Activities.Event.Modes.BasicPursuitFlow";
    constexpr const char* kPursuitScoring = "GameCore.Scoring.PursuitScoringMethod";
    // The end of both refusals. Each adds its own remedy after it: a script's driver can join
    // later, while a queued human can also be given another status.
    const std::string why = ": a pursuit takes the local player alone, the second entrant's pursuit would never end, nor the event with "
                            "it, and the results would answer with that driver; ";
    const struct {
        const char* name;
        const char* flow;
        json other, script;
        std::string refusal;
    } cases[] = {
        {"the player alone", kPursuit, nullptr, {Enter(100)}, "loaded"},
        {"an artificial driver joined before it", kPursuit, nullptr, {JoinRazor(10), Enter(100)},
         "x.json: script[0]: the artificial driver \"Razor\" joins before script[1] begins the single-player pursuit \"events.race\" "
         "(records[0]), the next event, which would take it as a second entrant" + why + "have it join after the pursuit"},
        {"an artificial driver joined after it began", kPursuit, nullptr, {Enter(100), JoinRazor(110)}, "loaded"},
        {"an artificial driver who left before it", kPursuit, nullptr, {JoinRazor(10), {{"frame", 20}, {"leave", 1}}, Enter(100)}, "loaded"},
        {"another human queued", kPursuit, Human("Rival", 12), {Enter(100)},
         "x.json: entrants[1].status: \"Rival\" is queued (status 0x8) when script[0] begins the single-player pursuit \"events.race\" "
         "(records[0]), which would take it as a second entrant" + why + "give it a status without 0x8, or have it join after the pursuit"},
        {"another human not queued", kPursuit, Human("Rival", 4), {Enter(100)}, "loaded"},
        {"an artificial driver in a race", "GameCore.Activities.Event.Modes.BasicEventFlow", Human("Rival", 12), {JoinRazor(10), Enter(100)}, "loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the text, since comparing two char pointers would depend on where the literals
        // are stored. The result picks the scoring method that goes with the flow, and decides
        // whether a routing is added, as only the race gets one.
        const bool race = std::string(c.flow) != kPursuit;
        json document = Session(c.flow, race ? "GameCore.Scoring.RouteScoringMethod" : kPursuitScoring, c.other, c.script);
        if (race) Route(document, kPointToPoint);
        EXPECT_EQ(Refusal(document), c.refusal);
    }
}

// A pursuit action takes its effect when the local player's pursuit phase moves, which the trace
// tells by the name of the player's entrant: while another entrant of the event has that name,
// the phase is told of neither, and the action is refused rather than made without a judgement.
TEST_F(ScenarioConsistencyTest, APursuitActionNeedsThePlayersNameToBeItsOwnInTheEvent) {
    constexpr const char* kTeamEscape = "GameCore.Activities.Event.Modes.TeamEscapeFlow";
    constexpr const char* kTeamEscapeScoring = "GameCore.Scoring.TeamEscapeScoringMethod";
    const json evade = {{"frame", 200}, {"pursuit", "evade"}};
    // Follows the place where the other driver comes from, entrants[1] in the table. It fits only
    // scripts whose first action enters the event, since it names script[0] as the one that began
    // it; the last check writes its text out because a join comes first there.
    const std::string why = "'s driver has that name too in the event \"events.race\" (records[0]) that script[0] began: the trace tells "
                            "the phase of neither, so whether the action took its effect could not be judged; give each driver a name of its own";
    const struct {
        const char* name;
        json other, script;
        std::string refusal;
    } cases[] = {
        {"a rival of another name", Human("Rival", 12), {Enter(100), evade}, "loaded"},
        {"a rival of the player's name", Human("Player", 12), {Enter(100), evade},
         "x.json: script[1].pursuit: acts on the local player \"Player\" (entrants[0]), whose pursuit phase the trace tells by its "
         "entrant's name, and entrants[1]" + why},
        {"the same, setting only the heat", Human("Player", 12), {Enter(100), {{"frame", 200}, {"pursuit", "heat"}, {"heat", 2}}}, "loaded"},
        {"the same, the rival not in the event", Human("Player", 4), {Enter(100), evade}, "loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(Session(kTeamEscape, kTeamEscapeScoring, c.other, c.script)), c.refusal);
    }
    // An artificial driver named like the player, joined before the event.
    json document = Session(kTeamEscape, kTeamEscapeScoring, nullptr, {{{"frame", 10}, {"join", "ai"}, {"driver", "drivers.razor"}}, Enter(100), evade});
    // Renames the driver through the text of the hash alone; the driver's record stays the same.
    // The clash is thus found on the name the driver will bear in the event, not on the record key
    // drivers.razor.
    document["localization"]["hashes"]["0x1a2b3c4d"] = "Player";
    // The join takes index 0, so the event begins at script[1] and the pursuit action is
    // script[2], one later than in the table above.
    EXPECT_EQ(Refusal(document), "x.json: script[2].pursuit: acts on the local player \"Player\" (entrants[0]), whose pursuit phase the trace "
                                 "tells by its entrant's name, and script[0]'s driver has that name too in the event \"events.race\" "
                                 "(records[0]) that script[1] began: the trace tells the phase of neither, so whether the action took its "
                                 "effect could not be judged; give each driver a name of its own");
}

// The engine names an artificial driver by the text of its record's name hash: an empty text
// would make a driver no line can tell, whether it joins by the script or fills an event's grid.
TEST_F(ScenarioConsistencyTest, AnArtificialDriverIsNeverNamedEmpty) {
    const std::string why = "the text of its record's name hash, 0x25afe084, in localization.hashes): the trace and the account tell a "
                            "driver by its name, and an empty one tells no one; give the hash a text";
    json joins = Session("GameCore.Activities.Event.Modes.BasicEventFlow", "GameCore.Scoring.RouteScoringMethod", nullptr, {JoinRazor(10), Enter(100)});
    Route(joins, kPointToPoint);
    // The hash keeps its entry and only its text becomes empty, so what is tested is an empty name
    // and not a missing one.
    joins["localization"]["hashes"]["0x1a2b3c4d"] = "";
    EXPECT_EQ(Refusal(joins), "x.json: script[0].driver: the engine would name this artificial driver \"\" (" + why);

    // Copied after the name was emptied, so the second document has the same empty name and
    // differs only in how the driver gets in.
    json fills = joins;
    // Drops the join. Left in, it would bring the driver in by the script as well, and the refusal
    // could be about that instead of the grid.
    fills["script"] = {Enter(100)};
    // The event already has its three base attributes and the routing, so this list of drivers is
    // attributes[4], where the refusal points.
    Attributes(fills, 0).push_back({{"key", "0x5839fa1a"}, {"type", "key"}, {"values", {"drivers.razor"}}});
    EXPECT_EQ(Refusal(fills), "x.json: records[0].attributes[4]: the engine would name the artificial driver drivers.razor (" +
                                  HexKey(Hash32("drivers.razor")) + ") \"\" (" + why);
}

// Each check reads the record the module reads under a key: the gameplay record (or one of a
// class derived from it), or that of the instance placed under the key. Here the file also holds
// a record in the class "aaa", whose key sorts below the gameplay class's, that differs from the
// gameplay one: an event's parts, an offline event's grid, a meeting place's locators, a
// checkpoint's trigger and an artificial driver's name are judged by the record the module reads;
// so are the routing of an event and the flow of a pursuit whose record is of a class derived
// from the gameplay class.
TEST_F(ScenarioConsistencyTest, EachCheckReadsTheRecordTheModuleReadsUnderItsKey) {
    constexpr const char* kFlow = "GameCore.Activities.Event.Modes.BasicEventFlow";
    constexpr const char* kRoute = "GameCore.Scoring.RouteScoringMethod";
    // Takes the record by value, so the class is set on a copy and the record passed in keeps its
    // own.
    auto inClass = [](json record) {
        record["class"] = "aaa";
        return record;
    };
    // The connection is the only thing that varies: the offline row passes 1 and the others 2. The
    // event is entered at frame 10 as script[0], which the refusals about the event's key name.
    auto race = [&](int connection) {
        json document = Scenario();
        Route(document, kPointToPoint);
        document["script"] = {{{"frame", 10}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 5}, {"eventKey", "events.race"},
                               {"connection", connection}}};
        return document;
    };
    const struct {
        const char* name;
        // A function rather than a finished document, because rows need steps in a set order, such
        // as copying a record before changing it. The captures are by reference, which holds as
        // the functions are called only within this test.
        std::function<json()> document;
        std::string refusal;  // "loaded" when it loads
    } cases[] = {
        {"the event's gameplay record names no scoring method, the copy does",
         [&] {
             json document = race(2);
             // The copy has to be made before the scoring method is erased below, or both records
             // would lack it and the row could not tell which one was read.
             document["records"].push_back(inClass(document["records"][0]));
             // Index 1 is the scoring method. Erasing it moves the layout and the routing down by
             // one, which doesn't matter here because the refusal names the script's event key.
             Attributes(document, 0).erase(1);
             return document;
         },
         "x.json: script[0].eventKey: the record \"events.race\" (records[0]) is no event's record: it names no scoring method (0x42791b7f)"},
        {"the same, the event placed as an instance of the copy's class",
         [&] {
             json document = race(2);
             document["records"].push_back(inClass(document["records"][0]));
             Attributes(document, 0).erase(1);
             // Placing an instance of class "aaa" under the event's key makes the copy the record
             // that is read. The copy still names its scoring method, so the document that was
             // refused above now loads.
             document["instances"] = {{{"key", "events.race"}, {"class", "aaa"}}};
             return document;
         },
         "loaded"},
        {"the event's record of another class only",
         [&] {
             json document = race(2);
             // Replaces the record instead of adding one, so the key exists only in a class that
             // is neither gameplay nor derived from it.
             document["records"][0] = inClass(document["records"][0]);
             return document;
         },
         "x.json: script[0].eventKey: the module finds no record \"events.race\" where it reads an event's record: of the class gameplay "
         "(or of a class derived from it), or of the instance placed under that key"},
        {"an offline event's gameplay record pads the grid with two drivers, the copy with none",
         [&] {
             json document = race(1);
             document["records"].push_back(inClass(document["records"][0]));
             // Added after the copy was taken, so only the gameplay record asks for two drivers.
             // They take personas 1 and 2, and the human's id 2 below clashes with the second.
             // Judged by the copy, there would be no artificial drivers and no clash.
             Attributes(document, 0).push_back(Attribute("0x8e4646d7", "int16", 2));
             document["entrants"] = {{{"kind", "localHuman"}, {"personaId", 2}, {"name", "Player"}}};
             return document;
         },
         "x.json: entrants[0].personaId: 2 is a persona id the engine gives an artificial driver (the scenario's artificial drivers take 1 "
         "to 2); give a human an id none takes, such as 4294967301"},
        {"a meeting place's gameplay layout lists no locators, the copy does",
         [&] {
             json document = Scenario("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod");
             document["records"].push_back(inClass(document["records"][1]));
             // Only the copy, which is now the last record, gets a locator. The gameplay layout
             // still has none, so the refusal names records[1].
             document["records"].back()["attributes"] = {{{"key", "0x785796c1"}, {"type", "key"}, {"values", {"loc.a"}}}};
             return document;
         },
         "x.json: records[1]: the meeting place \"events.race\" (records[0]) is held on the layout \"layouts.race\" (records[1]), which lists "
         "no locators (0x785796c1): the module places each entrant at a locator, so it would place no one; list the locator records on the "
         "layout: {\"key\": \"0x785796c1\", \"type\": \"key\", \"values\": [...]}"},
        {"the gameplay layout's checkpoint has no trigger, the copy names none",
         [&] {
             json document = race(2);
             document["records"].push_back({{"key", "loc.b"}, {"attributes", {Attribute("0x9f743a0e", "vector", {0, 100, 0})}}});
             // The copy is taken while the layout names only its finish. The checkpoint is then
             // appended to the gameplay layout alone, as attributes[1], and the one trigger covers
             // the finish, so the copy's route would be complete and the gameplay one is not.
             Attributes(document, 1) = {Attribute("0x9bcabfef", "key", "loc.b")};
             document["records"].push_back(inClass(document["records"][1]));
             Attributes(document, 1).push_back({{"key", "0x18c1a5e6"}, {"type", "key"}, {"values", {"loc.a"}}});
             document["triggers"] = {{{"key", "loc.b"}}};
             return document;
         },
         "x.json: records[1].attributes[1]: the checkpoint loc.a (" + HexKey(Hash32("loc.a")) + ") of the layout \"layouts.race\" (records[1]) "
         "of the event \"events.race\" (records[0]) has no trigger in \"triggers\": the module hears of a car there only through a gameplay "
         "trigger of that key, so no car would pass it; add one where the location puts it"},
        {"the gameplay driver record's name hash has an empty text, the copy's has one",
         [&] {
             json document = Session(kFlow, kRoute, nullptr, {JoinRazor(10), Enter(100)});
             Route(document, kPointToPoint);
             document["records"].push_back(inClass(document["records"][4]));
             // The copy points to a neighbouring hash whose text is "Razor", while the gameplay
             // record keeps the hash whose text is empty. The refusal shows that the driver's name
             // came from the gameplay record.
             document["records"].back()["attributes"] = {Attribute("0x25afe084", "uint32", 0x1a2b3c4e)};
             document["localization"]["hashes"] = {{"0x1a2b3c4d", ""}, {"0x1a2b3c4e", "Razor"}};
             return document;
         },
         "x.json: script[0].driver: the engine would name this artificial driver \"\" (the text of its record's name hash, 0x25afe084, in "
         "localization.hashes): the trace and the account tell a driver by its name, and an empty one tells no one; give the hash a text"},
        {"laps added to a point-to-point race whose record is of a class derived from gameplay",
         [&] {
             json document = race(2);
             document["classes"] = {{{"name", "special"}, {"base", "gameplay"}}};
             // Changes the class of the event's only record and makes no copy. A lookup of plain
             // gameplay records would find nothing here, and the laps added below would go
             // unjudged.
             document["records"][0]["class"] = "special";
             document["script"].push_back({{"frame", 200}, {"event", "addLaps"}, {"laps", 2}});
             return document;
         },
         "x.json: script[1].laps: adds laps to the event \"events.race\" (records[0]), which is routed GameCore.Routing.P2PRoutingMethod and "
         "runs its route once: its results would count 2 laps while it races one; add laps only to an event routed as a circuit "
         "(GameCore.Routing.CircuitRoutingMethod)"},
        {"a single-player pursuit whose record is of a class derived from gameplay, another human queued",
         [&] {
             json document = Session("GameCore.Activities.Event.Modes.BasicPursuitFlow", "GameCore.Scoring.PursuitScoringMethod", Human("Rival", 12),
                                     json::array({Enter(100)}));
             document["classes"] = {{{"name", "special"}, {"base", "gameplay"}}};
             // As for the laps, the pursuit is still recognised when its record is of a derived
             // class: the queued rival gets the same refusal as with a gameplay record.
             document["records"][0]["class"] = "special";
             return document;
         },
         "x.json: entrants[1].status: \"Rival\" is queued (status 0x8) when script[0] begins the single-player pursuit \"events.race\" "
         "(records[0]), which would take it as a second entrant: a pursuit takes the local player alone, the second entrant's pursuit would "
         "never end, nor the event with it, and the results would answer with that driver; give it a status without 0x8, or have it join "
         "after the pursuit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.document()), c.refusal);
    }
}

// A reason has to be one of the listed values, not merely within their range or made of their
// bits. The values 0, 514 and 32778 are on the list; 4 lies between the listed 2 and 6 and is
// refused all the same, as are 5 and the negative -2.
TEST_F(ScenarioConsistencyTest, AFinishReasonTheScriptSetsIsOneTheModuleNames) {
    const std::string values = "0, 2, 6, 10, 26, 42, 74, 138, 258, 514, 1034, 2058, 4106, 8202, 16386, 32778";
    const struct {
        int reason;
        std::string refusal;
    } cases[] = {
        {514, "loaded"},
        {0, "loaded"},
        {32778, "loaded"},
        {4, "x.json: script[0].reason: 4 is no finish reason the module names; write one of " + values + " (docs/scenarios.md names them)"},
        {5, "x.json: script[0].reason: 5 is no finish reason the module names; write one of " + values + " (docs/scenarios.md names them)"},
        {-2, "x.json: script[0].reason: -2 is no finish reason the module names; write one of " + values + " (docs/scenarios.md names them)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        json document = Scenario();
        // The script never enters an event and the document has no entrants, so the reason is
        // judged by itself, without regard to whom it would be set for.
        document["script"] = {{{"frame", 300}, {"event", "setFinishReason"}, {"persona", 4294967301}, {"reason", c.reason}}};
        EXPECT_EQ(Refusal(document), c.refusal);
    }
}

}  // namespace
}  // namespace gchost
