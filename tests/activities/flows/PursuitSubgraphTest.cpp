// The pursuit phase of team-escape entrants, each subgraph run alone in a workflow instance
// over the reference host: the chase, the bust with and without a strike left, watching a
// team-mate, the respawn hand-shake between the player's machine and the copies, the ghost
// period, the count of "TeamEscape.AllBusted" and the finish from every state.

#include <algorithm>
#include <cstring>

#include "activities/components/EntrantFixture.h"
#include "activities/graphs/EntrantPursuitSubgraph.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/PursuitMessages.h"
#include "engine/Journal.h"
#include "gameplay/IScoringMethod.h"
#include "scoring/ScoringStates.h"
#include "types/Vector3.h"
#include "workflow/Signal.h"
#include "world/Services.h"
#include "world/Session.h"

namespace gamecore::testing {
namespace {

namespace M = GameCore::Messages;
using GameCore::FinishReason;
using GameCore::Activities::Entrant::Graphs::EntrantPursuitSubgraph;
using GameCore::Workflow::Signal;
using GameCore::Workflow::Activities::WaitAll;
using gchost::OpponentKind;
using States = std::vector<std::string>;

// Tested by Hidden as one bit of the peer's status, so the other status bits do not affect its
// answer.
constexpr uint32_t kNotSpectatable = 0x4000;
// Key of the flasher for another driver's bust. Its text has a placeholder that receives the
// driver's name, so the rival's bust reads "Rival busted", while the local player's own bust uses
// the plain "busted" record.
constexpr uint32_t kBustedPlayer = 0x994785e5;

// Fixture that holds the "TeamEscape.AllBusted" signal itself: the subgraphs run here without a
// runner that would declare the name for them. Most checks read the console trace through the
// static helpers, so clearing the console lines also resets what Entered, Completed and Executed
// report.
struct PursuitSubgraphTest : RaceTest {
    std::shared_ptr<Signal> allBusted;
    std::shared_ptr<GameCore::EntrantInfo> player, rival;
    std::vector<std::shared_ptr<WorkflowInstance>> instances;

    void SetUp() override {
        RaceTest::SetUp();
        // The name has to exist before a subgraph or a WaitAll uses it, so it is declared here and
        // not in the tests.
        allBusted = Signal::Declare(std::string("TeamEscape.AllBusted"));
        // Flasher records without time limits of their own: a flasher stays up until it is
        // taken down or the front end reports it ended.
        const std::pair<uint32_t, const char*> flashers[] = {{GameCore::TeamEscapeBustedFlasher::kRecordKey, "busted"},
                                                             {GameCore::RespawnFlasher::kRecordKey, "respawn"},
                                                             {kBustedPlayer, "{0} busted"}};
        // The record key is written in hexadecimal, but the uint32 attribute and the localization
        // hash are the same number in decimal. That shared number is what leads from the record to
        // its text, which Up later returns.
        for (const auto& [key, text] : flashers)
            Load(nlohmann::json::parse(R"({ "records": [ { "key": ")" + Hex(key) + R"(", "class": "fe_flashers", "attributes": [
                { "key": "0x4a8d4b7d", "type": "uint32", "value": )" + std::to_string(key) + R"( },
                { "key": "0xeefc8b0e", "type": "float", "value": -1.0 },
                { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] } ],
                "localization": { "hashes": { ")" + std::to_string(key) + R"(": ")" + text + R"(" } } })"));
    }
    // Takes things down in reverse order of use: the workflow instances go first, then the
    // entrants, then the signal they counted on, and the base fixture last.
    void TearDown() override {
        instances.clear();
        player = rival = nullptr;
        // A name that is still declared cannot be declared again, so without this the next test's
        // SetUp would fail.
        Signal::Undeclare(allBusted);
        allBusted = nullptr;
        RaceTest::TearDown();
    }

