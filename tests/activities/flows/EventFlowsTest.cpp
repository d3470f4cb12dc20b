// The event flows run whole over the reference host: the meeting place from its set-up
// through every entrant's meeting graph to its tear-down, and the race's entrant graphs
// through loading, the countdown, the start and the finish.

#include "activities/components/ComponentFixture.h"
#include "activities/flows/EventFlows.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "engine/Journal.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/ScoringState.h"
#include "scoring/RouteScoringMethod.h"
#include "support/EngineOverride.h"
#include "workflow/Signal.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Workflow::Signal;

/// Route scoring without the server's records (the race's arbitration and final results
/// are not what these tests look at).
class RaceScoring : public GameCore::Scoring::RouteScoringMethod {
public:
    GC_CLASS_NAME("Tests.RaceScoring")
    std::shared_ptr<Interop::ArbitratedPacket> CreateArbitratedPacket() override { return nullptr; }
    std::shared_ptr<GameCore::Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<GameCore::EntrantInfo>&) override {
        return nullptr;
    }
};

struct EventFlowsTest : ComponentTest {
    std::shared_ptr<GameCore::Opponent> player, rival;

    /// A meeting place with two locators and camera bounds, or a point-to-point race over
    /// checkpoints "triggers.cp1" and "triggers.finish"; the local player 5 and another
    /// player 6 are queued for it.
    void MakeEventOf(const char* flow, const char* scoring, const char* routing) {
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "locators.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1.0, 2.0, 3.0] } ] },
            { "key": "locators.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [4.0, 5.0, 6.0] } ] },
            { "key": "bounds.c", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] }
        ]})"));
        Load(nlohmann::json::parse(std::string(R"({"records": [ { "key": "events.c", "attributes": [
            { "key": "0x8b0aa26b", "type": "stringkey", "value": ")") + flow + R"(" },
            { "key": "0x42791b7f", "type": "stringkey", "value": ")" + scoring + R"(" },
            { "key": "0x1de898a0", "type": "stringkey", "value": ")" + routing + R"(" },
            { "key": "0x7668d5a9", "type": "key", "value": "layouts.c" },
            { "key": "0xc34e9643", "type": "key", "values": ["bounds.c"] } ] },
          { "key": "layouts.c", "attributes": [
            { "key": "0xebcdc4ee", "type": "key", "value": "locations.start" },
            { "key": "0x785796c1", "type": "key", "values": ["locators.a", "locators.b"] } ] } ]})"));
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.c"), GameCore::ConnectionSupport::kConnectionOnline);
        player = Join(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
        rival = Join(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
        Peer(player).status |= 0x8;
        Peer(rival).status |= 0x8;
        Peer(player).gridIndex = 2;
        Peer(rival).gridIndex = 1;
    }
    /// A point-to-point race over "cp.a" to "cp.finish" whose countdown flasher stays up
    /// for the given seconds, with the local player 5 and another player 6, the player's GPS
    /// on or off; started.
    void StartRace(float countdownSeconds, bool gps = false) {
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "events.race", "attributes": [
              { "key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.BasicEventFlow" },
              { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.RaceScoring" },
              { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
              { "key": "0x7668d5a9", "type": "key", "value": "layouts.race" })" +
            std::string(gps ? R"(, { "key": "0xb601a336", "type": "bool", "value": true })" : "") + R"( ] },
            { "key": "layouts.race", "attributes": [
              { "key": "0xebcdc4ee", "type": "key", "value": "cp.start" },
              { "key": "0x18c1a5e6", "type": "key", "values": ["cp.a"] },
              { "key": "0x9bcabfef", "type": "key", "value": "cp.finish" } ] },
            { "key": "cp.start", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] },
            { "key": "cp.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 100.0, 0.0] } ] },
            { "key": "cp.finish", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 200.0, 0.0] } ] },
            { "key": "0x540536ad", "class": "fe_flashers", "attributes": [
              { "key": "0xeefc8b0e", "type": "float", "value": )" + std::to_string(countdownSeconds) + R"( },
              { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] }
        ]})"));
        GameCore::Activator::Register<RaceScoring, GameCore::IScoringMethod>(&ConstructTest<RaceScoring>);
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline);
        player = Join(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
        rival = Join(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
        Peer(player).status |= 0x8;
        Peer(rival).status |= 0x8;
        event->Run();
    }
    /// The engine calls of the race's tear-down (collisions off, barriers reset, minimap
    /// off, track layout cleared, flagged opponents removed, the engine-side event cleaned
    /// up), in order, from the first collisions-off call on; the other calls are left out.
    static std::vector<std::string> TearDownCalls() {
        const std::string collisionsOff = std::to_string(static_cast<uint32_t>(GameCore::OpponentStatus::kOpponent_Collidable));
        std::vector<std::string> calls;
        for (const gchost::JournalEntry& entry : Journal().entries) {
            const bool off = entry.name.find("InternalOpponent__ClearStatus") != std::string::npos &&
                             entry.arguments.size() >= collisionsOff.size() &&
                             entry.arguments.compare(entry.arguments.size() - collisionsOff.size(), collisionsOff.size(), collisionsOff) == 0;
            if (off) calls.emplace_back("ClearStatus(Collidable)");
            if (calls.empty()) continue;
            for (const char* name : {"World__DisableBarrier", "TrackLayout__ResetBarriers", "Hud__EnableMinimapTrackLayout", "TrackLayout__Reset_",
                                     "InternalOpponentManager__RemoveFlaggedOpponents", "InternalEvent__Cleanup", "StreamingMonitor__Destroy"})
                if (entry.name.find(name) != std::string::npos) calls.emplace_back(std::string(name) == "Hud__EnableMinimapTrackLayout" ? name + ("(" + entry.arguments + ")") : name);
        }
        return calls;
    }
    /// A frame of the engine's session (loading block, grid order) and of the module.
    void Frame() {
        gchost::StepSession(*module, 0.1);
        ComponentTest::Frame();
    }
};

