// The pursuit components: launch and heat, the escalation, the engine's restart and end of
// the pursuit, sudden death, the waits on one player's pursuit messages, the cop regions,
// the driver's status flags and the pursuit's effects.

#include <cmath>
#include <limits>

#include "activities/components/EntrantFixture.h"
#include "activities/components/FreeRoamSwitches.h"
#include "activities/components/Police.h"
#include "activities/components/Pursuit.h"
#include "activities/components/RaceControl.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
namespace E = GameCore::Activities::Entrant::Components;
namespace V = GameCore::Activities::Event::Components;
namespace M = GameCore::Messages;
using gchost::OpponentKind;
using GameCore::OpponentStatus;

/// Each case makes its event, with the attributes it needs.
struct PursuitTest : RaceTest {
    // Returns a reference to the world's own state, so a test can prepare values through it and
    // read the results of a run from the same place.
    static gchost::PoliceState& Police() { return World().services.police; }
};

TEST_F(PursuitTest, LaunchPursuitByOpponentHeatLaunchesAtTheLocalPlayersTruncatedHeatWhenNoneRuns) {
    MakeEvent();
    // The fraction is cut off, not rounded: 3.99 launches at 3 and 0.75 at 0. Converting 1.0e20 or
    // a NaN straight to int32_t is undefined in C++, so these cases pin the results to 2147483647
    // and 0.
    const struct {
        const char* name;
        OpponentKind kind;
        float heat;
        bool active;
        int launches;
        // Not compared where `launches` is 0, since no level was passed then.
        int32_t level;
    } cases[] = {
        {"3.99 gives 3", OpponentKind::LocalHuman, 3.99f, false, 1, 3},
        {"below 1 gives 0", OpponentKind::LocalHuman, 0.75f, false, 1, 0},
        {"a running pursuit stays alone", OpponentKind::LocalHuman, 2.0f, true, 0, 0},
        {"a remote player launches nothing", OpponentKind::RemoteHuman, 2.0f, false, 0, 0},
        {"an artificial driver launches nothing", OpponentKind::LocalArtificial, 2.0f, false, 0, 0},
        {"a heat past the 32-bit range saturates", OpponentKind::LocalHuman, 1.0e20f, false, 1, std::numeric_limits<int32_t>::max()},
        {"a heat that is not a number gives 0", OpponentKind::LocalHuman, std::nanf(""), false, 1, 0},
    };
    // Every case enters a new driver into the same event, so the persona must differ from case to
    // case. Earlier entrants remain, but the activity under test is bound to the new one.
    int64_t persona = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole state is reset before `pursuitActive` is set; the other way round the reset
        // would wipe the flag. It also makes `launches` count for one case alone.
        Police() = {};
        Police().pursuitActive = c.active;
        auto entrant = Enter(c.kind, persona++);
        Peer(entrant->get_Opponent()).localHeat = c.heat;
        RunAlone(std::make_shared<E::LaunchPursuitByOpponentHeat>(event, entrant));
        EXPECT_EQ(Police().launches, c.launches);
        if (c.launches == 0) continue;
        EXPECT_EQ(Police().launchLevel, c.level);
        EXPECT_TRUE(Police().launchFlag);
    }
}

TEST_F(PursuitTest, RecordHeatThenResetHeatCarriesThePursuitsHeatIntoFreeRoam) {
    MakeEvent();
    auto remote = Enter(OpponentKind::RemoteHuman, 2);
    auto player = Enter(OpponentKind::LocalHuman, 1);
    Peer(remote->get_Opponent()).localHeat = 1.0f;
    Police().heat = 4.5f;
    // Both entrants record in one run while the pursuit's heat is 4.5, so the remote driver's 1.0
    // shows that its recording step left it alone.
    RunAlone({std::make_shared<E::RecordHeat>(event, remote), std::make_shared<E::RecordHeat>(event, player)});
    EXPECT_EQ(Peer(player->get_Opponent()).localHeat, 4.5f);
    EXPECT_EQ(Peer(remote->get_Opponent()).localHeat, 1.0f) << "only the local player stores heat";
    // The engine's heat is set to zero so that the 4.5 expected next can come only from the value
    // stored with the player.
    Police().heat = 0.0f;
    // This activity is given neither the event nor an entrant, so it has to find the stored heat
    // by itself.
    RunAlone(C::ResetHeat::CreateDefault());
    EXPECT_EQ(Police().heat, 4.5f);
}

