// The team mate a busted team-escape player watches, chosen by fraction of the course.

#include <limits>

#include "scoring/ScoringFixture.h"
#include "scoring/TeamEscapeSpectateMethod.h"

namespace gamecore::testing {
namespace {

using GameCore::Scoring::TeamEscapeScoringState;
using GameCore::OpponentStatus;
using gchost::OpponentKind;

// Team builds a new event each time, and the spectate method belongs to the event, so a table of
// cases can call it in a loop without a target kept from the case before.
struct SpectateTest : ScoringTestBase {
    std::shared_ptr<GameCore::Event> event;
    std::shared_ptr<GameCore::EntrantInfo> player;
    std::vector<std::shared_ptr<GameCore::EntrantInfo>> mates;

    /// The player at its fraction and the team mates at theirs, in list order.
    void Team(float own, std::initializer_list<float> fractions) {
        event = CreateEvent(77, "events.escape");
        player = Join(*event, OpponentKind::LocalHuman, 1);
        StateOf<TeamEscapeScoringState>(*player).set_FractionCompleted(own);
        // Clearing matters for more than the indices: the personas below are counted from the size
        // of this list, so the mates get 10, 11, 12 and so on in every event.
        mates.clear();
        for (float f : fractions) {
            mates.push_back(Join(*event, OpponentKind::RemoteHuman, 10 + static_cast<int64_t>(mates.size())));
            StateOf<TeamEscapeScoringState>(*mates.back()).set_FractionCompleted(f);
        }
    }
    GameCore::ISpectateMethod& Method() const { return *event->get_SpectateMethod(); }
    // UpdateTarget answers with the id of a vehicle and not with an entrant, so expectations are
    // put in terms of the entrant's car.
    static uint32_t WorldId(const GameCore::EntrantInfo& entrant) { return static_cast<uint32_t>(Car(entrant).worldId); }
    // Being busted is a status of the opponent here. The scoring state is untouched, and clearing
    // the status makes the entrant eligible again.
    static void Bust(const GameCore::EntrantInfo& entrant) { entrant.get_Opponent()->SetStatus(OpponentStatus::kOpponent_NotSpectatable); }
};

// With the player at 0.40 and mates at 0.55, 0.45 and 0.30, the choice is 0.45. With only 0.30 and
// 0.35 it is 0.35, the closest behind. Ties go to the later mate in the list.
TEST_F(SpectateTest, ThePlayerWatchesTheNearestTeamMateAheadElseTheNearestBehind) {
    // The last case uses NaN, for which every ordered comparison is false, so that mate is neither
    // ahead nor behind and the player is left watching itself.
    const struct {
        const char* name;
        float own;
        std::initializer_list<float> mates;
        int target;  // index among the mates; -1 the player
    } cases[] = {
        {"the nearest ahead", 0.40f, {0.55f, 0.45f, 0.30f}, 1},
        {"the nearest behind when none is ahead", 0.40f, {0.30f, 0.35f}, 1},
        {"level counts as ahead", 0.40f, {0.30f, 0.40f}, 1},
        {"equal fractions: the later one", 0.40f, {0.50f, 0.50f}, 1},
        {"equal fractions behind: the later one", 0.40f, {0.20f, 0.20f, 0.10f}, 1},
        {"no team mate", 0.40f, {}, -1},
        {"a team mate without a fraction is never chosen", 0.40f, {std::numeric_limits<float>::quiet_NaN()}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Team(c.own, c.mates);
        const auto& expected = c.target < 0 ? player : mates[static_cast<size_t>(c.target)];
        // UpdateTarget makes the choice and get_Target only reports it, so the two checks cannot
        // trade places.
        EXPECT_EQ(Method().UpdateTarget(event), WorldId(*expected));
        EXPECT_EQ(Method().get_Target(), expected);
    }
}

TEST_F(SpectateTest, AKeptTargetStaysUntilItIsBustedOrCleared) {
    Team(0.40f, {0.60f, 0.50f});
    EXPECT_EQ(Method().get_Target(), nullptr) << "none before the first choice";
    // The mate at 0.50 would be the nearest ahead. Busting it leaves the one at 0.60, which is
    // then the kept target.
    Bust(*mates[1]);
    EXPECT_EQ(Method().UpdateTarget(event), WorldId(*mates[0]));
    mates[1]->get_Opponent()->ClearStatus(OpponentStatus::kOpponent_NotSpectatable);
    EXPECT_EQ(Method().UpdateTarget(event), WorldId(*mates[0])) << "kept though another is nearer now";
    Method().ClearTarget();
    EXPECT_EQ(Method().get_Target(), nullptr);
    EXPECT_EQ(Method().UpdateTarget(event), WorldId(*mates[1])) << "chosen afresh";
    // Busting the kept target forces a new choice, and busting the other as well leaves no mate to
    // choose.
    Bust(*mates[1]);
    Bust(*mates[0]);
    EXPECT_EQ(Method().UpdateTarget(event), WorldId(*player)) << "everyone busted: the player itself";
    EXPECT_EQ(Method().get_Target(), player);
}

// Goes through the module's entries with handles, as the host does, where a failure comes back as
// 0 and a console line instead of an exception.
TEST_F(SpectateTest, TheHostAsksTheEventsSpectateMethodForTheVehicleToShow) {
    Team(0.40f, {0.45f});
    auto spectateMethod = module->Entry<void* (*)(void*)>("GameCore.Event", "get_SpectateMethod()");
    auto updateTarget = module->Entry<uint32_t (*)(void*, void*)>("GameCore.ISpectateMethod", "UpdateTarget(GameCore.Event)");
    ASSERT_NE(updateTarget, nullptr);
    void* eventHandle = State().handles.Add(event);
    void* method = spectateMethod(eventHandle);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(updateTarget(method, eventHandle), WorldId(*mates[0]));
    EXPECT_EQ(updateTarget(method, nullptr), WorldId(*mates[0])) << "a kept target needs no event";
    // Without a kept target the next call has to choose, and for that it needs the event.
    Method().ClearTarget();
    EXPECT_EQ(updateTarget(method, nullptr), 0u) << "choosing without an event fails cleanly";
    EXPECT_NE(Console().lines.back().find("GameCore.ISpectateMethod.UpdateTarget(GameCore.Event) failed"), std::string::npos);
    // The handle returned by the getter is the caller's to release, just like the one added for
    // the event.
    module->Release(method);
    module->Release(eventHandle);
}

// This is not the failure of a null event: the method itself notices that no entrant is local,
// says so on the console, answers 0 and keeps no target.
TEST_F(SpectateTest, AnEventWithoutTheLocalPlayersEntrantHasNoOneToChoose) {
    event = CreateEvent(77, "events.escape");
    Join(*event, OpponentKind::RemoteHuman, 10);
    EXPECT_EQ(Method().UpdateTarget(event), 0u);
    EXPECT_EQ(Console().lines.back(), "GameCore.Spectate.TeamEscapeSpectateMethod.UpdateTarget: the event has no local entrant");
    EXPECT_EQ(Method().get_Target(), nullptr);
}

}  // namespace
}  // namespace gamecore::testing
