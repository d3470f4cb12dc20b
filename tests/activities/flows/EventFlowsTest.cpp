// The event flows run whole over the reference host: the meeting place from its set-up
// through every entrant's meeting graph to its tear-down, and the race's entrant graphs
// through loading, the countdown, the start and the finish.

#include <functional>

#include "activities/components/FreeRoamSwitches.h"
#include "activities/flows/EventFlowsFixture.h"
#include "activities/graphs/Activity.h"
#include "core/Ledger.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Workflow::Signal;

/// The engine's pin, which ends the event at once (its Dispose called straight, as the
/// module's own end of an event would come) inside the unpin of one call's number.
struct UnpinThatEndsTheEvent {
    static inline int unpins = 0;
    static inline int endAt = 0;
    static inline std::weak_ptr<GameCore::Event> event;
    static inline void (*engineAnswer)(void*, uint8_t) = nullptr;
    static void Pin(void* vehicle, uint8_t pin) {
        if (pin == 0 && ++unpins == endAt)
            if (std::shared_ptr<GameCore::Event> ending = event.lock()) ending->Dispose();
        engineAnswer(vehicle, pin);
    }
};

/// The engine's first clearing of a driver's status, which disposes the event at once (its
/// Dispose called straight) before it answers.
struct ClearStatusThatEndsTheEvent {
    static inline std::weak_ptr<GameCore::Event> event;
    static inline void (*engineAnswer)(void*, uint32_t) = nullptr;
    static void Clear(void* opponent, uint32_t status) {
        if (std::shared_ptr<GameCore::Event> ending = event.lock()) {
            event.reset();
            ending->Dispose();
        }
        engineAnswer(opponent, status);
    }
};