TEST_F(PursuitTest, AssignPursuitEscalationHandsTheLocalPlayerTheEventsEscalation) {
    MakeEvent(R"(, { "key": "0xc7eab396", "type": "stringkey", "value": "Escalation.Heavy" })");
    auto remote = Enter(OpponentKind::RemoteHuman, 2);
    auto player = Enter(OpponentKind::LocalHuman, 1);
    // The 9 is a marker: the remote driver's escalation must still hold it after its own step has
    // run.
    Peer(remote->get_Opponent()).escalation = 9;
    RunAlone({std::make_shared<E::AssignPursuitEscalation>(event, remote), std::make_shared<E::AssignPursuitEscalation>(event, player)});
    // The event stores the name as a string key, and the driver receives its hashed key rather
    // than the text.
    EXPECT_EQ(Peer(player->get_Opponent()).escalation, Key("Escalation.Heavy"));
    EXPECT_EQ(Peer(remote->get_Opponent()).escalation, 9u);
}

TEST_F(PursuitTest, AnEventWithoutAnEscalationAssignsNoneAndSaysSo) {
    MakeEvent();
    auto player = Enter(OpponentKind::LocalHuman, 1);
    Peer(player->get_Opponent()).escalation = 9;
    // A missing escalation is not a fault: the step ends normally, the marker 9 stays in place and
    // a single console line reports it.
    auto instance = RunAlone(std::make_shared<E::AssignPursuitEscalation>(event, player));
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(Peer(player->get_Opponent()).escalation, 9u);
    EXPECT_EQ(LinesWith({"names no pursuit escalation"}).size(), 1u);
}

TEST_F(PursuitTest, ReinitiateAndKillPursuitAskTheEngine) {
    MakeEvent();
    // The journal has to be switched on before the run, as the argument of the restart call is
    // read from it afterwards. The counters in the police state show only that a call was made.
    Journal().enabled = true;
    auto instance = RunAlone({C::ReinitiatePursuit::CreateDefault(), C::KillPursuit::CreateDefault()});
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(Police().reinitiations, 1);
    EXPECT_EQ(Police().kills, 1);
    const auto restarts = Journal().Matching("Cops__ReinitiatePursuit");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].arguments, "0");  // restarted with false
}

TEST_F(PursuitTest, LaunchPursuitByEventHeatLaunchesAtTheEventsHeat) {
    MakeEvent(R"(, { "key": "0x6d075c5d", "type": "int32", "value": 4 })");
    RunAlone(std::make_shared<V::LaunchPursuitByEventHeat>(event));
    EXPECT_EQ(Police().launches, 1);
    EXPECT_EQ(Police().launchLevel, 4);
    // The flag separates the two launches: the one by the event's heat passes false, the one by
    // the driver's heat passes true.
    EXPECT_FALSE(Police().launchFlag);
}

TEST_F(PursuitTest, AnEventWithoutAHeatLaunchesItsPursuitAtZero) {
    MakeEvent();
    // A stale 7 is planted so that the 0 expected below proves that a level was really passed, not
    // just left at its default.
    Police().launchLevel = 7;
    RunAlone(std::make_shared<V::LaunchPursuitByEventHeat>(event));
    EXPECT_EQ(Police().launches, 1);
    EXPECT_EQ(Police().launchLevel, 0);
}

