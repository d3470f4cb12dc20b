// Ranking of the entrants of route and team-escape events by their comparisons, the sort
// that stays sound whatever a comparison answers, and the numbering of ranks.

#include <cmath>
#include <limits>
#include <set>

#include "scoring/RouteScoringMethod.h"
#include "scoring/ScoringFixture.h"
#include "scoring/TeamEscapeScoringMethod.h"
#include "world/TrackLayouts.h"

namespace gamecore::testing {
namespace {

using GameCore::EntrantInfo;
using GameCore::FinishReason;
using GameCore::Scoring::RouteScoringMethod;
using GameCore::Scoring::RouteScoringState;
using GameCore::Scoring::TeamEscapeScoringMethod;
using GameCore::Scoring::TeamEscapeScoringState;
using gchost::OpponentKind;

// NaN answers false to less-than, greater-than and equality alike, so a comparison that rests on
// one ordering test can fall to the same side in both orders of a pair.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Expected in two team-escape cases: a difference of times that wraps to 0x80000000, and a NaN
// fraction turned into a 32-bit integer.
constexpr int32_t kSmallest = std::numeric_limits<int32_t>::min();

// An entrant without a finish reason counts as still racing, which makes this the natural default
// for a Standing.
constexpr FinishReason kRacing = FinishReason::kReason_Unknown;
constexpr FinishReason kCrossed = FinishReason::kReason_CrossedFinish;
constexpr FinishReason kEvaded = FinishReason::kReason_Evaded;
constexpr FinishReason kCompleted = FinishReason::kReason_Completed;
constexpr FinishReason kBusted = FinishReason::kReason_Busted;
constexpr FinishReason kTotalled = FinishReason::kReason_Totalled;
constexpr FinishReason kGone = FinishReason::kReason_Disconnected;

/// What ranking reads of one entrant.
struct Standing {
    FinishReason reason = kRacing;
    float fraction = 0;
    float distance = 0;     // squared, from the start
    uint32_t duration = 0;  // milliseconds, stored
    int32_t grid = 0;
};

struct RankingTest : ScoringTestBase {
    // Incremented before use, so the first entrant gets 101 and the ids rise in the order of
    // joining. The circle check relies on this when it expects the sorted ids to be a, b, c.
    int64_t nextPersona = 100;

