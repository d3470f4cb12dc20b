// The scenario loader: what a scenario file puts in the world, and the clear errors for
// files it cannot load.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/World.h"

namespace gchost {
namespace {

// Documents are fed to the loader as parsed JSON, as text or as files, and the outcome is read
// from the summary, from TheWorld() or from the ScenarioError. Many tests are tables: LoadError
// loads a row's text and returns the message or "loaded", which is compared with the row's
// expected string. Accepted values are checked down to the stored bytes of an attribute's element.
// Two tests also run the host executable through a pipe and read its output and exit status. The
// world is global state, so it is reset around each test and again between loads within one.
struct ScenarioTest : ::testing::Test {
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }
};

/// A path of the test's temporary folder that no other run of the tests uses.
std::string TempPath(const std::string& name) { return ::testing::TempDir() + "scenario_" + std::to_string(::getpid()) + "_" + name; }

/// The error a scenario text gives when loaded under the name into a fresh world; "loaded"
/// when it loads.
std::string LoadError(const std::string& document, const std::string& name) {
    // The fixture resets once per test, but tables call this function many times in one test.
    // Without this reset a row would load on top of the records and instances of the rows before
    // it.
    ResetWorld();
    try {
        LoadScenarioText(document, name);
        // This word stands for success in the tables, so a row that should load and one that
        // should fail go through the same comparison. An exception of another type is not caught
        // here and fails the test.
        return "loaded";
    } catch (const ScenarioError& error) {
        // The return type is std::string, so the message is copied before the exception object
        // goes away.
        return error.what();
    }
}

// Keys come in three forms here: a number, a hexadecimal text and a name. The record 0x10 names
// "base" as its parent although "base" stands later in the list, so a parent need not come before
// its children.
TEST_F(ScenarioTest, RecordsTakeKeysClassesParentsAndTypedValues) {
    auto summary = LoadScenario(nlohmann::json::parse(R"({
      "name": "t",
      "classes": [{"name": "region", "base": "gameplay"}, {"name": "fixed", "key": "0x77"}],
      "records": [
        {"key": 42, "class": "fixed", "dynamic": true},
        {"key": "0x10", "parent": "base", "attributes": [
          {"key": "0x6fc6516e", "type": "int16", "value": -3},
          {"key": 2427375119, "type": "uint16", "values": [1, 65535]},
          {"key": "0xf22c5177", "type": "text", "values": ["a", null]},
          {"key": "0xe244f26b", "type": "word", "value": "0x80000000"}
        ]},
        {"key": "base", "class": "region"}
      ]
    })"));
    EXPECT_EQ(summary.classes, 2u);
    EXPECT_EQ(summary.records, 3u);
    // Attributes are counted, not their values: the four attributes hold six values, since two of
    // them are lists of two.
    EXPECT_EQ(summary.attributes, 4u);
    AttributeDatabase& db = TheWorld().attributes;
    // A class without a "key" gets the hash of its name; "fixed" gives its own key, 0x77, which is
    // used instead of a hash.
    EXPECT_EQ(db.ClassKey("region"), Hash32("region"));
    EXPECT_EQ(db.ClassKey("fixed"), 0x77u);
    ASSERT_NE(db.Find(0x77, 42), nullptr);
    EXPECT_TRUE(db.Find(0x77, 42)->dynamic);
    // This record gives no class and is found under 0x5cea9d46, the class a record falls into by
    // default. "region" names the same class as its base under the name "gameplay".
    HostRecord* record = db.Find(0x5cea9d46, 0x10);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->parentKey, Hash32("base"));
    int16_t shortValue = 0;
    // An element is raw memory, so its value is copied out by size. The local variable must have
    // exactly the type's width, here two bytes.
    std::memcpy(&shortValue, record->Local(0x6fc6516e)->Element(0), sizeof shortValue);
    EXPECT_EQ(shortValue, -3);
    uint16_t unsignedShort = 0;
    // The document gives this attribute's key as the decimal number 2427375119, which is
    // 0x90aece0f: both spellings name one key. Element 1 is the second value of the list, 65535,
    // the largest a uint16 holds.
    std::memcpy(&unsignedShort, record->Local(0x90aece0f)->Element(1), sizeof unsignedShort);
    EXPECT_EQ(unsignedShort, 65535);
    const char* text = nullptr;
    // A text element holds a pointer to the characters, so the pointer is what gets copied, not
    // the characters.
    std::memcpy(&text, record->Local(0xf22c5177)->Element(0), sizeof text);
    EXPECT_STREQ(text, "a");
    // The variable still points at "a" from the copy above, so finding null afterwards shows that
    // the second element itself is null.
    std::memcpy(&text, record->Local(0xf22c5177)->Element(1), sizeof text);
    EXPECT_EQ(text, nullptr);  // a null text stays null
    // The top bit alone is set, a value that does not fit a signed 32-bit number; it must come
    // back as the same unsigned bits.
    EXPECT_EQ(static_cast<HostWord*>(record->Local(0xe244f26b)->Element(0))->bits, 0x80000000u);
    // The record of a derived class answers a handle on its base class.
    EXPECT_EQ(db.FindDerived(0x5cea9d46, Hash32("base")), db.Find(Hash32("region"), Hash32("base")));
}

