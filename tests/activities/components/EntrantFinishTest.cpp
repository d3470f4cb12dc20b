// The end of an entrant's race: the finish watchers and the reasons given from outside, the
// event aborted and ranked, the crossed finish reported, the local player's record handed
// to the server, the post-race screen and the entrant's clean-up.

#include <algorithm>

#include "activities/components/EntrantFixture.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/PostRace.h"
#include "activities/components/RaceControl.h"
#include "bus/messages/LocalMessages.h"
#include "engine/events/Hud.h"
#include "net/Arbitration.h"
#include "types/FinishReason.h"
#include "world/PacketStore.h"

namespace gamecore::testing {
namespace {

namespace E = GameCore::Activities::Entrant::Components;
namespace V = GameCore::Activities::Event::Components;
namespace M = GameCore::Messages;
using gchost::OpponentKind;
using GameCore::FinishReason;

// Lets the tables below give masks and bit patterns, such as 0xffffefff, where a FinishReason is
// expected.
FinishReason Reason(uint32_t bits) { return static_cast<FinishReason>(bits); }

/// Null scoring that has an arbitration record for every entrant and ranks the entrants by
/// descending persona id.
class RecordScoring : public GameCore::Scoring::NullScoringMethod {
public:
    GC_CLASS_NAME("Tests.RecordScoring")
    std::shared_ptr<GameCore::Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<GameCore::EntrantInfo>& entrant) override {
        // A new record is built at each call and is never null, so a test using this scoring can
        // tell an entrant that is turned down for its kind from one that merely has no record.
        auto record = std::make_shared<GameCore::Arbitration::RoutePacket>();
        record->WriteCommon(entrant->get_PersonaId(), 1, 1000, FinishReason::kReason_CrossedFinish);
        return record;
    }
    // Descending order reverses entrants that joined with rising personas, so a rank taken from
    // the joining order would show up as wrong. Equal personas would keep their order.
    void Sort(GameCore::EntrantList& entrants) override {
        std::stable_sort(entrants.begin(), entrants.end(),
                         [](const auto& a, const auto& b) { return a->get_PersonaId() > b->get_PersonaId(); });
    }
};

struct FinishTest : RaceTest {
    void SetUp() override {
        RaceTest::SetUp();
        // Registered before any test body runs, so that a race can ask for the scoring method by
        // its class name.
        GameCore::Activator::Register<RecordScoring, GameCore::IScoringMethod>(&ConstructTest<RecordScoring>);
    }
};

// A reason ends the watcher when it is not zero and all of its bits lie inside the mask. With mask
// 0x100a, 0xa ends it, but 0x6 does not: 0x6 & 0x100a is 0x2, which is not the whole reason.
// Likewise 0xffffefff lacks the bit 0x1000 and so lets 0x100a pass. Zero ends no watcher, even
// under a full mask.
TEST_F(FinishTest, AFinishWatcherEndsAtTheFirstWriteOfAReasonInsideItsMask) {
    MakeRace("Tests.NamedScoring");
    const struct {
        uint32_t mask;
        std::vector<uint32_t> writes;
        bool ends;
    } cases[] = {
        {0xffffefff, {0x6}, true},          {0xffffefff, {0x2}, true},   {0xffffefff, {0x100a}, false},
        {0xffffefff, {0x100a, 0x2}, true},  {0x100a, {0x2}, true},       {0x100a, {0xa}, true},
        {0x100a, {0x100a}, true},           {0x100a, {0x6, 0x40a}, false}, {0xffffffff, {0x0}, false},
        {0x0, {0x2, 0x6, 0x100a}, false},
    };
    int64_t persona = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "mask 0x" << c.mask << ", last write 0x" << c.writes.back());
        // A new entrant for each case, so that no reason written for an earlier case can end the
        // next watcher at its start.
        auto entrant = Racer(OpponentKind::RemoteHuman, ++persona);
        auto instance = RunAlone(std::make_shared<E::EntrantFinished>(event, entrant, Reason(c.mask)));
        // The watcher is already running when the writes arrive. In the case {0x100a, 0x2} the
        // first write leaves it waiting and the second ends it, so a reason outside the mask must
        // not detach it.
        for (uint32_t write : c.writes) State(*entrant).set_FinishReason(Reason(write));
        EXPECT_EQ(instance->get_IsRunning(), !c.ends);
    }
}

