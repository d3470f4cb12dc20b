// A racing entrant: progress from checkpoint to checkpoint, the local player's GPS, the
// relays of the player's own messages to the other players, the wrong-way warning, and the
// per-frame scoring update and disconnection check.

#include <array>

#include "activities/components/EntrantFixture.h"
#include "activities/components/EntrantTicks.h"
#include "activities/components/RouteFollowing.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "gameplay/RoutingState.h"
#include "types/FinishReason.h"
#include "world/Services.h"
#include "world/Session.h"

namespace gamecore::testing {
namespace {

namespace E = GameCore::Activities::Entrant::Components;
namespace M = GameCore::Messages;
using gchost::OpponentKind;
using Pose = std::array<float, 6>;  // position, then direction

// Runs the components of a driver who is already racing in the reference host, and checks what
// they send, log and record. A test builds the event, enters drivers with Racer, starts a
// component with RunAlone, then feeds it checkpoint entries, frames or direct ticks. Results are
// read back from the shared host world: a peer's path points and rank, the GPS record, the sent
// network records, the flasher queue and the console lines. The event has to exist before an
// entrant, since Racer prepares scoring from the event's method, and a route is placed before the
// component that reads it is built.
struct RouteTest : RaceTest {
    /// A race over the route a, b, c with the routing class.
    void Race(const std::string& routing, const std::string& extra = "") {
        MakeRace("GameCore.Scoring.RouteScoringMethod", routing, extra);
        // Comes after MakeRace, which loads the three checkpoint records and creates the event:
        // each point is built from its record and appended to that event.
        PlaceRoute({"checkpoints.a", "checkpoints.b", "checkpoints.c"});
    }
    const std::shared_ptr<GameCore::RoutePoint>& Point(size_t index) const { return event->get_Route().at(index); }
    /// Where route point `index` is, as a driver is pointed at it.
    Pose PoseOf(size_t index) const {
        // Read from the route point itself, so the expected floats have the same source as those
        // the driver receives and can be compared exactly.
        const auto p = Point(index)->get_Position();
        const auto d = Point(index)->get_Direction();
        return {p->get_x(), p->get_y(), p->get_z(), d->get_x(), d->get_y(), d->get_z()};
    }
    static void EnterCheckpoint(const char* name, int64_t persona) { Deliver(std::make_shared<M::OnTriggerEnter>(Key(name), persona)); }
    // Matches part of a line without the driver's name, so the count covers all drivers of the
    // test: two that finish give 2.
    static size_t FinishLines() { return LinesWith({"has finished routing."}).size(); }
};

TEST_F(RouteTest, APointToPointRouteLeadsTheDriverFromCheckpointToCheckpointToTheFinish) {
    Race("GameCore.Routing.P2PRoutingMethod");
    auto entrant = Racer(OpponentKind::LocalHuman, 1, "local");
    // Held by reference, so each later check sees the poses added since the last one.
    auto& pathPoints = Peer(entrant->get_Opponent()).pathPoints;
    auto instance = RunAlone(std::make_shared<E::RoutingTriggered>(event, entrant, GameCore::Ports::get_Gameplay()));
    // Starting the component is enough to send the first target, index 0; no checkpoint has been
    // entered yet.
    EXPECT_EQ(pathPoints, std::vector<Pose>{PoseOf(0)});

    EnterCheckpoint("checkpoints.a", 2);  // another car at the current target
    EXPECT_EQ(pathPoints.size(), 1u);
    EnterCheckpoint("checkpoints.a", 1);
    EnterCheckpoint("checkpoints.b", 1);
    // One pose on starting, one after a and one after b make three. Being pointed at the last
    // checkpoint is not yet the finish: that takes the entry of c.
    EXPECT_EQ(pathPoints, (std::vector<Pose>{PoseOf(0), PoseOf(1), PoseOf(2)}));
    EXPECT_EQ(FinishLines(), 0u);

    EnterCheckpoint("checkpoints.c", 1);
    EXPECT_EQ(pathPoints.size(), 3u) << "no target after the finish";
    EXPECT_EQ(LinesWith({"has finished routing."}), std::vector<std::string>{"CS: local has finished routing."});
    EXPECT_EQ(State(*entrant).get_FinishReason(), GameCore::FinishReason::kReason_CrossedFinish);
    // The finish point moves to the previous target like any other point reached, so the state
    // still tells where the driver ended.
    EXPECT_EQ(entrant->get_RoutingState()->get_PreviousTarget(), Point(2));
    // The component ended its instance by itself, as nothing here called Stop. The next entry of c
    // therefore comes after the end and must not add a second line.
    EXPECT_FALSE(instance->get_IsRunning());
    EnterCheckpoint("checkpoints.c", 1);
    EXPECT_EQ(FinishLines(), 1u) << "the route's end is reported once";
}

TEST_F(RouteTest, OnlyADriverSimulatedHereTakesTheCrossedFinishReason) {
    Race("GameCore.Routing.P2PRoutingMethod");
    // Both drivers cover the whole route, so only the kind of driver can account for the different
    // reasons. The local human is covered by the test above.
    const struct {
        OpponentKind kind;
        GameCore::FinishReason reason;
    } cases[] = {{OpponentKind::LocalArtificial, GameCore::FinishReason::kReason_CrossedFinish},
                 {OpponentKind::RemoteHuman, GameCore::FinishReason::kReason_Unknown}};
    int64_t persona = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Counted up before use, so the personas are 11 and 12, and the second driver's entries
        // cannot be taken for the first one's.
        auto entrant = Racer(c.kind, ++persona);
        RunAlone(std::make_shared<E::RoutingTriggered>(event, entrant, GameCore::Ports::get_Gameplay()));
        for (const char* name : {"checkpoints.a", "checkpoints.b", "checkpoints.c"}) EnterCheckpoint(name, persona);
        EXPECT_EQ(State(*entrant).get_FinishReason(), c.reason);
    }
    // One line from each driver: the remote one also reached the end of its route and merely kept
    // its reason at unknown.
    EXPECT_EQ(FinishLines(), 2u);
}

TEST_F(RouteTest, OnACircuitACheckpointEnteredAfterAStrayOneChangesNothing) {
    // The extra text begins with a comma because it continues the attribute list of the event's
    // record.
    Race("GameCore.Routing.CircuitRoutingMethod", R"(, { "key": "0x0ebdc165", "type": "int32", "value": 2 })");
    auto entrant = Racer(OpponentKind::LocalHuman, 1);
    auto& pathPoints = Peer(entrant->get_Opponent()).pathPoints;
    RunAlone(std::make_shared<E::RoutingTriggered>(event, entrant, GameCore::Ports::get_Gameplay()));
    EnterCheckpoint("checkpoints.a", 1);
    EnterCheckpoint("checkpoints.c", 1);  // stray: becomes the previous target
    const auto state = entrant->get_RoutingState();
    // These two are assertions because the rest of the test depends on this exact state: target 1
    // is still open while the previous target is 2, not 0.
    ASSERT_EQ(state->get_CurrentTarget(), Point(1));
    ASSERT_EQ(state->get_PreviousTarget(), Point(2));
    // Both baselines are taken after the stray entry, so whatever that entry itself sent or logged
    // is not charged to the next one.
    const size_t sent = pathPoints.size();
    const size_t lines = Console().lines.size();

    EnterCheckpoint("checkpoints.b", 1);  // the point before it was not the one entered last
    // Compares the state objects themselves: the refused entry must leave the same one in place,
    // not swap in another with equal content.
    EXPECT_EQ(entrant->get_RoutingState(), state);
    EXPECT_EQ(state->get_CurrentTarget(), Point(1));
    EXPECT_EQ(state->get_PreviousTarget(), Point(2));
    EXPECT_EQ(pathPoints.size(), sent);
    EXPECT_EQ(Console().lines.size(), lines);

    // Entering a again makes point 0 the previous target, so b, at index 1, now follows the point
    // before it and the target moves on to 2.
    EnterCheckpoint("checkpoints.a", 1);
    EnterCheckpoint("checkpoints.b", 1);
    EXPECT_EQ(entrant->get_RoutingState()->get_CurrentTarget(), Point(2));
}

/// A message of class T for the persona.
template <typename T>
std::shared_ptr<T> MessageFor(int64_t persona) {
    // Types that can be built from a key and a persona get both, the rest the persona alone. The
    // choice is made at compile time because the branch not taken may not compile for T.
    if constexpr (std::is_constructible_v<T, uint32_t, int64_t>) return std::make_shared<T>(0x1234u, persona);
    else return std::make_shared<T>(persona);
}

/// Records sent to the other players when messages of class T reach the relays of a local
/// player (1) and of a remote player's copy (2): one of the local player, one of an
/// artificial driver (3) and one of the remote player.
template <typename T>
size_t Relayed(RaceTest& test) {
    auto& sent = gchost::TheWorld().net.sent;
    // The list belongs to the shared world and still holds the records of the message class tried
    // before; without clearing, the counts would add up.
    sent.clear();
    const uint32_t port = GameCore::Ports::get_Gameplay();
    // The remote player's copy gets a relay too, so the test can show that this one stays silent
    // even for its own player's message.
    for (const auto& entrant : test.event->get_Entrants()) RaceTest::RunAlone(std::make_shared<E::SynchronizeOnReceive<T>>(test.event, entrant, port));
    // Two relays and three messages give six pairings, of which one may send: the local player's
    // relay with persona 1. Persona 3 has no entrant in the calling test, so it belongs to neither
    // relay.
    for (int64_t persona : {1, 3, 2}) RaceTest::Deliver(MessageFor<T>(persona));
    // Takes the first four bytes of a record as the port, so this check depends on the port being
    // at the front of what is sent.
    for (const auto& record : sent) EXPECT_EQ(*reinterpret_cast<const uint32_t*>(record.data()), port) << "sent on the relay's port";
    return sent.size();
}

TEST_F(RaceTest, TheRelaysSendOnlyTheLocalPlayersOwnMessagesOncePerDelivery) {
    MakeRace("Tests.NamedScoring");
    Racer(OpponentKind::LocalHuman, 1);
    Racer(OpponentKind::RemoteHuman, 2);
    EXPECT_EQ(Relayed<M::OnTriggerEnter>(*this), 1u);
    EXPECT_EQ(Relayed<M::OnTriggerExit>(*this), 1u);
    EXPECT_EQ(Relayed<M::OnPursuitEngaged>(*this), 1u);
    EXPECT_EQ(Relayed<M::OnPursuitCooldown>(*this), 1u);
    EXPECT_EQ(Relayed<M::OnPursuitEvaded>(*this), 1u);
    EXPECT_EQ(Relayed<M::OnPursuitBusted>(*this), 1u);
    // No entrant and port 0 are enough here, as the element is only asked for its name and never
    // run.
    EXPECT_EQ(E::SynchronizeOnReceive<M::OnTriggerEnter>(event, nullptr, 0).ToString(),
              "GameCore.Activities.Entrant.Components.SynchronizeOnReceive<GameCore.Messages.OnTriggerEnter>");
}

/// Ends another element's wait when a trigger entry reaches it, before that element sees
/// the same entry.
class CloseOnEntry : public GameCore::Workflow::Activities::MessageHandler<M::OnTriggerEnter> {
public:
    GC_CLASS_NAME("Tests.CloseOnEntry")
    CloseOnEntry(uint32_t port, std::shared_ptr<GameCore::Workflow::WorkflowElement> target)
        : MessageHandler(port), Target(std::move(target)) {}
    // Does nothing when it starts, so the element simply waits for its message.
    void OnExecute(const ContextPtr&) override {}
    // Closes the target from inside the delivery, while the same entry is still on its way to the
    // handlers after this one.
    void OnMessage(const std::shared_ptr<M::OnTriggerEnter>&) override { Target->Close(); }

private:
    // Shared ownership keeps the target alive for as long as this element may still have to close
    // it.
    std::shared_ptr<GameCore::Workflow::WorkflowElement> Target;
};

struct GpsTest : RouteTest {
    // Keeps the running count of navigation calls, the latest target and the number of stops,
    // which the tests below compare.
    gchost::EffectsState& Gps() const { return World().services.effects; }
    std::array<float, 3> Target(size_t index) const {
        // The first three floats of a pose are the position; the GPS target is compared without
        // the direction.
        const Pose pose = PoseOf(index);
        return {pose[0], pose[1], pose[2]};
    }
};

TEST_F(GpsTest, TheGpsPointsAtThePointAfterTheOneEnteredAndBackToTheStartAfterTheLast) {
    // The boolean attribute turns the event's GPS on. The next test leaves it out and sees no
    // call.
    Race("GameCore.Routing.P2PRoutingMethod", R"(, { "key": "0xb601a336", "type": "bool", "value": true })");
    auto entrant = Racer(OpponentKind::LocalHuman, 1);
    // Has to come before the updater is built, because its constructor already makes the first
    // navigation call.
    Journal().enabled = true;
    auto gps = std::make_shared<E::NavigateToGPSUpdater>(event, entrant, GameCore::Ports::get_Gameplay());
    EXPECT_EQ(Gps().navigations, 1) << "when it is built";
    EXPECT_EQ(Gps().navigationTarget, Target(0));
    const auto calls = Journal().Matching("NavigatePlayerTo");
    // An assertion, so that the next line does not index an empty list.
    ASSERT_EQ(calls.size(), 1u);
    // Skips the first argument by cutting after the first comma and space, then compares all the
    // others.
    EXPECT_EQ(calls[0].arguments.substr(calls[0].arguments.find(", ") + 2), gchost::Describe(World().zeroVector3) + ", 0, 1, 0, 1");

    auto instance = RunAlone(gps);
    // The navigations column is a running total that starts at the 1 from building: a raises it to
    // 2, repeating a or another car at b leaves it there, c gives 3, c again 4, and b 5. So a
    // repeated a makes no new call, while a repeated c does.
    const struct {
        const char* checkpoint;
        int64_t persona;
        int navigations;
        size_t target;
    } steps[] = {
        {"checkpoints.a", 1, 2, 1}, {"checkpoints.a", 1, 2, 1}, {"checkpoints.b", 2, 2, 1},  // the same point again; another car
        {"checkpoints.c", 1, 3, 0}, {"checkpoints.c", 1, 4, 0}, {"checkpoints.b", 1, 5, 2},  // the last point, twice; any order
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.checkpoint) + " " + std::to_string(step.persona));
        EnterCheckpoint(step.checkpoint, step.persona);
        EXPECT_EQ(Gps().navigations, step.navigations);
        EXPECT_EQ(Gps().navigationTarget, Target(step.target));
        EXPECT_EQ(gps->get_TargetIndex(), static_cast<int32_t>(step.target));
    }
    instance->Stop();
    EXPECT_EQ(Gps().navigationStops, 1);
    // The last step left the index at 2, so 0 here shows that closing resets it.
    EXPECT_EQ(gps->get_TargetIndex(), 0);
}