// Each document must fail with one exact message. The loader reports a single error per load, so
// changing the order of its checks can change which message a document gets. Values are compared
// by meaning, not spelling: persona ids 7 and "7" clash. Cars are counted from 1, so two vehicles
// are cars 1 to 2 and car 3 is refused. The frame limit is 24 * 60 * 60 * 60 = 5184000, and that
// number itself is still allowed: in the row with two actions the error is for 5184001.
TEST_F(ScenarioTest, BadScenariosFailWithTheirPlace) {
    // The message leaves out the leading "bad: ", which is the name the document is loaded under
    // and is added in the comparison.
    struct Case {
        const char* document;
        const char* message;
    } const cases[] = {
        {R"([])", "the scenario: expected an object, not []"},
        {R"({"records": {}})", "records: expected a list, not {}"},
        {R"({"records": [{"attributes": []}]})", "records[0]: \"key\" is required"},
        {R"({"records": [{"key": 1}, {"key": 1}]})", "records[1]: record given twice"},
        {R"({"records": [{"key": -1}]})", "records[0].key: expected a key (a name, a hexadecimal key such as \"0x5cea9d46\", or a number from 0 to 4294967295), not -1"},
        {R"({"records": [{"key": 4294967296}]})", "records[0].key: expected a key (a name, a hexadecimal key such as \"0x5cea9d46\", or a number from 0 to 4294967295), not 4294967296"},
        {R"({"records": [{"key": "0xZZ"}]})", "records[0].key: expected a key (a name, a hexadecimal key such as \"0x5cea9d46\", or a number from 0 to 4294967295), not \"0xZZ\""},
        // A hexadecimal key of nine digits is a digit too many, even where its value would fit.
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x0ebdc1650", "type": "int32", "value": 2}]}]})",
         "records[0].attributes[0].key: \"0x0ebdc1650\" has 9 hexadecimal digits; a key has at most eight (\"0x5cea9d46\")"},
        {R"({"records": [{"key": "0x00000000ebdc1650"}]})", "records[0].key: \"0x00000000ebdc1650\" has 16 hexadecimal digits; a key has at most eight (\"0x5cea9d46\")"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "flot", "value": 1}]}]})", "records[0].attributes[0].type: unknown type \"flot\""},
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x7585f041", "type": "float"}]}]})", "records[0].attributes[0]: an attribute has either \"value\" or \"values\""},
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x90aece0f", "type": "uint16", "value": 65536}]}]})", "records[0].attributes[0].value: 65536 is out of range (0 to 65535)"},
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x7585f041", "type": "float", "value": "x"}]}]})", "records[0].attributes[0].value: expected a number (or a numeric text), not \"x\""},
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x9f743a0e", "type": "vector", "value": [1, 2]}]}]})", "records[0].attributes[0].value: expected [x, y, z], not [1,2]"},
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x28cbf1c0", "type": "int32", "value": 1}, {"key": "0x28cbf1c0", "type": "int32", "value": 2}]}]})",
         "records[0].attributes[1]: attribute given twice"},
        {R"({"instances": [{"key": 1, "type": "kObjType_Vehicle"}]})", "instances[0].type: unknown object type \"kObjType_Vehicle\""},
        {R"({"entrants": [{"kind": "robot"}]})",
         "entrants[0].kind: unknown entrant kind \"robot\" (an entrant is localHuman or remoteHuman; an artificial driver joins by the script)"},
        {R"({"instances": [{"key": 1}, {"key": 1}]})", "instances[1]: instance placed twice"},
        {R"({"instances": [{"key": 1, "connections": "2"}]})", "instances[0].connections: expected a list, not \"2\""},
        // A key given twice in one object: neither value may silently win.
        {R"({"frames": 10, "frames": 20})", "frames: this key appears twice in its object (only one can hold)"},
        {R"({"records": [{"key": 1}, {"key": 2, "attributes": [{"key": 1, "type": "int32", "value": 1, "value": 2}]}]})",
         "records[1].attributes[0].value: this key appears twice in its object (only one can hold)"},
        // What is defined once is defined once.
        {R"({"entrants": [{"kind": "localHuman", "personaId": 7, "name": "A"}, {"kind": "remoteHuman", "personaId": "7", "name": "B"}]})",
         "entrants[1].personaId: \"7\" is also the persona id of entrants[0]"},
        {R"({"entrants": [{"kind": "remoteHuman", "name": "A"}, {"kind": "remoteHuman", "name": "B"}]})",
         "entrants[1]: persona id 0 (the default) is also the persona id of entrants[0]"},
        {R"({"records": [{"key": "t"}, {"key": "u"}], "triggers": [{"key": "t"}, {"key": "u"}, {"key": "t"}]})",
         "triggers[2].key: \"t\" is also the key of triggers[0]"},
        {R"({"records": [{"key": "e"}], "eventDefinitions": [{"key": "e", "eventId": 1}, {"key": "e", "eventId": 2}]})",
         "eventDefinitions[1].key: \"e\" is also the key of eventDefinitions[0]"},
        // What is named is defined, or the error names the nearest defined name.
        {R"({"vehicles": [{"name": "a"}, {"name": "b"}], "entrants": [{"kind": "localHuman", "name": "P", "car": 3}]})",
         "entrants[0].car: no car 3 in \"vehicles\" (it defines cars 1 to 2); the nearest defined is car 2"},
        {R"({"script": [{"frame": 1, "join": "remoteHuman", "personaId": 3, "name": "R", "car": 1}]})",
         "script[0].car: no car 1 in \"vehicles\" (it defines none)"},
        // A driver has a name, which tells it in the trace and the account.
        {R"({"entrants": [{"kind": "remoteHuman", "personaId": 7}]})", "entrants[0]: \"name\" is required"},
        {R"({"entrants": [{"kind": "localHuman", "personaId": 7, "name": ""}]})", "entrants[0].name: a driver's name is empty: the trace and the account tell a driver by its name, and an empty one tells no one; give the driver a name"},
        {R"({"script": [{"frame": 1, "join": "localHuman", "personaId": 3}]})", "script[0]: \"name\" is required"},
        {R"({"script": [{"frame": 1, "join": "remoteHuman", "personaId": 3, "name": ""}]})", "script[0].name: a driver's name is empty: the trace and the account tell a driver by its name, and an empty one tells no one; give the driver a name"},
        {R"({"records": [{"key": "triggers.cp1"}, {"key": "events.sprint"}], "triggers": [{"key": "triggers.cp2"}]})",
         "triggers[0].key: no record \"triggers.cp2\" in \"records\"; the nearest defined is \"triggers.cp1\""},
        {R"({"records": [{"key": "drivers.razor"}], "script": [{"frame": 1, "join": "ai", "driver": "drivers.razr"}]})",
         "script[0].driver: no record \"drivers.razr\" in \"records\"; the nearest defined is \"drivers.razor\""},
        {R"({"records": [{"key": "events.sprint"}], "script": [{"frame": 1, "post": "GameCore.Messages.OnEnterEvent",
             "eventKey": "events.sprnt", "eventSessionId": 1, "connection": 1}]})",
         "script[0].eventKey: no record \"events.sprnt\" in \"records\"; the nearest defined is \"events.sprint\""},
        {R"({"script": [{"frame": 1, "event": "create", "eventKey": "0x1001", "eventSessionId": 1, "connection": 1}]})",
         "script[0].eventKey: no record \"0x1001\" in \"records\" (it defines none)"},
        // Session 0 is the linked hosts' "no event": no event is entered under it.
        {R"({"records": [{"key": "events.sprint"}], "script": [{"frame": 1, "post": "GameCore.Messages.OnEnterEvent",
             "eventKey": "events.sprint", "eventSessionId": 0, "connection": 1}]})",
         "script[0].eventSessionId: session 0 is no event session (it stands for \"no event\"): give the event a session id other than 0"},
        {R"({"records": [{"key": "events.sprint"}], "script": [{"frame": 1, "event": "create", "eventKey": "events.sprint", "eventSessionId": "0", "connection": 1}]})",
         "script[0].eventSessionId: session 0 is no event session (it stands for \"no event\"): give the event a session id other than 0"},
        {R"({"records": [{"key": "events.a"}], "eventDefinitions": [{"key": 7, "eventId": 1}]})",
         "eventDefinitions[0].key: no record 7 in \"records\"; the nearest defined is \"events.a\""},
        // Frame numbers stay within a day of frames.
        {R"({"frames": 2000000000})", "frames: 2000000000 is beyond a day of frames (0 to 5184000, at 60 frames a second)"},
        {R"({"script": [{"frame": 4000000000, "post": "X"}]})",
         "script[0].frame: 4000000000 is beyond a day of frames (0 to 5184000, at 60 frames a second)"},
        {R"({"script": [{"frame": 5184000, "post": "X"}, {"frame": "5184001", "leave": 3}]})",
         "script[1].frame: \"5184001\" is beyond a day of frames (0 to 5184000, at 60 frames a second)"},
        {R"({"server": {"script": [{"frame": 6000000, "notice": "EventTimedOut"}]}})",
         "server.script[0].frame: 6000000 is beyond a day of frames (0 to 5184000, at 60 frames a second)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // The whole text is compared, so rewording a message in the loader, or changing how it
        // quotes a value, needs the same change in the table.
        EXPECT_EQ(LoadError(c.document, "bad"), std::string("bad: ") + c.message);
    }
}

