// The session parts of a scenario: entrants, localisation texts, event definitions and
// settings, read back through the module's facades; bad sections fail naming their place.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/Localizer.h"
#include "engine/events/Marshal.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioSession.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

// Scenarios are loaded into the world that the ModuleTest fixture provides, and the result is read
// from two sides: through the module's facades, as module code sees it, and through World(), as
// the host stores it. LoadScenarioFile and LoadScenario take a whole scenario, while
// LoadScenarioSession is called directly for its own summary. The world is shared by successive
// loads, so a test that loads several documents calls ResetWorld between them. Refusals arrive as
// ScenarioError, whose text carries the place in the document.
struct ScenarioSessionTest : testing::ModuleTest {};

TEST_F(ScenarioSessionTest, TheDefaultScenarioReadsBack) {
    // The numbers and texts below are those of scenarios/default.json, so a change to that file
    // has to be matched here.
    auto summary = gchost::LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/default.json");
    EXPECT_EQ(summary.session.entrants, 2u);
    EXPECT_EQ(summary.session.texts, 3u);
    EXPECT_EQ(summary.session.eventDefinitions, 1u);

    auto& gameplay = World().gameplay;
    gchost::HostOpponent* me = gameplay.LocalHuman();
    // An ASSERT rather than an EXPECT: it ends the test before the facade wraps a null pointer.
    ASSERT_NE(me, nullptr);
    auto local = GameCore::InternalLocalHumanOpponent::FromPointer(me);
    // 4294967301 is 2^32 + 5, so a persona id cut to 32 bits anywhere on the way would read back
    // as 5.
    EXPECT_EQ(local->GetPersonaId(), 4294967301);
    EXPECT_EQ(local->GetMotto(), NullableString("Catch me"));
    EXPECT_EQ(local->GetLevel(), 12u);
    EXPECT_TRUE(local->IsDriverSkillActive(GameCore::DriverSkill::kDriverSkill_JumpStart));
    EXPECT_FLOAT_EQ(local->GetDriverSkill(GameCore::DriverSkill::kDriverSkill_JumpStart)->get_value1(), 0.5f);

    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(std::string("TXT_CMN_DISTANCE_METERS")), NullableString("{0:F1} m"));
    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(std::string("TXT_CMN_DISTANCE_FEET")), NullableString("{0:F0} ft")) << "defaults stay";
    // This lookup goes by the hash of the name instead of the name itself, the other form in which
    // a text can be asked for.
    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(gchost::Hash32("FLASHER_LAP")), NullableString("LAP {0}"));
    EXPECT_TRUE(GameCore::Marshal::Get()->IsSkillLearned(GameCore::DriverSkill::kDriverSkill_PerfectStart));

    auto repository = GameCore::InternalEventRepository::FromPointer(World().objects.MakePermanent<gchost::HostEventRepository>());
    auto definition = repository->FindByEventId(1001);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetCollection(), gchost::Hash32("events.sprint_docks"));
    EXPECT_NE(definition->BehaviorOwner(), nullptr) << "the placed instance's behaviours";
    auto position = definition->GetPosition();
    ASSERT_NE(position, nullptr);
    EXPECT_FLOAT_EQ(position->get_x(), 150.0f);
    EXPECT_FALSE(position->Owned());
}