TEST_F(EventFlowsTest, AMeetingPlaceRunsEveryEntrantsGraphUntilEachHasAFinishReason) {
    MakeEventOf("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod",
                "GameCore.Routing.P2PRoutingMethod");
    bool completed = false;
    WatchCompletion(*event, completed);
    event->Run();
    EXPECT_NE(Signal::Find(std::string("Entrants.Loading")), nullptr) << "declared as the body is built";
    for (int i = 0; i < 10; ++i) Frame();  // the assets load, then the engine lifts the loading block
    EXPECT_EQ(LinesWith({"is loaded."}), (std::vector<std::string>{"Entrant Rival is loaded.", "Entrant Player is loaded."}))
        << "the player waits for the engine's loading block";
    EXPECT_EQ(GraphTrace("EntrantMeeting: Player"), std::vector<std::string>{Moved("EntrantMeeting: Player", "initial", "running")});
    EXPECT_EQ(GraphTrace("EntrantMeeting: Rival"), std::vector<std::string>{Moved("EntrantMeeting: Rival", "initial", "running")});
    auto place = [](const std::shared_ptr<GameCore::Opponent>& driver) {
        return static_cast<const gchost::HostVehicle*>(Peer(driver).vehicle)->position;
    };
    EXPECT_EQ(place(player), (std::array<float, 3>{-1.0f, 3.0f, 2.0f})) << "grid index 2 of two locators: the first";
    EXPECT_EQ(place(rival), (std::array<float, 3>{-4.0f, 6.0f, 5.0f}));

    event->SetFinishReason(5, FinishReason::kReason_Completed);
    Frame();
    EXPECT_EQ(GraphTrace("EntrantMeeting: Player"), (std::vector<std::string>{Moved("EntrantMeeting: Player", "initial", "running"),
                                                                              Moved("EntrantMeeting: Player", "running", "done"),
                                                                              Complete("EntrantMeeting: Player")}));
    EXPECT_FALSE(completed) << "the other entrant still meets";
    Peer(rival).status |= 0x400;  // disconnected: its graph finishes it
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(GraphTrace("EntrantMeeting: Rival").back(), Complete("EntrantMeeting: Rival"));
    EXPECT_TRUE(completed);
    EXPECT_EQ(Signal::Find(std::string("Entrants.Loading")), nullptr);
    EXPECT_EQ(EngineEvent().cleanups, 1) << "the tear-down ran to its end";
}