TEST_F(GpsTest, WithoutTheEventsGpsTheUpdaterMakesNoNavigationCallAtAll) {
    Race("GameCore.Routing.P2PRoutingMethod");
    auto gps = std::make_shared<E::NavigateToGPSUpdater>(event, Racer(OpponentKind::LocalHuman, 1), GameCore::Ports::get_Gameplay());
    auto instance = RunAlone(gps);
    EnterCheckpoint("checkpoints.a", 1);
    instance->Stop();
    // Building, an entry and closing are the three moments at which an enabled updater calls the
    // engine, and all three have passed by now.
    EXPECT_EQ(Gps().navigations, 0);
    EXPECT_EQ(Gps().navigationStops, 0);
}

// Closing an enabled updater stops the guidance once, whatever it pointed at: also when the
// route had no point to point it at. The graphs' own stop at the end of the event then has
// nothing left to stop.
TEST_F(GpsTest, ClosingAnEnabledUpdaterWhoseRouteHasNoStartStillStopsTheGuidanceOnce) {
    // Calls MakeRace directly because Race would place the three checkpoints, and this test needs
    // an empty route.
    MakeRace("GameCore.Scoring.RouteScoringMethod", "GameCore.Routing.P2PRoutingMethod",
             R"(, { "key": "0xb601a336", "type": "bool", "value": true })");
    ASSERT_TRUE(event->get_Route().empty());
    auto gps = std::make_shared<E::NavigateToGPSUpdater>(event, Racer(OpponentKind::LocalHuman, 1), GameCore::Ports::get_Gameplay());
    EXPECT_EQ(Gps().navigations, 0) << "no point 0 to point at";
    auto instance = RunAlone(gps);
    instance->Stop();
    EXPECT_EQ(Gps().navigationStops, 1);
    // Stands for a second caller after the close: the count has to stay at 1.
    gps->StopGuidance();
    EXPECT_EQ(Gps().navigationStops, 1) << "stopped once";
}