TEST_F(FinishTest, AReasonAlreadyMatchingEndsTheWatcherAtOnceAndNoWatcherThatEndedKeepsItsHandler) {
    MakeRace("Tests.NamedScoring");
    auto entrant = Racer(OpponentKind::LocalArtificial, 3);
    // The reason is set before the watcher exists, so the watcher has to check the current value
    // when it executes; waiting for the next change would miss it.
    RunAlone(std::make_shared<E::FinishEntrant>(event, entrant, FinishReason::kReason_CrossedFinish));
    auto watcher = std::make_shared<E::EntrantFinished>(event, entrant, Reason(0xffffefff));
    EXPECT_FALSE(RunAlone(watcher)->get_IsRunning());
    EXPECT_EQ(watcher->get_Bookmark(), nullptr);
    const char* closing = "CS: Closing activity GameCore.Activities.Entrant.Components.EntrantFinished";
    // The count is taken after the watcher's own close, so any rise after the next write would
    // come from a handler left behind.
    const size_t closes = Console().Count(closing);
    State(*entrant).set_FinishReason(FinishReason::kReason_Completed);
    EXPECT_EQ(Console().Count(closing), closes) << "no handler left to hear the write";

    auto left = RunAlone(std::make_shared<E::EntrantFinished>(event, entrant, Reason(0x100a)));
    left->Stop();  // its state is left first
    // The aborted reason is 0x100a, as the abort test below shows, and so lies inside this
    // watcher's mask: a handler that was still attached would match it. The count may rise by one
    // for this second watcher, and the write must add nothing.
    State(*entrant).set_FinishReason(FinishReason::kReason_Aborted);
    EXPECT_EQ(Console().Count(closing), closes + 1) << "the cancel's own close only";
}

TEST_F(FinishTest, FinishEntrantIsHeardAtOnceByAWaitingWatcher) {
    MakeRace("Tests.NamedScoring");
    auto entrant = Racer(OpponentKind::LocalHuman, 1);
    auto waiting = RunAlone(std::make_shared<E::EntrantFinished>(event, entrant, Reason(0xffffefff)));
    // The reason is written from a second workflow instance. The test does not run the waiting
    // instance again itself, so the write has to be enough to bring the watcher to its end.
    RunAlone(std::make_shared<E::FinishEntrant>(event, entrant, FinishReason::kReason_PauseDetected));
    EXPECT_FALSE(waiting->get_IsRunning());
    EXPECT_EQ(State(*entrant).get_FinishReason(), FinishReason::kReason_PauseDetected);
}

// The interrupt step keeps listening after it has acted, unlike the finish watcher, which closes
// at its first match.
TEST_F(FinishTest, AnInterruptGivesEveryListeningEntrantItsReasonAtEveryMessage) {
    MakeRace("Tests.NamedScoring");
    auto local = Racer(OpponentKind::LocalHuman, 1);
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    auto writes = std::make_shared<ReasonWrites>();
    // Only the remote entrant's changes are counted. Its second write repeats the reason it
    // already has, so a count of 2 shows that the change is raised for every write, even one of an
    // equal value.
    State(*remote).add_FinishReasonChanged<&ReasonWrites::OnChanged>(writes);
    for (const auto& entrant : {local, remote})
        RunAlone(std::make_shared<E::EntrantInterupt>(event, entrant, GameCore::Ports::get_Gameplay(), FinishReason::kReason_TimedOut));
    Deliver(std::make_shared<M::OnInterupt>());
    // Overwrites the first interrupt's result, so that the second message has something visible to
    // restore.
    State(*local).set_FinishReason(FinishReason::kReason_Completed);
    Deliver(std::make_shared<M::OnInterupt>());
    EXPECT_EQ(State(*local).get_FinishReason(), FinishReason::kReason_TimedOut);
    EXPECT_EQ(State(*remote).get_FinishReason(), FinishReason::kReason_TimedOut);
    EXPECT_EQ(writes->count, 2);
}

TEST_F(FinishTest, ExtrapolationFinishesOnlyLocalArtificialDrivers) {
    MakeRace("Tests.NamedScoring");
    const OpponentKind kinds[] = {OpponentKind::LocalHuman, OpponentKind::RemoteHuman, OpponentKind::LocalArtificial};
    for (OpponentKind kind : kinds) {
        auto entrant = Racer(kind, 1 + static_cast<int>(kind));
        // All three start with the same reason, so a difference afterwards can only come from the
        // extrapolation. It also shows that an artificial driver's existing reason is replaced,
        // not just an empty one filled.
        State(*entrant).set_FinishReason(FinishReason::kReason_Completed);
        RunAlone(std::make_shared<E::EntrantExtrapolate>(event, entrant, GameCore::Ports::get_Gameplay()));
    }
    Deliver(std::make_shared<M::OnExtrapolate>());
    std::vector<FinishReason> reasons;
    // Relies on the event listing its entrants in the order they were added, which is the order of
    // kinds.
    for (const auto& entrant : event->get_Entrants()) reasons.push_back(State(*entrant).get_FinishReason());
    EXPECT_EQ(reasons, (std::vector<FinishReason>{FinishReason::kReason_Completed, FinishReason::kReason_Completed,
                                                  FinishReason::kReason_DidNotFinish}));
}