/// The race's tear-down as the engine sees it: two entrants' collisions off, the barriers
/// reset, the minimap off, the track layout cleared, the flagged opponents removed and the
/// engine-side event cleaned up.
const std::vector<std::string> kRaceTearDown = {"ClearStatus(Collidable)",
                                                "ClearStatus(Collidable)",
                                                "TrackLayout__ResetBarriers",
                                                "Hud__EnableMinimapTrackLayout(0)",
                                                "TrackLayout__Reset_",
                                                "InternalOpponentManager__RemoveFlaggedOpponents",
                                                "InternalEvent__Cleanup"};

TEST_F(EventFlowsTest, ARaceTakesEachEntrantFromLoadingThroughTheStartToTheFinishAndThePostRaceScreen) {
    Journal().enabled = true;
    StartRace(0.3f);
    EXPECT_NE(Signal::Find(std::string("Entrants.Countdown")), nullptr);
    for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
    const char* me = "OpponentNormal: Player";
    const char* other = "OpponentNormal: Rival";
    EXPECT_EQ(GraphTrace(me), (std::vector<std::string>{Moved(me, "initial", "countdown"), Moved(me, "countdown", "running")}));
    EXPECT_EQ(GraphTrace(other), (std::vector<std::string>{Moved(other, "initial", "countdown"), Moved(other, "countdown", "running")}))
        << "the others start with the local player's countdown";
    EXPECT_EQ(EngineEvent().launches, std::vector<int64_t>{77}) << "the local player's launch is told to the engine";
    EXPECT_EQ(Signal::Find(std::string("Entrants.Countdown"))->get_Count(), -2) << "set and counted down by both";

    const uint32_t port = GameCore::Ports::get_Gameplay();
    for (const char* checkpoint : {"cp.a", "cp.finish"})
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnTriggerEnter>(Key(checkpoint), int64_t{5}), port);
    Frame();
    EXPECT_EQ(GraphTrace(me).back(), Moved(me, "raceover", "post")) << "on the post-race screen";
    EXPECT_EQ(GraphTrace(other).size(), 2u) << "the other player still races";
    GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnResumePostrace>(), port);
    Frame();
    EXPECT_EQ(GraphTrace(me), (std::vector<std::string>{Moved(me, "initial", "countdown"), Moved(me, "countdown", "running"),
                                                        Moved(me, "running", "raceover"), Moved(me, "raceover", "post"),
                                                        Moved(me, "post", "done"), Complete(me)}));
    EXPECT_EQ(GraphTrace(other), (std::vector<std::string>{Moved(other, "initial", "countdown"), Moved(other, "countdown", "running"),
                                                           Moved(other, "running", "done"), Complete(other)}))
        << "aborted when the local player left the post-race screen";
    std::vector<FinishReason> reasons;
    for (const auto& entrant : event->get_Entrants()) reasons.push_back(entrant->get_ScoringState()->get_FinishReason());
    EXPECT_EQ(reasons, (std::vector<FinishReason>{FinishReason::kReason_CrossedFinish, FinishReason::kReason_Aborted}));
    EXPECT_EQ(Signal::Find(std::string("Entrants.Countdown")), nullptr);
    EXPECT_EQ(Signal::Find(std::string("Entrants.Loading")), nullptr);
    EXPECT_EQ(EngineEvent().cleanups, 1) << "the tear-down ran to its end";
    EXPECT_EQ(TearDownCalls(), kRaceTearDown);
}