// The key is looked up before the type matters: the row with 0x0EBDC156 also gives the type float,
// yet it is refused for its key. That row shows as well that errors write keys in lower case,
// however the document spells them.
TEST_F(ScenarioTest, AnAttributeTheModuleReadsHasTheTypeItReadsItAs) {
    // One event record with one attribute: refused in one line naming the place, the type
    // given and the type the module reads, whatever the value. A key the module never reads
    // is a misspelt one: refused naming the nearest key it reads.
    const struct {
        // One complete attribute object as JSON text, placed after a correct one in the record
        // built below.
        const char* attribute;
        const char* message;  // "" when it loads
    } cases[] = {
        {R"({"key": "0x8b0aa26b", "type": "key", "value": "GameCore.Activities.Event.Modes.BasicEventFlow"})",
         R"(type: the module reads attribute 0x8b0aa26b as "stringkey", not "key")"},
        {R"({"key": "0x7668d5a9", "type": "stringkey", "value": "layouts.mini"})", R"(type: the module reads attribute 0x7668d5a9 as "key", not "stringkey")"},
        {R"({"key": "0xcda0569d", "type": "int32", "value": 4001})", R"(type: the module reads attribute 0xcda0569d as "uint32", not "int32")"},
        {R"({"key": "0x5f25a445", "type": "uint32", "value": 1})", R"(type: the module reads attribute 0x5f25a445 as "word", not "uint32")"},
        {R"({"key": "0x18c1a5e6", "type": "text", "values": ["cp.a", "cp.b"]})", R"(type: the module reads attribute 0x18c1a5e6 as "key", not "text")"},
        {R"({"key": "0x0ebdc165", "type": "float", "value": 2})", R"(type: the module reads attribute 0x0ebdc165 as "int32", not "float")"},
        {R"({"key": "0x0ebdc165", "type": "int32", "value": 2})", ""},
        // The laps with two digits swapped would run a one-lap race.
        {R"({"key": "0x0ebdc156", "type": "int32", "value": 2})",
         R"(key: the module reads no attribute 0x0ebdc156 (docs/scenarios.md, "Records the module reads"); the nearest it reads is "0x0ebdc165")"},
        {R"({"key": "0x0EBDC156", "type": "float", "value": 2})",
         R"(key: the module reads no attribute 0x0ebdc156 (docs/scenarios.md, "Records the module reads"); the nearest it reads is "0x0ebdc165")"},
        {R"({"key": "0x7668d5a8", "type": "key", "value": "layouts.mini"})",
         R"(key: the module reads no attribute 0x7668d5a8 (docs/scenarios.md, "Records the module reads"); the nearest it reads is "0x7668d5a9")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        // The first attribute is one that passes, so the attribute under test is attributes[1] and
        // its index in the error is checked too. The record layouts.mini is defined because some
        // rows refer to it by name.
        const std::string document =
            std::string(R"({"records": [{"key": "events.mini", "attributes": [{"key": "0xb601a336", "type": "bool", "value": false}, )") +
            c.attribute + "]}, {\"key\": \"layouts.mini\"}]}";
        // The place is written up to the final dot, so a row's message begins with the field at
        // fault, "type" or "key". An empty message means that the document must load.
        EXPECT_EQ(LoadError(document, "x.json"), *c.message ? std::string("x.json: records[0].attributes[1].") + c.message : "loaded");
    }
}

// Both the key and the class of the record count. A record "flashers.lap" without a class is
// refused like a missing one, and so is a record of the class fe_flashers under another key than
// the one the action shows.
TEST_F(ScenarioTest, AFlasherActionsRecordIsAFlasherRecordOfTheScenario) {
    // The record a flasher action shows: the one it names, or its class's own.
    const std::string heat = R"({"frame": 1, "flasher": "GameCore.HeatLevelFlasher", "heatLevel": 1})";
    // This action names its record, so a failure is placed at script[0].record. The heat action
    // above has no such field and takes the record from its class, so its failure is placed at
    // script[0].flasher.
    const std::string lap = R"({"frame": 1, "flasher": "GameCore.TimeFlasher", "record": "flashers.lap", "seconds": 2})";
    const std::string why = ": a flasher shows its record's text for its time";
    const struct {
        std::string records;
        std::string action;
        std::string message;  // "" when it loads
    } cases[] = {
        {R"([{"key": "flashers.lap", "class": "fe_flashers"}])", lap, ""},
        {"[]", lap, R"(script[0].record: no record "flashers.lap" of the class fe_flashers in "records")" + why},
        {R"([{"key": "flashers.lap"}])", lap, R"(script[0].record: no record "flashers.lap" of the class fe_flashers in "records")" + why},
        {R"([{"key": "0x25dc9c6f", "class": "fe_flashers"}])", heat, ""},
        {"[]", heat,
         R"(script[0].flasher: GameCore.HeatLevelFlasher shows the record 0x25dc9c6f of the class fe_flashers, which "records" does not define)" + why},
        {R"([{"key": "0x6071138e", "class": "fe_flashers"}])", heat,
         R"(script[0].flasher: GameCore.HeatLevelFlasher shows the record 0x25dc9c6f of the class fe_flashers, which "records" does not define)" + why},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records + " " + c.action);
        // The records are spliced in as a whole JSON list and the action as the one entry of the
        // script, which is why script[0] is the place in all the messages.
        EXPECT_EQ(LoadError(R"({"records": )" + c.records + R"(, "script": [)" + c.action + "]}", "x.json"),
                  c.message.empty() ? "loaded" : "x.json: " + c.message);
    }
}