TEST_F(GpsTest, AnEntryStillBeingDeliveredWhenTheUpdaterClosesMovesNothing) {
    Race("GameCore.Routing.P2PRoutingMethod", R"(, { "key": "0xb601a336", "type": "bool", "value": true })");
    auto gps = std::make_shared<E::NavigateToGPSUpdater>(event, Racer(OpponentKind::LocalHuman, 1), GameCore::Ports::get_Gameplay());
    // Must be started before the updater. In the other order the updater would handle the entry
    // first and navigate before it was closed.
    RunAlone(std::make_shared<CloseOnEntry>(GameCore::Ports::get_Gameplay(), gps));  // hears the entry first
    auto instance = RunAlone(gps);
    EnterCheckpoint("checkpoints.a", 1);
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_EQ(Gps().navigations, 1) << "only the one made when it was built";
}

struct WrongWayTest : RaceTest {
    // These three stay empty until Start fills them, and Tick dereferences two of them, so a test
    // calls Start first.
    std::shared_ptr<GameCore::EntrantInfo> player;
    std::shared_ptr<E::WrongWayNotification> warning;
    std::shared_ptr<WorkflowInstance> instance;
    void SetUp() override {
        RaceTest::SetUp();
        MakeRace("Tests.NamedScoring");
        // Gives the warning's flasher a text, by which the tests recognise it in the queue.
        FlasherRecords({{E::WrongWayNotification::kFlasher, "wrong way"}});
    }
    /// The warning of an entrant whose scripted car drives at the speed (backwards below 0).
    void Start(OpponentKind kind) {
        player = Racer(kind, 1);
        Car(*player).hasScript = true;
        warning = std::make_shared<E::WrongWayNotification>(event, player);
        instance = RunAlone(warning);
    }
    void Tick(float speed, float elapsed = 1.0f) {
        Car(*player).speed = speed;
        // Ticks the component directly instead of running a frame, so the elapsed time is exactly
        // the number passed in and may even be zero.
        warning->Tick(elapsed);
    }
    /// The queue after its next update: a withdrawn flasher has left it.
    static std::vector<std::string> QueuedAfterUpdate() {
        // Zero seconds let the queue do its update without time passing for the flashers in it.
        GameCore::FlasherManager::get_Instance()->Update(0.0f);
        return Queued();
    }
};