    /// A team escape scored and watched by its own classes, with the strike limit, 1 s of
    /// spectating, 2 s as a ghost, heat 3 and a respawn speed factor of 0.5 in its record;
    /// the local player 5 "Player" and the other player 6 "Rival" take part.
    void MakeEscape(int32_t strikes) {
        // The extra attributes start with a comma because they continue the attribute list that
        // MakeRace has begun. The strike limit is spliced in as text: MakeEscape(0) leaves no
        // strike to take, MakeEscape(1) one for both entrants together.
        MakeRace("GameCore.Scoring.TeamEscapeScoringMethod", "GameCore.Routing.P2PRoutingMethod", R"(,
            { "key": "0x6c700e8e", "type": "stringkey", "value": "GameCore.Spectate.TeamEscapeSpectateMethod" },
            { "key": "0x28cbf1c0", "type": "int32", "value": )" + std::to_string(strikes) + R"( },
            { "key": "0xe9cc1dd3", "type": "float", "value": 1.0 },
            { "key": "0xa4f8ec09", "type": "float", "value": 2.0 },
            { "key": "0x6d075c5d", "type": "int32", "value": 3 },
            { "key": "0x8585a652", "type": "float", "value": 0.5 })");
        player = Racer(OpponentKind::LocalHuman, 5, "Player");
        rival = Racer(OpponentKind::RemoteHuman, 6, "Rival");
    }
    /// The entrant's subgraph, started alone in a workflow instance of its own.
    std::shared_ptr<EntrantPursuitSubgraph> Start(const std::shared_ptr<GameCore::EntrantInfo>& entrant) {
        // RunAlone already runs the subgraph up to its first wait, so the chase has been entered
        // when this returns and no frame is needed. The instance is kept in the fixture until
        // TearDown, since the caller gets just the subgraph.
        auto subgraph = std::make_shared<EntrantPursuitSubgraph>(event, entrant);
        instances.push_back(RunAlone(subgraph));
        return subgraph;
    }
    /// Posts the message on the gameplay port and plays one frame.
    void Send(const std::shared_ptr<GameCore::Message>& message, float seconds = 0.1f) {
        // The frame both delivers the message and moves the timers on, by 0.1 s unless told
        // otherwise. Tests that measure the spectate or ghost time pass their own length.
        GameCore::Messenger::Post(message, GameCore::Ports::get_Gameplay());
        Frame(seconds);
    }
    /// The states that the driver's subgraph has entered, in order.
    static States Entered(const std::string& driver) {
        // Reads the transition lines of the trace. A line ending in "is transitioning from
        // inpursuit to busted" yields "busted": the text after the last " to ", whose four
        // characters are skipped. The trailing space of the prefix and the driver's name keep the
        // two entrants' lines apart.
        const std::string prefix = "CS: Stategraph OpponentPursuitSubgraph: " + driver + " is transitioning from ";
        States states;
        for (const std::string& line : Console().lines)
            if (line.rfind(prefix, 0) == 0) states.push_back(line.substr(line.rfind(" to ") + 4));
        return states;
    }
    static bool Completed(const std::string& driver) {
        return !LinesWith({"CS: Stategraph OpponentPursuitSubgraph: " + driver + " is complete"}).empty();
    }
    /// The components and signal steps executed from the console line `from` on, by their
    /// text forms (states, sequences and transitions left out).
    static States Executed(size_t from = 0) {
        // Filters by the start of the activity's text. Component names are cut to what follows the
        // last dot, so a long "GameCore.Activities" name becomes "EnableGhosting", for example. Of
        // the general workflow activities just the two signal steps pass, because their order
        // against the components matters to the tests.
        const std::string prefix = "CS: Executing activity ";
        const std::vector<std::string>& lines = Console().lines;
        States names;
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) != 0) continue;
            const std::string name = lines[i].substr(prefix.size());
            // The text form of a warp carries more after the colon, so it is reduced to a fixed
            // name that can be compared.
            if (name.rfind("WarpTo:", 0) == 0) names.emplace_back("WarpTo");
            else if (name.rfind("GameCore.Activities.", 0) == 0 || name.rfind("GameCore.Workflow.Activities.SetSignal", 0) == 0 ||
                     name.rfind("GameCore.Workflow.Activities.UnSetSignal", 0) == 0)
                names.push_back(name.substr(name.rfind('.') + 1));
        }
        return names;
    }
    /// The two persona ids of each respawn record sent to the other machines.
    static std::vector<std::pair<int64_t, int64_t>> RespawnsSent() {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& record : gchost::TheWorld().net.sent) {
            // A record is 8 leading bytes and two 8-byte ids, 8 + 2 * 8 = 24. One of another size
            // fails the test and is then skipped, so the copy below cannot read past its end.
            EXPECT_EQ(record.size(), 24u) << "port, kind and two persona ids";
            if (record.size() != 24u) continue;
            int64_t fields[2];
            // Copied bytewise because the record is a plain byte buffer with no promise of
            // alignment for 64-bit reads. The first id is the player who respawns, the second the
            // team-mate named, or 0 for none.
            std::memcpy(fields, record.data() + 8, sizeof fields);
            out.emplace_back(fields[0], fields[1]);
        }
        return out;
    }
    static bool Hidden(const GameCore::EntrantInfo& entrant) { return (Peer(entrant.get_Opponent()).status & kNotSpectatable) != 0; }
    static int32_t Strikes(const GameCore::EntrantInfo& entrant) {
        // Relies on the scoring method chosen in MakeEscape, which gives the entrants a
        // team-escape state; the result of the cast is used without a check.
        return gamecore::As<GameCore::Scoring::TeamEscapeScoringState>(entrant.get_ScoringState())->get_Strikes();
    }
    static GameCore::FlasherManager& Flashers() { return *GameCore::FlasherManager::get_Instance(); }
    /// The texts of the flashers up or waiting to be, head first (not those taken down).
    static States Up() {
        States texts;
        // The queue can still hold flashers that were cancelled and wait for the front end's
        // answer, so membership alone does not mean that a flasher is up.
        for (const auto& flasher : Flashers().get_Queue())
            if (flasher->get_Status() == eFlasherStatus::eIdle || flasher->get_Status() == eFlasherStatus::eRunning)
                texts.push_back(flasher->get_Text());
        return texts;
    }
    int32_t Count() const { return allBusted->get_Count(); }
};

