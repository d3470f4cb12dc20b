// The event's objective monitor: which increments go through the game server and which are
// counted at once, the server's confirmations for the event's own session only, increment
// objectives, and the clean-up of the engine's one monitor.

#include <climits>

#include "gameplay/GameplayFixture.h"
#include "gameplay/ObjectiveMonitor.h"

namespace gamecore::testing {
namespace {

using GameCore::ObjectiveMonitor;
using GameCore::Objectives::IncrementObjective;
using GameCore::Objectives::IncrementObjectiveEventArgs;

// Turns both callbacks into lines of text in one vector, so a test can compare the order of
// increments and completions as well as their values. A completion carries no detail, so its place
// after an increment line tells which increment caused it.
struct ObjectiveListener : gamecore::Object {
    std::vector<std::string> heard;
    void OnIncremented(const std::shared_ptr<IncrementObjective>&, const std::shared_ptr<IncrementObjectiveEventArgs>& args) {
        heard.push_back(gamecore::Format("incremented {0} to {1} for {2}", args->Amount, args->Count, args->PersonaId));
    }
    void OnCompleted(const std::shared_ptr<GameCore::Objective>&, const std::shared_ptr<GameCore::ObjectiveEventArgs>&) {
        heard.push_back("completed");
    }
};

struct ObjectiveMonitorTest : GameplayTest {
    std::shared_ptr<GameCore::Event> event;
    std::shared_ptr<ObjectiveListener> listener = std::make_shared<ObjectiveListener>();

    // The base set-up must run first, since it makes the engine that CreateEvent uses and loads
    // the layout the event record names. The event record has to be loaded before CreateEvent
    // looks up its key.
    void SetUp() override {
        GameplayTest::SetUp();
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.NullScoringMethod"));
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "announcements.server", "attributes": [ { "key": "0xb1699bc3", "type": "bool", "value": true } ] },
            { "key": "announcements.local", "attributes": [ { "key": "0xb1699bc3", "type": "bool", "value": false } ] },
            { "key": "announcements.plain" } ]})"));
        // Session 77 is the one that confirmations must name to be counted; the tests use 78 as
        // the foreign session.
        event = CreateEvent(77);
    }
    ObjectiveMonitor& Monitor() { return *event->get_ObjectiveMonitor(); }
    // One engine-side monitor serves every ObjectiveMonitor in a test, so its counters and its
    // forwarded list add up across them.
    gchost::HostObjectiveMonitor& EngineMonitor() { return *World().gameplay.objectiveMonitor; }

    // Objectives made here all report to the same listener, so its lines mix them together in the
    // order they fire.
    std::shared_ptr<IncrementObjective> Watch(uint32_t key, int32_t target, int32_t count = 0) {
        auto objective = std::make_shared<IncrementObjective>(std::make_shared<GameCore::Data::Collection>(key), target, count);
        objective->Incremented.Add<&ObjectiveListener::OnIncremented>(listener);
        objective->Completed.Add<&ObjectiveListener::OnCompleted>(listener);
        Monitor().AddObjective(objective);
        return objective;
    }
    // The id is written as a signed number, so a hash above 0x7FFFFFFF appears negative in the
    // XML: 0x80000001 becomes -2147483647.
    static std::shared_ptr<GameCore::XmlString> Confirmation(int64_t session, uint32_t key, int32_t increment, int64_t persona) {
        return std::make_shared<GameCore::XmlString>(gamecore::NullableString(gamecore::Format(
            "<AnnounceIncrement><AnnouncementId>{0}</AnnouncementId><EventSessionId>{1}</EventSessionId>"
            "<Increment>{2}</Increment><PersonaId>{3}</PersonaId></AnnounceIncrement>",
            static_cast<int32_t>(key), session, increment, persona)));
    }
};