/// The engine's gameplay port, which, asked by the first entrant graph's body as the runner
/// builds it, has the engine stop answering drivers' names: the body's build faults before
/// the graph has taken the loading screen over.
struct NamesGoneInTheFirstGraph {
    static inline EngineOverride* host = nullptr;
    static inline uint32_t (*engineAnswer)() = nullptr;
    static uint32_t Port() {
        const std::vector<std::string>& lines = gchost::TheConsole().lines;
        if (!lines.empty() && lines.back().find("Executing activity GameCore.Activities.Event.Components.Running<") != std::string::npos)
            host->Answer(engine::GameCore__InternalOpponent__GetOpponentName__206, nullptr);
        return engineAnswer();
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

/// A host that acts inside the first engine call made while an entrant graph's body is
/// built (the graph's ledger is then the one being built).
struct InsideAGraphsBuild {
    static inline std::function<void()> act;
    static void OnCall() {
        if (!act || gamecore::Ledger::Building() == nullptr) return;
        std::function<void()> acting = std::move(act);
        act = nullptr;
        acting();
    }
};

/// A workflow of the host's, run by a workflow runner: switches the points of interest of one
/// kind on, then runs until it is stopped.
class PointsOnFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("Tests.PointsOnFlow")
    static constexpr uint32_t kPoints = 0xc577d2f1;
    ElementPtr CreateBody() override {
        return GameCore::Activities::Entrant::SequenceOf(
            {std::make_shared<GameCore::Activities::Components::EnablePointsOfInterest>(kPoints, true), MakeProbe("Runs", true)});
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

// The set-up's loading screen is the entrants' graphs' to take down once one of them has
// taken it over; a race that ends before leaves it to the flow.
TEST_F(EventFlowsTest, ARaceEndedBeforeAnEntrantGraphKeptItsReleaseTakesTheLoadingScreenDown) {
    const struct {
        const char* name;
        void (*end)(EventFlowsTest&);
    } cases[] = {
        {"disposed while its set-up waits for the grid order",
         [](EventFlowsTest& test) {
             test.StartRace(0.3f);
             test.Frame();
             ASSERT_EQ(LinesWith({"Executing activity GameCore.Activities.Event.Components.OrderGrid"}).size(), 1u);
             ASSERT_TRUE(LinesWith({"Closing activity GameCore.Activities.Event.Components.OrderGrid"}).empty());
             test.event->Dispose();
         }},
        {"faulted while the first entrant graph's body is built",
         [](EventFlowsTest& test) {
             const auto& port = engine::GameCore__Ports__Gameplay__76;
             NamesGoneInTheFirstGraph::engineAnswer = reinterpret_cast<uint32_t (*)()>(gamecore::Resolver()("<internal>", port.Name()));
             EngineOverride host;
             NamesGoneInTheFirstGraph::host = &host;
             host.Answer(port, &NamesGoneInTheFirstGraph::Port);
             test.StartRace(0.3f);
             for (int i = 0; i < 10 && LinesWith({"Faulted activity"}).empty(); ++i) test.Frame();
             ASSERT_EQ(LinesWith({"Faulted activity GameCore.Activities.Event.Components.Running<"}).size(), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Journal().enabled = true;
        c.end(*this);
        EXPECT_TRUE(GraphTrace("OpponentNormal: Player").empty()) << "no entrant graph ran";
        EXPECT_EQ(Journal().Count("LoadingMonitor__EnableLoadingScreen"), 2u) << "up, then down";
        EXPECT_FALSE(World().session.loading.screenShown);
    }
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
    FinishThePlayerAndLeaveThePostRaceScreen();
    ASSERT_EQ(EngineEvent().cleanups, 1) << "the race has ended";
    BackInFreeRoam();
    EXPECT_EQ(Left(), RanToItsEnd());
    EXPECT_TRUE(LinesWith({"The event ended before the graph of"}).empty()) << "every graph gave back what it took itself";
}

// Aborted while they run, both entrants go from running straight to done: the exit of
// running, which disposes the player's gadgets, still runs after the entry of done has
// completed the graph. That is the graph's own release, run in its turn: nothing is given
// back for it when the graphs end, and nothing twice.
TEST_F(EventFlowsTest, ARaceAbortedWhileItRunsDisposesThePlayersGadgetsOnceInTheGraphsOwnRun) {
    StartRace(0.3f);
    bool completed = false;
    WatchCompletion(*event, completed);
    UntilTheCountdownIsUp();
    for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
    ASSERT_EQ(GraphTrace("OpponentNormal: Player").back(), Moved("OpponentNormal: Player", "countdown", "running"));
    Journal().enabled = true;
    event->Abort();
    for (int i = 0; i < 5 && !completed; ++i) Frame();
    ASSERT_TRUE(completed);
    for (const char* me : {"OpponentNormal: Player", "OpponentNormal: Rival"}) {
        const std::vector<std::string> moves = GraphTrace(me);
        ASSERT_GE(moves.size(), 2u) << me;
        EXPECT_EQ(moves[moves.size() - 2], Moved(me, "running", "done"));
        EXPECT_EQ(moves.back(), Complete(me));
    }
    EXPECT_EQ(Journal().Count("Hud__DisposeGadget"), 2u) << "Speedo and Map, once each";
    EXPECT_EQ(LinesWith({"giving back"}), std::vector<std::string>{});
    EXPECT_EQ(LinesWith({"its entrant is released"}), std::vector<std::string>{});
    BackInFreeRoam();
    EXPECT_EQ(Left(), RanToItsEnd());
}

// The same abort, and the event disposed inside the first step of the race's tear-down, which
// the run queue runs before the player's exit has disposed its gadgets: the run that was to
// dispose them ends first, and they are disposed as it ends, once each.
TEST_F(EventFlowsTest, ARaceDisposedBeforeAGraphsExitReachedItsReleaseStillDisposesThePlayersGadgetsOnce) {
    StartRace(0.3f);
    UntilTheCountdownIsUp();
    for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
    ASSERT_EQ(GraphTrace("OpponentNormal: Player").back(), Moved("OpponentNormal: Player", "countdown", "running"));
    const auto& clear = engine::GameCore__InternalOpponent__ClearStatus__203;
    ClearStatusThatEndsTheEvent::engineAnswer = reinterpret_cast<void (*)(void*, uint32_t)>(gamecore::Resolver()("<internal>", clear.Name()));
    ClearStatusThatEndsTheEvent::event = event;
    EngineOverride ending;
    ending.Answer(clear, &ClearStatusThatEndsTheEvent::Clear);
    Journal().enabled = true;
    event->Abort();
    for (int i = 0; i < 5 && !event->get_IsDisposed(); ++i) Frame();
    ASSERT_TRUE(event->get_IsDisposed());
    EXPECT_EQ(Journal().Count("Hud__DisposeGadget"), 2u) << "Speedo and Map, once each";
    BackInFreeRoam();
    EXPECT_EQ(Left(), RanToItsEnd());
}

// The countdown's entry, after the loading barrier: the keyboard on, the loading screen off,
// then the player's tutorial notice. A step that cannot reach the engine faults the race.
// The keyboard switches that failed while the engine could not be reached (the player's in
// its graph's run, the other entrant's as its graph's ledger gave it back) are made in a later
// frame, once each, when it can.
TEST_F(EventFlowsTest, ARaceFaultedAtTheCountdownsKeyboardSwitchLeavesWhatARaceRunToItsEndLeaves) {
    FaultTheCountdownAt(engine::GameCore__Marshal__EnableKeyboard__58);
    EXPECT_EQ(Left(), RanToItsEnd());
    EXPECT_EQ(LinesWith({"the release step EnableKeyboard: True failed"}).size(), 1u) << "the other entrant's switch, tried once in the give-back";
    EXPECT_EQ(LinesWith({"CS: EnableKeyboard: True was given back when tried again"}).size(), 2u);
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
    // Each entrant's car let go, and its driver cleaned up, once; the player's two gadgets
    // hidden and disposed; the keyboard and the loading screen were already switched by the
    // graphs, and no car was under an override.
    const std::vector<std::pair<const char*, size_t>> released = {
        {"Vehicle__PinInPlace", 2},  {"Vehicle__ReleaseControlOverride", 0}, {"InternalOpponent__Cleanup", 2},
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

// A dispose while the race runs ends it as a race run to its end ends: the entrants given
// back, then the set-up taken down (the flagged opponents removed, the engine-side event
// cleaned up), and only then the engine-side event disposed.
TEST_F(EventFlowsTest, ARaceDisposedWhileItRunsTakesItsSetUpDownBeforeItsEngineSideEventIsDisposed) {
    StartRace(5.0f);
    UntilTheCountdownIsUp();
    Journal().enabled = true;
    event->Dispose();
    EXPECT_EQ(TearDownCalls(), kRaceTearDown);
    std::vector<std::string> engineSide;
    for (const gchost::JournalEntry& entry : Journal().entries)
        if (entry.name.rfind("GameCore__InternalEvent__", 0) == 0) engineSide.push_back(entry.name);
    EXPECT_EQ(engineSide, (std::vector<std::string>{"GameCore__InternalEvent__Cleanup__142",
                                                    "GameCore__InternalEvent__UnRegisterArbitrationListener__139",
                                                    "GameCore__InternalEvent__Dispose__140"}));
    EXPECT_EQ(LinesWith({"CS: GameCore.Activities.Event.Modes.BasicEventFlow stopped: its event's set-up is taken down"}).size(), 1u);
    EXPECT_EQ(Left(), RanToItsEnd());
}

TEST_F(EventFlowsTest, ARaceDroppedByItsLastOwnerDuringItsCountdownLeavesWhatARaceRunToItsEndLeaves) {
    StartRace(5.0f);
    UntilTheCountdownIsUp();
    event = nullptr;  // no Dispose: the event goes with its last owner
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Left(), RanToItsEnd());
}

// Each entrant's unlock lets its car go through a child step that the run queue runs after
// the other entrants' steps: an event that ends between the two, inside whichever entrant's
// unlock, still has every car let go.
TEST_F(EventFlowsTest, ARaceEndedInsideAnEntrantsUnlockLetsEveryCarGo) {
    for (int endAt = 1; endAt <= 3; ++endAt) {
        SCOPED_TRACE("ended inside unlock " + std::to_string(endAt));
        TearDown();
        SetUp();
        LoadRace(0.3f);
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline);
        JoinDrivers();
        const auto third = Join(gchost::OpponentKind::RemoteHuman, 7, "Third", "car_gamma");
        Peer(third).status |= 0x8;
        const auto& pin = engine::GameCore__Vehicle__PinInPlace__386;
        UnpinThatEndsTheEvent::engineAnswer = reinterpret_cast<void (*)(void*, uint8_t)>(gamecore::Resolver()("<internal>", pin.Name()));
        UnpinThatEndsTheEvent::event = event;
        UnpinThatEndsTheEvent::unpins = 0;
        UnpinThatEndsTheEvent::endAt = endAt;
        EngineOverride ending;
        ending.Answer(pin, &UnpinThatEndsTheEvent::Pin);
        event->Run();
        for (int i = 0; i < 30 && !event->get_IsDisposed(); ++i) Frame();
        ASSERT_TRUE(event->get_IsDisposed());
        for (const auto& driver : {player, rival, third})
            EXPECT_FALSE(static_cast<const gchost::HostVehicle*>(Peer(driver).vehicle)->pinned) << driver->get_OpponentName().value_or("");
    }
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

// A graph's body is built with the graph's ledger as the one being built, and the build's
// steps reach the engine. What the host builds from inside one of those engine calls (a new
// game flow it readies, a workflow of its own it starts) belongs to no graph: its steps that
// switch something on record nothing in the graph's ledger, so the graph's end, which gives
// back what its ledger holds, switches nothing of theirs off.
TEST_F(EventFlowsTest, WhatTheHostBuildsFromInsideAGraphsBuildRecordsNothingInTheGraphsLedger) {
    const struct {
        const char* name;
        std::function<void(EventFlowsTest&, void* engineHandle)> act;
    } cases[] = {
        {"Engine.Ready(): a new game flow, whose free roam switches points of interest on",
         [](EventFlowsTest& t, void* engineHandle) { t.module->Entry<void (*)(void*)>("GameCore.Engine", "Ready()")(engineHandle); }},
        {"WorkflowRunner.Start(): a workflow of the host's that switches points of interest on",
         [](EventFlowsTest& t, void*) {
             void* runner = t.module->Entry<void* (*)(const char*, void*)>("GameCore.Workflow.WorkflowRunner",
                                                                          "Create(String,GameCore.InternalCollection)")("Tests.PointsOnFlow", nullptr);
             ASSERT_NE(runner, nullptr);
             t.module->Entry<void (*)(void*)>("GameCore.Workflow.WorkflowRunner", "Start()")(runner);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GameCore::Activator::Register<PointsOnFlow, GameCore::Workflow::WorkflowElement>(&ConstructTest<PointsOnFlow>);
        GameCore::Engine::SetGameFlowFactory(&GameCore::Activities::Gameflow::CreateRoot);  // the game flow Ready starts
        void* engineHandle = gamecore::State().handles.Add(engine);
        bool acted = false;
        InsideAGraphsBuild::act = [&] {
            acted = true;
            c.act(*this, engineHandle);
        };
        Journal().enabled = true;
        Journal().onCall = &InsideAGraphsBuild::OnCall;
        StartRace(0.3f);
        for (int i = 0; i < 5 && !acted; ++i) Frame();
        Journal().onCall = nullptr;
        Journal().enabled = false;
        InsideAGraphsBuild::act = nullptr;
        ASSERT_TRUE(acted);
        FromTheGameFlowsStartToFreeRoam();  // the new game flow, when there is one, into free roam
        for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
        FinishThePlayerAndLeaveThePostRaceScreen();
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(GraphTrace("OpponentNormal: Player").back(), Complete("OpponentNormal: Player"));
        EXPECT_EQ(LinesWith({"is released"}), std::vector<std::string>{}) << "each graph gave back in its own run what it took, and nothing else";
    }
}

}  // namespace
}  // namespace gamecore::testing