TEST_F(PursuitSubgraphTest, TheChaseFollowsOnlyTheEntrantsOwnMessagesAndTheLocalPlayerDrivesThePolice) {
    MakeEscape(2);
    Start(player);
    Start(rival);
    auto& police = gchost::TheWorld().services.police;
    // Two subgraphs were started but there is one launch: the rival's copy on this machine leaves
    // the police alone.
    EXPECT_EQ(police.launches, 1);
    EXPECT_EQ(police.launchLevel, 3) << "the event's heat";
    EXPECT_EQ(police.reinitiations, 1) << "on entering the chase";
    EXPECT_EQ(Peer(player->get_Opponent()).behaviors.size(), 1u);
    EXPECT_TRUE(Peer(rival->get_Opponent()).behaviors.empty());

    // Trace for the player: the first evasion is dropped, then cooldown, engaged, cooldown and
    // evaded lead through cooldown, inpursuit and cooldown to eluded. The last cooldown is dropped
    // again. The rival reacts to its single message and stays in cooldown.
    Send(std::make_shared<M::OnPursuitEvaded>(5));     // not awaited while chased
    Send(std::make_shared<M::OnPursuitCooldown>(6));   // the rival's
    Send(std::make_shared<M::OnPursuitCooldown>(5));
    Send(std::make_shared<M::OnPursuitEngaged>(5));
    Send(std::make_shared<M::OnPursuitCooldown>(5));
    Send(std::make_shared<M::OnPursuitEvaded>(5));
    Send(std::make_shared<M::OnPursuitCooldown>(5));   // not awaited once eluded
    // A trespass request is not enough to end the rest, so the player is still eluded in the check
    // below.
    Send(std::make_shared<M::OnPursuitRequested>(PursuitInstigator::kInstigator_Trespass));
    EXPECT_EQ(Entered("Player"), (States{"inpursuit", "cooldown", "inpursuit", "cooldown", "eluded"}));
    EXPECT_EQ(Entered("Rival"), (States{"inpursuit", "cooldown"}));

    // A forced or collision request for any car ends every eluded entrant's rest.
    Send(std::make_shared<M::OnPursuitEvaded>(6));
    Send(std::make_shared<M::OnPursuitRequested>(PursuitInstigator::kInstigator_Collision));
    EXPECT_EQ(Entered("Player"), (States{"inpursuit", "cooldown", "inpursuit", "cooldown", "eluded", "inpursuit"}));
    EXPECT_EQ(Entered("Rival"), (States{"inpursuit", "cooldown", "eluded", "inpursuit"}));
    // The three are the start, the return from cooldown and the return from eluded. The rival's
    // two entries add nothing.
    EXPECT_EQ(police.reinitiations, 3) << "the local player's entries into the chase only";
    EXPECT_EQ(police.launches, 1);

    EXPECT_EQ(Count(), 0);
    // The finish is written straight into the scoring state, with no message. The subgraph notices
    // it on the next frame, from the middle of a chase.
    State(*player).set_FinishReason(FinishReason::kReason_TimeLimitExpired);
    Frame();
    EXPECT_EQ(Entered("Player").back(), "done");
    EXPECT_TRUE(Completed("Player"));
    EXPECT_FALSE(Completed("Rival"));
    EXPECT_EQ(Count(), 1) << "a finished entrant counts";
    EXPECT_TRUE(Hidden(*player));
    EXPECT_TRUE(Peer(player->get_Opponent()).behaviors.empty()) << "the pursuit behaviour released";
}

