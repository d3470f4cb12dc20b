// The digests linked hosts compare of an event as the module reads it: records reached from the
// event or its layout, by resolved value (what a record inherits from its parents counts as its
// own), with the triggers of their keys; and the stand-in's script for the session.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "server/EventDigest.h"
#include "server/GameServer.h"
#include "world/World.h"

namespace gchost {
namespace {

constexpr uint32_t kGameplay = 0x5cea9d46;
constexpr uint32_t kEvent = 100, kLayout = 200, kBase = 201, kStart = 300, kFinish = 301, kOther = 302;
constexpr uint32_t kLayoutKey = 0x7668d5a9, kStartKey = 0xebcdc4ee, kFinishKey = 0x9bcabfef, kLapsKey = 0x0ebdc165;
constexpr uint32_t kTimeLimitKey = 0x7585f041, kGadgetsKey = 0xf22c5177, kPositionKey = 0x9f743a0e;

/// How one machine's file writes the sprint: each a change to the plain one.
struct Written {
    bool layoutFromParent = false;   // the layout's start and finish written on a parent record
    float finishAt = 300.0f;         // the finish record's position
    float triggerAt = 300.0f;        // and its trigger's
    float timeLimit = 60.0f;         // the event's own attribute
    int32_t laps = 1;                // the event's laps
    std::string gadget = "minimap";  // a text the event holds
    bool cycles = false;             // the finish names the layout again, and the base record is its own parent
    uint32_t copyClass = 0;          // the plain file's records written again in this class (0: not)
    bool placedAsCopy = false;       // each of those placed in the world as an instance of that class
};

struct EventDigestTest : ::testing::Test {
    EventDigestTest() { ResetWorld(); }
    ~EventDigestTest() override { ResetWorld(); }

    static AttributeDatabase& Db() { return TheWorld().attributes; }
    static void Keys(HostRecord& record, uint32_t key, const std::vector<uint32_t>& values) {
        HostAttribute& attribute = Db().AddAttribute(record, key, AttributeType::CollectionKey, static_cast<uint32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) static_cast<HostCollectionKey*>(attribute.values[i])->key = values[i];
    }
    template <typename T>
    static void Plain(HostRecord& record, uint32_t key, AttributeType type, T value) {
        HostAttribute& attribute = Db().AddAttribute(record, key, type, 1);
        std::memcpy(attribute.cells[0].bytes.data(), &value, sizeof value);
    }
    static void Text(HostRecord& record, uint32_t key, const std::string& text) {
        HostAttribute& attribute = Db().AddAttribute(record, key, AttributeType::Text, 1);
        attribute.texts[0] = text;
        const char* address = attribute.texts[0].c_str();
        std::memcpy(attribute.cells[0].bytes.data(), &address, sizeof address);
    }
    static void Position(HostRecord& record, float y) {
        HostAttribute& attribute = Db().AddAttribute(record, kPositionKey, AttributeType::Vector, 1);
        static_cast<HostVector3*>(attribute.values[0])->y = y;
    }

