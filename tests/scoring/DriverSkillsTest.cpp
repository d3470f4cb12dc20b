// The local player's driver skills and power-up restrictions as each scoring method decides
// them, asked through the event as the host asks.

#include "scoring/ScoringFixture.h"

namespace gamecore::testing {
namespace {

using GameCore::DriverSkill;
using GameCore::Scoring::RouteScoringState;
using PowerUps::Restriction;
using gchost::OpponentKind;

constexpr DriverSkill kJumpStart = DriverSkill::kDriverSkill_JumpStart;
constexpr DriverSkill kScout = DriverSkill::kDriverSkill_Scout;
// Asking with the `None` kind tests the rules that apply whatever the power-up is, without the
// last-lap rule that `kLastLap` brings in.
constexpr Restriction kAny = Restriction::kPowerupRestriction_None;
constexpr Restriction kLastLap = Restriction::kPowerupRestriction_IAmOnTheLastLap;

// Sets up an event with a local player whose jump-start slot the test controls. Call `Use` first
// and `At` after it, since `At` writes to the scoring state of the player that `Use` has just
// entered.
struct DriverSkillsTest : ScoringTestBase {
    std::shared_ptr<GameCore::Event> event;
    std::shared_ptr<GameCore::EntrantInfo> player;
    // Points to an object made in the host's world, which the fixture doesn't delete. Each `Use`
    // replaces it.
    gchost::HostDriverSkillSlot* jumpStart = nullptr;

    void SetUp() override {
        ScoringTestBase::SetUp();
        // The 3.0 is the length of the start lock in seconds, against which the cases below are
        // placed. Both locked events share it, so the circuit and the team escape can be tested at
        // the same times.
        const std::string lock = R"(, { "key": "0xb71e4d35", "type": "float", "value": 3.0 })";
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.RouteScoringMethod", lock + R"(, { "key": "0x0ebdc165", "type": "int32", "value": 3 })",
                         "events.locked_circuit", "GameCore.Routing.CircuitRoutingMethod"));
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.TeamEscapeScoringMethod", lock, "events.locked_escape"));
    }
    /// The event with the local player entered, its jump-start slot holding `value1`.
    void Use(const char* key, float value1 = 1.0f) {
        // A new event and player on every call mean that no duration, lap or skill carries over
        // from the case before.
        event = CreateEvent(77, key);
        player = Join(*event, OpponentKind::LocalHuman, 5);
        jumpStart = World().objects.MakePermanent<gchost::HostDriverSkillSlot>();
        jumpStart->value1 = value1;
        Peer(*player).skills[static_cast<int32_t>(kJumpStart)] = jumpStart;
    }
    // Sets the event's duration directly instead of running the clock, so 2.5 becomes 2500 ms at
    // once. The timer isn't launched, and the value stays put while the questions are asked.
    void At(float seconds) { player->get_ScoringState()->set_EventDurationInMilliseconds(static_cast<uint32_t>(seconds * 1000.0f)); }
};

TEST_F(DriverSkillsTest, JumpStartIsInEffectInTheLastSecondsOfTheStartLock) {
    const struct {
        const char* name;
        const char* event;
        float value1, seconds;
        bool staging, active;
    } cases[] = {
        {"inside the window", "events.locked_circuit", 1.0f, 2.5f, false, true},
        {"at the end of the lock", "events.locked_circuit", 1.0f, 3.0f, false, true},
        {"before the window", "events.locked_circuit", 1.0f, 1.5f, false, false},
        {"at the start of the window", "events.locked_circuit", 1.0f, 2.0f, false, false},
        {"after the lock", "events.locked_circuit", 1.0f, 3.5f, false, false},
        {"while staging", "events.locked_circuit", 1.0f, 2.5f, true, false},
        {"a skill value of 0", "events.locked_circuit", 0.0f, 3.0f, false, false},
        {"no start lock, at 0 seconds", "events.circuit", 1.0f, 0.0f, false, true},
        {"no start lock, later", "events.circuit", 1.0f, 0.1f, false, false},
        {"team escape inside the window", "events.locked_escape", 1.0f, 2.5f, false, true},
        {"pursuit", "events.pursuit", 1.0f, 0.0f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.event, c.value1);
        At(c.seconds);
        Car(*player).staging = c.staging;
        EXPECT_EQ(event->IsDriverSkillActive(kJumpStart), c.active);
    }
    Use("events.locked_circuit");
    At(2.5f);
    // Removing the slot at 2.5 s, a time inside the window, leaves the missing slot as the only
    // reason for the answer to be false.
    Peer(*player).skills.clear();
    EXPECT_FALSE(event->IsDriverSkillActive(kJumpStart)) << "the engine gives no slot for the skill";
}

