// Entrant records and what the event does with its entrants: scoring stages, ranks pushed
// to the engine, finish reasons set by the host or the abort, and the local player's rule
// queries and time-out countdown.

#include "engine/events/Hud.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/XmlString.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "scoring/ScoringStates.h"

namespace gamecore::testing {
namespace {

using GameCore::EntrantInfo;
using GameCore::FinishReason;

/// Null scoring that notes its per-tick update and writes a rank there.
class RankingScoring : public GameCore::Scoring::NullScoringMethod {
public:
    // The event record loaded in SetUp names its scoring by this same string, so the two have to
    // agree.
    GC_CLASS_NAME("Tests.RankingScoring")
    void OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<GameCore::Event>&, float elapsed) override {
        gamecore::Trace("OnUpdate {0}", elapsed);
        // The rank is written during scoring, so it can reach the host in the same update just
        // when Update scores first and pushes the rank afterwards.
        entrant->get_ScoringState()->set_Rank(3);
    }
};

struct EntrantTest : GameplayTest {
    std::shared_ptr<GameCore::Event> event;

    void SetUp() override {
        GameplayTest::SetUp();
        // Registered before the event is created, because creation looks the scoring class up by
        // name and refuses a record whose class is unknown.
        GameCore::Activator::Register<RankingScoring, GameCore::IScoringMethod>(&ConstructTest<RankingScoring>);
        Load(EventRecord("Tests.TestFlow", "Tests.RankingScoring"));
        // The session number matters later: a timing-out notice is addressed to session 77.
        event = CreateEvent(77);
    }
    /// A driver of the engine, wrapped as the opponent registry wraps it.
    std::shared_ptr<GameCore::Opponent> Driver(gchost::OpponentKind kind, int64_t persona, uint32_t level = 0) {
        // Adds the driver on the host's side first, named after its persona, so persona 7 becomes
        // "driver7". The level is set before the wrapper is made.
        gchost::HostOpponent& peer = World().gameplay.AddOpponent(kind, persona, "driver" + std::to_string(persona));
        peer.level = level;
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        // LocalHuman takes the local path; whatever other kind is passed is registered as a remote
        // human.
        if (kind == gchost::OpponentKind::LocalHuman)
            return registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&peer));
        return registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer));
    }
    // Goes from the wrapper back to the host's own record through the internal pointer, so a test
    // can read what has really arrived there.
    static gchost::HostOpponent& Peer(const std::shared_ptr<GameCore::Opponent>& opponent) {
        return *World().gameplay.FindOpponent(opponent->get_InternalOpponent()->Pointer());
    }
};

TEST_F(EntrantTest, UpdateScoresThenPushesTheRankAndStopsOnceTheEntrantHasFinished) {
    auto entrant = std::make_shared<EntrantInfo>(Driver(gchost::OpponentKind::RemoteHuman, 7, 12));
    // The scoring state comes from this call, so it has to precede the first look at the state and
    // the first Update.
    entrant->PrepareScoring(event->get_ScoringMethod());
    EXPECT_EQ(entrant->get_ScoringState()->get_Level(), 12u) << "the driver's level as the engine reports it";
    EXPECT_EQ(entrant->ToString(), "driver7");
    EXPECT_EQ(entrant->get_PersonaId(), 7);

    // Switched on after the preparation, so that the counts below cover Update alone.
    Journal().enabled = true;
    entrant->Update(event, 0.25f);
    EXPECT_EQ(Console().lines.back(), "OnUpdate 0.25");
    EXPECT_EQ(Journal().Count("SetRank"), 1u);
    EXPECT_EQ(Peer(entrant->get_Opponent()).rank, 3u) << "the rank that the scoring update left";

    // A finish reason on the scoring state is what ends the updates: the next one neither scores
    // nor pushes a rank.
    entrant->get_ScoringState()->set_FinishReason(FinishReason::kReason_CrossedFinish);
    Journal().Clear();
    const size_t lines = Console().lines.size();
    entrant->Update(event, 0.25f);
    EXPECT_EQ(Console().lines.size(), lines) << "a finished entrant is not scored";
    EXPECT_EQ(Journal().Count("SetRank"), 0u);

    // A reference of its own keeps the state reachable, so its disposed flag can still be read
    // after Cleanup.
    std::shared_ptr<GameCore::ScoringState> state = entrant->get_ScoringState();
    entrant->Cleanup();
    EXPECT_TRUE(state->get_IsDisposed());
    EXPECT_EQ(Peer(entrant->get_Opponent()).cleanups, 1);
}