TEST_F(EventFlowsTest, ARaceThatFaultsInItsSetUpStillTakesTheSetUpDown) {
    Journal().enabled = true;
    {
        EngineOverride failing;
        failing.Answer(engine::GameCore__TrackLayout__ResolveBarriers__377, nullptr);  // the barrier step cannot reach the engine
        StartRace(0.3f);
        for (int i = 0; i < 10 && LinesWith({"faulted: its event's set-up is taken down"}).empty(); ++i) Frame();
    }
    EXPECT_EQ(LinesWith({"faulted: its event's set-up is taken down"}).size(), 1u);
    EXPECT_EQ(event->get_Entrants().size(), 2u) << "the fault came after the opponents joined";
    EXPECT_TRUE(GraphTrace("OpponentNormal: Player").empty()) << "the fault came before the entrants' graphs";
    EXPECT_EQ(TearDownCalls(), kRaceTearDown) << "as a race that ran to its end";
    EXPECT_EQ(EngineEvent().cleanups, 1);
    EXPECT_TRUE(event->get_Route().empty());
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(EngineEvent().cleanups, 1) << "taken down once";
}

TEST_F(EventFlowsTest, APauseDuringTheCountdownAbortsTheRaceForEveryEntrant) {
    StartRace(5.0f);
    for (int i = 0; i < 30 && World().session.flashers.showing.empty(); ++i) Frame();
    ASSERT_FALSE(World().session.flashers.showing.empty()) << "the countdown is up";
    event->OnPaused();
    Frame();
    const char* me = "OpponentNormal: Player";
    const char* other = "OpponentNormal: Rival";
    EXPECT_EQ(GraphTrace(me), (std::vector<std::string>{Moved(me, "initial", "countdown"), Moved(me, "countdown", "aborted"),
                                                        Moved(me, "aborted", "done"), Complete(me)}));
    EXPECT_EQ(GraphTrace(other), (std::vector<std::string>{Moved(other, "initial", "countdown"), Moved(other, "countdown", "running"),
                                                           Moved(other, "running", "done"), Complete(other)}))
        << "released at the start by the player's abort, then aborted";
    EXPECT_EQ(EngineEvent().launches, std::vector<int64_t>{77}) << "the player still launched before its abort";
    std::vector<FinishReason> reasons;
    for (const auto& entrant : event->get_Entrants()) reasons.push_back(entrant->get_ScoringState()->get_FinishReason());
    EXPECT_EQ(reasons, (std::vector<FinishReason>{FinishReason::kReason_PauseDetected, FinishReason::kReason_Aborted}));
}

// The local player's GPS updater points the GPS at the route's start when its graph is
// built; the guidance ends with the event also when the updater never ran.
TEST_F(EventFlowsTest, GuidanceStartedForARaceThatEndsBeforeRunningEndsWithTheRace) {
    StartRace(5.0f, true);
    gchost::EffectsState& gps = World().services.effects;
    for (int i = 0; i < 30 && World().session.flashers.showing.empty(); ++i) Frame();
    ASSERT_FALSE(World().session.flashers.showing.empty()) << "the countdown is up";
    EXPECT_EQ(gps.navigations, 1) << "when the player's graph was built";
    event->OnPaused();
    Frame();
    ASSERT_EQ(GraphTrace("OpponentNormal: Player").back(), Complete("OpponentNormal: Player")) << "aborted before running";
    EXPECT_EQ(EngineEvent().cleanups, 1) << "the race has ended";
    EXPECT_EQ(gps.navigationStops, 1);
    EXPECT_EQ(gps.navigations, 1);
}

TEST_F(EventFlowsTest, GuidanceStartedForARaceDisposedWhileItsEntrantsLoadEndsWithTheRace) {
    StartRace(5.0f, true);
    gchost::EffectsState& gps = World().services.effects;
    for (int i = 0; i < 30 && gps.navigations == 0; ++i) Frame();
    ASSERT_EQ(gps.navigations, 1) << "the player's graph is built";
    EXPECT_EQ(GraphTrace("OpponentNormal: Player").size(), 1u) << "still loading in the countdown state";
    event->Dispose();
    EXPECT_EQ(gps.navigationStops, 1);
    event->Dispose();
    EXPECT_EQ(gps.navigationStops, 1) << "stopped once";
}

}  // namespace
}  // namespace gamecore::testing