    /// An entrant of the event with the standing written on its state.
    template <typename State>
    std::shared_ptr<EntrantInfo> Entrant(GameCore::Event& event, const Standing& s) {
        // The grid place goes in through Join; the other four values are written on the state
        // afterwards. State has to match the mode of the event: the route state for the circuit
        // events, the team-escape state for the escape events.
        auto entrant = Join(event, OpponentKind::RemoteHuman, ++nextPersona, s.grid);
        auto& state = StateOf<State>(*entrant);
        state.set_FinishReason(s.reason);
        state.set_FractionCompleted(s.fraction);
        state.set_DistanceToStart(s.distance);
        state.set_EventDurationInMilliseconds(s.duration);
        return entrant;
    }
    // Reads the entrant list as it stands, so a call after RankEntrants shows the ranked order.
    // The const_cast only reaches the getter; the list is not changed here.
    static std::vector<int64_t> Order(const GameCore::Event& event) {
        std::vector<int64_t> personas;
        for (const auto& entrant : const_cast<GameCore::Event&>(event).get_Entrants()) personas.push_back(entrant->get_PersonaId());
        return personas;
    }
};

// One pair and the exact answer expected for x against y. A negative result puts x ahead, a
// positive one puts y ahead, and a tie broken by the grid gives x.grid minus y.grid, as in 1 - 3 =
// -2.
struct Comparison {
    const char* name;
    Standing x, y;
    int32_t result;
};

TEST_F(RankingTest, RouteEntrantsRankFinishedThenRacingThenOutThenDisconnected) {
    // Group, time, fraction and distance answer with plain -1 or 1 in route events, while the grid
    // answers with its difference. Where something other than the grid decides, the grid places
    // point the other way, so a comparison that fell through to the grid too early would fail the
    // case. For instance, times 900 and 1000 must give -1 although grid places 4 and 1 would give
    // 3.
    const Comparison cases[] = {
        {"crossed with equal times: grid order", {kCrossed, 0.5f, 0, 1000, 1}, {kCrossed, 0.5f, 0, 1000, 3}, -2},
        {"crossed: the shorter time first", {kCrossed, 0.5f, 0, 900, 4}, {kCrossed, 0.5f, 0, 1000, 1}, -1},
        {"crossed beside another finish: by fraction", {kCrossed, 0.5f, 0, 900, 1}, {kEvaded, 0.7f, 0, 2000, 2}, 1},
        {"finished ahead of racing whatever the fractions", {kCompleted, 0.1f, 0, 0, 2}, {kRacing, 0.9f, 0, 0, 1}, -1},
        {"racing ahead of out", {kRacing, 0.1f, 0, 0, 2}, {kBusted, 0.9f, 0, 0, 1}, -1},
        {"disconnected behind out with a smaller fraction", {kGone, 0.9f, 0, 0, 1}, {kBusted, 0.1f, 0, 0, 2}, 1},
        {"two disconnected: by fraction", {kGone, 0.5f, 0, 0, 2}, {kGone, 0.3f, 0, 0, 1}, -1},
        {"two disconnected, equal fractions: grid order", {kGone, 0.5f, 0, 0, 2}, {kGone, 0.5f, 0, 0, 1}, 1},
        {"out for different reasons: grid order, not fraction", {kBusted, 0.9f, 0, 0, 3}, {kTotalled, 0.1f, 0, 0, 1}, 2},
        {"out for one reason: by fraction", {kBusted, 0.9f, 0, 0, 3}, {kBusted, 0.1f, 0, 0, 1}, -1},
        {"out for one reason, equal fractions: grid order", {kBusted, 0.4f, 0, 0, 3}, {kBusted, 0.4f, 0, 0, 1}, 2},
        {"at the start: nearer the start line first", {kRacing, 0, 10, 0, 3}, {kRacing, 0, 20, 0, 1}, -1},
        {"at the start, equal distances: grid order", {kRacing, 0, 10, 0, 3}, {kRacing, 0, 10, 0, 1}, 2},
        {"racing with equal fractions: grid order", {kRacing, 0.4f, 9, 0, 1}, {kRacing, 0.4f, 1, 0, 2}, -1},
        {"racing: the larger fraction first", {kRacing, 0.2f, 0, 0, 1}, {kRacing, 0.4f, 0, 0, 2}, 1},
        {"a fraction that is not a number falls behind", {kRacing, kNaN, 0, 0, 1}, {kRacing, 0.4f, 0, 0, 2}, 1},
        {"and so does the other entrant then", {kRacing, 0.4f, 0, 0, 1}, {kRacing, kNaN, 0, 0, 2}, 1},
    };
    auto event = CreateEvent(77, "events.circuit");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two Entrant calls may run in either order, so x can hold the higher or the lower
        // persona id. The expected results therefore rest on the standing and the grid place, not
        // on the ids.
        EXPECT_EQ(RouteScoringMethod::CompareEntrants(Entrant<RouteScoringState>(*event, c.x), Entrant<RouteScoringState>(*event, c.y)),
                  c.result);
    }
    // The same entrant on both sides must answer 0, as a sort may compare an element with itself.
    auto self = Entrant<RouteScoringState>(*event, {kRacing, 0.4f, 0, 0, 7});
    EXPECT_EQ(RouteScoringMethod::CompareEntrants(self, self), 0);
    auto other = CreateEvent(78, "events.escape");
    // A state that is not a route state makes the pair compare equal instead of failing.
    EXPECT_EQ(RouteScoringMethod::CompareEntrants(self, Entrant<TeamEscapeScoringState>(*other, {})), 0) << "another mode's state";
}

TEST_F(RankingTest, TeamEscapeEntrantsCompareFractionsToATenThousandthAndDistancesToAUnit) {
    // Here the size of the answer matters too. Fractions differ in ten-thousandths: 0.5 - 0.75
    // gives -2500, while 0.50001 - 0.5 gives about 0.1 and ends as 0. Distances drop their
    // fractional part: 10 - 12.5 ends as -2, and 10 - 10.5 as 0. Such a 0 is final; the grid,
    // which would say -1 in both zero cases, is asked only when the values are exactly equal. In
    // the wrapping case 0x80000010 - 0x10 reads as a negative number, so the longer time compares
    // as first.
    const Comparison cases[] = {
        {"crossed with equal times: grid order", {kCrossed, 0.5f, 0, 1000, 1}, {kCrossed, 0.5f, 0, 1000, 3}, -2},
        {"crossed: the difference of the times", {kCrossed, 0.5f, 0, 900, 4}, {kCrossed, 0.5f, 0, 1000, 1}, -100},
        {"crossed: a difference beyond 32 bits wraps", {kCrossed, 0, 0, 0x80000010u, 1}, {kCrossed, 0, 0, 0x10, 2}, kSmallest},
        {"finished ahead of racing", {kRacing, 0.9f, 0, 0, 1}, {kEvaded, 0.1f, 0, 0, 2}, 1},
        {"disconnected and busted: by fraction", {kGone, 0.75f, 0, 0, 1}, {kBusted, 0.5f, 0, 0, 2}, -2500},
        {"out fractions closer than 1/10000 compare equal", {kBusted, 0.50001f, 0, 0, 1}, {kBusted, 0.5f, 0, 0, 2}, 0},
        {"at the start: by whole units of distance", {kRacing, 0, 10, 0, 1}, {kRacing, 0, 12.5f, 0, 2}, -2},
        {"at the start, less than a unit apart", {kRacing, 0, 10, 0, 1}, {kRacing, 0, 10.5f, 0, 2}, 0},
        {"at the start, equal distances: grid order", {kRacing, 0, 10, 0, 5}, {kRacing, 0, 10, 0, 2}, 3},
        {"racing with equal fractions: grid order", {kRacing, 0.25f, 0, 0, 2}, {kRacing, 0.25f, 0, 0, 5}, -3},
        {"racing: the larger fraction first", {kRacing, 0.75f, 0, 0, 2}, {kRacing, 0.5f, 0, 0, 5}, -2500},
        {"a fraction that is not a number", {kRacing, kNaN, 0, 0, 1}, {kRacing, 0.4f, 0, 0, 2}, kSmallest},
    };
    auto event = CreateEvent(77, "events.escape");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeamEscapeScoringMethod::CompareEntrants(Entrant<TeamEscapeScoringState>(*event, c.x),
                                                           Entrant<TeamEscapeScoringState>(*event, c.y)),
                  c.result);
    }
}