// The refusal hands the user an action to paste into the script, so its text must fit the entrant
// that was refused.
TEST_F(ScenarioTest, AnArtificialDriverOfTheEntrantsIsRefusedNamingTheJoinActionToUse) {
    // The suggested action is left open at its end: the comparisons below close it with a brace,
    // after adding the car if the entrant had one.
    const std::string join = "an artificial driver of \"entrants\" never joins the registry, so it never races; have it join by the script "
                             "before the enter-event message: {\"frame\": 1, \"join\": \"ai\", \"driver\": <its driver record>";
    // The entrant's car 2 is carried over into the suggested action. Two vehicles are defined so
    // that car 2 exists and cannot be the reason for the refusal.
    EXPECT_EQ(LoadError(R"({"vehicles": [{"name": "a"}, {"name": "b"}], "entrants": [{"kind": "localHuman", "personaId": 4294967301, "name": "P", "status": 12},
                            {"kind": "ai", "name": "Razor", "status": 12, "car": 2}]})",
                        "x.json"),
              "x.json: entrants[1].kind: " + join + ", \"car\": 2}");
    // This entrant has no name either, but the error is about its kind: a missing name, which is
    // an error for a human driver, is not reported first.
    EXPECT_EQ(LoadError(R"({"entrants": [{"kind": "ai"}]})", "x.json"), "x.json: entrants[0].kind: " + join + "}");
}

// A record counts as an event's when it has a flow class, a scoring method and a layout record.
// Inherited attributes count: events.child has none of its own and is accepted through its parent.
TEST_F(ScenarioTest, AScriptsEventKeyNamesAnEventsRecord) {
    // events.base names the three parts an event is made of; events.child inherits them.
    const std::string records = R"("records": [
        {"key": "events.base", "attributes": [
          {"key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.BasicEventFlow"},
          {"key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.RouteScoringMethod"},
          {"key": "0x7668d5a9", "type": "key", "value": "layouts.a"}]},
        {"key": "events.child", "parent": "events.base"},
        {"key": "layouts.a"},
        {"key": "events.half", "attributes": [
          {"key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.BasicEventFlow"},
          {"key": "0x7668d5a9", "type": "key", "value": "layouts.a"}]}])";
    // A refusal lists just the parts that are missing: all three for layouts.a, the scoring method
    // alone for events.half. It also gives the record's position, so these rows depend on the
    // order of the list above: layouts.a is third, hence records[2], and events.half is fourth,
    // records[3].
    const struct {
        const char* action;
        const char* message;  // "" when it loads
    } cases[] = {
        {R"({"frame": 1, "event": "create", "eventKey": "events.child", "eventSessionId": 1, "connection": 2})", ""},
        {R"({"frame": 1, "post": "GameCore.Messages.OnEnterEvent", "eventKey": "events.base", "eventSessionId": 1, "connection": 2})", ""},
        {R"({"frame": 1, "event": "create", "eventKey": "layouts.a", "eventSessionId": 1, "connection": 2})",
         R"(script[0].eventKey: the record "layouts.a" (records[2]) is no event's record: it names no flow class (0x8b0aa26b), )"
         R"(no scoring method (0x42791b7f), no layout record (0x7668d5a9))"},
        {R"({"frame": 1, "post": "GameCore.Messages.OnEnterEvent", "eventKey": "events.half", "eventSessionId": 1, "connection": 2})",
         R"(script[0].eventKey: the record "events.half" (records[3]) is no event's record: it names no scoring method (0x42791b7f))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The same records go into each document and the action varies, so a difference in outcome
        // comes from the action alone.
        EXPECT_EQ(LoadError("{" + records + R"(, "script": [)" + c.action + "]}", "x.json"),
                  *c.message ? std::string("x.json: ") + c.message : "loaded");
    }
}