TEST_F(FinishTest, AbortEventGivesTheAbortedReasonOnlyToEntrantsWithoutOne) {
    MakeRace("Tests.NamedScoring");
    // Only the entry 0x0 counts as having no reason. It becomes 0x100a, while the other three keep
    // their values.
    const uint32_t before[] = {0x6, 0x0, 0x2, 0x40a};
    int64_t persona = 0;
    for (uint32_t reason : before) State(*Racer(OpponentKind::RemoteHuman, ++persona)).set_FinishReason(Reason(reason));
    // The abort has to pass over this entrant without failing. The check below stops at the first
    // four because there is no state to read a reason from here.
    Enter(OpponentKind::RemoteHuman, 9);  // no scoring state yet
    RunAlone(std::make_shared<V::AbortEvent>(event));
    std::vector<uint32_t> after;
    for (size_t i = 0; i < 4; ++i) after.push_back(static_cast<uint32_t>(State(*event->get_Entrants()[i]).get_FinishReason()));
    EXPECT_EQ(after, (std::vector<uint32_t>{0x6, 0x100a, 0x2, 0x40a}));
}

// The sort covers everyone, but the ranking stops at a gap. Personas 1, 2, 3, 4 are ordered 4, 3,
// 2, 1; the first two get ranks 1 and 2, persona 2 has no state and ends the ranking, and persona
// 1 keeps rank 0.
TEST_F(FinishTest, SortEntrantsRanksInTheMethodsOrderUpToTheFirstEntrantWithoutAState) {
    MakeRace("Tests.RecordScoring");
    auto first = Racer(OpponentKind::RemoteHuman, 1);
    auto unprepared = Enter(OpponentKind::RemoteHuman, 2);
    auto third = Racer(OpponentKind::LocalHuman, 3);
    auto fourth = Racer(OpponentKind::RemoteHuman, 4);
    RunAlone(std::make_shared<V::SortEntrants>(event));
    EXPECT_EQ(event->get_Entrants(), (GameCore::EntrantList{fourth, third, unprepared, first}));
    EXPECT_EQ(State(*fourth).get_Rank(), 1u);
    EXPECT_EQ(State(*third).get_Rank(), 2u);
    EXPECT_EQ(State(*first).get_Rank(), 0u) << "after the entrant without a state";
}

TEST_F(FinishTest, AStateDisposedByTheCleanUpIsStillRankedByALaterSort) {
    MakeRace("Tests.RecordScoring");
    auto slow = Racer(OpponentKind::RemoteHuman, 1);
    auto done = Racer(OpponentKind::LocalHuman, 2);
    // Clean-up disposes the state but leaves it attached to the entrant. If it were removed, the
    // later sort would stop ranking at this entrant, who comes first with the higher persona.
    RunAlone(std::make_shared<E::CleanupAfterEvent>(event, done));
    EXPECT_TRUE(State(*done).get_IsDisposed());
    EXPECT_EQ(Peer(done->get_Opponent()).cleanups, 1);
    RunAlone(std::make_shared<V::SortEntrants>(event));
    EXPECT_EQ(State(*done).get_Rank(), 1u);
    EXPECT_EQ(State(*slow).get_Rank(), 2u);
}

// The reason must be exactly 0x6. Both 0x2 and 0x40a share the bit 0x2 with it and are still not
// reported, so testing for a common bit would be wrong.
TEST_F(FinishTest, OnlyACrossedFinishIsReportedToTheNetworkForAnyKindOfEntrant) {
    MakeRace("Tests.NamedScoring");
    const struct {
        OpponentKind kind;
        uint32_t reason;
        int reports;
    } cases[] = {
        {OpponentKind::LocalHuman, 0x6, 1}, {OpponentKind::RemoteHuman, 0x6, 1}, {OpponentKind::LocalArtificial, 0x6, 1},
        {OpponentKind::LocalHuman, 0x2, 0}, {OpponentKind::LocalHuman, 0x0, 0},  {OpponentKind::LocalHuman, 0x40a, 0},
    };
    int64_t persona = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto entrant = Racer(c.kind, ++persona);
        State(*entrant).set_FinishReason(Reason(c.reason));
        // The host's counter runs on through all cases, so each case compares the difference and
        // not the total.
        const int before = World().net.crossedFinish;
        RunAlone(std::make_shared<E::ReportEntrantFinished>(event, entrant));
        EXPECT_EQ(World().net.crossedFinish - before, c.reports);
    }
}