TEST_F(WrongWayTest, TheWarningIsUpWhileTheCarGoesTheWrongWayFasterThanThree) {
    Start(OpponentKind::LocalHuman);
    Tick(-3.0f);
    EXPECT_EQ(warning->get_FlasherId(), -1) << "exactly 3.0 is not faster";
    Tick(-4.0f);
    Tick(-4.0f);
    // Two ticks of one second give 2.0, so the tick that raises the warning already counts towards
    // its time.
    EXPECT_EQ(warning->get_ShownTime(), 2.0f);
    EXPECT_EQ(QueuedAfterUpdate(), std::vector<std::string>{"wrong way"}) << "queued once, and now on screen";
    // Saved now because the component's own id goes back to -1 as soon as the warning is
    // withdrawn.
    const int32_t id = warning->get_FlasherId();
    Tick(5.0f);
    EXPECT_EQ(warning->get_FlasherId(), -1);
    EXPECT_EQ(warning->get_ShownTime(), -1.0f);
    EXPECT_EQ(World().session.flashers.cancels, std::vector<int32_t>{id}) << "taken off the screen";
}

TEST_F(WrongWayTest, AWarningRaisedInATickOfNoTimeIsStillWithdrawnWhenTheCarTurns) {
    Start(OpponentKind::LocalHuman);
    Tick(-4.0f, 0.0f);
    // A warning can be up with a shown time of 0.0, which is why -1.0 marks that there is none. A
    // test for a time above zero would miss this one and leave it on screen.
    EXPECT_EQ(warning->get_ShownTime(), 0.0f);
    Tick(5.0f, 0.0f);
    EXPECT_EQ(warning->get_FlasherId(), -1);
    EXPECT_TRUE(QueuedAfterUpdate().empty());
}

