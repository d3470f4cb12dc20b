// An entrant's way to the start: the loading barrier, the countdown, the perfect launch and
// the launch, the car pinned and let go, and the one-shot switches of the pre-race state.

#include "activities/components/ChangeBlackBoard.h"
#include "activities/components/Countdown.h"
#include "activities/components/EntrantFixture.h"
#include "activities/components/EntrantLoaded.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/PostRace.h"
#include "activities/components/RaceControl.h"
#include "core/EngineCounts.h"
#include "core/Hash.h"
#include "support/EngineOverride.h"
#include "types/DriverSkill.h"
#include "scoring/ScoringStates.h"
#include "workflow/Signal.h"
#include "world/Session.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
namespace E = GameCore::Activities::Entrant::Components;
namespace V = GameCore::Activities::Event::Components;
using gchost::OpponentKind;
using GameCore::Workflow::Signal;

// Takes entrants through the steps before a race, one component at a time, and reads the effects
// from the reference host. The loading tests share one signal as a barrier: a step joins it when
// built, sets it once its driver is loaded or gone, and ends when as many have arrived as are
// waiting. The countdown tests feed flasher events to the queue by hand. The remaining tests run
// short switches, such as HUD, keyboard, blackboard and vehicle control, and compare host records.
// The signal and the flasher records must exist before the components that use them.
constexpr uint32_t kLoaded = static_cast<uint32_t>(GameCore::OpponentStatus::kOpponent_Loaded);
// As plain integers, both values can be ORed into a peer's status while its other bits stay as
// they are.
constexpr uint32_t kDisconnected = static_cast<uint32_t>(GameCore::OpponentStatus::kOpponent_Disconnected);

struct LoadingTest : RaceTest {
    std::shared_ptr<Signal> signal;
    void SetUp() override {
        RaceTest::SetUp();
        MakeRace("Tests.NamedScoring");
        // Declared before any step is built, since the constructor of EntrantLoaded throws for a
        // signal name that nobody declared.
        signal = Signal::Declare(E::EntrantLoaded::kLoadingSignal);
    }
    /// An entrant whose car is still loading, with its barrier step running in its own instance.
    std::shared_ptr<WorkflowInstance> Loading(OpponentKind kind, int64_t persona, const std::string& name) {
        auto entrant = Racer(kind, persona, name);
        // High enough to keep the car loading until a test sets it to 0, and set before the step
        // starts so that it cannot find the car ready.
        Car(*entrant).loadingFrames = 100;
        return RunAlone(std::make_shared<E::EntrantLoaded>(event, entrant, E::EntrantLoaded::kLoadingSignal));
    }
    // Counts over all steps together, so three released steps give 3.
    static int Resets() { return World().session.loading.resets; }
};

TEST_F(LoadingTest, EveryEntrantSetsTheBarrierOnceAndAllEndInTheTickOfTheLast) {
    auto local = Loading(OpponentKind::LocalHuman, 1, "local");
    auto remote = Loading(OpponentKind::RemoteHuman, 2, "remote");
    auto ai = Loading(OpponentKind::LocalArtificial, 3, "ai");
    // Listed in order of entry, not by persona: 0 is local, 1 is remote and 2 is ai.
    const auto entrants = event->get_Entrants();
    EXPECT_EQ(signal->get_Waiters(), 3) << "each joined when it was built";

    Car(*entrants[0]).loadingFrames = 0;
    Peer(entrants[0]->get_Opponent()).status |= kLoaded;
    Peer(entrants[1]->get_Opponent()).status |= kDisconnected;  // left while loading: counts as loaded
    // Two drivers are ready on each of these ticks. If they set the barrier every time, the count
    // would reach the three waiters and release them while ai is still loading.
    for (int i = 0; i < 4; ++i) Frame(0.2f);
    EXPECT_EQ(signal->get_Count(), 2) << "a driver loaded on many ticks sets the barrier once";
    EXPECT_TRUE(local->get_IsRunning() && remote->get_IsRunning() && ai->get_IsRunning());
    EXPECT_EQ(Resets(), 0);

    // The third arrival makes the count equal to the three waiters, which releases them all.
    Peer(entrants[2]->get_Opponent()).status |= kDisconnected;  // its car still loading
    Frame(0.2f);
    EXPECT_FALSE(local->get_IsRunning() || remote->get_IsRunning() || ai->get_IsRunning()) << "all end in the same tick";
    EXPECT_EQ(Resets(), 3);
    // Waiters and count are both back at zero after the release, so nothing is left over in the
    // signal.
    EXPECT_EQ(signal->get_Waiters(), 0);
    EXPECT_EQ(signal->get_Count(), 0);
    EXPECT_EQ(LinesWith({"Entrant "}), (std::vector<std::string>{"Entrant local is loaded.", "Entrant remote is loaded.",
                                                                 "Entrant ai is disconnected."}));
    EXPECT_EQ(Console().Count("CS: Executing activity EntrantLoaded: local"), 1u);
}