TEST_F(ScenarioTest, DeeplyNestedValuesFailInOneLine) {
    // Values nest at most 64 levels deep (an object or a list is one level): one more is
    // refused with its line and column before anything is built, however deep it goes on.
    auto deep = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // The start shared by the messages below; each row adds the position of the first bracket that
    // goes too deep.
    const std::string refused = "values nest more than 64 levels deep";
    const struct {
        std::string document;
        std::string message;  // "" when the nesting is not what the scenario is refused for
    } cases[] = {
        {deep(65), refused + " (line 1, column 65), the most a scenario allows"},
        {R"({"frames": )" + deep(50000) + "}", refused + " (line 1, column 75), the most a scenario allows"},
        {"{\n  \"script\": [{\"frame\": 1, \"post\": " + deep(500000) + "}]}",
         refused + " (line 2, column 96), the most a scenario allows"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 2, "type": "text", "value": "\"[[[)" + std::string(100, '[') + R"("}]}]})", ""},
        {deep(64), ""},
        {R"({"records": )" + deep(63) + "}", ""},
    };
    for (const auto& c : cases) {
        // The longest document has about a million characters, so a failure shows just its first
        // 80.
        SCOPED_TRACE(c.document.substr(0, 80));
        const std::string error = LoadError(c.document, "deep");
        // These rows may still be refused for another reason, for instance because a list is not a
        // scenario object. The check is that the error does not speak of nesting.
        if (c.message.empty()) EXPECT_EQ(error.find("nest"), std::string::npos) << error;
        else EXPECT_EQ(error, "deep: " + c.message);
    }
    // The host reports it in one line and exits with 1 (after its account of a run of no frames).
    const std::string path = TempPath("deep.json");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the host opens it.
    std::ofstream(path) << cases[1].document;
    // popen passes on standard output alone; 2>&1 adds the error stream, so the message is
    // captured whichever of the two it is written to.
    FILE* pipe = popen((std::string(GAMECORE_HOST_PATH) + " --module " + GAMECORE_MODULE_PATH + " --scenario " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose waits for the process and returns a wait status, not the exit code. The code may be
    // taken out with WEXITSTATUS once WIFEXITED has confirmed a normal exit, which is why that
    // check is an ASSERT.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    // rfind with position 0 matches at the start or not at all, so this tests that the output
    // begins with the error line. What follows it is left open, because the host prints its
    // account after the error.
    EXPECT_EQ(output.rfind("gamecore-host: " + path + ": " + cases[1].message + "\n", 0), 0u) << output;
    std::remove(path.c_str());
}

// An error must stay readable however large the value behind it is, and must still say where that
// value stands.
TEST_F(ScenarioTest, HugeLiteralsFailInOneShortLineWithTheirPlace) {
    // Numbers beyond a double, keys and texts of megabytes: one line that names the file and
    // the place, with the literal cut to 60 characters.
    const std::string digits(1 << 20, '7');
    const std::string letters(1 << 20, 'q');
    const std::string cut60 = std::string(60, '7') + "...";
    // The 60 characters include whatever opens the literal. A minus sign takes one, leaving 59
    // digits, and so does the opening quote of a text, leaving 59 letters. A key shown as part of
    // a place has no quote and keeps all 60.
    const struct {
        std::string document;
        std::string message;
    } cases[] = {
        {R"({"frames": 1e999})", "frames: the number '1e999' is too large for a double (line 1, column 12)"},
        {"{\n  \"records\": [\n    {\"key\": 1},\n    -" + digits + "\n  ]\n}",
         "records[1]: the number '-" + std::string(59, '7') + "...' is too large for a double (line 4, column 5)"},
        {"[" + digits + "]", "[0]: the number '" + cut60 + "' is too large for a double (line 1, column 2)"},
        {digits, "the scenario: the number '" + cut60 + "' is too large for a double (line 1, column 1)"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 2, "type": ")" + letters + R"(", "value": 1}]}]})",
         "records[0].attributes[0].type: unknown type \"" + std::string(59, 'q') + "..."},
        {R"({"records": [{"key": 1, ")" + letters + R"(": 1}]})",
         "records[0]." + std::string(60, 'q') + "...: unknown key; the nearest known is "},
        {R"({")" + letters + R"(": 1, ")" + letters + R"(": 2})",
         std::string(60, 'q') + "...: this key appears twice in its object (only one can hold)"},
        {R"({"records": [{"key": 1, "class": ")" + letters, "not valid JSON: parse error at line 1, column "},
    };
    for (const auto& c : cases) {
        // The message is traced instead of the document, which can be megabytes long.
        SCOPED_TRACE(c.message);
        const std::string error = LoadError(c.document, "s.json");
        // The leading 8 is the length of "s.json: ". The comparison stops where the row's message
        // ends, because some errors go on with a list, a suggestion or the parser's own words.
        EXPECT_EQ(error.substr(0, 8 + c.message.size()), "s.json: " + c.message);
        // A bound on the whole line catches a long value quoted a second time further on, which
        // the comparison of the beginning would miss.
        EXPECT_LT(error.size(), 300u);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // The last row must stay last in the table, as it is picked here by position. Its text is
    // never closed, so the parser reports what it had read so far, and that is cut like any other
    // literal.
    EXPECT_NE(LoadError(cases[std::size(cases) - 1].document, "s.json").find("; last read: '\"" + std::string(59, 'q') + "...'"), std::string::npos)
        << "the text read so far, cut";
    // A file is named in the line.
    const std::string path = ::testing::TempDir() + "huge.json";
    std::ofstream(path) << cases[0].document;
    try {
        LoadScenarioFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const ScenarioError& error) {
        // Loading from a file puts its full path where the text loader puts the name it was given.
        EXPECT_EQ(std::string(error.what()), path + ": " + cases[0].message);
    }
    std::remove(path.c_str());
}