TEST_F(FinishTest, OnlyTheLocalPlayersRecordGoesToTheServerAndARefusalIsTraced) {
    MakeRace("Tests.RecordScoring");
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    auto local = Racer(OpponentKind::LocalHuman, 1, "local");
    // The scoring method would supply a record for the remote entrant too, so a count of zero
    // shows that the entrant's kind decides.
    RunAlone(std::make_shared<E::ArbitrateWithServer>(event, remote));
    EXPECT_EQ(EngineEvent().arbitrations, 0);
    RunAlone(std::make_shared<E::ArbitrateWithServer>(event, local));
    EXPECT_EQ(EngineEvent().arbitrations, 1);
    EXPECT_EQ(EngineEvent().lastArbitrationSession, 77);
    EXPECT_TRUE(LinesWith({"refused"}).empty());

    // The refused record still counts as an attempt, so the total rises to 2. The refusal is only
    // traced, with the entrant's name, and this is the one line expected over both sends.
    EngineEvent().disposed = true;  // the engine no longer takes records for this event
    RunAlone(std::make_shared<E::ArbitrateWithServer>(event, local));
    EXPECT_EQ(EngineEvent().arbitrations, 2);
    EXPECT_EQ(LinesWith({"refused"}), std::vector<std::string>{"CS: The engine refused the arbitration record of local."});
}

TEST_F(FinishTest, WithoutARecordNothingIsSent) {
    MakeRace("Tests.NamedScoring");
    // The entrant is the local player, so only the missing record can be what holds the sending
    // back.
    RunAlone(std::make_shared<E::ArbitrateWithServer>(event, Racer(OpponentKind::LocalHuman, 1)));
    EXPECT_EQ(EngineEvent().arbitrations, 0);
}

TEST_F(FinishTest, ThePostRaceScreenHoldsEveryEntrantUntilTheResumeAndOnlyTheLocalPlayerOwnsItsPacket) {
    MakeRace();
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    // The baseline is taken before the local racer is added. The later live + 1 therefore also
    // requires that adding a racer leaves no record of its own.
    const size_t live = gchost::LiveRecords();
    auto remoteScreen = RunAlone(std::make_shared<E::PostEventScreen>(event, remote, GameCore::Ports::get_Gameplay()));
    EXPECT_EQ(gchost::LiveRecords(), live) << "no packet for another entrant";

    auto local = Racer(OpponentKind::LocalHuman, 1);
    gchost::HostHud& hud = *World().session.huds.back();
    auto localScreen = RunAlone(std::make_shared<E::PostEventScreen>(event, local, GameCore::Ports::get_Gameplay()));
    EXPECT_EQ(gchost::LiveRecords(), live + 1) << "the event's final results packet";
    // The whole map is compared, so switching on any other gadget would fail the test as well.
    EXPECT_EQ(hud.gadgets, (std::map<std::string, bool>{{"PostRace", true}}));

    // One message ends both screens, as both listen on the gameplay port. The gadget is switched
    // off but keeps its entry in the map, hence false below and not an empty map.
    Deliver(std::make_shared<M::OnResumePostrace>());
    EXPECT_FALSE(remoteScreen->get_IsRunning());
    EXPECT_FALSE(localScreen->get_IsRunning());
    EXPECT_EQ(gchost::LiveRecords(), live) << "the packet is dropped";
    EXPECT_EQ(hud.gadgets, (std::map<std::string, bool>{{"PostRace", false}})) << "the screen's gadget goes with it";
}

TEST_F(FinishTest, AnotherEntrantsPostRaceScreenLeavesTheEventsPacket) {
    MakeRace();
    auto remote = Racer(OpponentKind::RemoteHuman, 2);
    event->CreateArbitratedPacket();
    // Here the event's packet already exists and is part of the baseline. If the remote entrant's
    // screen dropped it on resuming, the count would fall below live.
    const size_t live = gchost::LiveRecords();
    RunAlone(std::make_shared<E::PostEventScreen>(event, remote, GameCore::Ports::get_Gameplay()));
    Deliver(std::make_shared<M::OnResumePostrace>());
    EXPECT_EQ(gchost::LiveRecords(), live);
}

}  // namespace
}  // namespace gamecore::testing
