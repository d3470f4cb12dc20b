// Script actions that have drivers join and leave, carried out against the module's
// opponent registry in process.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/events/InternalManager.h"
#include "gameplay/OpponentManager.h"
#include "scenario/ScenarioOpponents.h"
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

}  // namespace
}  // namespace gamecore::testing
