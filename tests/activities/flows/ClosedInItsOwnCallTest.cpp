// Races run by the game flow, with the engine cleaned up from inside an engine call that a
// step makes while it starts to wait: the step must leave nothing behind that hears or acts
// for it, so that the game, readied again, runs its next race to the end.

#include <cstring>

#include "activities/flows/EventFlowsFixture.h"
#include "activities/flows/Gameflow.h"
#include "bus/messages/LocalMessages.h"

namespace gamecore::testing {
namespace {

using GameCore::ConnectionSupport;
namespace Messages = GameCore::Messages;

/// The engine's hash, with the engine cleaned up inside the first hash of the armed text.
struct CleanupInHash {
    static inline const char* text = nullptr;
    static inline GameCore::Engine* engine = nullptr;
    static uint32_t Hash32(const char* asked) {
        if (text != nullptr && asked != nullptr && std::strcmp(asked, text) == 0) {
            text = nullptr;
            engine->Cleanup();
        }
        return gchost::Hash32(asked == nullptr ? "" : asked);
    }
};

struct ClosedInItsOwnCallTest : EventFlowsTest {
    void SetUp() override {
        EventFlowsTest::SetUp();
        engine->Shutdown();  // the fixture's empty game flow
        GameCore::Engine::SetGameFlowFactory(&GameCore::Activities::Gameflow::CreateRoot);
        engine->Ready();
        LoadRace(0.3f);
        JoinDrivers();
    }
    void TearDown() override {
        CleanupInHash::text = nullptr;
        CleanupInHash::engine = nullptr;
        EventFlowsTest::TearDown();
    }
    template <typename M, typename... A>
    void Send(A... arguments) {
        GameCore::Messenger::Post(std::make_shared<M>(arguments...), GameCore::Ports::get_Gameplay());
        Frame();
    }
    /// From the game flow's start into free roam, then into the race.
    void IntoTheRace() {
        Frame();
        Send<Messages::OnEnterSafeHouse>();
        Send<Messages::OnEnterWorld>();
        Send<Messages::OnEnterEvent>(int64_t{77}, Key("events.race"), ConnectionSupport::kConnectionOnline);
        for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
        ASSERT_GE(GraphTrace("OpponentNormal: Player").size(), 2u) << "the player races";
    }
    /// The engine's clean-up emptied the opponent registry: the two drivers join again, as
    /// the engine joins them, queued for the next event.
    void Rejoin() {
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        gchost::HostOpponent& local = Peer(player);
        gchost::HostOpponent& remote = Peer(rival);
        player = registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&local));
        rival = registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&remote));
        local.status |= 0x8;
        remote.status |= 0x8;
    }
    static std::vector<std::string> GameFlowMoves() { return LinesWith({"Stategraph Gameflow.StateGraph is transitioning"}); }
};

TEST_F(ClosedInItsOwnCallTest, ThePostRaceScreenClosedWhileItSubscribesHearsNothingAndTheNextRaceEnds) {
    IntoTheRace();
    EngineOverride hash;
    hash.Answer(engine::GameCore__Hash__Hash32__78, &CleanupInHash::Hash32);
    CleanupInHash::engine = engine.get();
    CleanupInHash::text = "GameCore.Messages.OnResumePostrace";
    FinishThePlayerAndLeaveThePostRaceScreen();
    ASSERT_EQ(CleanupInHash::text, nullptr) << "the engine was cleaned up inside the post-race screen's subscription";
    ASSERT_TRUE(World().gameplay.events.back()->disposed);

    Console().Clear();
    engine->Ready();
    Rejoin();
    IntoTheRace();
    FinishThePlayerAndLeaveThePostRaceScreen();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(LinesWith({"failed"}), std::vector<std::string>{});
    EXPECT_TRUE(World().gameplay.events.back()->disposed) << "the second race ended";
    EXPECT_EQ(GameFlowMoves().back(), Moved("Gameflow.StateGraph", "event", "freeroam"));
}

}  // namespace
}  // namespace gamecore::testing