TEST_F(PursuitTest, SuddenDeathBeginsOncePerEventWithOneFlasherAndNoStrikeLeft) {
    FlasherRecords({{V::ActivateSuddenDeath::kFlasher, "Sudden death"}});
    MakeEvent(R"(, { "key": "0x28cbf1c0", "type": "int32", "value": 3 })");
    // Confirms that the limit was read from the record, so that the 0 after the run is the work of
    // the activity.
    ASSERT_EQ(event->get_StrikeLimit(), 3);
    // Two entrants' graphs reach it.
    auto instance = RunAlone({std::make_shared<V::ActivateSuddenDeath>(event), std::make_shared<V::ActivateSuddenDeath>(event)});
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_TRUE(event->get_SuddenDeath());
    EXPECT_EQ(event->get_StrikeLimit(), 0);
    // Two activities ran but one text is queued: the second must notice that the event is already
    // in sudden death and skip the flasher.
    EXPECT_EQ(Queued(), std::vector<std::string>{"Sudden death"});
}

/// The entrant-level wait of each pursuit message ends on that player's message only,
/// local or a copy from the player's machine, and only on one that arrives while it waits.
template <typename T>
void ClosesOnItsPlayersMessage(PursuitTest& test, const std::string& name) {
    SCOPED_TRACE(name);
    const uint32_t port = GameCore::Ports::get_Gameplay();
    // Relies on the order in which the caller entered the drivers: index 0 is the remote player
    // with persona 2, index 1 the local player with persona 1.
    auto remote = test.event->get_Entrants()[0], player = test.event->get_Entrants()[1];
    auto mine = std::make_shared<E::CloseOnReceive<T>>(test.event, player, port);
    // The passed name is compared with the type name inside the activity's text, so each call must
    // give the name that matches its T.
    EXPECT_EQ(mine->ToString(), "GameCore.Activities.Entrant.Components.CloseOnReceive<GameCore.Messages." + name + ">");
    auto theirs = std::make_shared<E::CloseOnReceive<T>>(test.event, remote, port);
    auto myRun = PursuitTest::RunAlone(mine), theirRun = PursuitTest::RunAlone(theirs);
    // Persona 3 belongs to neither entrant, so both waits have to survive this message.
    PursuitTest::Deliver(std::make_shared<T>(3));
    EXPECT_TRUE(myRun->get_IsRunning());
    EXPECT_TRUE(theirRun->get_IsRunning());
    PursuitTest::Deliver(std::make_shared<T>(2));  // the copy of the remote player's message
    EXPECT_TRUE(myRun->get_IsRunning());
    EXPECT_FALSE(theirRun->get_IsRunning());
    PursuitTest::Deliver(std::make_shared<T>(1));
    EXPECT_FALSE(myRun->get_IsRunning());

    // `mine` has ended and is not listening, so this message is lost. If it were kept, the run
    // started next would end at once.
    PursuitTest::Deliver(std::make_shared<T>(1));  // before the next run: not stored
    // The same activity object is run a second time, so a finished wait must be able to start
    // again from the beginning.
    myRun = PursuitTest::RunAlone(mine);
    EXPECT_TRUE(myRun->get_IsRunning());
    PursuitTest::Deliver(std::make_shared<T>(1));
    EXPECT_FALSE(myRun->get_IsRunning());
}

TEST_F(PursuitTest, EachPursuitMessagesWaitEndsOnItsOwnPlayersMessage) {
    MakeEvent();
    // The remote player goes first because ClosesOnItsPlayersMessage() picks the entrants by
    // index.
    Enter(OpponentKind::RemoteHuman, 2);
    Enter(OpponentKind::LocalHuman, 1);
    ClosesOnItsPlayersMessage<M::OnPursuitEngaged>(*this, "OnPursuitEngaged");
    ClosesOnItsPlayersMessage<M::OnPursuitCooldown>(*this, "OnPursuitCooldown");
    ClosesOnItsPlayersMessage<M::OnPursuitEvaded>(*this, "OnPursuitEvaded");
    ClosesOnItsPlayersMessage<M::OnPursuitBusted>(*this, "OnPursuitBusted");
}

