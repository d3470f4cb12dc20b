// The arbitration round trip through the host: the local player's arbitration record goes
// to the game-server stand-in, its verdict comes back through the event's entry and lands
// on the entrants, and the final results and the accolades the host then asks for show it.
// The flow of this test stands in for the local player's graph: it enters the drivers the
// scenario joined, ends the player's race and hands the record over.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "e2e/InProcessHost.h"
#include "gameplay/Engine.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/ScoringState.h"
#include "net/Arbitration.h"
#include "server/GameServer.h"
#include "workflow/WorkflowElement.h"

namespace gamecore::e2e {
namespace {

// Plays one race of two humans in the in-process host and checks the JSON document the run leaves.
// The scenario's event record names the flow below, whose body does all its work in a single
// Execute and does not wait for the server. The server's answer and the script's later requests
// follow in further frames. The test then compares the results packet with the verdict parsed from
// the server's own XML, so most expected values come from what was sent. Both persona ids are
// above 32 bits: cut to 32 they would read 5 and 6 and match nothing.
constexpr int64_t kPlayer = 4294967301;
constexpr int64_t kRival = 4294967302;

class ArbitrationRunFlow : public GameCore::Workflow::Mode {
public:
    // The events.race record in the scenario selects the flow by this string, so the two change
    // together.
    GC_CLASS_NAME("Tests.ArbitrationRunFlow")
    GameCore::Workflow::ElementPtr CreateBody() override {
        auto body = std::make_shared<Finish>();
        body->flow = this;
        return body;
    }

private:
    struct Finish : GameCore::Workflow::WorkflowElement {
        // A shared pointer back to the flow would close a cycle and keep both alive.
        ArbitrationRunFlow* flow = nullptr;  // the flow holds its body
        void Execute(const GameCore::Workflow::ContextPtr&) override {
            std::shared_ptr<GameCore::Event> event = flow->get_Event();
            auto registry = GameCore::Engine::get_Instance()->get_OpponentManager();
            // The rival goes in first, so the player heading the results cannot be a result of the
            // order of adding.
            for (int64_t persona : {kRival, kPlayer}) {
                event->AddEntrant(registry->FindByPersonaId(persona));
                // Takes the last entrant to be the one just added; its scoring has to be prepared
                // before the player's state is written below.
                event->get_Entrants().back()->PrepareScoring(event->get_ScoringMethod());
            }
            std::shared_ptr<GameCore::EntrantInfo> player = event->FindEntrantByPersonaId(kPlayer);
            const std::shared_ptr<GameCore::ScoringState>& state = player->get_ScoringState();
            // The finish is set before the ranking and before the record is filled from this
            // entrant, so that both work on a completed race.
            state->set_EventDurationInMilliseconds(61000);
            state->set_FinishReason(GameCore::FinishReason::kReason_CrossedFinish);
            event->RankEntrants();
            event->Arbitrate(event->get_ScoringMethod()->FillArbitrationRecord(player));
            event->CreateArbitratedPacket();
        }
    };
};

// The persona ids repeat kPlayer and kRival. Both joins come in frame 1, ahead of the event's
// creation and run, because the flow looks the drivers up in the registry. Asking for results at
// frame 8 leaves room for a reply that takes one frame.
constexpr const char kScenario[] = R"({
  "name": "arbitration_run",
  "server": { "replyAfterFrames": 1,
              "rewards": { "rankRep": [300], "rankTokens": [30], "originalRep": 1000,
                           "parts": [ { "type": "TimeBonus", "category": "Bonus", "rep": 0, "tokens": 5 } ] } },
  "records": [
    { "key": "events.race", "attributes": [
      { "key": "0x8b0aa26b", "type": "stringkey", "value": "Tests.ArbitrationRunFlow" },
      { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.RouteScoringMethod" },
      { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
      { "key": "0x7668d5a9", "type": "key", "value": "layouts.race" } ] },
    { "key": "layouts.race" }
  ],
  "script": [
    { "frame": 1, "join": "localHuman", "personaId": 4294967301, "name": "Player", "status": 12 },
    { "frame": 1, "join": "remoteHuman", "personaId": 4294967302, "name": "Rival" },
    { "frame": 2, "event": "create", "eventKey": "events.race", "eventSessionId": 77, "connection": 1 },
    { "frame": 3, "event": "run" },
    { "frame": 8, "event": "results" },
    { "frame": 8, "event": "accolades" },
    { "frame": 9, "event": "dispose" }
  ]
})";

TEST(ArbitrationRun, TheVerdictOfTheServerReachesTheEntrantsAndItsAccoladesTheHost) {
    // The process id keeps test processes running side by side from overwriting each other's
    // scenario.
    const std::string path = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_arbitration_run.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the host opens it.
    std::ofstream(path, std::ios::binary) << kScenario;
    // Ten frames take the script through its dispose at frame 9.
    nlohmann::json document = RunHostWithFlow<ArbitrationRunFlow>({"--scenario", path, "--frames", "10", "--json"});
    ASSERT_FALSE(document.is_discarded());

    ASSERT_EQ(document["server"].size(), 1u);
    const nlohmann::json& sent = document["server"][0];
    EXPECT_EQ(sent["root"], "RouteEventResult");
    EXPECT_TRUE(sent["delivered"]) << "handed to the event's OnArbitrated";
    std::optional<gchost::ParsedVerdict> verdict = gchost::ReadVerdict(sent["xml"].get<std::string>());
    ASSERT_TRUE(verdict.has_value());
    ASSERT_EQ(verdict->entrants.size(), 1u);

    // Results are asked for before accolades in the same frame, hence packets 0 and 1.
    ASSERT_EQ(document["packets"].size(), 2u) << document["console"].dump(1);
    const nlohmann::json& results = document["packets"][0]["packet"];
    EXPECT_EQ(results["class"], "Interop.RouteArbitratedPacket");
    ASSERT_EQ(results["lines"].size(), 2u);
    const nlohmann::json& first = results["lines"][0]["fields"];
    EXPECT_EQ(first["PersonaId"], kPlayer);
    EXPECT_EQ(first["HasArbitrated"], true);
    EXPECT_EQ(first["FinishReason"], verdict->entrants[0].finishReason);
    // The verdict counts milliseconds and the packet seconds: 61000 would show as 61.0.
    EXPECT_DOUBLE_EQ(first["EventDuration"].get<double>(), verdict->entrants[0].eventDurationInMilliseconds / 1000.0);
    EXPECT_EQ(first["Rank"], verdict->entrants[0].ranking);
    EXPECT_EQ(results["lines"][1]["fields"]["HasArbitrated"], false) << "the rival sent no record: not in the verdict";

    const nlohmann::json& accolades = document["packets"][1]["packet"];
    EXPECT_EQ(accolades["class"], "Interop.Accolades");
    // 1000 original reputation plus the 300 of rankRep.
    EXPECT_EQ(accolades["fields"]["Reputation"], 1300);
    // One line each for the rank's reputation and tokens, and one for the time bonus's 5 tokens;
    // its reputation of 0 gets no line.
    ASSERT_EQ(accolades["lines"].size(), 3u);
    EXPECT_EQ(accolades["lines"][0]["fields"]["Name"], "REWARD_TYPE_Player1_REP");
    EXPECT_EQ(accolades["lines"][1]["fields"]["Name"], "REWARD_TYPE_Player1_TOKEN");
    EXPECT_EQ(accolades["lines"][2]["fields"]["Name"], "REWARD_TYPE_TimeBonus_TOKEN");
}

}  // namespace
}  // namespace gamecore::e2e