// The lock restricts while the time is below 3.0, so 3.0 itself is already free. What lifts it is
// the engine's own set of active skills, not the window of the test above: at 2.9 s the slot's
// value of 1 puts the time inside that window, yet the first case is still restricted.
TEST_F(DriverSkillsTest, TheStartLockRestrictsEveryPowerUpUnlessJumpStartIsActive) {
    const struct {
        const char* name;
        const char* event;
        float seconds;
        bool engineJumpStart;
        bool restricted;
    } cases[] = {
        {"just before the end of the lock", "events.locked_circuit", 2.9f, false, true},
        {"the same with jump start active", "events.locked_circuit", 2.9f, true, false},
        {"at the end of the lock", "events.locked_circuit", 3.0f, false, false},
        {"team escape during the lock", "events.locked_escape", 1.0f, false, true},
        {"team escape after it", "events.locked_escape", 3.0f, false, false},
        {"pursuit", "events.pursuit", 0.0f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.event);
        At(c.seconds);
        if (c.engineJumpStart) Peer(*player).activeSkills.insert(static_cast<int32_t>(kJumpStart));
        EXPECT_EQ(event->IsPowerupRestricted(kAny), c.restricted);
    }
}

TEST_F(DriverSkillsTest, OnlyTheLocalPlayerHasSkillsAndFreePowerUps) {
    for (const char* key : {"events.circuit", "events.escape"}) {
        SCOPED_TRACE(key);
        Use(key);
        At(10.0f);
        // The event answers for the local player only, so the rival's answers have to be asked
        // from the scoring method directly, with the entrant passed in.
        auto rival = Join(*event, OpponentKind::RemoteHuman, 6);
        EXPECT_FALSE(event->IsPowerupRestricted(kAny));
        EXPECT_TRUE(event->get_ScoringMethod()->IsPowerupRestricted(kAny, rival, event));
        EXPECT_FALSE(event->get_ScoringMethod()->IsDriverSkillActive(kScout, rival, event));
        EXPECT_TRUE(event->get_ScoringMethod()->IsPowerupRestricted(kAny, nullptr, event)) << "no entrant at all";
        EXPECT_FALSE(event->get_ScoringMethod()->IsDriverSkillActive(kJumpStart, nullptr, event));
    }
}

// With no local player in the event, the route and team escape methods restrict and the pursuit
// and null methods don't. For the first two this matches the answer for a null entrant in the test
// above.
TEST_F(DriverSkillsTest, AnEventWithoutTheLocalPlayerLeavesTheAnswerToItsScoringMethod) {
    const struct {
        const char* event;
        bool restricted;
    } cases[] = {{"events.circuit", true}, {"events.escape", true}, {"events.pursuit", false}, {"events.null_circuit", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        event = CreateEvent(77, c.event);
        Join(*event, OpponentKind::RemoteHuman, 6);
        EXPECT_EQ(event->IsPowerupRestricted(kAny), c.restricted);
        EXPECT_FALSE(event->IsDriverSkillActive(kJumpStart));
        event->Dispose();
    }
}

TEST_F(DriverSkillsTest, TheLastLapPowerUpsWaitForTheLastLapAndStopOnceSomeoneIsNearlyHome) {
    Use("events.circuit");
    At(10.0f);
    auto rival = Join(*event, OpponentKind::RemoteHuman, 6);
    // Both references point into states held by the current entrants. The `Use` calls further down
    // replace the player, so `mine` must not be used after them.
    auto& mine = StateOf<RouteScoringState>(*player);
    auto& theirs = StateOf<RouteScoringState>(*rival);
    // With three laps, two completed means the last one is under way, so rows with 0 or 1 are
    // restricted whatever the fractions. On the last lap a rival at 0.95 still leaves the
    // power-ups free and one at 0.96 stops them; the player's own 0.97 does the same, with the
    // rival only at 0.5.
    const struct {
        int32_t lap;  // laps completed
        float mine, theirs;
        bool restricted;
    } cases[] = {
        {0, 0.1f, 0.1f, true}, {1, 0.4f, 0.4f, true}, {2, 0.7f, 0.95f, false}, {2, 0.7f, 0.96f, true}, {2, 0.97f, 0.5f, true},
    };
    for (const auto& c : cases) {
        // The figures are set by hand and no update runs in between, so the track layout can't
        // overwrite them before the question is asked.
        mine.set_Lap(c.lap), mine.set_FractionCompleted(c.mine), theirs.set_FractionCompleted(c.theirs);
        EXPECT_EQ(event->IsPowerupRestricted(kLastLap), c.restricted) << c.lap << " " << c.theirs;
    }
    EXPECT_FALSE(event->IsPowerupRestricted(kAny)) << "the other kinds are free";
    EXPECT_TRUE(event->IsDriverSkillActive(kScout)) << "scout on a lapped course";

    Use("events.sprint");  // no lap count
    At(10.0f);
    // Without a lap count there is no last lap to wait for, and the restriction holds.
    EXPECT_TRUE(event->IsPowerupRestricted(kLastLap));
    EXPECT_FALSE(event->IsDriverSkillActive(kScout));
    Use("events.escape");
    EXPECT_FALSE(event->IsDriverSkillActive(kScout)) << "no scout in a team escape";
}

}  // namespace
}  // namespace gamecore::testing