TEST_F(PursuitSubgraphTest, AnEntrantFinishedBeforeItStartsPassesToPostAndCompletesInTheSameRun) {
    MakeEscape(2);
    // Two different reasons, set before the start, show that the path does not depend on which one
    // it is. No frame is played below, so everything must happen inside RunAlone.
    State(*player).set_FinishReason(FinishReason::kReason_TimeLimitExpired);
    State(*rival).set_FinishReason(FinishReason::kReason_Busted);
    Start(player);
    Start(rival);

    for (const char* driver : {"Player", "Rival"}) {
        EXPECT_EQ(Entered(driver), (States{"inpursuit", "post", "done"})) << driver;
        EXPECT_TRUE(Completed(driver)) << driver;
    }
    EXPECT_EQ(gchost::TheWorld().services.police.reinitiations, 1) << "the local player still entered the chase";
    EXPECT_EQ(Count(), 2) << "each finished entrant counts once";
}

TEST_F(PursuitSubgraphTest, ABustWithoutAStrikeLeftFinishesTheEntrantAsBusted) {
    MakeEscape(0);
    Start(player);
    Start(rival);
    // With a limit of 0 no strike can be taken, so busted leads to post instead of spectate, and
    // the whole way to done fits in one frame.
    Send(std::make_shared<M::OnPursuitBusted>(6));
    EXPECT_EQ(Entered("Player"), States{"inpursuit"}) << "another entrant's bust";
    EXPECT_EQ(Entered("Rival"), (States{"inpursuit", "busted", "post", "done"}));
    EXPECT_EQ(State(*rival).get_FinishReason(), FinishReason::kReason_Busted);
    EXPECT_EQ(Strikes(*rival), 0);
    EXPECT_EQ(Count(), 1) << "counted up by busted, down on leaving it, up by post";
    EXPECT_TRUE(Hidden(*rival));
}

TEST_F(PursuitSubgraphTest, TheStrikePoolIsSharedAndTheBarrierReleasesWhenEveryEntrantCounts) {
    MakeEscape(1);
    auto waiters = std::make_shared<GameCore::Workflow::Activities::Sequence>();
    // Building a WaitAll registers a waiter on the signal, so two of them stand for the two
    // entrants and the barrier needs a count of 2. Run in sequence, both let go in the same run
    // once that count is reached.
    for (int i = 0; i < 2; ++i) waiters->get_Children().push_back(std::make_shared<WaitAll>(std::string("TeamEscape.AllBusted")));
    Start(player);
    Start(rival);
    auto waiting = RunAlone(waiters);

    // The rival takes the pool's single strike and goes to watch, which leaves the count at 1 of
    // 2. The player's bust then finds the pool empty and brings the count to 2, although the
    // player itself has no strike.
    Send(std::make_shared<M::OnPursuitBusted>(6));
    EXPECT_EQ(Entered("Rival"), (States{"inpursuit", "busted", "spectate"}));
    EXPECT_EQ(Strikes(*rival), 1);
    EXPECT_EQ(State(*rival).get_FinishReason(), FinishReason::kReason_Unknown) << "a strike leaves the reason alone";
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(waiting->get_IsRunning());

    Send(std::make_shared<M::OnPursuitBusted>(5));
    EXPECT_EQ(Entered("Player"), (States{"inpursuit", "busted", "post", "done"})) << "the pool's one strike is taken";
    EXPECT_EQ(State(*player).get_FinishReason(), FinishReason::kReason_Busted);
    EXPECT_EQ(Strikes(*player), 0);
    EXPECT_FALSE(waiting->get_IsRunning()) << "one watching, one busted: every entrant counts at once";
}