TEST_F(RankingTest, RanksRunFromOneInRankOrderAndStayUniqueWhateverTheComparisonsAnswer) {
    auto event = CreateEvent(77, "events.circuit");
    // The entrants join in an order unlike the expected one, with the disconnected entrant first
    // and the largest fraction but one, so the right result cannot come from leaving the list
    // alone or from sorting by fraction.
    auto gone = Entrant<RouteScoringState>(*event, {kGone, 0.9f, 0, 0, 1});
    auto racing = Entrant<RouteScoringState>(*event, {kRacing, 0.3f, 0, 0, 2});
    auto crossed = Entrant<RouteScoringState>(*event, {kCrossed, 0.99999f, 0, 5000, 3});
    auto busted = Entrant<RouteScoringState>(*event, {kBusted, 0.6f, 0, 0, 4});
    auto lost = Entrant<RouteScoringState>(*event, {kRacing, kNaN, 0, 0, 5});
    EXPECT_EQ(event->RankEntrants(), 5u);
    // The two racing entrants compare alike in both orders (a NaN fraction): either may lead.
    std::vector<int64_t> order = Order(*event);
    EXPECT_EQ(order[0], crossed->get_PersonaId());
    // Compared as a set because places two and three may be swapped; the places around them are
    // fixed by their groups.
    EXPECT_EQ((std::set<int64_t>{order[1], order[2]}), (std::set<int64_t>{racing->get_PersonaId(), lost->get_PersonaId()}));
    EXPECT_EQ(order[3], busted->get_PersonaId());
    EXPECT_EQ(order[4], gone->get_PersonaId()) << "the disconnected entrant last";
    // RankEntrants reorders the event's own list, so the entrant at index i must carry rank i + 1.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(event->get_Entrants()[i]->get_ScoringState()->get_Rank(), i + 1);

    // Three out entrants that compare in a circle: the sort still ends with each entrant once.
    auto circle = CreateEvent(78, "events.circuit");
    // The circle comes from mixing two rules. a and b share a reason, so fractions decide and 0.9
    // beats 0.1. c has another reason, so the grid decides: b leads c by 1 - 2, and c leads a by 2
    // - 3. Such answers break the strict weak ordering that std::sort demands of its comparison.
    auto a = Entrant<RouteScoringState>(*circle, {kBusted, 0.9f, 0, 0, 3});
    auto b = Entrant<RouteScoringState>(*circle, {kBusted, 0.1f, 0, 0, 1});
    auto c = Entrant<RouteScoringState>(*circle, {kTotalled, 0.5f, 0, 0, 2});
    // These are assertions that stop the test, since without the circle the checks after them
    // would prove nothing.
    ASSERT_LT(RouteScoringMethod::CompareEntrants(a, b), 0);
    ASSERT_LT(RouteScoringMethod::CompareEntrants(b, c), 0);
    ASSERT_LT(RouteScoringMethod::CompareEntrants(c, a), 0);
    EXPECT_EQ(circle->RankEntrants(), 3u);
    order = Order(*circle);
    // No order of the three is the right one, so the ids are sorted first; what counts is that
    // none is lost or doubled.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int64_t>{a->get_PersonaId(), b->get_PersonaId(), c->get_PersonaId()}));
    std::vector<uint32_t> ranks;
    for (const auto& entrant : circle->get_Entrants()) ranks.push_back(entrant->get_ScoringState()->get_Rank());
    EXPECT_EQ(ranks, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(RankingTest, NumberingStopsAtTheFirstEntrantWithoutAStateAndKeepsTheListOrderWithoutARanking) {
    auto event = CreateEvent(77, "events.pursuit");
    auto first = Join(*event, OpponentKind::RemoteHuman, 1);
    auto second = Join(*event, OpponentKind::RemoteHuman, 2);
    gchost::HostOpponent& third = World().gameplay.AddOpponent(OpponentKind::RemoteHuman, 3, "driver3");
    // Added straight to the event, without the preparation that Join gives the others, so it has
    // no scoring state when the ranks are handed out.
    event->AddEntrant(engine->get_OpponentManager()->AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&third)));  // not yet prepared
    auto fourth = Join(*event, OpponentKind::RemoteHuman, 4);
    // A rank that numbering would not produce for four entrants, so it shows whether the fourth
    // was reached.
    fourth->get_ScoringState()->set_Rank(9);
    // The return value counts the entrants numbered before the gap, not the four in the list.
    EXPECT_EQ(event->RankEntrants(), 2u);
    EXPECT_EQ(first->get_ScoringState()->get_Rank(), 1u);
    EXPECT_EQ(second->get_ScoringState()->get_Rank(), 2u);
    EXPECT_EQ(fourth->get_ScoringState()->get_Rank(), 9u) << "behind an unprepared entrant: the earlier rank";
    EXPECT_EQ(Order(*event), (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(RankingTest, TheEngineHearsTheRankAtEachUpdateUntilTheEntrantFinishes) {
    auto event = CreateEvent(77, "events.circuit");
    auto slow = Entrant<RouteScoringState>(*event, {kRacing, 0.0f, 0, 0, 1});
    auto fast = Entrant<RouteScoringState>(*event, {kRacing, 0.0f, 0, 0, 2});
    // A course from the start line onwards; both cars wait at the start, one farther back.
    auto& layout = *World().objects.Get<gchost::HostTrackLayout>(event->get_TrackLayout()->Pointer());
    // The lap runs 100 units along z, from 1 to -99, matching the checkpoint distances 0 and 100.
    // The slow car at z = 40 is 39 units from the first point, the fast one stands on it. The grid
    // would put the slow car first, so the distance has to decide.
    layout.lap.points = {{-10.0f, 0.0f, 1.0f}, {-10.0f, 0.0f, -99.0f}};
    layout.checkpointDistances = {0.0f, 100.0f};
    layout.resolved = true;
    Car(*slow).position = {-10.0f, 0.0f, 40.0f};
    Car(*fast).position = {-10.0f, 0.0f, 1.0f};
    // The order of calls matters: this update measures the distances, RankEntrants turns them into
    // ranks, and the next update hands the ranks to the engine side.
    for (const auto& entrant : event->get_Entrants()) entrant->Update(event, 0.1f);
    EXPECT_EQ(event->RankEntrants(), 2u);
    for (const auto& entrant : event->get_Entrants()) entrant->Update(event, 0.1f);
    EXPECT_EQ(Peer(*fast).rank, 1u);
    EXPECT_EQ(Peer(*slow).rank, 2u);
    // Being out drops the fast entrant behind the racing one, yet it is still numbered, so the
    // count stays 2.
    fast->get_ScoringState()->set_FinishReason(kBusted);
    EXPECT_EQ(event->RankEntrants(), 2u);
    for (const auto& entrant : event->get_Entrants()) entrant->Update(event, 0.1f);
    EXPECT_EQ(Peer(*slow).rank, 1u);
    // Both engine sides now show 1, while the entrant's own state has moved on to rank 2.
    EXPECT_EQ(Peer(*fast).rank, 1u) << "a finished entrant's engine side keeps its last rank";
    EXPECT_EQ(fast->get_ScoringState()->get_Rank(), 2u);
}

}  // namespace
}  // namespace gamecore::testing
