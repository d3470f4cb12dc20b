// Finish reasons and the scoring states, and the null scoring method.

#include <gtest/gtest.h>

#include "core/EventArgs.h"
#include "net/LivePacket.h"
#include "scoring/NullScoringMethod.h"
#include "scoring/ScoringStates.h"
#include "support/ModuleFixture.h"
#include "world/Clock.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::ScoringState;
using namespace GameCore::Scoring;

// Writes its name into a list shared with the other subscribers, so the list shows who was called
// and in what order. The list must be set before the first event, as the handler uses it
// unchecked.
struct Subscriber : gamecore::Object {
    std::string name;
    std::vector<std::string>* heard = nullptr;
    // Not owned: the test keeps the other subscriber alive.
    Subscriber* removes = nullptr;  // unsubscribes this one when called
    void OnChanged(const std::shared_ptr<ScoringState>& sender, const std::shared_ptr<gamecore::EventArgs>&) {
        heard->push_back(name);
        // The removal happens while the event is still being raised, which is the situation the
        // test is after.
        if (removes != nullptr) sender->remove_FinishReasonChanged<&Subscriber::OnChanged>(removes);
        // Cleared so that the removal is asked for once and not again at the next event.
        removes = nullptr;
    }
};

using ScoringTest = ModuleTest;

// The first assignment calls both handlers, although the first removes the second on its way,
// because the handlers are fixed when the raise begins. The second assignment reaches only the
// first, which gives first, second, first.
TEST_F(ScoringTest, EveryAssignmentOfAFinishReasonIsHeardByTheHandlersPresentWhenItBegins) {
    auto state = std::make_shared<NullScoringState>();
    std::vector<std::string> heard;
    auto first = std::make_shared<Subscriber>(), second = std::make_shared<Subscriber>();
    first->name = "first", first->heard = &heard, first->removes = second.get();
    second->name = "second", second->heard = &heard;
    state->add_FinishReasonChanged<&Subscriber::OnChanged>(first);
    state->add_FinishReasonChanged<&Subscriber::OnChanged>(second);
    state->set_FinishReason(FinishReason::kReason_Disconnected);  // the first removes the second
    // The value is the one already set, and the event is raised all the same: assignments are
    // announced, not changes.
    state->set_FinishReason(FinishReason::kReason_Disconnected);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first"}));
}

// A reason may carry the bits of a broader one. Busted, Disconnected and PauseDetected all match
// DidNotFinish, but TimeLimitExpired does not, so code that asks for DidNotFinish will miss an
// expired time limit.
TEST_F(ScoringTest, AFinishReasonMatchesAMaskWhenItHasAllOfItsBits) {
    const struct {
        FinishReason reason;
        FinishReason mask;
        bool matches;
    } cases[] = {
        {FinishReason::kReason_Unknown, FinishReason::kReason_Unknown, true},
        {FinishReason::kReason_DidNotFinish, FinishReason::kReason_CrossedFinish, false},
        {FinishReason::kReason_CrossedFinish, FinishReason::kReason_CrossedFinish, true},
        {FinishReason::kReason_Busted, FinishReason::kReason_DidNotFinish, true},
        {FinishReason::kReason_Disconnected, FinishReason::kReason_DidNotFinish, true},
        {FinishReason::kReason_PauseDetected, FinishReason::kReason_DidNotFinish, true},
        {FinishReason::kReason_TimeLimitExpired, FinishReason::kReason_DidNotFinish, false},
    };
    // One state serves all the cases, which also shows that an assignment replaces the reason:
    // bits left over from an earlier case would make the later checks fail.
    auto state = std::make_shared<NullScoringState>();
    EXPECT_FALSE(state->get_HasFinishReason());
    for (const auto& c : cases) {
        state->set_FinishReason(c.reason);
        EXPECT_EQ(state->IsFinishReason(c.mask), c.matches) << static_cast<int>(c.reason) << " & " << static_cast<int>(c.mask);
        EXPECT_EQ(state->get_HasFinishReason(), c.reason != FinishReason::kReason_Unknown);
    }
}