// A value an error quotes is cut after its 60th character, never within one: a long text of
// characters of two, three or four bytes shows the quote it opens with and its first 59
// characters whole, wherever it stands.
TEST_F(ScenarioTest, AValueAnErrorQuotesIsCutBetweenCharacters) {
    // The beginning of the "frames" error, up to the value it quotes; three rows share it and
    // differ in how many bytes a character takes.
    const std::string frames = "frames: expected a whole number from 0 to 5184000 (a number or a numeric text), not ";
    const struct {
        // Names the row in a failure, since the document itself is long and barely readable.
        const char* name;
        std::string character;  // the value is 100 of it
        std::string before;     // the document up to the value, which closes after it
        std::string closing;
        std::string error;  // up to the quoted value
        // Text that follows the quoted value: the list of verbs after an unknown one must still
        // appear behind the cut.
        std::string after;  // what follows the value
    } cases[] = {
        {"frames, two bytes", "\u00e9", R"({"frames": )", "}", frames, ""},
        {"frames, three bytes", "\u20ac", R"({"frames": )", "}", frames, ""},
        {"frames, four bytes", "\U0001F3C1", R"({"frames": )", "}", frames, ""},
        {"an entrant's level", "\u00e9", R"({"entrants": [{"kind": "localHuman", "personaId": 1, "name": "P", "level": )", "}]}",
         "entrants[0].level: expected a whole number from 0 to 4294967295 (a number or a numeric text), not ", ""},
        {"an event's verb", "\u00e9", R"({"script": [{"frame": 1, "event": )", "}]}", "script[0].event: unknown verb ",
         " (create, run, dispose, addLaps, paused, abort, setFinishReason, standings, results, accolades, timingOut)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        for (int i = 0; i < 100; ++i) value += c.character;
        // dump() adds the quotes and keeps the characters as UTF-8, so the loader meets the real
        // bytes of two, three or four per character and not escapes.
        const std::string error = LoadError(c.before + nlohmann::json(value).dump() + c.closing, "s.json");
        // The opening quote is the first of the 60 characters, so 59 remain. Counting bytes would
        // go wrong here: after the quote, 59 bytes hold 29 whole characters of two bytes and half
        // of the next.
        std::string first59;
        for (int i = 0; i < 59; ++i) first59 += c.character;
        // No closing quote is expected after the dots: a cut value ends in "..." and the rest of
        // the message follows at once.
        EXPECT_EQ(error, "s.json: " + c.error + "\"" + first59 + "..." + c.after);
    }
}

/// An attribute the module reads as that type.
uint32_t ReadAs(const std::string& type) {
    // The loader refuses an attribute whose type differs from the one the module reads. Each type
    // therefore needs a key that the module reads as that type, or the tests below would meet that
    // refusal instead of the one about the value.
    const std::map<std::string, uint32_t> keys = {{"int32", 0x28cbf1c0}, {"uint32", 0xcda0569d}, {"int16", 0x6fc6516e}, {"uint16", 0x90aece0f},
                                                  {"bool", 0xb601a336},  {"word", 0xe244f26b},   {"float", 0x7585f041}};
    // at() throws for a type missing from the table, where operator[] on a map that was not const
    // would quietly add a key of 0.
    return keys.at(type);
}

/// The one attribute of a scenario with one record, as its type and its value: an attribute
/// the module reads as that type.
std::string OneAttribute(const std::string& type, const std::string& value) {
    // The value goes in as raw JSON, so the caller decides its kind: -2 makes a number, and "-2"
    // with its own quotes makes a text. The key is written as a decimal number.
    return R"({"records": [{"key": 1, "attributes": [{"key": )" + std::to_string(ReadAs(type)) + R"(, "type": ")" + type + R"(", "value": )" +
           value + "}]}]}";
}

// The accepted rows read the stored bytes back, the refused rows compare messages, and the last
// part shows that key fields follow other rules than value fields.
TEST_F(ScenarioTest, NumericFieldsTakeANumberOrANumericTextAndNothingElse) {
    // The rows lie mostly at the edges of their types. 65535.0 counts as whole although it is
    // written with a point. A word takes both signed and unsigned values, so "-1" is stored as
    // 0xFFFFFFFF, and hexadecimal texts are accepted in either letter case.
    struct Accepted {
        const char* type;
        const char* value;
        int64_t stored;  // the element's bytes, read at the type's width and sign
    } const accepted[] = {
        {"int32", R"("-2")", -2},          {"int32", "-2", -2},       {"int32", R"("0x7fffffff")", 0x7fffffff},
        {"uint32", R"("4294967295")", 4294967295}, {"int16", R"("-32768")", -32768}, {"uint16", "65535.0", 65535},
        {"uint16", R"("0xFFFF")", 65535},  {"bool", "1", 1},          {"word", R"("-1")", 0xFFFFFFFF},
        {"word", R"("0x80000000")", 0x80000000},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        // The rows all define the record with key 1, so the one from the row before has to go
        // first.
        ResetWorld();
        LoadScenario(nlohmann::json::parse(OneAttribute(c.type, c.value)));
        HostAttribute* attribute = TheWorld().attributes.Find(0x5cea9d46, 1)->Local(ReadAs(c.type));
        // Ends the test if the attribute was not stored, before its element is read through the
        // pointer.
        ASSERT_NE(attribute, nullptr);
        const void* bytes = attribute->Element(0);
        // 64 bits with a sign hold both the lowest int32 and the highest uint32, so one variable
        // and one comparison serve all the integer types.
        int64_t stored = 0;
        const std::string type = c.type;
        // The element is read at its own width. Reading an int16 as an int32 would take in two
        // bytes that do not belong to it and lose the sign of -32768.
        if (type == "int32") stored = *static_cast<const int32_t*>(bytes);
        else if (type == "uint32") stored = *static_cast<const uint32_t*>(bytes);
        else if (type == "int16") stored = *static_cast<const int16_t*>(bytes);
        else if (type == "uint16") stored = *static_cast<const uint16_t*>(bytes);
        else if (type == "word") stored = static_cast<const HostWord*>(bytes)->bits;
        else stored = *static_cast<const uint8_t*>(bytes);
        EXPECT_EQ(stored, c.stored);
    }
    ResetWorld();
    // A float has its own check because the table stores integers. -1.5 is exact in binary, so
    // comparing for equality is sound.
    LoadScenario(nlohmann::json::parse(OneAttribute("float", R"("-1.5")")));
    EXPECT_EQ(*static_cast<const float*>(TheWorld().attributes.Find(0x5cea9d46, 1)->Local(ReadAs("float"))->Element(0)), -1.5f);

    const std::string where = "bad: records[0].attributes[0].value: ";
    // A refused number fails in one of two ways. What is no whole number, such as "-2x", 2.5 or
    // null, gets this text; a whole number that does not fit, such as "2147483648", gets an "out
    // of range" text with the same limits.
    const std::string int32Range = "expected a whole number from -2147483648 to 2147483647 (a number or a numeric text), not ";
    // For a word the limits run from -2147483648 to 4294967295, the signed and unsigned ranges
    // together. 1e39 is a valid double but exceeds the largest single, and the error prints it in
    // the writer's own form, 1e+39.
    struct Refused {
        const char* type;
        const char* value;
        std::string message;
    } const refused[] = {
        {"int32", R"("twelve")", int32Range + R"("twelve")"},
        {"int32", R"("-2x")", int32Range + R"("-2x")"},
        {"int32", R"("")", int32Range + R"("")"},
        {"int32", "2.5", int32Range + "2.5"},
        {"int32", "null", int32Range + "null"},
        {"int32", "true", int32Range + "true"},
        {"int32", R"("events.base")", int32Range + R"("events.base")"},
        {"int32", R"("2147483648")", R"("2147483648" is out of range (-2147483648 to 2147483647))"},
        {"uint32", R"("-1")", R"("-1" is out of range (0 to 4294967295))"},
        {"uint16", R"("0x10000")", R"("0x10000" is out of range (0 to 65535))"},
        {"word", R"("0x100000000")", R"("0x100000000" is out of range (-2147483648 to 4294967295))"},
        {"float", R"("fast")", R"(expected a number (or a numeric text), not "fast")"},
        {"float", "1e39", "1e+39 is not a finite single"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        EXPECT_EQ(LoadError(OneAttribute(c.type, c.value), "bad"), where + c.message);
    }

    // Key fields take a name, a hexadecimal key or a number; an error names the file.
    ResetWorld();
    // The text "-2" is accepted here as a name and stored under its hash, while the number -1 is
    // refused as a key in the table of bad scenarios. A text is read as a number in value fields,
    // not in key fields.
    LoadScenario(nlohmann::json::parse(R"({"records": [{"key": "events.a"}, {"key": "0x10"}, {"key": 7}, {"key": "-2"}]})"));
    // These records give no class, so all four are looked up under the default class 0x5cea9d46.
    for (uint32_t key : {Hash32("events.a"), 0x10u, 7u, Hash32("-2")}) EXPECT_NE(TheWorld().attributes.Find(0x5cea9d46, key), nullptr) << key;
    ResetWorld();
    const std::string path = ::testing::TempDir() + "twelve.json";
    std::ofstream(path) << OneAttribute("int32", R"("twelve")");
    try {
        LoadScenarioFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const ScenarioError& error) {
        // The text after the path is the same as in the first refused row, so a file and a text
        // report the same error.
        EXPECT_EQ(std::string(error.what()), path + ": records[0].attributes[0].value: " + int32Range + R"("twelve")");
    }
    std::remove(path.c_str());
}

// A misspelt key that was ignored would leave its default in force without a word, so it is
// refused wherever it stands, down to the value of an attribute.
TEST_F(ScenarioTest, UnknownKeysAreRefusedAtEveryLevelNamingTheNearestKnownKey) {
    // The suggestion fits the object in which the key stands, and letter case counts: "loadframes"
    // is unknown and leads to "loadFrames". The entrant of kind ai shows an order of checks: its
    // misspelt "nmae" is reported, although that kind of entrant is itself refused.
    const struct {
        const char* document;
        const char* message;
    } cases[] = {
        {R"({"vehicels": []})", R"(vehicels: unknown key; the nearest known is "vehicles")"},
        {R"({"world": {"loadDelay": 1}})", R"(world.loadDelay: unknown key; the nearest known is "loadDelayFrames")"},
        {R"({"classes": [{"name": "c", "bsae": "gameplay"}]})", R"(classes[0].bsae: unknown key; the nearest known is "base")"},
        {R"({"records": [{"key": 1, "atributes": []}]})", R"(records[0].atributes: unknown key; the nearest known is "attributes")"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "int32", "vlaue": 1}]}]})",
         R"(records[0].attributes[0].vlaue: unknown key; the nearest known is "value")"},
        {R"({"records": [{"key": 1, "attributes": [{"key": "0x90be9824", "type": "blackboardslot", "value": {"bord": "b"}}]}]})",
         R"(records[0].attributes[0].value.bord: unknown key; the nearest known is "board")"},
        {R"({"instances": [{"key": 1, "conections": []}]})", R"(instances[0].conections: unknown key; the nearest known is "connections")"},
        {R"({"vehicleKinds": [{"name": "k", "teir": 1}]})", R"(vehicleKinds[0].teir: unknown key; the nearest known is "tier")"},
        {R"({"vehicles": [{"name": "a", "drive": {"waypoints": [[0,0,0],[1,0,0]], "sped": 3}}]})",
         R"(vehicles[0].drive.sped: unknown key; the nearest known is "speed")"},
        {R"({"entrants": [{"kind": "ai", "nmae": "x"}]})", R"(entrants[0].nmae: unknown key; the nearest known is "name")"},
        {R"({"entrants": [{"kind": "localHuman", "name": "P", "skills": [{"skill": 1, "rnak": 1}]}]})",
         R"(entrants[0].skills[0].rnak: unknown key; the nearest known is "rank")"},
        {R"({"eventDefinitions": [{"key": "e", "eventId": 1, "radious": 3}]})",
         R"(eventDefinitions[0].radious: unknown key; the nearest known is "radius")"},
        {R"({"localization": {"key": {}}})", R"(localization.key: unknown key; the nearest known is "keys")"},
        {R"({"session": {"loadframes": 3}})", R"(session.loadframes: unknown key; the nearest known is "loadFrames")"},
        {R"({"server": {"rewards": {"rankrep": []}}})", R"(server.rewards.rankrep: unknown key; the nearest known is "rankRep")"},
        {R"({"server": {"rewards": {"luckyDraw": {"cards": 1}}}})", R"(server.rewards.luckyDraw.cards: unknown key; the nearest known is "cardSet")"},
        {R"({"server": {"rewards": {"parts": [{"reps": 1}]}}})", R"(server.rewards.parts[0].reps: unknown key; the nearest known is "rep")"},
        {R"({"server": {"script": [{"notice": "EventTimedOut", "frmae": 1}]}})", R"(server.script[0].frmae: unknown key; the nearest known is "frame")"},
        {R"({"script": [{"frame": 1, "post": "X", "persona_id": 1}]})", R"(script[0].persona_id: unknown key; the nearest known is "persona")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // The place includes the unknown key itself, so for a key at the top level the place is
        // just that key.
        EXPECT_EQ(LoadError(c.document, "s.json"), std::string("s.json: ") + c.message);
    }
}