TEST_F(PursuitSubgraphTest, TheLocalPlayerWatchesATeamMateThenRespawnsAtItsCarAsAGhostAndRejoinsTheChase) {
    MakeEscape(2);
    // A place, direction and speed unlike the defaults, so that the later comparison can tell a
    // real warp from a car that was never moved.
    Car(*rival).position = {10.0f, 20.0f, 30.0f};
    Car(*rival).direction = {0.0f, 1.0f, 0.0f};
    Car(*rival).speed = 40.0f;
    auto subgraph = Start(player);
    gchost::HostHud& hud = *World().session.huds.back();
    auto& camera = gchost::TheWorld().services.camera;
    auto& ghosting = World().session.bridge.ghosting;

    Send(std::make_shared<M::OnPursuitBusted>(5));
    EXPECT_EQ(Entered("Player"), (States{"inpursuit", "busted", "spectate"}));
    EXPECT_EQ(Strikes(*player), 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(Hidden(*player));
    EXPECT_EQ(Car(*player).control, gchost::ControlOverride::kStop);
    EXPECT_EQ(hud.gadgetCalls, (std::vector<std::pair<std::string, bool>>{{"TeamEscapePursuitBarGadget", false}}));
    EXPECT_EQ(hud.disposed, std::vector<std::string>{"TeamEscapePursuitBarGadget"});
    EXPECT_EQ(Up(), States{"busted"});
    EXPECT_TRUE(camera.presets.empty()) << "the spectate camera waits for the busted message";

    // Nothing more happens until the busted message is dismissed; the spectate time runs
    // from then.
    Frame(2.0f);
    EXPECT_EQ(Entered("Player").back(), "spectate");
    const int32_t busted = subgraph->BustedFlasher->get_Id();
    Flashers().OnFlasherDismissed(busted);
    Frame();
    EXPECT_EQ(camera.presets, States{"QyActionSpectate"});
    EXPECT_EQ(Up(), States{"respawn"}) << "the busted message down, the respawn message up";
    Flashers().OnFlasherFinished(busted);  // the front end's answer to the cancel
    Frame();
    ASSERT_FALSE(World().session.flashers.showing.empty());
    EXPECT_FLOAT_EQ(World().session.flashers.showing.back().timer, 1000.0f) << "the spectate time in milliseconds";

    // Has to come before the spectate time ends. Without a target the respawn would name nobody
    // and use the respawn point the subgraph holds.
    event->get_SpectateMethod()->UpdateTarget(event);  // the engine asks whom to watch
    ASSERT_EQ(event->get_SpectateMethod()->get_Target(), rival);
    // Both logs are emptied so that the checks below see just the respawn: Entered starts again
    // from an empty list and the first executed step is that of the exit.
    gchost::TheWorld().net.sent.clear();
    Console().lines.clear();
    // The first 0.6 s leaves the 1 s unfinished; the second brings the total past it and the exit
    // runs.
    Frame(0.6f);
    EXPECT_EQ(Entered("Player"), States{}) << "the spectate time is not over";
    Frame(0.6f);
    EXPECT_EQ(Entered("Player"), States{"ghost"});

    // The team-mate is recorded first, the message names it, the car is put at its place.
    const States order = Executed();
    ASSERT_GE(order.size(), 8u);
    // The order matters: the target's position and speed must be known before the message names it
    // and before the car is warped. Steps after the eighth are not compared here, and the size
    // check above keeps the range valid.
    EXPECT_EQ(States(order.begin(), order.begin() + 8),
              (States{"GetSpectateTargetPosition", "EnableGhosting", "SendRespawnMessage", "OverrideVehicleControl", "HideFlasher",
                      "WarpTo", "UnSetSignal", "CopyRoutingState"}));
    EXPECT_EQ(subgraph->SpectatePersona->get_Value(), 6);
    EXPECT_EQ(RespawnsSent(), (std::vector<std::pair<int64_t, int64_t>>{{5, 6}})) << "the team-mate at whose car it respawns";
    EXPECT_EQ(Car(*player).position, Car(*rival).position);
    EXPECT_EQ(Car(*player).direction, Car(*rival).direction);
    // 40 from the rival's car times the factor 0.5 gives 20.
    EXPECT_FLOAT_EQ(Car(*player).speed, 20.0f) << "the team-mate's speed times the event's factor";
    EXPECT_EQ(Car(*player).control, gchost::ControlOverride::kNone);
    EXPECT_EQ(Car(*player).tyreRepairs, 1);
    EXPECT_EQ(ghosting, (std::vector<std::pair<bool, float>>{{true, 2.0f}}));
    EXPECT_FALSE(Peer(player->get_Opponent()).collisions);
    EXPECT_EQ(camera.presets, (States{"QyActionSpectate", "QyActionDrive"}));
    EXPECT_EQ(Up(), States{}) << "the respawn message is down";
    EXPECT_FALSE(Hidden(*player));
    EXPECT_EQ(Count(), 0);

    // A bust while a ghost changes nothing; the ghost time ends in the chase.
    Send(std::make_shared<M::OnPursuitBusted>(5), 1.0f);
    Frame(1.1f);
    EXPECT_EQ(Entered("Player"), (States{"ghost", "inpursuit"}));
    EXPECT_EQ(hud.gadgetCalls.back(), (std::pair<std::string, bool>{"TeamEscapePursuitBarGadget", true}));
    EXPECT_EQ(ghosting.back(), (std::pair<bool, float>{false, 0.0f}));
    EXPECT_TRUE(Peer(player->get_Opponent()).collisions);
    EXPECT_EQ(gchost::TheWorld().services.police.reinitiations, 2);
    EXPECT_EQ(Strikes(*player), 1);
}

TEST_F(PursuitSubgraphTest, AnotherPlayersCopyWatchesUntilThatPlayersRespawnMessageAndRespawnsAtTheNamedTeamMate) {
    MakeEscape(2);
    auto subgraph = Start(rival);
    Send(std::make_shared<M::OnPursuitBusted>(6));
    EXPECT_EQ(Entered("Rival"), (States{"inpursuit", "busted", "spectate"}));
    EXPECT_EQ(Car(*rival).control, gchost::ControlOverride::kStop);
    EXPECT_EQ(Up(), States{"Rival busted"});
    EXPECT_EQ(Count(), 1);

    // Five times the spectate time passes without effect, because a copy leaves this state on the
    // owner's message. The first id of that message must match the entrant, so the one for 7 is
    // ignored.
    Frame(5.0f);  // no timer of its own
    Send(std::make_shared<M::OnRespawn>(7, 5));  // another player's respawn
    EXPECT_EQ(Entered("Rival").back(), "spectate");
    Send(std::make_shared<M::OnRespawn>(6, 5));
    EXPECT_EQ(Entered("Rival").back(), "ghost");
    // The copy stores the team-mate from the message, though it does not move the car; the
    // position stays at its default.
    EXPECT_EQ(subgraph->SpectatePersona->get_Value(), 5);
    EXPECT_EQ(Car(*rival).control, gchost::ControlOverride::kNone);
    EXPECT_FALSE(Hidden(*rival));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Car(*rival).position, (std::array<float, 3>{0.0f, 0.0f, 0.0f})) << "no warp for a copy";
    EXPECT_TRUE(World().session.bridge.ghosting.empty());
    EXPECT_TRUE(Peer(rival->get_Opponent()).collisions);
    EXPECT_TRUE(gchost::TheWorld().net.sent.empty()) << "only the player's own machine sends";

    // The ghost time does run locally on a copy: 2.1 s is past the 2 s of the record, and no
    // further message is needed.
    Frame(2.1f);
    EXPECT_EQ(Entered("Rival").back(), "inpursuit");
    EXPECT_EQ(gchost::TheWorld().services.police.reinitiations, 0);
}

