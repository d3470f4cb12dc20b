// Script actions that have drivers join and leave, carried out against the module's
// opponent registry in process.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "core/EngineBinding.h"
#include "core/Trace.h"
#include "engine/events/InternalManager.h"
#include "gameplay/OpponentManager.h"
#include "runtime/RunAccount.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioOpponents.h"
#include "support/EngineOverride.h"
#include "support/ModuleFixture.h"

namespace gamecore::testing {
namespace {

using gchost::RosterNotice;

struct ScenarioOpponentsTest : ModuleTest {
    std::shared_ptr<GameCore::OpponentManager> registry;

    void SetUp() override {
        ModuleTest::SetUp();
        auto manager = GameCore::InternalManager::FromPointer(World().objects.MakePermanent<gchost::HostInternalManager>());
        registry = GameCore::OpponentManager::Create(manager->InternalOpponentManager());
    }
    void Run(const char* action) {
        gchost::RunOpponentAction(*module, gchost::ReadOpponentAction(nlohmann::json::parse(action), "script[0]"));
    }
};

TEST_F(ScenarioOpponentsTest, PlayersJoinAndLeaveTheRegistryAndTheRoster) {
    Run(R"({"frame": 0, "join": "localHuman", "personaId": 7, "name": "Me"})");
    Run(R"({"frame": 0, "join": "remoteHuman", "personaId": 8, "name": "Other"})");
    ASSERT_EQ(registry->Snapshot().size(), 2u);
    EXPECT_NE(registry->GetLocalHumanOpponent(), nullptr);
    EXPECT_THROW(Run(R"({"frame": 1, "join": "localHuman", "personaId": 9})"), std::runtime_error) << "one local player";

    Run(R"({"frame": 2, "leave": 8})");
    ASSERT_EQ(registry->Snapshot().size(), 1u);
    EXPECT_EQ(registry->FindByPersonaId(8), nullptr);
    EXPECT_THROW(Run(R"({"frame": 3, "leave": 8})"), std::runtime_error) << "a driver who left is no longer in the session";

    Run(R"({"frame": 4, "join": "ai", "driver": "drivers.none"})");  // no such record: the module refuses it
    const auto& roster = World().gameplay.roster;
    ASSERT_EQ(roster.size(), 4u);
    EXPECT_EQ(roster[0].what, RosterNotice::What::Joined);
    EXPECT_EQ(roster[1].personaId, 8);
    EXPECT_EQ(roster[2].what, RosterNotice::What::Left);
    EXPECT_EQ(roster[3].what, RosterNotice::What::Refused);
    EXPECT_EQ(registry->Snapshot().size(), 1u);
}

/// The engine's CreateLocalAI in the test below: the module's words of a refusal that quote the
/// driver record's key, as a failing entry traces them, and no driver.
void* RefuseQuotingTheRecord(void*, uint32_t, const char*) {
    gamecore::Trace("GameCore.OpponentManager.AddArtificialOpponent(UInt32,Int32) failed: System.ArgumentException: driver record " +
                    gchost::HexKey(gchost::Hash32("drivers.zo\xc3\xa9")) + " has no car");
    return nullptr;
}

// Why the module made no driver is told in its own words, with the scenario's name beside a key
// they quote, converted once: the account's reason and line carry the name as the scenario
// wrote it.
TEST_F(ScenarioOpponentsTest, ARefusedDriversReasonNamesTheKeysItQuotesOnce) {
    gchost::LoadScenario(nlohmann::json::parse(R"({"records": [{"key": "drivers.zoé", "attributes": [
                                                     {"key": "0x8a7650f8", "type": "text", "values": ["car_alpha"]}]}]})"));
    EngineOverride engine;
    engine.Answer(gamecore::engine::GameCore__InternalOpponentManager__CreateLocalAI__237, &RefuseQuotingTheRecord);
    Run(R"({"frame": 4, "join": "ai", "driver": "drivers.zoé"})");
    ASSERT_EQ(World().gameplay.roster.size(), 1u);
    EXPECT_EQ(World().gameplay.roster[0].what, RosterNotice::What::Refused);

    const std::string reason = "System.ArgumentException: driver record " + gchost::HexKey(gchost::Hash32("drivers.zoé")) + " (drivers.zoé) has no car";
    const gchost::GameflowStates gameflow;
    const gchost::EventRuns events;
    const nlohmann::json account = gchost::RunAccount(gameflow, events, "scenario", false);
    ASSERT_EQ(account["notRaced"].size(), 1u) << account["notRaced"];
    EXPECT_EQ(account["notRaced"][0]["reason"], reason);
    std::ostringstream plain;
    gchost::PrintRunAccount(account, plain);
    EXPECT_NE(plain.str().find("(ai) raced in no event: the registry refused it as it joined at 0.000 s: " + reason + "\n"), std::string::npos)
        << plain.str();
}

}  // namespace
}  // namespace gamecore::testing