TEST_F(ScenarioTest, FilesNameThemselvesInErrors) {
    // Here just the type of the exception is checked; the exact text for a missing file is in the
    // table of unreadable files below.
    EXPECT_THROW(LoadScenarioFile("/nonexistent/none.json"), ScenarioError);
    std::string path = ::testing::TempDir() + "broken.json";
    // The document breaks off inside a list, so the parser reaches the end of the file while it
    // still expects more.
    std::ofstream(path) << "{ \"records\": [ ";
    try {
        LoadScenarioFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const ScenarioError& error) {
        // Looks for the beginning of the message and leaves the rest open, because the parser's
        // own description follows it.
        EXPECT_NE(std::string(error.what()).find(path + ": not valid JSON"), std::string::npos) << error.what();
    }
    std::remove(path.c_str());
}

// A file is read up to 4 MiB, and one that holds more, or a stream that goes on, is refused
// once one byte more has come; a file that cannot be read says why, a directory says so.
TEST_F(ScenarioTest, FilesThatCannotBeScenariosAreRefusedInOneLineSayingWhy) {
    const std::string largest = TempPath("largest.json");  // exactly 4 MiB: an object and spaces
    // The two characters of the empty object and 4194302 spaces make 4194304 bytes, the largest
    // size that is still read. The spaces are valid JSON, so this file must load.
    std::ofstream(largest) << "{}" << std::string((4u << 20) - 2, ' ');
    const std::string larger = TempPath("larger.json");  // one byte more, all of it a hole
    // The file has to exist before resize_file can lengthen it, so an empty one is created and
    // closed first.
    std::ofstream(larger).close();
    // The added byte range reads as zeros without being written. The file would thus also fail for
    // its NUL bytes, and the table expects the complaint about its size: the limit comes first.
    std::filesystem::resize_file(larger, (4u << 20) + 1);
    // JSON text holds no NUL byte: one anywhere is refused, also after a whole document.
    auto withNul = [](const std::string& name, const std::string& bytes) {
        const std::string path = TempPath(name);
        // Writing a std::string keeps the bytes after a NUL, where a plain character pointer would
        // end at it. Binary mode leaves the bytes as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    using namespace std::string_literals;
    const std::string nulAfter = withNul("nul_after.json", "{\"frames\": 10}\0{\"frames\": 99}"s);
    const std::string nulLast = withNul("nul_last.json", "{\"frames\": 10}\n\0"s);
    const std::string nulFirst = withNul("nul_first.json", "\0{\"frames\": 10}"s);
    const std::string nulInText = withNul("nul_in_text.json", "{\"name\": \"a\0b\", \"frames\": 10}"s);
    const std::string nulBetween = withNul("nul_between.json", "{\"frames\":\n \0 10}"s);
    const std::string tooLarge = ": the file is larger than 4194304 bytes (4 MiB), the most a scenario file may hold";
    const std::string nul = ": holds a NUL byte (line ";
    const std::string noJson = "), which no JSON text holds";
    // /dev/zero never ends and has no useful size to ask for, so the limit has to be applied while
    // reading. The path below largest.json uses a file as a directory, and the system's own reason
    // is expected at the end of that message.
    const struct {
        std::string path;
        std::string message;  // after the path; "" when it loads
    } cases[] = {
        {largest, ""},
        {larger, tooLarge},
        {"/dev/zero", tooLarge},
        {::testing::TempDir(), ": is a directory, not a scenario file"},
        {"/nonexistent/none.json", ": cannot open the scenario file: No such file or directory"},
        {largest + "/x.json", ": cannot open the scenario file: Not a directory"},
        {nulAfter, nul + "1, column 15" + noJson},
        {nulLast, nul + "2, column 1" + noJson},
        {nulFirst, nul + "1, column 1" + noJson},
        {nulInText, nul + "1, column 12" + noJson},
        {nulBetween, nul + "2, column 2" + noJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ResetWorld();
        try {
            LoadScenarioFile(c.path);
            // Reached when the file loaded: right for an empty message, and otherwise a failure
            // that shows the message that should have come.
            EXPECT_EQ(c.message, "") << "loaded";
        } catch (const ScenarioError& error) {
            // The messages in the table begin with their own colon, so the path is put in front
            // without a separator.
            EXPECT_EQ(std::string(error.what()), c.path + c.message);
        }
    }
    for (const std::string& path : {largest, larger, nulAfter, nulLast, nulFirst, nulInText, nulBetween}) std::remove(path.c_str());
}

// The instance gives no class of its own. It shares its key with the record "r" and takes that
// record's class, "region".
TEST_F(ScenarioTest, InstancesTakeTheirRecordsClass) {
    auto summary = LoadScenario(nlohmann::json::parse(R"({
      "world": {"loadDelayFrames": 3},
      "classes": [{"name": "region", "base": "gameplay"}],
      "records": [{"key": "r", "class": "region"}],
      "instances": [{"key": "r", "type": 2, "flags": 128, "loaded": false, "connections": ["missing"]}]
    })"));
    EXPECT_EQ(summary.instances, 1u);
    EXPECT_EQ(summary.connections, 0u);  // a connection to an unplaced key is dropped
    HostInstance* instance = TheWorld().instances.Find(Hash32("r"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->classKey, Hash32("region"));
    // The document gives the type as the number 2, which has to arrive as this enumerator.
    EXPECT_EQ(instance->type, kTrigger);
    EXPECT_FALSE(instance->loaded);
    // The delay is given under "world" in the document but is kept by the attribute database.
    EXPECT_EQ(TheWorld().attributes.loadDelayFrames, 3);
}

TEST_F(ScenarioTest, ShippedScenariosLoadAndSummarise) {
    auto summary = LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/default.json");
    // The summary line is compared in full, so adding a record or an attribute to default.json
    // means changing the counts here.
    EXPECT_EQ(summary.Text(), "Scenario default: 1 classes, 6 records, 19 attributes, 4 instances, 3 connections");
    ResetWorld();
    summary = LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/checkpoint_circuit.json");
    EXPECT_EQ(summary.vehicles, 2u);
    EXPECT_TRUE(summary.frames) << "the scenario sets how long it runs";
    // Every shipped scenario loads under the key and value rules.
    for (const auto& entry : std::filesystem::directory_iterator(GAMECORE_SOURCE_DIR "/scenarios")) {
        // The folder may hold other files, which are skipped. A new scenario placed there is
        // covered without a change to this test.
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        // Each shipped file must load by itself. Without the reset, keys that two scenarios share
        // would meet in one world.
        ResetWorld();
        // An EXPECT lets the loop go on after a failure, so one run reports all the shipped files
        // that no longer load, each with its path from the trace.
        EXPECT_NO_THROW(LoadScenarioFile(entry.path().string()));
    }
}

TEST_F(ScenarioTest, HostExecutablePrintsTheDefaultScenariosSummary) {
    // The paths come from macros set by the build, so the test runs the host and module they name.
    // 2>&1 brings the error stream into the captured output, where it explains a failure.
    std::string command = std::string(GAMECORE_HOST_PATH) + " --module " + GAMECORE_MODULE_PATH + " --scenario " + GAMECORE_SOURCE_DIR +
                          "/scenarios/default.json 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // A wait status of 0 already means a normal exit with code 0, so it needs no unpacking here.
    // The output has been read to its end before this call; closing the pipe earlier could cut off
    // a host that is still writing.
    EXPECT_EQ(pclose(pipe), 0) << output;
    // Searches anywhere in the output, since the host may print other lines before the summary,
    // and leaves out the later counts, which the test of the shipped scenarios compares in full.
    EXPECT_NE(output.find("Scenario default: 1 classes, 6 records"), std::string::npos) << output;
}

}  // namespace
}  // namespace gchost