    /// The digests of the sprint as a machine's file writes it, in a world of its own.
    static std::pair<EventDigests, EventDigests> Of(const Written& a, const Written& b) { return {Build(a), Build(b)}; }
    static EventDigests Build(const Written& file) {
        ResetWorld();
        Write(kGameplay, file);
        if (file.copyClass != 0) Write(file.copyClass, Written{});
        if (file.placedAsCopy)
            for (uint32_t key : {kEvent, kLayout, kStart, kFinish}) TheWorld().instances.Place(file.copyClass, key, kMarker);
        ScenarioTrigger trigger;
        trigger.key = kFinish;
        trigger.position = {0.0f, 0.0f, file.triggerAt};
        TheWorld().moving.collision.gameplayTriggers.push_back(trigger);
        return DigestEvent(kEvent);
    }
    /// The sprint's records as the file writes them, in one class.
    static void Write(uint32_t classKey, const Written& file) {
        HostRecord& event = Db().AddRecord(classKey, kEvent);
        Keys(event, kLayoutKey, {kLayout});
        Plain(event, kTimeLimitKey, AttributeType::Float, file.timeLimit);
        Plain(event, kLapsKey, AttributeType::Int32, file.laps);
        Text(event, kGadgetsKey, file.gadget);
        HostRecord& layout = Db().AddRecord(classKey, kLayout);
        HostRecord& holder = file.layoutFromParent ? Db().AddRecord(classKey, kBase) : layout;
        if (file.layoutFromParent) layout.parentKey = kBase;
        Keys(holder, kStartKey, {kStart});
        Keys(holder, kFinishKey, {kFinish});
        if (file.cycles) holder.parentKey = holder.collectionKey;
        Position(Db().AddRecord(classKey, kStart), 0.0f);
        HostRecord& finish = Db().AddRecord(classKey, kFinish);
        Position(finish, file.finishAt);
        if (file.cycles) Keys(finish, 0x18c1a5e6, {kLayout, kOther});  // kOther names no record
    }
};

// Two files that write the event differently digest alike; two that differ in anything the
// race reads do not, in the digest of the part that differs; the laps are compared as raced,
// not here.
TEST_F(EventDigestTest, TheEventIsDigestedAsTheModuleReadsIt) {
    const Written plain;
    auto with = [&](const std::function<void(Written&)>& change) {
        Written file = plain;
        change(file);
        return file;
    };
    const struct {
        const char* name;
        Written other;
        bool sameRoute, sameRecords;
    } cases[] = {
        {"the same file", plain, true, true},
        {"the layout inherited from a parent", with([](Written& w) { w.layoutFromParent = true; }), true, true},
        {"other laps", with([](Written& w) { w.laps = 3; }), true, true},
        {"the finish moved", with([](Written& w) { w.finishAt = 200.0f; }), false, false},
        {"the finish moved, a parent naming it", with([](Written& w) { w.layoutFromParent = true, w.finishAt = 200.0f; }), false, false},
        {"the finish's trigger moved", with([](Written& w) { w.triggerAt = 250.0f; }), false, false},
        {"the event's time limit", with([](Written& w) { w.timeLimit = 5.0f; }), true, false},
        {"the event's text", with([](Written& w) { w.gadget = "speedometer"; }), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [ours, theirs] = Of(plain, c.other);
        EXPECT_EQ(ours.route == theirs.route, c.sameRoute);
        EXPECT_EQ(ours.records == theirs.records, c.sameRecords);
    }
}

// Each term reads the record the module reads under a key, whatever another class holds under
// it: both files hold the plain sprint again in another class, sorting below the gameplay class
// or after it, and the other file's gameplay records differ. Placed in the world as instances of
// that class, the copies are what the module reads, and then the gameplay records do not count.
TEST_F(EventDigestTest, EachTermReadsTheRecordTheModuleReadsUnderItsKey) {
    auto laps = [] {
        GameServer::Entered entered;
        entered.eventKey = kEvent;
        return GameServer::LapsAsRaced(entered);
    };
    const struct {
        const char* name;
        uint32_t copyClass;
        bool placed;
        std::function<void(Written&)> change;
        bool sameRoute, sameRecords, sameLaps;
    } cases[] = {
        {"the finish moved, a copy below", 0x00000001, false, [](Written& w) { w.finishAt = 200.0f; }, false, false, true},
        {"the finish moved, a copy after", 0xffffffff, false, [](Written& w) { w.finishAt = 200.0f; }, false, false, true},
        {"other laps, a copy below", 0x00000001, false, [](Written& w) { w.laps = 3; }, true, true, false},
        {"the event's time limit, a copy below", 0x00000001, false, [](Written& w) { w.timeLimit = 5.0f; }, true, false, true},
        {"the finish moved, the copies placed", 0x00000001, true, [](Written& w) { w.finishAt = 200.0f; }, true, true, true},
        {"other laps, the copies placed", 0x00000001, true, [](Written& w) { w.laps = 3; }, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Written file;
        file.copyClass = c.copyClass;
        file.placedAsCopy = c.placed;
        Written other = file;
        c.change(other);
        const EventDigests ours = Build(file);
        const int64_t ourLaps = laps();
        const EventDigests theirs = Build(other);
        EXPECT_EQ(ours.route == theirs.route, c.sameRoute);
        EXPECT_EQ(ours.records == theirs.records, c.sameRecords);
        EXPECT_EQ(ourLaps == laps(), c.sameLaps);
    }
}

// A text is digested by its characters, never by the address its cell holds (every process
// has its own); keys that name one another in a circle, a record that is its own parent and a
// key that names no record end the walk.
TEST_F(EventDigestTest, TextsByValueAndCirclesEndTheWalk) {
    auto gadgetAt = [] {
        const char* address = nullptr;
        std::memcpy(&address, Db().FindAnyClass(kEvent)->Local(kGadgetsKey)->cells[0].bytes.data(), sizeof address);
        return reinterpret_cast<uintptr_t>(address);
    };
    const EventDigests first = Build(Written{});
    const uintptr_t firstAt = gadgetAt();
    const std::vector<std::string> elsewhere(64, std::string(100, 'x'));  // so that the next world's storage lies elsewhere
    const EventDigests again = Build(Written{});
    ASSERT_NE(gadgetAt(), firstAt) << "the same text, at another address";
    EXPECT_EQ(first.records, again.records);
    Written circles;
    circles.cycles = true;
    const EventDigests looped = Build(circles);
    EXPECT_EQ(looped.route, Build(circles).route);
    EXPECT_NE(looped.route, first.route);
}

// The script's digest is of the time-out notices of the session, with their frames, in any
// order the scenario writes them; an objective's announcement, and another session's notice,
// do not count.
TEST_F(EventDigestTest, TheScriptsDigestIsOfTheSessionsTimeOutNotices) {
    auto notice = [](int64_t frame, const char* root, int64_t session, int64_t milliseconds = 0) {
        ServerNotice made;
        made.frame = frame, made.root = root, made.eventSessionId = session, made.timeInMilliseconds = milliseconds;
        return made;
    };
    const std::vector<ServerNotice> script = {notice(10, "EventTimingOut", 900, 5000), notice(300, "EventTimedOut", 900)};
    const uint64_t digest = DigestScript(script, 900);
    EXPECT_EQ(DigestScript({script[1], script[0]}, 900), digest) << "in another order";
    EXPECT_EQ(DigestScript({script[0], script[1], notice(20, "AnnounceIncrement", 900), notice(30, "EventTimedOut", 901)}, 900), digest);
    EXPECT_NE(DigestScript({script[0]}, 900), digest);
    EXPECT_NE(DigestScript({script[0], notice(301, "EventTimedOut", 900)}, 900), digest);
    EXPECT_NE(DigestScript({notice(10, "EventTimingOut", 900, 6000), script[1]}, 900), digest);
    EXPECT_NE(DigestScript({}, 900), digest);
}

}  // namespace
}  // namespace gchost