TEST_F(LoadingTest, ADriverLoadedAndThenDisconnectedIsReportedLoadedOnly) {
    auto instance = Loading(OpponentKind::LocalArtificial, 3, "ai");
    // Were ai the only waiter, its first tick would give one arrival out of one and end its step
    // before the disconnection could be seen.
    Loading(OpponentKind::RemoteHuman, 2, "remote");  // holds the barrier
    auto& car = Car(*event->get_Entrants()[0]);
    car.loadingFrames = 0;
    Frame(0.2f);
    Peer(event->get_Entrants()[0]->get_Opponent()).status |= kDisconnected;
    Frame(0.2f);
    EXPECT_EQ(LinesWith({"Entrant "}), std::vector<std::string>{"Entrant ai is loaded."});
    // The disconnection adds no second arrival. A count of 2 would match the two waiters and
    // release the barrier, although remote is still loading.
    EXPECT_EQ(signal->get_Count(), 1);
    EXPECT_TRUE(instance->get_IsRunning());
}

TEST_F(LoadingTest, AStepLeftBeforeTheReleaseIsNotCalledByItAndNoLongerHoldsTheOthers) {
    auto early = Loading(OpponentKind::LocalArtificial, 3, "early");
    auto left = Loading(OpponentKind::RemoteHuman, 2, "left");
    Car(*event->get_Entrants()[0]).loadingFrames = 0;
    Frame(0.2f);
    ASSERT_EQ(signal->get_Count(), 1);

    // Takes one of two waiters away, so the single arrival now equals the single waiter. The
    // release happens inside this call, with no further frame.
    left->Stop();  // its state is left while the other waits
    EXPECT_FALSE(early->get_IsRunning()) << "every remaining waiter had arrived";
    EXPECT_EQ(Resets(), 1) << "only the released step lifts the block";
    EXPECT_EQ(signal->get_Waiters(), 0);
    // The step of this entrant is gone, so its disconnection must add no line on the next tick.
    Peer(event->get_Entrants()[1]->get_Opponent()).status |= kDisconnected;
    Frame(0.2f);
    EXPECT_EQ(LinesWith({"Entrant "}), std::vector<std::string>{"Entrant early is loaded."});
}

TEST_F(LoadingTest, AnUndeclaredBarrierIsRefusedWhenTheStepIsBuilt) {
    auto entrant = Racer(OpponentKind::LocalArtificial, 3);
    // The constructor itself throws and nothing is run, so a wrong name shows up while a graph is
    // being built and not in the race.
    EXPECT_THROW(E::EntrantLoaded(event, entrant, std::string("Entrants.Nowhere")), gamecore::InvalidOperationError);
}

struct CountdownTest : RaceTest {
    void SetUp() override {
        RaceTest::SetUp();
        // Keeps the default route scoring. The perfect launch test casts the scoring state to
        // RouteScoringState by reference, which throws for a state of another class.
        MakeRace();
        // Each flasher gets a text of its own, so the tests can tell from the queue which one was
        // raised.
        FlasherRecords({{E::Countdown::kRaceFlasher, "race countdown"},
                        {E::Countdown::kTeamEscapeFlasher, "escape countdown"},
                        {E::TryPerfectLaunch::kPerfectLaunchFlasher, "perfect launch"}});
    }
};