TEST_F(PursuitSubgraphTest, AFinishWhileWatchingEndsTheCycleAfterTheWholeExit) {
    MakeEscape(2);
    auto mine = Start(player);
    Start(rival);
    Send(std::make_shared<M::OnPursuitBusted>(5));
    Send(std::make_shared<M::OnPursuitBusted>(6));
    EXPECT_EQ(Count(), 2);

    // The player's finish takes effect once the busted message is dismissed.
    State(*player).set_FinishReason(FinishReason::kReason_TimeLimitExpired);
    Frame();
    EXPECT_EQ(Entered("Player").back(), "spectate");
    gchost::TheWorld().net.sent.clear();
    // An index is taken instead of clearing the lines, because Entered below still needs the
    // states from the start.
    const size_t mark = Console().lines.size();
    Flashers().OnFlasherDismissed(mine->BustedFlasher->get_Id());
    Frame();
    const States steps = Executed(mark);
    // Gives the position of a step's first occurrence; a name that was not executed gives the
    // number of steps.
    const auto at = [&steps](const char* name) { return std::find(steps.begin(), steps.end(), name) - steps.begin(); };
    // The count goes from 2 to 3 and back to 2, so it does not dip while the player changes from
    // watching to finished.
    EXPECT_LT(at("SetSignal"), at("UnSetSignal")) << "post counts up before the exit's last step counts down";
    EXPECT_EQ(Entered("Player"), (States{"inpursuit", "busted", "spectate", "post", "done"}));
    EXPECT_EQ(RespawnsSent(), (std::vector<std::pair<int64_t, int64_t>>{{5, 0}})) << "the exit still sends, naming no one watched";
    EXPECT_EQ(Up(), States{"Rival busted"}) << "the respawn message is down";

    // The rival's busted message was never dismissed, yet the next frame finishes it: a copy does
    // not wait for the message as the player's own subgraph does.
    State(*rival).set_FinishReason(FinishReason::kReason_Busted);
    Frame();
    EXPECT_EQ(Entered("Rival"), (States{"inpursuit", "busted", "spectate", "post", "done"}));
    EXPECT_EQ(Count(), 2) << "each finished entrant counts once, after its watching is counted down";
    EXPECT_TRUE(Hidden(*player) && Hidden(*rival));
}