// The stored duration has priority unless it is 0. The timer gives 1500 after 1.5 seconds, a
// stored 750 hides that, and storing 0 brings the 1500 back.
TEST_F(ScoringTest, TheDurationIsTheStoredOneOrElseTheEventTimer) {
    auto state = std::make_shared<RouteScoringState>();
    state->get_EventTimer()->Start();
    // The test moves the clock by hand, which is why it can expect exactly 1500 and not a range.
    gchost::AdvanceClock(1.5f);
    EXPECT_EQ(state->get_EventDurationInMilliseconds(), 1500u);
    state->get_EventTimer()->Stop();
    // With the timer stopped, this extra second must not turn 1500 into 2500.
    gchost::AdvanceClock(1.0f);
    EXPECT_EQ(state->get_EventDurationInMilliseconds(), 1500u) << "fixed once the timer stops";
    state->set_EventDurationInMilliseconds(750);
    EXPECT_EQ(state->get_EventDurationInMilliseconds(), 750u);
    EXPECT_FLOAT_EQ(state->get_EventDurationInSeconds(), 0.75f);
    // It follows that a duration of 0 cannot be stored as a result in its own right.
    state->set_EventDurationInMilliseconds(0);
    EXPECT_EQ(state->get_EventDurationInMilliseconds(), 1500u) << "0 hands the duration back to the timer";
}

TEST_F(ScoringTest, FreshStatesStartFromTheirModesReset) {
    auto route = std::make_shared<RouteScoringState>();
    // This is the largest uint32, so every other lap time compares as better.
    EXPECT_EQ(route->get_BestLapInMilliseconds(), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<uint32_t>(route->get_PerfectStart()), 0xFFFFFFFFu);
    EXPECT_EQ(route->get_Lap(), 0);
    auto pursuit = std::make_shared<PursuitScoringState>();
    EXPECT_EQ(pursuit->get_Heat(), 0.0f);
    EXPECT_EQ(pursuit->get_Infractions(), 0);
    auto escape = std::make_shared<TeamEscapeScoringState>();
    EXPECT_EQ(static_cast<uint32_t>(escape->get_PerfectStart()), 0xFFFFFFFFu);
    EXPECT_EQ(escape->get_TeamMateTracker(), nullptr);
    escape->Dispose();
    // The repeat is deliberate: a second Dispose must do no harm, and the state must still count
    // as disposed.
    escape->Dispose();
    EXPECT_TRUE(escape->get_IsDisposed());
}

// Null scoring takes null arguments in all these calls. It answers the queries and throws only
// where an arbitrated packet would have to be made or handled.
TEST_F(ScoringTest, NullScoringNamesNoDocumentAndRefusesFinalResultsAndVerdicts) {
    NullScoringMethod scoring;
    EXPECT_FALSE(scoring.get_ArbitratedPacketName().has_value());
    EXPECT_NE(gamecore::As<Interop::NullLivePacket>(scoring.CreateLivePacket()), nullptr);
    EXPECT_NE(gamecore::As<NullScoringState>(scoring.Prepare(nullptr)), nullptr);
    EXPECT_EQ(scoring.FillArbitrationRecord(nullptr), nullptr);
    EXPECT_THROW(scoring.CreateArbitratedPacket(), gamecore::NotImplementedError);
    // Must be read before the next throw, since only the newest line is compared. The match is
    // exact, down to the two spaces between the sentences.
    EXPECT_EQ(Console().lines.back(),
              "Throwing a NotImplementedException.  Please check the callstack to determine what method threw this exception.");
    EXPECT_THROW(scoring.Arbitrated(nullptr, nullptr), gamecore::NotImplementedError);
    EXPECT_FALSE(scoring.IsDriverSkillActive(GameCore::DriverSkill::kDriverSkill_Scout, nullptr, nullptr));
    EXPECT_FALSE(scoring.IsPowerupRestricted(PowerUps::Restriction::kPowerupRestriction_IAmInARace, nullptr, nullptr));
}

}  // namespace
}  // namespace gamecore::testing
