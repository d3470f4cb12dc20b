// A busted team-escape player's way back: the strike gate, the spectated team mate, the
// respawn hand-shake between machines, the respawned car, and the last checkpoint kept as
// the fallback place.

#include <cstring>

#include "activities/components/EntrantFixture.h"
#include "activities/components/Respawn.h"
#include "activities/components/WatchCamera.h"
#include "activities/components/Strikes.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/TriggerMessages.h"
#include "gameplay/IScoringMethod.h"
#include "gameplay/RoutingState.h"
#include "scoring/RoutingStates.h"
#include "scoring/ScoringStates.h"
#include "types/OpponentStatus.h"
#include "types/Vectors.h"
#include "workflow/Arguments.h"
#include "world/Services.h"
#include "world/Session.h"

namespace gamecore::testing {
namespace {

namespace E = GameCore::Activities::Entrant::Components;
namespace V = GameCore::Activities::Event::Components;
namespace M = GameCore::Messages;
namespace W = GameCore::Workflow;
using gchost::OpponentKind;
using Point = std::array<float, 3>;
using VectorVariable = W::Variable<std::shared_ptr<UMath::Vector3>>;

/// The simulation-space place of a stored render position.
Point SimOf(float x, float y, float z) { return {-x, z, y}; }
// Dereferences the pointer without a test, so a caller whose vector may still be unset checks it
// for null first.
Point PointOf(const std::shared_ptr<UMath::Vector3>& v) { return {v->get_x(), v->get_y(), v->get_z()}; }

/// A team escape "events.race" over the checkpoints a, b, c; more event attributes follow.
struct TeamEscapeStepTest : RaceTest {
    void TeamEscape(const std::string& extra = "") {
        MakeRace("GameCore.Scoring.TeamEscapeScoringMethod", "GameCore.Routing.P2PRoutingMethod", extra);
    }
    // The result is dereferenced at once, so the entrant must have a team-escape scoring state.
    // Racer() provides one in these races; a driver joined through Enter() has none.
    static GameCore::Scoring::TeamEscapeScoringState& Escape(const GameCore::EntrantInfo& entrant) {
        return *gamecore::As<GameCore::Scoring::TeamEscapeScoringState>(entrant.get_ScoringState());
    }
    static std::string StrikeLimit(int32_t limit) {
        // The leading comma lets the text be appended to the event's attribute list, directly or
        // joined with other attributes.
        return R"(, { "key": "0x28cbf1c0", "type": "int32", "value": )" + std::to_string(limit) + " }";
    }
    /// Entrants 1 (the local player), 2 and 3 with the strikes taken.
    std::vector<std::shared_ptr<GameCore::EntrantInfo>> WithStrikes(std::initializer_list<int32_t> strikes) {
        std::vector<std::shared_ptr<GameCore::EntrantInfo>> entrants;
        int64_t persona = 0;
        for (int32_t count : strikes) {
            // Raised before use, so the first entrant has persona 1 and is the local player: {2,
            // 1, 0} gives personas 1, 2 and 3 with 2, 1 and 0 strikes.
            ++persona;
            entrants.push_back(Racer(persona == 1 ? OpponentKind::LocalHuman : OpponentKind::RemoteHuman, persona));
            Escape(*entrants.back()).set_Strikes(count);
        }
        return entrants;
    }
    // Reads the strikes in entrant order through Escape(), so it cannot be used once an entrant
    // without that scoring state has joined the event.
    std::vector<int32_t> Strikes() const {
        std::vector<int32_t> out;
        for (const auto& entrant : event->get_Entrants()) out.push_back(Escape(*entrant).get_Strikes());
        return out;
    }
    std::shared_ptr<WorkflowInstance> WaitForStrike(const std::shared_ptr<GameCore::EntrantInfo>& entrant) {
        // The returned instance is the answer: one that has ended took a strike, one still running
        // was refused.
        return RunAlone(std::make_shared<E::WaitForAvailableStrike>(event, entrant, GameCore::Ports::get_Gameplay()));
    }
};

TEST_F(TeamEscapeStepTest, ABustedEntrantTakesAStrikeWhileTheTeamHasOneLeft) {
    TeamEscape(StrikeLimit(3));
    // The limit applies to the team's sum, not to one player: 1 + 0 + 1 is 2, below 3, so the
    // second entrant may take a strike. The sum is then 3 and the next request is refused.
    auto entrants = WithStrikes({1, 0, 1});
    auto instance = WaitForStrike(entrants[1]);
    EXPECT_FALSE(instance->get_IsRunning()) << "ends within its own run";
    // The strike is booked on the entrant that asked, and the others keep theirs.
    EXPECT_EQ(Strikes(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_TRUE(WaitForStrike(entrants[0])->get_IsRunning()) << "that was the last strike";
    EXPECT_EQ(Strikes(), (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(TeamEscapeStepTest, WithoutAFreeStrikeTheGateStaysOpenWhateverFollows) {
    TeamEscape(StrikeLimit(3));
    // 2 + 1 + 0 already equals the limit of 3, so the third entrant is refused although it has
    // taken no strike itself.
    auto entrants = WithStrikes({2, 1, 0});
    auto instance = WaitForStrike(entrants[2]);
    Deliver(std::make_shared<M::OnFinalStrike>());
    EXPECT_TRUE(instance->get_IsRunning());
    EXPECT_EQ(Strikes(), (std::vector<int32_t>{2, 1, 0}));

    // The sum falls to 1, well under the limit, but the wait keeps running: the choice is made
    // when the activity starts, and a later message does not repeat it.
    Escape(*entrants[0]).set_Strikes(0);  // a strike given back later does not reopen the choice
    Deliver(std::make_shared<M::OnFinalStrike>());
    EXPECT_TRUE(instance->get_IsRunning());

    event->ResetStrikeLimit();  // sudden death: no strike at all
    // A new run is used because the old one would stay open anyway. The sum is 1 here, so the
    // refusal comes from the reset limit.
    EXPECT_TRUE(WaitForStrike(entrants[1])->get_IsRunning());
    EXPECT_EQ(Strikes(), (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(TeamEscapeStepTest, AnEventWithoutAStrikeLimitGrantsNoStrike) {
    TeamEscape();
    auto entrants = WithStrikes({0, 0});
    // The sum is 0 and still no strike is granted: a missing limit means none, not an unlimited
    // number.
    EXPECT_TRUE(WaitForStrike(entrants[0])->get_IsRunning());
    EXPECT_EQ(Strikes(), (std::vector<int32_t>{0, 0}));
}

TEST_F(TeamEscapeStepTest, AnEntrantWithoutATeamEscapeStateCountsNoStrikesAndTakesNone) {
    TeamEscape(StrikeLimit(2));
    auto entrants = WithStrikes({1, 0});
    // Enter() is used instead of Racer() to get a driver without a scoring state. The sum is 1
    // against a limit of 2, so a strike is free and the refusal is due to the missing state.
    auto other = Enter(OpponentKind::RemoteHuman, 9);  // no scoring state at all
    EXPECT_TRUE(WaitForStrike(other)->get_IsRunning());
    EXPECT_FALSE(WaitForStrike(entrants[1])->get_IsRunning()) << "the entrant without a state counts 0";
}

// ---- The spectated team mate ----

struct SpectateStepTest : TeamEscapeStepTest {
    // The four variables receive the reader's outputs. They belong to the fixture, so a test can
    // look at them after the activity has ended.
    std::shared_ptr<W::Variable<int64_t>> persona = std::make_shared<W::Variable<int64_t>>();
    std::shared_ptr<VectorVariable> position = std::make_shared<VectorVariable>();
    std::shared_ptr<VectorVariable> direction = std::make_shared<VectorVariable>();
    std::shared_ptr<W::Variable<float>> speed = std::make_shared<W::Variable<float>>();
    std::shared_ptr<GameCore::EntrantInfo> player, mate;

    /// The local player (1) at 40 % of the course and a team mate (2) at 45 %, in a team
    /// escape watched through the team-escape spectate method.
    void Start(const std::string& extra = "", bool spectating = true) {
        // Without this attribute the event has no spectate method, which is the case that
        // `spectating` set to false is for.
        TeamEscape((spectating ? R"(, { "key": "0x6c700e8e", "type": "stringkey", "value": "GameCore.Spectate.TeamEscapeSpectateMethod" })"
                               : std::string()) + extra);
        player = Racer(OpponentKind::LocalHuman, 1);
        mate = Racer(OpponentKind::RemoteHuman, 2);
        Escape(*player).set_FractionCompleted(0.40f);
        Escape(*mate).set_FractionCompleted(0.45f);
        // Place, direction and speed are given values that differ from one another and from the
        // markers, so an output filled from the wrong source would show.
        Car(*mate).position = {5.0f, 6.0f, 7.0f};
        Car(*mate).direction = {1.0f, 0.0f, 0.0f};
        Car(*mate).speed = 30.0f;
    }
    std::shared_ptr<V::GetSpectateTargetPosition> Reader() {
        auto reader = std::make_shared<V::GetSpectateTargetPosition>(event);
        reader->set_PersonaId(std::make_shared<W::OutArgument<int64_t>>(persona));
        reader->set_Position(std::make_shared<W::OutArgument<std::shared_ptr<UMath::Vector3>>>(position));
        reader->set_Direction(std::make_shared<W::OutArgument<std::shared_ptr<UMath::Vector3>>>(direction));
        reader->set_Speed(std::make_shared<W::OutArgument<float>>(speed));
        // The markers -5 and -1 are values that the reader would not produce here. They are
        // renewed with every reader, while the two vectors are not: ExpectUntouched() holds only
        // if no earlier reader in the test has filled them.
        persona->set_Value(-5);
        speed->set_Value(-1.0f);
        return reader;
    }
    /// Whether the reader left every output as it was.
    void ExpectUntouched() const {
        EXPECT_EQ(persona->get_Value(), -5);
        EXPECT_EQ(position->get_Value(), nullptr);
        EXPECT_EQ(direction->get_Value(), nullptr);
        EXPECT_EQ(speed->get_Value(), -1.0f);
    }
    const std::shared_ptr<GameCore::ISpectateMethod>& Method() const { return event->get_SpectateMethod(); }
};

TEST_F(SpectateStepTest, TheRespawnTakesTheWatchedTeamMatesPersonaPlaceAndScaledSpeed) {
    // The factor is applied to the mate's speed: 30 times 0.5 gives the 15 checked below.
    Start(R"(, { "key": "0x8585a652", "type": "float", "value": 0.5 })");
    // The reader does not pick a target itself. It takes what the spectate method holds, so the
    // update must come first.
    Method()->UpdateTarget(event);
    ASSERT_EQ(Method()->get_Target(), mate);
    RunAlone(Reader());
    EXPECT_EQ(persona->get_Value(), 2);
    ASSERT_NE(position->get_Value(), nullptr);
    EXPECT_EQ(PointOf(position->get_Value()), (Point{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(PointOf(direction->get_Value()), (Point{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(speed->get_Value(), 15.0f);
}

TEST_F(SpectateStepTest, WithoutASpeedFactorTheRespawnIsAtRest) {
    // The event stores no speed factor, and that counts as 0, not 1: the mate's 30 becomes 0. The
    // marker -1 shows that the 0 was really written.
    Start();
    Method()->UpdateTarget(event);
    RunAlone(Reader());
    EXPECT_EQ(persona->get_Value(), 2);
    EXPECT_EQ(speed->get_Value(), 0.0f);
}

TEST_F(SpectateStepTest, NothingIsWrittenWithoutATeamMateToTakeThePlaceOf) {
    Start();
    RunAlone(Reader());  // no target chosen yet
    ExpectUntouched();

    // The flag must be set before the update, since the target is chosen there. It rules out the
    // only team mate, so the method falls back to the player.
    Peer(mate->get_Opponent()).status |= static_cast<uint32_t>(GameCore::OpponentStatus::kOpponent_NotSpectatable);
    Method()->UpdateTarget(event);
    ASSERT_EQ(Method()->get_Target(), player) << "the player watches itself";
    // A target exists this time, but it is the player itself. Copying from it would put the car
    // back where it already is, so it has to count as no target.
    RunAlone(Reader());
    ExpectUntouched();
}

TEST_F(SpectateStepTest, AnEventWithoutASpectateMethodWritesNothingButStillSetsTheCamera) {
    Start("", false);
    // Both steps run in one sequence, so the camera preset also proves that a reader with nothing
    // to read ends normally and lets the next step run.
    RunAlone({Reader(), std::make_shared<E::SetCamera>(event, player, "QyActionSpectate")});
    ExpectUntouched();
    EXPECT_EQ(World().services.camera.presets, std::vector<std::string>{"QyActionSpectate"});
}

TEST_F(SpectateStepTest, TheCameraStepClearsTheTargetForTheLocalPlayerOnly) {
    Start();
    Method()->UpdateTarget(event);
    // The mate is a remote player, and its step must touch neither the target nor the camera, both
    // of which belong to the player at this machine.
    RunAlone(std::make_shared<E::SetCamera>(event, mate, "QyActionSpectate"));
    EXPECT_EQ(Method()->get_Target(), mate);
    EXPECT_TRUE(World().services.camera.presets.empty());

    RunAlone(std::make_shared<E::SetCamera>(event, player, "QyActionDrive"));
    EXPECT_EQ(Method()->get_Target(), nullptr) << "the next update chooses afresh";
    EXPECT_EQ(World().services.camera.presets, std::vector<std::string>{"QyActionDrive"});
}

// ---- The hand-shake ----

/// The persona ids that the records sent to the other players carry (respawning player,
/// target), in order.
std::vector<std::pair<int64_t, int64_t>> SentRespawns() {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& record : gchost::TheWorld().net.sent) {
        // The size follows from the layout: 8 bytes for port and kind, then two 8-byte persona
        // ids, at offsets 8 and 16.
        EXPECT_EQ(record.size(), 24u) << "port, kind, then the two persona ids";
        // EXPECT_EQ does not leave the function, so a record of another size is skipped here
        // before the copies could read past its end.
        if (record.size() != 24u) continue;
        int64_t player = 0, target = 0;
        // The ids are copied bytewise because a byte buffer gives no promise about the alignment
        // of an int64_t.
        std::memcpy(&player, record.data() + 8, sizeof player);
        std::memcpy(&target, record.data() + 16, sizeof target);
        out.emplace_back(player, target);
    }
    return out;
}

TEST_F(TeamEscapeStepTest, OnlyTheLocalPlayersMachineNamesTheTeamMateAndNeverToItself) {
    TeamEscape();
    auto player = Racer(OpponentKind::LocalHuman, 1);
    // The artificial driver also runs on this machine, but sending is reserved for the local
    // human. Its step must add no record.
    auto bot = Racer(OpponentKind::LocalArtificial, 3);
    auto target = std::make_shared<W::Variable<int64_t>>(2);
    auto heard = std::make_shared<W::Variable<int64_t>>();
    // The wait is started before the message is sent. It would therefore hear the message if it
    // came back to this machine.
    auto own = RunAlone(std::make_shared<E::WaitForRespawnMessage>(event, player, GameCore::Ports::get_Gameplay(),
                                                                   std::make_shared<W::OutArgument<int64_t>>(heard)));
    auto input = std::make_shared<W::InArgument<int64_t>>(target);
    RunAlone({std::make_shared<E::SendRespawnMessage>(event, player, input), std::make_shared<E::SendRespawnMessage>(event, bot, input)});
    // The frame has to pass before the sent records are read and before the still running wait
    // means anything.
    Frame();
    // One record in all: respawning player 1, taking the place of team mate 2.
    EXPECT_EQ(SentRespawns(), (std::vector<std::pair<int64_t, int64_t>>{{1, 2}}));
    EXPECT_TRUE(own->get_IsRunning()) << "the sender's machine never hears its own message";
}

TEST_F(TeamEscapeStepTest, ACopyOfAPlayerTakesTheTargetFromThatPlayersMessageOnly) {
    TeamEscape();
    auto copy = Racer(OpponentKind::RemoteHuman, 4);
    auto target = std::make_shared<W::Variable<int64_t>>();
    auto wait = std::make_shared<E::WaitForRespawnMessage>(event, copy, GameCore::Ports::get_Gameplay(),
                                                           std::make_shared<W::OutArgument<int64_t>>(target));
    // The marker 77 is written before the run, so a wait that overwrote its output too early, or
    // from the wrong message, would be noticed.
    target->set_Value(77);
    auto instance = RunAlone(wait);
    // The first id is the respawning player, the second the target. Player 5 is not the one this
    // copy stands for, so the wait goes on and the output keeps 77.
    Deliver(std::make_shared<M::OnRespawn>(5, 2));
    EXPECT_TRUE(instance->get_IsRunning());
    EXPECT_EQ(target->get_Value(), 77);
    Deliver(std::make_shared<M::OnRespawn>(4, 2));
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(target->get_Value(), 2);
    Deliver(std::make_shared<M::OnRespawn>(4, 9));
    EXPECT_EQ(target->get_Value(), 2) << "the first message ends the wait";
}

// ---- The respawned entrant ----

struct RespawnStepTest : TeamEscapeStepTest {
    /// A routing state with the next index, unfinished.
    static std::shared_ptr<GameCore::RoutingState> Progress(int32_t nextIndex) {
        auto state = std::make_shared<GameCore::Routing::P2PRoutingState>();
        state->set_NextIndex(nextIndex);
        return state;
    }
    std::shared_ptr<WorkflowInstance> Copy(const std::shared_ptr<GameCore::EntrantInfo>& entrant, int64_t persona) {
        // The activity takes its persona through an argument, so the plain number is wrapped in a
        // variable of its own, separate for each call.
        auto input = std::make_shared<W::InArgument<int64_t>>(std::make_shared<W::Variable<int64_t>>(persona));
        return RunAlone(std::make_shared<E::CopyRoutingState>(event, entrant, input));
    }
};

TEST_F(RespawnStepTest, TheRespawnedEntrantTakesOverTheFirstMatchingEntrantsProgress) {
    TeamEscape();
    auto player = Racer(OpponentKind::LocalHuman, 1);
    auto first = Racer(OpponentKind::RemoteHuman, 2);
    // The two entrants share a persona but differ in progress, 3 and 4, so the result tells which
    // of them was used.
    auto second = Racer(OpponentKind::RemoteHuman, 2);  // the same persona, later in the list
    player->set_RoutingState(Progress(1));
    first->set_RoutingState(Progress(3));
    second->set_RoutingState(Progress(4));
    // The pointer is kept so that the test can tell an overwritten state from an exchanged one.
    // Anything that already holds the player's state must see the new index too.
    const auto own = player->get_RoutingState();
    Copy(player, 2);
    EXPECT_EQ(player->get_RoutingState(), own) << "copied into, not replaced";
    // The player's index goes from its own 1 to the first match's 3; a search that went on to the
    // last match would give 4.
    EXPECT_EQ(own->get_NextIndex(), 3);
}

TEST_F(RespawnStepTest, ARespawnWithoutARecordedTeamMateKeepsTheEntrantsOwnProgress) {
    TeamEscape();
    auto player = Racer(OpponentKind::LocalHuman, 1, "me");
    Racer(OpponentKind::RemoteHuman, 2)->set_RoutingState(Progress(3));
    player->set_RoutingState(Progress(1));
    // No entrant has persona -7. The mate with index 3 is there to show that the search does not
    // settle for just any entrant.
    auto instance = Copy(player, -7);
    EXPECT_EQ(player->get_RoutingState()->get_NextIndex(), 1);
    EXPECT_TRUE(LinesWith({"Workflow Instance Faulted"}).empty()) << "the event goes on";
    // The failure is reported once, with the wanted persona and the name of the entrant that keeps
    // its progress.
    EXPECT_EQ(LinesWith({"CopyRoutingState failed"}),
              std::vector<std::string>{"CopyRoutingState failed. Could not find entrant with personaId -7; me keeps its own progress"});
}

TEST_F(RespawnStepTest, GhostingIsTheEnginesForTheLocalPlayerAndCollisionsEveryonesToggle) {
    TeamEscape();
    auto player = Racer(OpponentKind::LocalHuman, 1);
    auto copy = Racer(OpponentKind::RemoteHuman, 2);
    // Both steps switch the collisions of their driver off, but only the local player's step
    // reaches the engine's ghosting, so the bridge holds one pair and not two.
    RunAlone({std::make_shared<E::EnableGhosting>(event, player, true, 4.0f), std::make_shared<E::EnableGhosting>(event, copy, true, 4.0f)});
    EXPECT_EQ(World().session.bridge.ghosting, (std::vector<std::pair<bool, float>>{{true, 4.0f}}));
    EXPECT_FALSE(Peer(player->get_Opponent()).collisions);
    EXPECT_FALSE(Peer(copy->get_Opponent()).collisions);

    // Switching ghosting off turns the collisions back on. The duration is left out, and the
    // engine still gets a call, with 0.0.
    RunAlone(std::make_shared<E::EnableGhosting>(event, player, false));
    EXPECT_EQ(World().session.bridge.ghosting.back(), (std::pair<bool, float>{false, 0.0f})) << "no duration given: 0.0";
    EXPECT_TRUE(Peer(player->get_Opponent()).collisions);
}

TEST_F(RespawnStepTest, TheCarIsWarpedToTheRespawnPlaceAndRepaired) {
    TeamEscape();
    auto player = Racer(OpponentKind::LocalHuman, 1, "me");
    // These vectors are in simulation space already: the car ends up at exactly (3, 4, 5), without
    // the swap that SimOf() applies to stored render positions.
    auto position = std::make_shared<VectorVariable>(std::make_shared<GameCore::Math::Vector3>(3.0f, 4.0f, 5.0f));
    auto direction = std::make_shared<VectorVariable>(std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, -1.0f));
    auto warp = std::make_shared<E::WarpTo>(event, player);
    warp->set_Position(std::make_shared<E::VectorInArgument>(position));
    warp->set_Direction(std::make_shared<E::VectorInArgument>(direction));
    warp->set_Speed(std::make_shared<W::InArgument<float>>(std::make_shared<W::Variable<float>>(12.0f)));
    // The arguments are set on the activity before this run. They refer to variables, so later
    // changes to `position` reach the same activity object without setting them again.
    RunAlone({warp, std::make_shared<E::RepairTires>(event, player)});
    EXPECT_EQ(Car(*player).position, (Point{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(Car(*player).direction, (Point{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(Car(*player).speed, 12.0f);
    // Counts the repairs to show that the second step ran once after the warp.
    EXPECT_EQ(Car(*player).tyreRepairs, 1);
    EXPECT_EQ(LinesWith({"CS: Executing activity WarpTo"}), std::vector<std::string>{"CS: Executing activity WarpTo: me - (3, 4, 5) (0, 0, -1) 12"})
        << "the values, each in its own text form";

    position->set_Value(std::make_shared<GameCore::Math::Vector3>(-1.5f, 0.25f, 8.0f));  // the next respawn's place
    // The first run's line is removed, so the single line expected next can come only from the
    // second run.
    Console().Clear();
    RunAlone(warp);
    EXPECT_EQ(LinesWith({"CS: Executing activity WarpTo"}), std::vector<std::string>{"CS: Executing activity WarpTo: me - (-1.5, 0.25, 8) (0, 0, -1) 12"});

    position->set_Value(nullptr);  // no place recorded
    // The car is moved to a place that no warp here uses; if it stays there, the step without a
    // position did nothing to it.
    Car(*player).position = {9.0f, 9.0f, 9.0f};
    RunAlone(warp);
    EXPECT_EQ(Car(*player).position, (Point{9.0f, 9.0f, 9.0f}));
    // A missing vector is reported and skipped. The activity must not dereference the null
    // position.
    EXPECT_EQ(LinesWith({"no position or direction"}).size(), 1u);
}

// ---- The fallback checkpoint ----

struct RespawnCheckpointTest : TeamEscapeStepTest {
    std::shared_ptr<VectorVariable> position = std::make_shared<VectorVariable>();
    std::shared_ptr<VectorVariable> direction = std::make_shared<VectorVariable>();
    std::shared_ptr<W::Variable<float>> speed = std::make_shared<W::Variable<float>>();
    std::shared_ptr<E::RespawnCheckpointSelector> selector;

    /// The player (1) in a team escape whose respawn checkpoints are the names.
    void Start(const std::string& checkpoints) {
        // The names are put into the list as they are, so the caller supplies the quotes and
        // commas. An empty string gives an event with an empty list.
        TeamEscape(R"(, { "key": "0x18c1a5e6", "type": "key", "values": [)" + checkpoints + "] }");
        auto player = Racer(OpponentKind::LocalHuman, 1);
        // The selector is created but not run, so a test can change the variables first or run the
        // same object again.
        selector = std::make_shared<E::RespawnCheckpointSelector>(event, player, GameCore::Ports::get_Gameplay());
        selector->set_Position(std::make_shared<W::OutArgument<std::shared_ptr<UMath::Vector3>>>(position));
        selector->set_Direction(std::make_shared<W::OutArgument<std::shared_ptr<UMath::Vector3>>>(direction));
        selector->set_Speed(std::make_shared<W::OutArgument<float>>(speed));
    }
    // Hides the inherited Enter() that joins a driver to the event: in this fixture the name means
    // that a car drives through a checkpoint.
    static void Enter(const char* checkpoint, int64_t persona = 1) { Deliver(std::make_shared<M::OnTriggerEnter>(Key(checkpoint), persona)); }
    // Valid only after a selection, because the position variable starts out null and PointOf()
    // dereferences it.
    Point Selected() const { return PointOf(position->get_Value()); }
};

TEST_F(RespawnCheckpointTest, OnlyACheckpointFurtherDownTheListMovesTheRespawnPlace) {
    Start(R"("checkpoints.a", "checkpoints.b", "checkpoints.c")");
    auto instance = RunAlone(selector);
    ASSERT_NE(position->get_Value(), nullptr);
    // The first checkpoint is chosen as soon as the activity runs, without any trigger message, so
    // a player busted before the first checkpoint also has a place to return to.
    EXPECT_EQ(Selected(), SimOf(1, 2, 3)) << "checkpoint 0 at the start";
    EXPECT_EQ(PointOf(direction->get_Value()), (Point{0.0f, 0.0f, 1.0f}));
    // The steps build on the index reached before them. Starting from 0, c has index 2 and is
    // taken; b with 1 and a with 0 then lie behind it and change nothing.
    const struct {
        const char* checkpoint;
        int64_t persona;
        Point place;
    } steps[] = {
        {"checkpoints.c", 2, SimOf(1, 2, 3)},  // another car
        {"checkpoints.c", 1, SimOf(7, 8, 9)},  // skipping b
        {"checkpoints.b", 1, SimOf(7, 8, 9)},  // behind the last one
        {"checkpoints.a", 1, SimOf(7, 8, 9)},  // the first is never chosen again
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.checkpoint) + " " + std::to_string(step.persona));
        // The marker is put back before each step, so the check after the loop speaks for the last
        // step, where an ignored checkpoint must not write the speed either.
        speed->set_Value(-1.0f);
        Enter(step.checkpoint, step.persona);
        EXPECT_EQ(Selected(), step.place);
    }
    EXPECT_EQ(speed->get_Value(), -1.0f) << "nothing rewritten after the last selection";
    EXPECT_TRUE(instance->get_IsRunning());
}

TEST_F(RespawnCheckpointTest, ARunAgainWritesTheLastCheckpointPassedAtRest) {
    Start(R"("checkpoints.a", "checkpoints.b", "checkpoints.c")");
    auto instance = RunAlone(selector);
    Enter("checkpoints.b");
    // The selector's index outlives the stop. The outputs are then spoiled by hand, so whatever
    // the next run leaves in them was written by that run.
    instance->Stop();
    position->set_Value(nullptr);
    speed->set_Value(5.0f);
    RunAlone(selector);
    // The second run starts at index 1 instead of 0 and writes b's place, SimOf(4, 5, 6) or {-4,
    // 6, 5}, without a new trigger message.
    EXPECT_EQ(Selected(), SimOf(4, 5, 6));
    EXPECT_EQ(speed->get_Value(), 0.0f);
    EXPECT_EQ(selector->get_LastIndex(), 1);
}

TEST_F(RespawnCheckpointTest, AKeyListedTwiceAfterTheLastCheckpointTakesItsLaterPlace) {
    // The list is a, b, c, b with indices 0 to 3, so b stands at 1 and at 3, both after the
    // starting index 0.
    Start(R"("checkpoints.a", "checkpoints.b", "checkpoints.c", "checkpoints.b")");
    RunAlone(selector);
    Enter("checkpoints.b");
    // The later match wins, which skips c: its index 2 is now behind 3, so entering it afterwards
    // has no effect.
    EXPECT_EQ(selector->get_LastIndex(), 3);
    Enter("checkpoints.c");
    EXPECT_EQ(selector->get_LastIndex(), 3);
}

TEST_F(RespawnCheckpointTest, AnEventWithoutRespawnCheckpointsSelectsNothingAndGoesOn) {
    // The attribute is present but its list is empty, so there is no checkpoint 0 to write when
    // the selector starts.
    Start("");
    auto instance = RunAlone(selector);
    // The trigger is a checkpoint of the race but not in the respawn list, so it must be ignored
    // without an access to the empty list.
    Enter("checkpoints.a");
    EXPECT_TRUE(instance->get_IsRunning());
    EXPECT_EQ(position->get_Value(), nullptr);
    // The notice appears once; the trigger that follows does not repeat it.
    EXPECT_EQ(LinesWith({"lists no respawn checkpoint"}).size(), 1u);
}

}  // namespace
}  // namespace gamecore::testing