TEST_F(PursuitTest, AnotherPursuitMessageLeavesTheWaitRunning) {
    MakeEvent();
    auto player = Enter(OpponentKind::LocalHuman, 1);
    auto run = RunAlone(std::make_shared<E::CloseOnReceive<M::OnPursuitEvaded>>(event, player, GameCore::Ports::get_Gameplay()));
    // Both messages carry the waiting player's own persona, so the message type alone is what
    // keeps the wait running.
    Deliver(std::make_shared<M::OnPursuitBusted>(1));
    Deliver(std::make_shared<M::OnPursuitEngaged>(1));
    EXPECT_TRUE(run->get_IsRunning());
}

/// Two overlapping cop regions and a plain trigger.
constexpr const char kRegions[] = R"({
  "classes": [ { "name": "copregion", "key": "0x82fe21d1", "base": "gameplay" } ],
  "records": [ { "key": "regions.a", "class": "copregion" }, { "key": "regions.b", "class": "copregion" },
               { "key": "triggers.plain" } ]
})";

struct CopRegionsTest : PursuitTest {
    std::shared_ptr<GameCore::EntrantInfo> player;
    std::shared_ptr<E::CopRegions> regions;
    void SetUp() override {
        PursuitTest::SetUp();
        MakeEvent();
        // The records give the two regions the class "copregion", while the plain trigger names no
        // class. That class is what the activity has to tell them apart by.
        Load(nlohmann::json::parse(kRegions));
        // Persona 2 is a real entrant, so a step that ignores it does so because it is another
        // player, not because the id is unknown.
        Enter(OpponentKind::RemoteHuman, 2);
        player = Enter(OpponentKind::LocalHuman, 1);
        // The activity is only created here. The tests start it themselves, and one of them runs
        // the same object twice.
        regions = std::make_shared<E::CopRegions>(event, player);
    }
    struct Step {
        bool enter;
        const char* trigger;
        int64_t persona;
        int32_t counter;  // afterwards
        bool allowed;     // afterwards
    };
    // The steps build on one another: `counter` is the running total after the step, not the
    // change it makes. Both expectations are checked after each delivery, and the trace names the
    // step that failed.
    void Walk(std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.enter ? "enter " : "exit ") + s.trigger + " by " + std::to_string(s.persona));
            if (s.enter) Deliver(std::make_shared<M::OnTriggerEnter>(Key(s.trigger), s.persona));
            else Deliver(std::make_shared<M::OnTriggerExit>(Key(s.trigger), s.persona));
            EXPECT_EQ(regions->get_Counter()->get_Value(), s.counter);
            EXPECT_EQ(Police().allowNewPursuitsAndCops, s.allowed);
        }
    }
};

TEST_F(CopRegionsTest, PursuitsStayForbiddenUntilTheCarHasLeftTheLastOfOverlappingRegions) {
    auto run = RunAlone(regions);
    EXPECT_TRUE(run->get_IsRunning());
    // Two entries raise the count to 1 and 2. The first exit brings it back to 1, where the ban
    // must hold, and the second to 0, which lifts it. The remaining steps change neither the count
    // nor the permission.
    Walk({
        {true, "regions.a", 1, 1, false},
        {true, "regions.b", 1, 2, false},
        {false, "regions.a", 1, 1, false},
        {false, "regions.b", 1, 0, true},
        {true, "regions.a", 2, 0, true},        // another player's car
        {true, "triggers.plain", 1, 0, true},   // not a cop region
        {true, "triggers.unknown", 1, 0, true},  // no record at all
        {false, "triggers.plain", 1, 0, true},
    });
    EXPECT_TRUE(run->get_IsRunning()) << "it never ends by itself";
}

TEST_F(CopRegionsTest, AnExitWithoutEntryLeavesTheCountBelowZeroAndAllowsNothing) {
    RunAlone(regions);
    // The ban is set by hand, since no entry has happened yet. Otherwise the first step could not
    // show that an exit to -1 fails to lift it.
    Police().allowNewPursuitsAndCops = false;
    // A count of 0 is not enough to allow pursuits: the entry that goes from -1 to 0 forbids them
    // all the same. Permission comes with an exit that lands exactly on 0, and this sequence has
    // none.
    Walk({
        {false, "regions.a", 1, -1, false},
        {true, "regions.a", 1, 0, false},  // every entry forbids
        {false, "regions.a", 1, -1, false},
    });
}