TEST_F(CountdownTest, TheLocalPlayersCountdownEndsOnlyWhenItsFlasherFinishes) {
    const struct {
        uint32_t key;
        const char* text;
    } cases[] = {{E::Countdown::kRaceFlasher, "race countdown"}, {E::Countdown::kTeamEscapeFlasher, "escape countdown"}};
    int64_t persona = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto countdown = std::make_shared<E::Countdown>(event, Racer(OpponentKind::LocalHuman, persona++), c.key);
        auto instance = RunAlone(countdown);
        // Asserted because the flasher is dereferenced for its id below.
        ASSERT_NE(countdown->get_Flasher(), nullptr);
        // Looks at the newest entry, so the check does not depend on what the first case left in
        // the queue.
        EXPECT_EQ(Queued().back(), c.text);
        EXPECT_TRUE(instance->get_IsRunning());
        auto& queue = *GameCore::FlasherManager::get_Instance();
        // The flasher's life is played by hand through its id: shown, dismissed, finished. Only
        // the last of the three may end the countdown.
        queue.OnFlasherShown(countdown->get_Flasher()->get_Id());
        queue.OnFlasherDismissed(countdown->get_Flasher()->get_Id());
        EXPECT_TRUE(instance->get_IsRunning()) << "shown and dismissed are not the end";
        queue.OnFlasherFinished(countdown->get_Flasher()->get_Id());
        EXPECT_FALSE(instance->get_IsRunning());
    }
}

TEST_F(CountdownTest, AnyOtherEntrantsCountdownEndsAtOnceWithoutAFlasher) {
    for (OpponentKind kind : {OpponentKind::RemoteHuman, OpponentKind::LocalArtificial}) {
        // Adding the kind to 2 gives the two entrants different personas.
        auto countdown = std::make_shared<E::Countdown>(event, Racer(kind, 2 + static_cast<int>(kind)), E::Countdown::kRaceFlasher);
        // Already ended when RunAlone returns: no frame and no flasher event is needed, so such an
        // entrant does not hold up the start.
        EXPECT_FALSE(RunAlone(countdown)->get_IsRunning());
    }
    EXPECT_TRUE(Queued().empty());
}

TEST_F(CountdownTest, ACountdownLeftEarlyHearsNoLaterFinishAndLeavesItsFlasherQueued) {
    auto countdown = std::make_shared<E::Countdown>(event, Racer(OpponentKind::LocalHuman, 1), E::Countdown::kRaceFlasher);
    auto instance = RunAlone(countdown);
    // Read before the stop, because the countdown drops its flasher on closing and could no longer
    // be asked for the id.
    const int32_t id = countdown->get_Flasher()->get_Id();
    instance->Stop();
    EXPECT_EQ(countdown->get_Flasher(), nullptr);
    // Taken after the stop, so the close it caused is included and a second one would make the
    // count differ.
    const size_t closes = Console().Count("CS: Closing activity GameCore.Activities.Entrant.Components.Countdown");
    GameCore::FlasherManager::get_Instance()->OnFlasherFinished(id);
    EXPECT_EQ(Console().Count("CS: Closing activity GameCore.Activities.Entrant.Components.Countdown"), closes);
    // Closing leaves the flasher where it is, unlike WrongWayNotification, which withdraws its
    // own.
    EXPECT_EQ(Queued(), std::vector<std::string>{"race countdown"});
}

TEST_F(CountdownTest, APerfectLaunchNeedsTheSkillTheLocalPlayerAndTheEnginesVerdict) {
    const struct {
        const char* name;
        OpponentKind kind;
        bool learned, perfect;
        Skills::PerfectStart expected;
    } cases[] = {
        {"skill not learned", OpponentKind::LocalHuman, false, true, GameCore::Scoring::kNoPerfectStart},
        {"not perfect", OpponentKind::LocalHuman, true, false, Skills::PerfectStart::kPerfectStart_Fail},
        {"perfect", OpponentKind::LocalHuman, true, true, Skills::PerfectStart::kPerfectStart_Success},
        {"another driver", OpponentKind::LocalArtificial, true, true, GameCore::Scoring::kNoPerfectStart},
    };
    // Starts above 32 bits to show the narrowing towards the HUD. The perfect case is the third,
    // so its persona is 0x100000003 and the HUD is given 3.
    int64_t persona = 0x100000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The learned skills belong to the shared world, so each case starts by forgetting what
        // the one before it learned.
        World().session.bridge.learnedSkills.clear();
        if (c.learned) World().session.bridge.learnedSkills.insert(static_cast<int32_t>(GameCore::DriverSkill::kDriverSkill_PerfectStart));
        auto entrant = Racer(c.kind, ++persona);
        Car(*entrant).releasedAt = c.perfect ? 0.0 : -1.0;  // just let go from the grid, or never pinned
        // Measured for each case, because a flasher queued by an earlier one may still be there.
        const size_t queued = Queued().size();
        RunAlone(std::make_shared<E::TryPerfectLaunch>(event, entrant));
        EXPECT_EQ(dynamic_cast<GameCore::Scoring::RouteScoringState&>(State(*entrant)).get_PerfectStart(), c.expected);
        const bool success = c.expected == Skills::PerfectStart::kPerfectStart_Success;
        EXPECT_EQ(Queued().size(), queued + (success ? 1 : 0));
        if (success) {
            EXPECT_EQ(Queued().back(), "perfect launch");
            // The whole list is compared, so this also shows that the cases before it reported no
            // perfect launch.
            EXPECT_EQ(World().session.huds.back()->perfectLaunches, std::vector<int32_t>{static_cast<int32_t>(persona & 0xffffffff)});
        }
    }
}

