// The pursuit phase of team-escape entrants, each subgraph run alone in a workflow instance
// over the reference host: the chase, the bust with and without a strike left, watching a
// team-mate, the respawn hand-shake between the player's machine and the copies, the ghost
// period, the count of "TeamEscape.AllBusted" and the finish from every state.

#include "activities/components/ComponentFixture.h"
#include "activities/graphs/EntrantPursuitSubgraph.h"
#include "core/Format.h"
#include "gameplay/ScoringState.h"
#include "workflow/Signal.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Activities::Entrant::Graphs::EntrantPursuitSubgraph;
using GameCore::Workflow::Signal;

struct PursuitSubgraphTest : ComponentTest {
    std::shared_ptr<Signal> allBusted;

    void SetUp() override {
        ComponentTest::SetUp();
        allBusted = Signal::Declare(std::string("TeamEscape.AllBusted"));
    }
    void TearDown() override {
        Signal::Undeclare(allBusted);
        allBusted = nullptr;
        ComponentTest::TearDown();
    }

    /// A team escape scored and watched by its own classes, with the strike limit and the
    /// spectate and ghost times (seconds) in its record.
    void MakeEscape(int32_t strikes = 2, float spectateSeconds = 1.0f, float ghostSeconds = 2.0f) {
        const std::string extra = R"(,
            { "key": "0x6c700e8e", "type": "stringkey", "value": "GameCore.Spectate.TeamEscapeSpectateMethod" },
            { "key": "0x28cbf1c0", "type": "int32", "value": )" + std::to_string(strikes) + R"( },
            { "key": "0xe9cc1dd3", "type": "float", "value": )" + std::to_string(spectateSeconds) + R"( },
            { "key": "0xa4f8ec09", "type": "float", "value": )" + std::to_string(ghostSeconds) + " }";
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.TeamEscapeScoringMethod", extra, "events.escape",
                         "GameCore.Routing.P2PRoutingMethod"));
        event = CreateEvent(77, "events.escape");
    }
    /// An entrant with a car of its own, its scoring state prepared.
    std::shared_ptr<GameCore::EntrantInfo> Entrant(gchost::OpponentKind kind, int64_t persona, const std::string& name) {
        auto entrant = Enter(kind, persona, name, "car" + std::to_string(persona));
        entrant->PrepareScoring(event->get_ScoringMethod());
        return entrant;
    }
    /// The entrant's subgraph, started alone in a workflow instance of its own.
    std::shared_ptr<EntrantPursuitSubgraph> Start(const std::shared_ptr<GameCore::EntrantInfo>& entrant) {
        auto subgraph = std::make_shared<EntrantPursuitSubgraph>(event, entrant);
        instances.push_back(RunAlone(subgraph));
        return subgraph;
    }
    /// The states that the driver's subgraph has entered, in order.
    static std::vector<std::string> Entered(const std::string& driver) {
        const std::string prefix = "CS: Stategraph OpponentPursuitSubgraph: " + driver + " is transitioning from ";
        std::vector<std::string> states;
        for (const std::string& line : Console().lines)
            if (line.rfind(prefix, 0) == 0) states.push_back(line.substr(line.rfind(" to ") + 4));
        return states;
    }
    static bool Completed(const std::string& driver) {
        return !LinesWith({"CS: Stategraph OpponentPursuitSubgraph: " + driver + " is complete"}).empty();
    }
    int32_t Count() const { return allBusted->get_Count(); }

    std::vector<std::shared_ptr<WorkflowInstance>> instances;
};

TEST_F(PursuitSubgraphTest, AnEntrantFinishedBeforeItStartsPassesToPostAndCompletesInTheSameRun) {
    MakeEscape();
    auto player = Entrant(gchost::OpponentKind::LocalHuman, 5, "Player");
    auto rival = Entrant(gchost::OpponentKind::RemoteHuman, 6, "Rival");
    player->get_ScoringState()->set_FinishReason(FinishReason::kReason_TimeLimitExpired);
    rival->get_ScoringState()->set_FinishReason(FinishReason::kReason_Busted);
    Start(player);
    Start(rival);

    for (const char* driver : {"Player", "Rival"}) {
        EXPECT_EQ(Entered(driver), (std::vector<std::string>{"inpursuit", "post", "done"})) << driver;
        EXPECT_TRUE(Completed(driver)) << driver;
    }
    EXPECT_EQ(Count(), 2) << "each finished entrant counts once";
}

}  // namespace
}  // namespace gamecore::testing