TEST_F(CopRegionsTest, CancellingKeepsTheCountAndTheBanAndAnotherRunContinuesFromIt) {
    auto run = RunAlone(regions);
    Walk({{true, "regions.a", 1, 1, false}});
    // Stopping resets neither the counter nor the engine's permission, so the player remains under
    // the ban between the runs.
    run->Stop();
    Walk({{false, "regions.a", 1, 1, false}});  // no longer listening
    RunAlone(regions);
    // The second run starts from the kept count of 1: entering b gives 2, leaving it gives 1, and
    // leaving a gives 0. The exit missed between the runs must therefore be delivered again before
    // the ban ends.
    Walk({{true, "regions.b", 1, 2, false}, {false, "regions.b", 1, 1, false}, {false, "regions.a", 1, 0, true}});
}

TEST_F(PursuitTest, SetOpponentStatusSetsOrClearsTheFlagOfAnyEntrantsDriver) {
    MakeEvent();
    Journal().enabled = true;
    auto remote = Enter(OpponentKind::RemoteHuman, 2, "Rival");
    gchost::HostOpponent& peer = Peer(remote->get_Opponent());
    auto set = std::make_shared<E::SetOpponentStatus>(event, remote, OpponentStatus::kOpponent_NotSpectatable, true);
    // The text is built from the driver's name, the flag's name and the value. The closing line
    // checked at the end of this test contains it too.
    EXPECT_EQ(set->ToString(), "SetStatus: Rival - kOpponent_NotSpectatable True");
    RunAlone(set);
    // 0x4000 is the bit that kOpponent_NotSpectatable sets in the driver's status word.
    EXPECT_EQ(peer.status & 0x4000u, 0x4000u);
    auto clear = std::make_shared<E::SetOpponentStatus>(event, remote, OpponentStatus::kOpponent_NotSpectatable, false);
    EXPECT_EQ(clear->ToString(), "SetStatus: Rival - kOpponent_NotSpectatable False");
    RunAlone(clear);
    EXPECT_EQ(peer.status & 0x4000u, 0u);
    // The earlier clear is dropped from the journal, so the count of 1 belongs to the repeated run
    // alone.
    Journal().Clear();
    RunAlone(clear);  // a flag that is not set is cleared anyway
    EXPECT_EQ(Journal().Count("ClearStatus"), 1u);
    EXPECT_FALSE(LinesWith({"CS: Closing activity SetStatus: Rival - kOpponent_NotSpectatable False"}).empty());
}

TEST_F(PursuitTest, TheBlinkAndTheScreenEffectReachTheEngineForAnyEntrant) {
    MakeEvent();
    auto remote = Enter(OpponentKind::RemoteHuman, 2);
    // The entrant is remote on purpose: unlike the heat and escalation steps, these effects are
    // not limited to the local player. The third activity takes no entrant at all.
    RunAlone({std::make_shared<E::HardwareBlinkingEffectEntrant>(event, remote, 0xff0066ffu, 3.8f, 0.4f),
              std::make_shared<E::HardwareBlinkingEffectEntrant>(event, remote, 0xffff0000u, 3.0f, 0.1f),
              C::PursuitVisualEffect::CreateDefault()});
    const auto& blinks = World().services.effects.blinks;
    ASSERT_EQ(blinks.size(), 2u);
    EXPECT_EQ(blinks[0].colour, 0xff0066ffu);
    // The two floats reach the engine in the order of the constructor's arguments, the larger one
    // first.
    EXPECT_EQ(blinks[0].a, 3.8f);
    EXPECT_EQ(blinks[0].b, 0.4f);
    EXPECT_EQ(blinks[1].colour, 0xffff0000u);
    EXPECT_EQ(World().services.effects.effects, std::vector<int32_t>{1});  // ENTER_COP_PURSUIT
}

}  // namespace
}  // namespace gamecore::testing