TEST_F(CountdownTest, LaunchStartsEveryEntrantsClockAndTellsTheEngineOnlyForTheLocalPlayerConcludeStopsIt) {
    auto local = Racer(OpponentKind::LocalHuman, 1);
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    RunAlone({std::make_shared<E::Launch>(event, remote), std::make_shared<E::Launch>(event, local)});
    // Two Launch components ran, yet the engine was told once, with 77, the id MakeRace gives the
    // event.
    EXPECT_EQ(EngineEvent().launches, std::vector<int64_t>{77});
    Frame(0.5f);
    RunAlone(std::make_shared<E::Conclude>(event, remote));
    const uint32_t elapsed = State(*remote).get_EventTimer()->get_ElapsedTicks();
    // Above zero shows that the remote driver's clock was started too, although the engine heard
    // nothing about it.
    EXPECT_GT(elapsed, 0u);
    // Another half second passes after Conclude; a clock still running would show it in the next
    // check.
    Frame(0.5f);
    EXPECT_EQ(State(*remote).get_EventTimer()->get_ElapsedTicks(), elapsed) << "Conclude stopped the clock";
}

TEST_F(CountdownTest, LockEntrantPinsAndReleasesTheCarThroughItsLockVehicleChild) {
    auto entrant = Racer(OpponentKind::RemoteHuman, 2, "rival");
    RunAlone(std::make_shared<E::LockEntrant>(event, entrant, true));
    EXPECT_TRUE(Car(*entrant).pinned);
    RunAlone(std::make_shared<E::LockEntrant>(event, entrant, false));
    EXPECT_FALSE(Car(*entrant).pinned);
    // The filter matches the start of both names, so each run leaves two lines, the entrant's
    // first and then that of its child for the car.
    EXPECT_EQ(LinesWith({"CS: Executing activity Lock"}),
              (std::vector<std::string>{"CS: Executing activity LockOpponent: rival - True", "CS: Executing activity LockVehicle: True",
                                        "CS: Executing activity LockOpponent: rival - False", "CS: Executing activity LockVehicle: False"}));
}

TEST_F(RaceTest, PrepareScoringMethodGivesTheEntrantAFreshStateAtItsDriversLevel) {
    MakeRace();
    // Uses Enter and not Racer, which would already have prepared a scoring state.
    auto entrant = Enter(OpponentKind::RemoteHuman, 2, "", "car");
    // Set before the component runs, since the new state takes over the driver's level when it is
    // made.
    Peer(entrant->get_Opponent()).level = 4;
    RunAlone(std::make_shared<E::PrepareScoringMethod>(event, entrant));
    auto first = entrant->get_ScoringState();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_Level(), 4u);
    RunAlone(std::make_shared<E::PrepareScoringMethod>(event, entrant));
    // The old state is still held by first, so the new one cannot have been placed at the same
    // address and the comparison is meaningful.
    EXPECT_NE(entrant->get_ScoringState(), first);
}

