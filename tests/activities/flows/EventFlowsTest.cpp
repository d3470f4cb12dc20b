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
    /// for the given seconds, with the HUD gadgets "Speedo" and "Map", the local player 5 and
    /// another player 6, the player's GPS on or off; started.
    void StartRace(float countdownSeconds, bool gps = false) {
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "events.race", "attributes": [
              { "key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.BasicEventFlow" },
              { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.RaceScoring" },
              { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
              { "key": "0x7668d5a9", "type": "key", "value": "layouts.race" },
              { "key": "0xf22c5177", "type": "text", "values": ["Speedo", "Map"] })" +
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

    /// What an ended race leaves of the game: for the player's car, then the other player's,
    /// whether it is pinned, its control override and how often its driver was cleaned up;
    /// every keyboard switch, in order; the event's HUD gadgets left (the post-race screen's
    /// own gadget is left to the host by a race that reaches it); whether the loading screen
    /// is up.
    struct LeftBehind {
        std::vector<bool> pinned;
        std::vector<gchost::ControlOverride> control;
        std::vector<int> cleanups;
        std::vector<bool> keyboard;
        std::map<std::string, bool> gadgets;
        bool loadingScreen = false;
        bool operator==(const LeftBehind&) const = default;
        friend void PrintTo(const LeftBehind& left, std::ostream* out) {
            *out << "pinned " << ::testing::PrintToString(left.pinned) << ", control ";
            for (gchost::ControlOverride control : left.control) *out << static_cast<int>(control) << ' ';
            *out << ", cleanups " << ::testing::PrintToString(left.cleanups) << ", keyboard " << ::testing::PrintToString(left.keyboard)
                 << ", gadgets " << ::testing::PrintToString(left.gadgets) << ", loading screen " << left.loadingScreen;
        }
    };
    LeftBehind Left() const {
        LeftBehind left;
        for (const auto& driver : {player, rival}) {
            const auto* car = static_cast<const gchost::HostVehicle*>(Peer(driver).vehicle);
            left.pinned.push_back(car->pinned);
            left.control.push_back(car->control);
            left.cleanups.push_back(Peer(driver).cleanups);
        }
        left.keyboard = World().session.bridge.keyboard;
        for (const gchost::HostHud* hud : World().session.huds)
            for (const auto& [name, shown] : hud->gadgets)
                if (name == "Speedo" || name == "Map") left.gadgets.emplace(name, shown);
        left.loadingScreen = World().session.loading.screenShown;
        return left;
    }
    /// What a race that ran to its end leaves: both cars free and under their drivers'
    /// control, both drivers cleaned up once, the keyboard switched on by each entrant's
    /// graph, no gadget left on the HUD, the loading screen hidden.
    static LeftBehind RanToItsEnd() {
        return {{false, false}, {gchost::ControlOverride::kNone, gchost::ControlOverride::kNone}, {1, 1}, {true, true}, {}, false};
    }
    /// Frames until the countdown flasher is up (the entrants have loaded, their cars pinned).
    void UntilTheCountdownIsUp() {
        for (int i = 0; i < 30 && World().session.flashers.showing.empty(); ++i) Frame();
        ASSERT_FALSE(World().session.flashers.showing.empty()) << "the countdown is up";
    }
    /// Frames until the entrants' graphs are built and wait for their cars to load.
    void UntilTheEntrantsLoad() {
        for (int i = 0; i < 30 && GraphTrace("OpponentNormal: Player").empty(); ++i) Frame();
        ASSERT_EQ(GraphTrace("OpponentNormal: Player").size(), 1u) << "in the countdown state";
        ASSERT_TRUE(LinesWith({"is loaded."}).empty()) << "still loading";
        ASSERT_TRUE(static_cast<const gchost::HostVehicle*>(Peer(player).vehicle)->pinned);
    }
    /// A race whose countdown step cannot reach the engine function of the slot: run until
    /// the fault has ended it, then the game back in free roam.
    template <typename Slot>
    void FaultTheCountdownAt(const Slot& slot) {
        StartRace(5.0f);
        bool completed = false;
        WatchCompletion(*event, completed);
        UntilTheEntrantsLoad();
        {
            EngineOverride failing;
            failing.Answer(slot, nullptr);
            for (int i = 0; i < 30 && !completed; ++i) Frame();
        }
        ASSERT_TRUE(completed) << "the fault ended the event";
        ASSERT_EQ(LinesWith({"Faulted activity"}).size(), 1u) << "in the countdown";
        BackInFreeRoam();
    }
    /// The game back in free roam after the event ended: what the game flow does when the
    /// event completes (it disposes it), then a few frames.
    void BackInFreeRoam() {
        if (event) event->Dispose();
        for (int i = 0; i < 3; ++i) Frame();
    }
};

/// The engine's answer to an opponent's car, but none for the driver of one persona.
struct CarlessDriver {
    static inline int64_t persona = 0;
    static inline void* (*engineAnswer)(void*) = nullptr;
    static void* Vehicle(void* opponent) {
        const gchost::HostOpponent* driver = gchost::World().gameplay.FindOpponent(opponent);
        return driver != nullptr && driver->personaId == persona ? nullptr : engineAnswer(opponent);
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
    // The set-up's first step put the loading screen up; no entrant graph was made to take it
    // down, so the flow does, once.
    std::vector<std::string> screen;
    for (const gchost::JournalEntry& entry : Journal().entries)
        if (entry.name.find("LoadingMonitor__EnableLoadingScreen") != std::string::npos) screen.push_back(entry.arguments);
    EXPECT_EQ(screen.size(), 2u) << "up, then down";
    EXPECT_FALSE(World().session.loading.screenShown);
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

// However a race ends, it leaves the cars, the controls and the HUD as one that ran to its end.
TEST_F(EventFlowsTest, ARaceThatRunsToItsEndLeavesTheCarsFreeTheKeyboardOnAndTheHudBare) {
    StartRace(0.3f);
    UntilTheCountdownIsUp();
    EXPECT_TRUE(static_cast<const gchost::HostVehicle*>(Peer(rival).vehicle)->pinned) << "pinned for the countdown";
    EXPECT_EQ(Left().gadgets, (std::map<std::string, bool>{{"Map", true}, {"Speedo", true}}));
    for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
    const uint32_t port = GameCore::Ports::get_Gameplay();
    for (const char* checkpoint : {"cp.a", "cp.finish"})
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnTriggerEnter>(Key(checkpoint), int64_t{5}), port);
    Frame();
    GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnResumePostrace>(), port);
    Frame();
    ASSERT_EQ(EngineEvent().cleanups, 1) << "the race has ended";
    BackInFreeRoam();
    EXPECT_EQ(Left(), RanToItsEnd());
    EXPECT_TRUE(LinesWith({"The event ended before the graph of"}).empty()) << "every graph gave back what it took itself";
}

// The countdown's entry, after the loading barrier: the keyboard on, the loading screen off,
// then the player's tutorial notice. A step that cannot reach the engine faults the race.
TEST_F(EventFlowsTest, ARaceFaultedAtTheCountdownsKeyboardSwitchLeavesWhatARaceRunToItsEndLeaves) {
    FaultTheCountdownAt(engine::GameCore__Marshal__EnableKeyboard__58);
    LeftBehind expected = RanToItsEnd();
    expected.keyboard = {};  // the engine could not be asked for it at all
    EXPECT_EQ(Left(), expected);
    EXPECT_EQ(LinesWith({"the release step EnableKeyboard: True failed"}).size(), 1u) << "the other entrant's switch, tried once";
}

TEST_F(EventFlowsTest, ARaceFaultedAtTheCountdownsTutorialNoticeLeavesWhatARaceRunToItsEndLeaves) {
    FaultTheCountdownAt(engine::GameCore__Marshal__HandleTutorial__50);
    EXPECT_EQ(Left(), RanToItsEnd());
}

TEST_F(EventFlowsTest, ARaceDisposedWhileItsEntrantsLoadLeavesWhatARaceRunToItsEndLeaves) {
    StartRace(5.0f);
    UntilTheEntrantsLoad();
    BackInFreeRoam();
    EXPECT_EQ(Left(), RanToItsEnd());
    EXPECT_EQ(LinesWith({"The event ended before the graph of"}),
              (std::vector<std::string>{"CS: The event ended before the graph of Player did: its entrant is released",
                                        "CS: The event ended before the graph of Rival did: its entrant is released"}));
}

TEST_F(EventFlowsTest, ARaceDisposedDuringItsCountdownLeavesWhatARaceRunToItsEndLeavesWithOneReleaseOfEach) {
    StartRace(5.0f);
    UntilTheCountdownIsUp();
    Journal().enabled = true;
    event->Dispose();
    EXPECT_EQ(Left(), RanToItsEnd());
    // Each entrant's car let go and given back, and its driver cleaned up, once; the
    // player's two gadgets hidden and disposed; the keyboard and the loading screen were
    // already switched by the graphs.
    const std::vector<std::pair<const char*, size_t>> released = {
        {"Vehicle__PinInPlace", 2},  {"Vehicle__ReleaseControlOverride", 2}, {"InternalOpponent__Cleanup", 2},
        {"Hud__EnableGadget", 2},    {"Hud__DisposeGadget", 2},             {"Marshal__EnableKeyboard", 0},
        {"LoadingMonitor__EnableLoadingScreen", 0},
    };
    for (const auto& [call, count] : released) EXPECT_EQ(Journal().Count(call), count) << call;
    Journal().Clear();
    event->Dispose();
    for (int i = 0; i < 3; ++i) Frame();
    for (const auto& [call, count] : released) EXPECT_EQ(Journal().Count(call), 0u) << call << " again";
    EXPECT_EQ(Left(), RanToItsEnd());
}

TEST_F(EventFlowsTest, ARaceDroppedByItsLastOwnerDuringItsCountdownLeavesWhatARaceRunToItsEndLeaves) {
    StartRace(5.0f);
    UntilTheCountdownIsUp();
    event = nullptr;  // no Dispose: the event goes with its last owner
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Left(), RanToItsEnd());
}

// The meeting place's graphs give back the same as the race's.
TEST_F(EventFlowsTest, AMeetingPlaceDisposedWhileItsEntrantsLoadLeavesWhatOneRunToItsEndLeaves) {
    MakeEventOf("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod",
                "GameCore.Routing.P2PRoutingMethod");
    event->Run();
    for (int i = 0; i < 30 && GraphTrace("EntrantMeeting: Player").empty() && !static_cast<const gchost::HostVehicle*>(Peer(player).vehicle)->pinned; ++i)
        Frame();
    ASSERT_TRUE(static_cast<const gchost::HostVehicle*>(Peer(player).vehicle)->pinned) << "pinned while the entrants load";
    ASSERT_TRUE(LinesWith({"is loaded."}).empty());
    BackInFreeRoam();
    EXPECT_EQ(Left(), RanToItsEnd());
}

// A driver the engine gives no car costs that driver its car's steps (the pin and its
// release among them), not every entrant the race.
TEST_F(EventFlowsTest, ARaceGoesPastItsStartWhenTheEngineGivesOneDriverNoCar) {
    const auto& wrappedVehicle = engine::GameCore__InternalOpponent__GetWrappedVehicle__226;
    CarlessDriver::engineAnswer = reinterpret_cast<void* (*)(void*)>(gamecore::Resolver()("<internal>", wrappedVehicle.Name()));
    EngineOverride carless;
    carless.Answer(wrappedVehicle, &CarlessDriver::Vehicle);
    CarlessDriver::persona = 6;
    StartRace(0.3f);
    ASSERT_EQ(rival->get_Vehicle(), nullptr);
    Peer(rival).status |= 0x400;  // never loaded without a car: the loading barrier counts it as gone
    const char* me = "OpponentNormal: Player";
    const char* other = "OpponentNormal: Rival";
    for (int i = 0; i < 30 && GraphTrace(me).size() < 2; ++i) Frame();
    EXPECT_TRUE(LinesWith({"Faulted activity"}).empty());
    EXPECT_EQ(GraphTrace(me), (std::vector<std::string>{Moved(me, "initial", "countdown"), Moved(me, "countdown", "running")}));
    EXPECT_EQ(GraphTrace(other).at(1), Moved(other, "countdown", "running")) << "started with the player";
    EXPECT_EQ(LinesWith({"has no car to lock; skipped"}),
              (std::vector<std::string>{"CS: LockVehicle: True has no car to lock; skipped", "CS: LockVehicle: False has no car to lock; skipped"}));
    EXPECT_FALSE(static_cast<const gchost::HostVehicle*>(Peer(player).vehicle)->pinned) << "the player's car was pinned and let go";
    EXPECT_EQ(EngineEvent().launches, std::vector<int64_t>{77});
}

}  // namespace
}  // namespace gamecore::testing