TEST_F(ScenarioSessionTest, BadSectionsFailNamingTheirPlace) {
    struct Case {
        const char* document;
        const char* place;
    };
    // Where two entries clash, the later one is named: two local humans fail at entrants[1]. The
    // heat of 1e300 is a valid JSON number and fits a double, but lies far beyond the largest
    // single, about 3.4e38.
    const Case cases[] = {
        {R"({"entrants": {}})", "entrants"},
        {R"({"entrants": [{"name": "x"}]})", "entrants[0]"},
        {R"({"entrants": [{"kind": "robot"}]})", "entrants[0].kind"},
        {R"({"entrants": [{"kind": "localHuman", "name": "A"}, {"kind": "localHuman", "name": "B"}]})", "entrants[1]"},
        {R"({"entrants": [{"kind": "ai", "skills": []}]})", "entrants[0].skills"},
        {R"({"entrants": [{"kind": "remoteHuman", "name": "R", "level": -1}]})", "entrants[0].level"},
        {R"({"entrants": [{"kind": "remoteHuman", "name": "R", "heat": 1e300}]})", "entrants[0].heat"},
        {R"({"entrants": [{"kind": "remoteHuman", "name": ""}]})", "entrants[0].name"},
        {R"({"localization": {"keys": {"A": 5}}})", "localization.keys.A"},
        {R"({"localization": {"hashes": {"0xZZ": "t"}}})", "localization.hashes.0xZZ"},
        {R"({"eventDefinitions": [{"key": "e"}]})", "eventDefinitions[0]"},
        {R"({"eventDefinitions": [{"key": "e", "eventId": 1, "position": [1, 2]}]})", "eventDefinitions[0].position"},
        {R"({"session": {"flasherSeconds": -1}})", "session.flasherSeconds"},
        {R"({"session": {"metricUnits": 1}})", "session.metricUnits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // Starts each row from a fresh world, so that a row's error cannot come from what an
        // earlier row put there.
        gchost::ResetWorld();
        try {
            gchost::LoadScenario(nlohmann::json::parse(c.document), "bad");
            ADD_FAILURE() << "loaded";
        } catch (const gchost::ScenarioError& error) {
            // The colon must follow the place directly. For "entrants[0]" the search is for
            // "entrants[0]:", which an error at "entrants[0].kind:" does not satisfy, so a row
            // cannot pass on an error from deeper down.
            EXPECT_NE(std::string(error.what()).find(std::string(c.place) + ":"), std::string::npos) << error.what();
        }
    }
}

// The module's catalogue files one definition under an event id and refuses a second, which
// would then be lost without a word: two definitions under one id are refused as the file
// loads, naming the file, the field and both definitions.
TEST_F(ScenarioSessionTest, TwoDefinitionsUnderOneEventIdAreRefused) {
    // The first definition is fixed at events.a with id 4001; the caller supplies the second, so
    // the refused and the accepted document differ in one number.
    const auto definitions = [](const char* second) {
        return nlohmann::json::parse(std::string(R"({"eventDefinitions": [{"key": "events.a", "eventId": 4001}, )") + second + "]}");
    };
    gchost::ResetWorld();
    try {
        gchost::LoadScenario(definitions(R"({"key": "events.b", "eventId": 4001})"), "twice.json");
        ADD_FAILURE() << "loaded";
    } catch (const gchost::ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "twice.json: eventDefinitions[1].eventId: event id 4001 of events.b (" + gchost::HexKey(gchost::Hash32("events.b")) +
                      ") is given already by eventDefinitions[0] (events.a (" + gchost::HexKey(gchost::Hash32("events.a")) +
                      ")): the module's catalogue holds one definition under an event id and refuses another; give each definition an "
                      "event id of its own");
    }
    // The counterpart with id 4002 must load. The reset makes the counts of 2 below come from this
    // load alone.
    gchost::ResetWorld();
    EXPECT_EQ(gchost::LoadScenarioSession(definitions(R"({"key": "events.b", "eventId": 4002})")).eventDefinitions, 2u);
    // The world's own list is checked too, since the summary by itself would not show that both
    // definitions were stored.
    EXPECT_EQ(World().gameplay.definitions.size(), 2u);
}

TEST_F(ScenarioSessionTest, NullTextsAndRefusedDriversComeFromTheScenario) {
    gchost::LoadScenario(nlohmann::json::parse(R"({"localization": {"keys": {"GONE": null}},
                                                   "session": {"refuseArtificialDrivers": true, "loadingAtStart": true}})"));
    // A JSON null reads back as no text at all, which is different from an empty text.
    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(std::string("GONE")), std::nullopt);
    EXPECT_TRUE(World().gameplay.refuseArtificialDrivers);
    EXPECT_EQ(World().session.loading.loadingLeft, World().session.loading.loadFrames);
}

}  // namespace
}  // namespace gamecore