TEST_F(WrongWayTest, ClosingWithdrawsAWarningThatIsUp) {
    Start(OpponentKind::LocalHuman);
    Tick(-4.0f);
    instance->Stop();
    EXPECT_EQ(warning->get_ShownTime(), -1.0f);
    EXPECT_TRUE(QueuedAfterUpdate().empty());
}

TEST_F(WrongWayTest, AnotherDriverNeverSeesTheWarning) {
    Start(OpponentKind::RemoteHuman);
    Tick(-10.0f);
    instance->Stop();
    EXPECT_EQ(warning->get_FlasherId(), -1);
    // Looks at the queue without an update, so even a flasher queued and then withdrawn would have
    // a chance to show up.
    EXPECT_TRUE(Queued().empty());
}

TEST_F(RaceTest, TheScoringUpdateHandsTheRankOnUntilTheEntrantHasAReason) {
    MakeRace("Tests.NamedScoring");
    auto entrant = Racer(OpponentKind::LocalArtificial, 3);
    RunAlone(std::make_shared<E::OnUpdateTick>(event, entrant));
    State(*entrant).set_Rank(3);
    Frame(0.1f);
    EXPECT_EQ(Peer(entrant->get_Opponent()).rank, 3u);
    // The reason is set before the rank changes to 5, so the next frame meets both, and the driver
    // has to keep the 3 it was given earlier.
    State(*entrant).set_FinishReason(GameCore::FinishReason::kReason_Completed);
    State(*entrant).set_Rank(5);
    Frame(0.1f);
    EXPECT_EQ(Peer(entrant->get_Opponent()).rank, 3u);
}