TEST_F(ObjectiveMonitorTest, AnIncrementGoesThroughTheServerOnlyWhenItsRecordSaysSo) {
    const struct {
        const char* announcement;
        bool announcedByServer;
    } cases[] = {
        {"announcements.server", true},
        {"announcements.local", false},
        {"announcements.plain", false},    // a record without the flag
        {"announcements.absent", false},   // no record at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announcement);
        const uint32_t key = Key(c.announcement);
        auto objective = Watch(key, 10);
        // The list is shared by all cases, so it is emptied to leave only what this case forwards.
        EngineMonitor().forwarded.clear();
        Monitor().AnnounceIncrement(42, key, 2);
        if (c.announcedByServer) {
            ASSERT_EQ(EngineMonitor().forwarded.size(), 1u);
            const auto& handed = EngineMonitor().forwarded[0];
            EXPECT_EQ(handed.personaId, 42);
            EXPECT_EQ(handed.eventSessionId, 77);
            // The engine receives the id as a signed value; casting it back to unsigned makes it
            // comparable with the hash.
            EXPECT_EQ(static_cast<uint32_t>(handed.announcementId), key);
            EXPECT_EQ(handed.increment, 2);
            EXPECT_EQ(objective->get_Count(), 0) << "nothing is counted until the server confirms";
            Monitor().OnAnnounceIncrement(Confirmation(78, key, 2, 42));
            EXPECT_EQ(objective->get_Count(), 0) << "another session's confirmation is ignored";
            Monitor().OnAnnounceIncrement(Confirmation(77, key, 2, 42));
        } else {
            EXPECT_TRUE(EngineMonitor().forwarded.empty());
        }
        // Both routes must end at exactly 2: one confirmation for session 77, or the immediate
        // count. A total of 4 would mean the increment was counted on both routes.
        EXPECT_EQ(objective->get_Count(), 2);
    }
}

TEST_F(ObjectiveMonitorTest, AnIncrementObjectiveCompletesAtEveryIncrementAtOrAboveItsTargetAndWraps) {
    const uint32_t key = Key("announcements.plain");
    Watch(key, 2);
    // It shares the listener and has a target of 1, so an increment that reached it by mistake
    // would add lines to the list below.
    Watch(Key("announcements.local"), 1);  // another announcement: never reached
    // From 0 with target 2 the counts run 1, 1, 2, 3, -2. The counts 2 and 3 each complete the
    // objective, so completion is not a one-time event, and -2 raises an increment without a
    // completion.
    for (int32_t amount : {1, 0, 1, 1, -5}) Monitor().NotifyIncrement(9, key, amount);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"incremented 1 to 1 for 9", "incremented 0 to 1 for 9",
                                                         "incremented 1 to 2 for 9", "completed", "incremented 1 to 3 for 9",
                                                         "completed", "incremented -5 to -2 for 9"}));
    // Starting at INT32_MAX, one more increment must give INT32_MIN.
    auto top = Watch(Key("announcements.server"), INT32_MIN, INT32_MAX);
    Monitor().NotifyIncrement(9, Key("announcements.server"), 1);
    EXPECT_EQ(top->get_Count(), INT32_MIN) << "the count wraps in 32 bits";
}

TEST_F(ObjectiveMonitorTest, TheEnginesMonitorIsCleanedUpOnceByDisposalOrByTheMonitorItHoldsGoingAway) {
    EXPECT_EQ(EngineMonitor().readies, 1);
    Monitor().Dispose();
    Monitor().Dispose();
    EXPECT_EQ(EngineMonitor().cleanups, 1);

    // An older monitor, disposed or going away, leaves the newer one the engine holds alone.
    for (const bool disposed : {true, false}) {
        SCOPED_TRACE(disposed ? "the older disposed" : "the older going away");
        // The engine's count carries over from the disposals above and from the first pass, so
        // each pass compares against its own starting value.
        const int cleanups = EngineMonitor().cleanups;
        auto older = ObjectiveMonitor::Create(event);
        auto newer = ObjectiveMonitor::Create(event);
        if (disposed) older->Dispose();
        older = nullptr;
        EXPECT_EQ(EngineMonitor().cleanups, cleanups) << "the engine holds the newer monitor: left alone";
        // The engine must still hold the newer monitor's handle, which shows that the older one's
        // end did not clear it.
        EXPECT_EQ(EngineMonitor().monitor, gamecore::State().handles.Lend(newer));
        newer = nullptr;
        EXPECT_EQ(EngineMonitor().cleanups, cleanups + 1) << "the monitor the engine holds went away undisposed";
    }
}

}  // namespace
}  // namespace gamecore::testing