TEST_F(PursuitSubgraphTest, WithNoTeamMateWatchedThePlayerRespawnsAtTheRespawnPointItHolds) {
    MakeEscape(2);
    // Built by hand instead of through Start, so that stale values can be put into the variables
    // before the body exists.
    auto subgraph = std::make_shared<EntrantPursuitSubgraph>(event, player);
    subgraph->SpectatePersona->set_Value(6);
    subgraph->RespawnSpeed->set_Value(9.0f);
    auto instance = RunAlone(subgraph);
    EXPECT_EQ(subgraph->SpectatePersona->get_Value(), 0) << "building the body clears the variables";
    EXPECT_EQ(subgraph->RespawnPosition->get_Value(), nullptr);
    EXPECT_EQ(subgraph->RespawnSpeed->get_Value(), 0.0f);

    // What the enclosing graph writes for the last checkpoint passed.
    subgraph->RespawnPosition->set_Value(std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f));
    subgraph->RespawnDirection->set_Value(std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, -1.0f));
    Send(std::make_shared<M::OnPursuitBusted>(5));
    Flashers().OnFlasherDismissed(subgraph->BustedFlasher->get_Id());
    Frame();
    Frame(1.1f);  // the engine never asked whom to watch
    EXPECT_EQ(Entered("Player"), (States{"inpursuit", "busted", "spectate", "ghost"}));
    EXPECT_EQ(Car(*player).position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Car(*player).direction, (std::array<float, 3>{0.0f, 0.0f, -1.0f}));
    EXPECT_FLOAT_EQ(Car(*player).speed, 0.0f);
    EXPECT_EQ(RespawnsSent(), (std::vector<std::pair<int64_t, int64_t>>{{5, 0}}));
    EXPECT_TRUE(instance->get_IsRunning()) << "a respawn without a team-mate does not stop the event";
    EXPECT_TRUE(LinesWith({"Workflow Instance Faulted"}).empty());
}

}  // namespace
}  // namespace gamecore::testing