TEST_F(RaceTest, ADisconnectedDriverIsGivenItsReasonAgainAtEveryTick) {
    MakeRace("Tests.NamedScoring");
    auto entrant = Racer(OpponentKind::RemoteHuman, 2);
    State(*entrant).set_FinishReason(GameCore::FinishReason::kReason_CrossedFinish);
    auto writes = std::make_shared<ReasonWrites>();
    // Attached after the first reason was set, so that write is not counted and the total starts
    // from 0.
    State(*entrant).add_FinishReasonChanged<&ReasonWrites::OnChanged>(writes);
    RunAlone(std::make_shared<E::EntrantDisconnected>(event, entrant));
    // One full interval passes while the driver is still connected, and the component writes
    // nothing.
    Frame(0.2f);
    EXPECT_EQ(writes->count, 0);
    Peer(entrant->get_Opponent()).status |= static_cast<uint32_t>(GameCore::OpponentStatus::kOpponent_Disconnected);
    // Six frames of 0.1 s make 0.6 s, which at one check every 0.2 s gives three writes. The
    // second and third repeat the same reason and are counted all the same.
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    EXPECT_EQ(writes->count, 3) << "every 0.2 s";
    EXPECT_EQ(State(*entrant).get_FinishReason(), GameCore::FinishReason::kReason_Disconnected);
}

}  // namespace
}  // namespace gamecore::testing