TEST_F(RaceTest, TheHudTheTutorialAndTheKeyboardAreTheLocalPlayers) {
    MakeRace("Tests.NamedScoring", "GameCore.Routing.P2PRoutingMethod",
             R"(, { "key": "0xf22c5177", "type": "text", "values": ["Speedo", "Map"] })");
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    auto local = Racer(OpponentKind::LocalHuman, 1);
    gchost::HostHud& hud = *World().session.huds.back();
    using Toggle = ::HudToggle;
    RunAlone({std::make_shared<E::EnableHud>(event, remote, Toggle::Enable), std::make_shared<E::HandleTutorial>(event, remote, 2)});
    EXPECT_TRUE(hud.gadgetCalls.empty());
    EXPECT_TRUE(World().session.bridge.tutorials.empty());

    RunAlone({std::make_shared<E::EnableHud>(event, local, Toggle::Enable), std::make_shared<E::HandleTutorial>(event, local, 2)});
    // A map sorts its keys, so Map stands before Speedo here. The disposed list below is a vector
    // and keeps the order of the event's attribute.
    EXPECT_EQ(hud.gadgets, (std::map<std::string, bool>{{"Map", true}, {"Speedo", true}}));
    EXPECT_EQ(World().session.bridge.tutorials, std::vector<int32_t>{2});
    RunAlone(std::make_shared<E::EnableHud>(event, local, Toggle::Dispose));
    EXPECT_EQ(hud.disposed, (std::vector<std::string>{"Speedo", "Map"}));

    // The keyboard switch takes no entrant. The two elements run in one instance, in the order
    // given, so the host records true and then false.
    auto keyboard = std::make_shared<C::EnableKeyboard>(true);
    RunAlone({keyboard, std::make_shared<C::EnableKeyboard>(false)});
    EXPECT_EQ(World().session.bridge.keyboard, (std::vector<bool>{true, false}));
    EXPECT_EQ(keyboard->ToString(), "EnableKeyboard: True");
}

// At namespace scope because the lambda that counts with it captures nothing. It outlives the
// test, which therefore sets it back to 0 before use.
int g_lengthsAsked = 0;

TEST_F(RaceTest, AGadgetListTheEngineCountsWithoutEndCostsTheCapOfGadgets) {
    MakeRace("Tests.NamedScoring", "GameCore.Routing.P2PRoutingMethod", R"(, { "key": "0xf22c5177", "type": "text", "values": ["Speedo"] })");
    auto local = Racer(OpponentKind::LocalHuman, 1);
    EngineOverride lying;  // the list's length: two billion, a few times more often than the cap
    g_lengthsAsked = 0;
    // Claims INT32_MAX items for the first 65544 questions, the cap of 65536 plus 8, and none
    // after that. Should the cap fail, a loop that asks for the length each time still ends, and
    // the test fails instead of hanging.
    lying.Answer(engine::GameCore__Attribute__GetLength__7,
                 [](void*) -> uint32_t { return ++g_lengthsAsked <= static_cast<int>(kEngineCountCap) + 8 ? INT32_MAX : 0u; });
    // Gives the same name for every index. The pointer is static because its address is handed out
    // and has to stay valid after the call.
    lying.Answer(engine::GameCore__InternalCollection__GetAttributePointer__130, [](void*, uint32_t, uint32_t) -> void* {
        static const char* name = "Speedo";
        return static_cast<void*>(&name);
    });
    auto& enable = engine::GameCore__Hud__EnableGadget__84;
    lying.AnswerWithFakes(enable);
    // The counter is static and belongs to the fake's type, so calls made earlier would otherwise
    // be counted here.
    FakeOf<decltype(enable)>::calls = 0;
    auto instance = RunAlone(std::make_shared<E::EnableHud>(event, local, ::HudToggle::Enable));
    // Reaching the cap ends the loop but is no fault for the element: it closes as usual.
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(FakeOf<decltype(enable)>::calls, static_cast<int>(kEngineCountCap));
    EXPECT_EQ(Console().Count("HUD gadgets: stopped after 65536 items"), 1u);
}

TEST_F(RaceTest, OneGadgetIsSwitchedOnTheLocalPlayersHudOnly) {
    MakeRace();
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    auto local = Racer(OpponentKind::LocalHuman, 1);
    gchost::HostHud& hud = *World().session.huds.back();
    RunAlone(std::make_shared<E::EnableGadget>(event, remote, "Bar", GadgetToggle::Disable));
    EXPECT_TRUE(hud.gadgetCalls.empty());

    // Disable also disposes; Enable does not.
    RunAlone(std::make_shared<E::EnableGadget>(event, local, "Bar", GadgetToggle::Disable));
    RunAlone(std::make_shared<E::EnableGadget>(event, local, "Bar", GadgetToggle::Enable));
    // The calls are kept in order, off and then on, while the map below holds the final state. Bar
    // therefore ends up on, even though it was disposed in between.
    EXPECT_EQ(hud.gadgetCalls, (std::vector<std::pair<std::string, bool>>{{"Bar", false}, {"Bar", true}}));
    EXPECT_EQ(hud.disposed, std::vector<std::string>{"Bar"});
    EXPECT_EQ(hud.gadgets, (std::map<std::string, bool>{{"Bar", true}}));
}

