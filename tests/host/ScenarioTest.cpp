// The scenario loader: what a scenario file puts in the world, and the clear errors for
// files it cannot load.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/World.h"

namespace gchost {
namespace {

struct ScenarioTest : ::testing::Test {
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }
};

TEST_F(ScenarioTest, RecordsTakeKeysClassesParentsAndTypedValues) {
    auto summary = LoadScenario(nlohmann::json::parse(R"({
      "name": "t",
      "classes": [{"name": "region", "base": "gameplay"}, {"name": "fixed", "key": "0x77"}],
      "records": [
        {"key": 42, "class": "fixed", "dynamic": true},
        {"key": "0x10", "parent": "base", "attributes": [
          {"key": "0x1", "type": "int16", "value": -3},
          {"key": 2, "type": "byte", "values": [1, 255]},
          {"key": "0x3", "type": "text", "values": ["a", null]},
          {"key": "0x4", "type": "word", "value": "0x80000000"}
        ]},
        {"key": "base", "class": "region"}
      ]
    })"));
    EXPECT_EQ(summary.classes, 2u);
    EXPECT_EQ(summary.records, 3u);
    EXPECT_EQ(summary.attributes, 4u);
    AttributeDatabase& db = TheWorld().attributes;
    EXPECT_EQ(db.ClassKey("region"), Hash32("region"));
    EXPECT_EQ(db.ClassKey("fixed"), 0x77u);
    ASSERT_NE(db.Find(0x77, 42), nullptr);
    EXPECT_TRUE(db.Find(0x77, 42)->dynamic);
    HostRecord* record = db.Find(0x5cea9d46, 0x10);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->parentKey, Hash32("base"));
    int16_t shortValue = 0;
    std::memcpy(&shortValue, record->Local(0x1)->Element(0), sizeof shortValue);
    EXPECT_EQ(shortValue, -3);
    EXPECT_EQ(*static_cast<uint8_t*>(record->Local(2)->Element(1)), 255);
    const char* text = nullptr;
    std::memcpy(&text, record->Local(0x3)->Element(0), sizeof text);
    EXPECT_STREQ(text, "a");
    std::memcpy(&text, record->Local(0x3)->Element(1), sizeof text);
    EXPECT_EQ(text, nullptr);  // a null text stays null
    EXPECT_EQ(static_cast<HostWord*>(record->Local(0x4)->Element(0))->bits, 0x80000000u);
    // The record of a derived class answers a handle on its base class.
    EXPECT_EQ(db.FindDerived(0x5cea9d46, Hash32("base")), db.Find(Hash32("region"), Hash32("base")));
}

TEST_F(ScenarioTest, BadScenariosFailWithTheirPlace) {
    struct Case {
        const char* document;
        const char* message;
    } const cases[] = {
        {R"([])", "a scenario is a JSON object"},
        {R"({"records": {}})", "records: expected an array"},
        {R"({"records": [{"attributes": []}]})", "records[0]: a record needs a \"key\""},
        {R"({"records": [{"key": 1}, {"key": 1}]})", "records[1]: record given twice"},
        {R"({"records": [{"key": -1}]})", "records[0].key: a key is never negative"},
        {R"({"records": [{"key": 4294967296}]})", "records[0].key: key out of range"},
        {R"({"records": [{"key": "0xZZ"}]})", "bad number '0xZZ'"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "flot", "value": 1}]}]})", "records[0].attributes[0].type: unknown type 'flot'"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "float"}]}]})", "needs \"value\" or \"values\""},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "byte", "value": 256}]}]})", "values[0]: value 256 out of range"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "float", "value": "x"}]}]})", "values[0]: expected a number"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "vector", "value": [1, 2]}]}]})", "a vector is [x, y, z]"},
        {R"({"records": [{"key": 1, "attributes": [{"key": 1, "type": "int32", "value": 1}, {"key": 1, "type": "int32", "value": 2}]}]})",
         "attributes[1]: attribute given twice"},
        {R"({"instances": [{"key": 1, "type": "kObjType_Vehicle"}]})", "instances[0].type: unknown object type 'kObjType_Vehicle'"},
        {R"({"instances": [{"key": 1}, {"key": 1}]})", "instances[1]: instance placed twice"},
        {R"({"instances": [{"key": 1, "connections": "2"}]})", "instances[0].connections: expected an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ResetWorld();
        try {
            LoadScenario(nlohmann::json::parse(c.document), "bad");
            ADD_FAILURE() << "loaded";
        } catch (const ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind("bad: ", 0), 0u) << error.what();
        }
    }
}

TEST_F(ScenarioTest, FilesNameThemselvesInErrors) {
    EXPECT_THROW(LoadScenarioFile("/nonexistent/none.json"), ScenarioError);
    std::string path = ::testing::TempDir() + "broken.json";
    std::ofstream(path) << "{ \"records\": [ ";
    try {
        LoadScenarioFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const ScenarioError& error) {
        EXPECT_NE(std::string(error.what()).find(path + ": not valid JSON"), std::string::npos) << error.what();
    }
    std::remove(path.c_str());
}

TEST_F(ScenarioTest, InstancesTakeTheirRecordsClassAndUnknownSectionsAreLeftAlone) {
    auto summary = LoadScenario(nlohmann::json::parse(R"({
      "entrants": [{"name": "someone else's section"}],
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
    EXPECT_EQ(instance->type, kTrigger);
    EXPECT_FALSE(instance->loaded);
    EXPECT_EQ(TheWorld().attributes.loadDelayFrames, 3);
}

TEST_F(ScenarioTest, DefaultScenarioLoadsAndSummarises) {
    auto summary = LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/default.json");
    EXPECT_EQ(summary.Text(), "Scenario default: 1 classes, 6 records, 19 attributes, 4 instances, 3 connections");
}

TEST_F(ScenarioTest, HostExecutablePrintsTheDefaultScenariosSummary) {
    std::string command = std::string(GAMECORE_HOST_PATH) + " --module " + GAMECORE_MODULE_PATH + " --scenario " + GAMECORE_SOURCE_DIR +
                          "/scenarios/default.json 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("Scenario default: 1 classes, 6 records"), std::string::npos) << output;
}

}  // namespace
}  // namespace gchost