TEST_F(EntrantTest, TheEventFindsTheFirstEntrantOfAPersonaAndAbortsOnlyTheUnfinished) {
    auto first = Driver(gchost::OpponentKind::RemoteHuman, 7);
    event->AddEntrant(first);
    // A second entrant with persona 7. Lookups by persona stop at the first, so this one can be
    // told apart just by its position in the list.
    event->AddEntrant(Driver(gchost::OpponentKind::RemoteHuman, 7));
    event->AddEntrant(Driver(gchost::OpponentKind::RemoteHuman, 8));
    for (const auto& entrant : event->get_Entrants()) entrant->PrepareScoring(event->get_ScoringMethod());
    EXPECT_EQ(event->FindEntrantByPersonaId(7), event->get_Entrants()[0]);
    EXPECT_EQ(event->FindEntrantByOpponent(first), event->get_Entrants()[0]);
    EXPECT_EQ(event->FindEntrantByPersonaId(9), nullptr);

    // Reaches the first entrant of persona 7 alone. The second stays unfinished, which is why
    // Abort marks it below along with persona 8.
    event->SetFinishReason(7, FinishReason::kReason_Busted);
    event->SetFinishReason(7, FinishReason::kReason_CrossedFinish);  // replaces the earlier reason
    // Abort fills in a reason where none is set; the first entrant keeps CrossedFinish, the later
    // of its two reasons.
    event->Abort();
    EXPECT_EQ(event->get_Entrants()[0]->get_ScoringState()->get_FinishReason(), FinishReason::kReason_CrossedFinish);
    EXPECT_EQ(event->get_Entrants()[1]->get_ScoringState()->get_FinishReason(), FinishReason::kReason_Aborted);
    EXPECT_EQ(event->get_Entrants()[2]->get_ScoringState()->get_FinishReason(), FinishReason::kReason_Aborted);

    event->MarkAllArbitrated();
    for (const auto& entrant : event->get_Entrants()) EXPECT_TRUE(entrant->get_ScoringState()->get_HasArbitrated());
    // Disposal empties the entrant list, so a lookup that succeeded before now answers null.
    event->Dispose();
    EXPECT_TRUE(event->get_Entrants().empty());
    EXPECT_EQ(event->FindEntrantByPersonaId(7), nullptr);
}

TEST_F(EntrantTest, TheLocalPlayersCountdownShowsOnlyWhileItHasNotFinished) {
    auto local = gamecore::As<GameCore::Opponents::LocalHumanOpponent>(Driver(gchost::OpponentKind::LocalHuman, 5));
    event->AddEntrant(local);
    event->get_Entrants()[0]->PrepareScoring(event->get_ScoringMethod());
    EXPECT_FALSE(event->IsDriverSkillActive(GameCore::DriverSkill::kDriverSkill_PerfectStart)) << "null scoring answers false";
    // The host's own HUD object behind the wrapper, whose list of gadget calls shows what was
    // asked of the screen.
    auto& hud = *World().objects.Get<gchost::HostHud>(local->get_Hud()->Pointer());
    // One notice, sent twice: its session matches the event's and it allows 60 seconds, so the
    // local player's finish is what differs between the two deliveries.
    auto notice = std::make_shared<GameCore::XmlString>(gamecore::NullableString(
        "<EventTimingOut><EventSessionId>77</EventSessionId><TimeInMilliseconds>60000</TimeInMilliseconds></EventTimingOut>"));
    event->OnEventTimingOut(notice);
    EXPECT_EQ(hud.gadgetCalls, (std::vector<std::pair<std::string, bool>>{{"RaceCountdownTimer", true}}));
    event->get_Entrants()[0]->get_ScoringState()->set_FinishReason(FinishReason::kReason_CrossedFinish);
    event->OnEventTimingOut(notice);
    // The size is still 1 from the first notice, so the second one neither showed the timer again
    // nor hid it.
    EXPECT_EQ(hud.gadgetCalls.size(), 1u) << "a finished local player gets no countdown";
    EXPECT_GT(event->GetTimeOutRemaining().Ticks(), 0) << "the time-out is recorded all the same";
}

}  // namespace
}  // namespace gamecore::testing