TEST_F(ComponentTest, ChangeBlackBoardNamesItsChannelAndKeyAndSwitchesTheChannel) {
    auto change = std::make_shared<C::ChangeBlackBoard>(BlackBoardChannel::kBlackBoard_Frontend, 7u);
    EXPECT_EQ(change->ToString(), "ChangeBlackBoard: kBlackBoard_Frontend -> 7");
    // A channel without a name is printed as its number, and the key is printed unsigned:
    // 0xffffffff gives 4294967295, not -1.
    EXPECT_EQ(C::ChangeBlackBoard(static_cast<BlackBoardChannel>(9), 0xffffffffu).ToString(), "ChangeBlackBoard: 9 -> 4294967295");
    // A key given as text is hashed with Hash32 when the element is built, so both ways of
    // building it end in a number.
    auto named = std::make_shared<C::ChangeBlackBoard>(BlackBoardChannel::kBlackBoard_AI, std::string("AI.Race"));
    EXPECT_EQ(named->ToString(), "ChangeBlackBoard: kBlackBoard_AI -> " + std::to_string(GameCore::Hash::Hash32(std::string("AI.Race"))));
    Journal().enabled = true;
    RunAlone({change, named});
    std::vector<std::string> calls;
    // Drops the first argument of each call and keeps the channel and the key.
    for (const auto& entry : Journal().Matching("BlackBoard__Change")) calls.push_back(entry.arguments.substr(entry.arguments.find(", ") + 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"1, 7", "2, " + std::to_string(GameCore::Hash::Hash32(std::string("AI.Race")))}));
}

TEST_F(RaceTest, OverrideVehicleControlCoastsStopsOrReleasesAndIgnoresOtherModes) {
    MakeRace("Tests.NamedScoring");
    auto entrant = Racer(OpponentKind::LocalHuman, 1);
    auto& car = Car(*entrant);
    const struct {
        // A plain integer, so the table can also hold 3, which none of the handled modes uses.
        int32_t mode;
        gchost::ControlOverride before, after;
    } cases[] = {
        {0, gchost::ControlOverride::kNone, gchost::ControlOverride::kCoast},
        {1, gchost::ControlOverride::kNone, gchost::ControlOverride::kStop},
        {2, gchost::ControlOverride::kStop, gchost::ControlOverride::kNone},
        {3, gchost::ControlOverride::kCoast, gchost::ControlOverride::kCoast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        car.control = c.before;
        auto instance = RunAlone(std::make_shared<C::OverrideVehicleControl>(entrant->get_Opponent()->get_Vehicle(), static_cast<::Control>(c.mode)));
        EXPECT_FALSE(instance->get_IsRunning());
        EXPECT_EQ(car.control, c.after);
    }
    auto instance = RunAlone(std::make_shared<C::OverrideVehicleControl>(nullptr, ::Control::Stop));  // no car when the graph was built
    EXPECT_FALSE(instance->get_IsRunning()) << "skipped, not faulted";
    EXPECT_EQ(Console().Count("has no car to control; skipped"), 1u);
}

TEST_F(ComponentTest, PauseDetectedEndsOnAPauseWhileItWaitsOnly) {
    MakeEvent();
    event->OnPaused();  // before it runs: not seen
    auto instance = RunAlone(std::make_shared<V::PauseDetected>(event));
    // A pause is not remembered: the one raised before the component started has no effect, and
    // only a pause during the wait ends it.
    EXPECT_TRUE(instance->get_IsRunning());
    event->OnPaused();
    EXPECT_FALSE(instance->get_IsRunning());
    // Taken after the component has ended, so a handler still attached would show up as one more
    // closing line at the third pause.
    const size_t closes = Console().Count("Closing activity GameCore.Activities.Event.Components.PauseDetected");
    event->OnPaused();
    EXPECT_EQ(Console().Count("Closing activity GameCore.Activities.Event.Components.PauseDetected"), closes);
}

}  // namespace
}  // namespace gamecore::testing
