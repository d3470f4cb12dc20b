// The event's set-up and tear-down steps on its entrants, records and points of interest:
// opponents entering, collisions, power-ups, clean-up, blackboards and referenced triggers.

#include <cstdio>

#include <nlohmann/json.hpp>

#include "activities/components/ComponentFixture.h"
#include "activities/components/EventOpponents.h"
#include "activities/components/EventState.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/ReferencedTriggers.h"
#include "activities/components/Route.h"
#include "gameplay/PointOfInterest.h"

namespace gamecore::testing {
namespace {

namespace E = GameCore::Activities::Event::Components;
using gchost::OpponentKind;

/// The journal's text of a host object's address.
std::string Address(const void* object) {
    // The text must match the journal's own rendering of a pointer character for character, since
    // the collision test compares whole strings. snprintf gets the buffer's size, so it cannot
    // write past the 32 bytes and ends the text with a null.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", object);
    return buffer;
}

// Three opponents join but two carry the queued bit, so the expected entrants are the first and
// the third in the order they joined. The second step then runs on the same event and must leave
// those entrants alone.
TEST_F(ComponentTest, QueuedOpponentsBecomeEntrantsInRegistryOrder) {
    MakeEvent();
    auto first = Join(OpponentKind::RemoteHuman, 1, "Ada");
    auto idle = Join(OpponentKind::RemoteHuman, 2, "Bo");
    auto local = Join(OpponentKind::LocalHuman, 3, "Cy");
    // Bit 0x8 is what AddOpponents selects on here. It is or-ed in, so whatever status Join gave
    // the peer is kept.
    for (const auto& queued : {first, local}) Peer(queued).status |= 0x8;
    Peer(idle).status |= 0x4;  // ready, not queued

    RunAlone(std::make_shared<E::AddOpponents>(event));
    EXPECT_EQ(LinesWith({"Adding opponent"}),
              (std::vector<std::string>{"CS: Adding opponent Ada to event", "CS: Adding opponent Cy to event"}));
    ASSERT_EQ(event->get_Entrants().size(), 2u);
    EXPECT_EQ(event->get_Entrants()[0]->get_Opponent(), first);
    EXPECT_EQ(event->get_Entrants()[1]->get_Opponent(), local);

    // The journal is switched on after AddOpponents has run, so the single entry expected below
    // can come from RemoveFlaggedOpponents alone.
    Journal().enabled = true;
    RunAlone(std::make_shared<E::RemoveFlaggedOpponents>(event));
    ASSERT_EQ(Journal().entries.size(), 1u);
    EXPECT_EQ(Journal().entries[0].name, "GameCore__InternalOpponentManager__RemoveFlaggedOpponents__238");
    EXPECT_EQ(event->get_Entrants().size(), 2u) << "the entrants stay";
}

TEST_F(ComponentTest, CollisionsPowerupsTrafficAndCleanUpEachMakeTheirCalls) {
    // The value 3 in this attribute is what AssignPowerupConfiguration must hand to the session;
    // it comes back in the configurations checked below.
    MakeEvent(R"(, { "key": "0x68fa001f", "type": "uint32", "value": 3 })");
    auto a = Enter(OpponentKind::LocalHuman, 1);
    auto b = Enter(OpponentKind::RemoteHuman, 2);
    auto c = Enter(OpponentKind::RemoteHuman, 3);
    Journal().enabled = true;
    // Both steps go into one run, the enabling one first. The order matters because the expected
    // list has all the SetStatus calls before the first ClearStatus call.
    RunAlone({std::make_shared<E::EnableCollisions>(event, true), std::make_shared<E::EnableCollisions>(event, false)});
    std::vector<std::string> calls;
    // Other engine calls may be journalled in the same run, so the entries are filtered by name
    // before the exact comparison.
    for (const auto& entry : Journal().entries)
        if (entry.name.find("Status") != std::string::npos) calls.push_back(entry.name + " " + entry.arguments);
    std::vector<std::string> expected;
    // Builds six lines: SetStatus for a, b and c, then ClearStatus for a, b and c. Each pairs the
    // address of the entrant's peer with the mask 8192, which is the single bit 0x2000, so a
    // changed entrant order or a changed mask fails the test.
    for (const char* call : {"GameCore__InternalOpponent__SetStatus__202 ", "GameCore__InternalOpponent__ClearStatus__203 "})
        for (const auto& entrant : {a, b, c}) expected.push_back(call + Address(&Peer(entrant->get_Opponent())) + ", 8192");
    EXPECT_EQ(calls, expected);

    RunAlone({std::make_shared<E::AssignPowerupConfiguration>(event), std::make_shared<E::FlushTraffic>(event),
              std::make_shared<E::CleanupRoute>(event), std::make_shared<E::CleanupEvent>(event)});
    EXPECT_EQ(World().session.powerups.configurations, std::vector<int32_t>{3});
    EXPECT_EQ(World().moving.traffic.flushes, 1);
    EXPECT_EQ(EngineEvent().cleanups, 1);
    EXPECT_FALSE(event->get_IsDisposed()) << "the event itself goes after its flow";
}

// Slots are searched from the event's own record up through its parents. The first matching slot
// of a channel wins, and later or more distant ones for that channel are passed over.
TEST_F(ComponentTest, BlackBoardsTakeTheNearestMatchingSlotOfEachChannelOnce) {
    // The parent record names events.c as its own parent, which closes a loop with the event made
    // below. Its audio slot competes with the event's channel 0, while channel 3 is found here
    // alone.
    Load(nlohmann::json::parse(R"({"records": [ { "key": "events.parent", "parent": "events.c", "attributes": [
        { "key": "0x90be9824", "type": "blackboardslot", "values": [
            { "channel": 0, "board": "parent.audio", "flags": 1 },
            { "channel": 3, "board": "parent.map", "flags": 7 } ] } ] } ]})"));
    // Channel 0 appears twice with the same flags, so the second entry, event.audio.again, must
    // never show up in the changes. The last argument makes events.parent the event's parent
    // record.
    MakeEvent(R"(, { "key": "0x90be9824", "type": "blackboardslot", "values": [
                    { "channel": 0, "board": "event.audio", "flags": 1 },
                    { "channel": 0, "board": "event.audio.again", "flags": 1 },
                    { "channel": 1, "board": "event.front", "flags": 5 },
                    { "channel": 2, "board": "event.ai", "flags": 2 } ] })",
              "", GameCore::ConnectionSupport::kConnectionOffline, R"(, "parent": "events.parent")");
    using Changes = std::vector<std::pair<int32_t, uint32_t>>;
    // A slot matches when its flags share a bit with the step's. Flags 5 on channel 1 match
    // loading and countdown but not running, flags 2 on channel 2 match running alone, and flags 7
    // on channel 3 match all three. Loading therefore changes channels 0, 1 and 3.
    const struct {
        BlackBoardFlag flags;
        Changes changes;
    } cases[] = {
        {kBlackBoardFlag_Loading, {{0, Key("event.audio")}, {1, Key("event.front")}, {3, Key("parent.map")}}},
        {kBlackBoardFlag_Countdown, {{1, Key("event.front")}, {3, Key("parent.map")}}},
        {kBlackBoardFlag_Running, {{2, Key("event.ai")}, {3, Key("parent.map")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        // The board is shared by all rows and its changes add up, so each row starts from an empty
        // list.
        gchost::TheBlackBoard().changes.clear();
        RunAlone(std::make_shared<E::LoadBlackBoards>(event, c.flags));  // the parent names the event again: a cycle
        EXPECT_EQ(gchost::TheBlackBoard().changes, c.changes);
    }
}

/// The event's instance references marker A (which references D and, in a cycle, the
/// event), a group (referencing A again and marker C) and marker B, whose placed instance
/// is missing and which references marker E.
constexpr const char kMarkers[] = R"({
  "records": [
    { "key": "marker.a", "attributes": [ { "key": "0x4fa7244a", "type": "key", "value": "placed.a" },
                                         { "key": "0x9f743a0e", "type": "vector", "value": [1, 2, 3] } ] },
    { "key": "marker.b", "attributes": [ { "key": "0x4fa7244a", "type": "key", "value": "placed.missing" } ] },
    { "key": "marker.c", "attributes": [ { "key": "0x4fa7244a", "type": "key", "value": "placed.c" } ] },
    { "key": "marker.d", "attributes": [ { "key": "0x4fa7244a", "type": "key", "value": "placed.d" } ] },
    { "key": "marker.e", "attributes": [ { "key": "0x4fa7244a", "type": "key", "value": "placed.e" } ] },
    { "key": "group" }, { "key": "placed.missing" }, { "key": "placed.a" }, { "key": "placed.c" }, { "key": "placed.d" }, { "key": "placed.e" }
  ],
  "instances": [
    { "key": "events.c", "type": "Event", "connections": ["marker.a", "group", "marker.b"] },
    { "key": "marker.a", "type": "Trigger", "flags": "0x80", "connections": ["marker.d", "events.c"], "behaviors": ["blink"] },
    { "key": "group", "type": "Trigger", "connections": ["marker.a", "marker.c"] },
    { "key": "marker.b", "type": "Trigger", "flags": "0x80", "connections": ["marker.e"] },
    { "key": "marker.c", "type": "Trigger", "flags": "0x80" },
    { "key": "marker.d", "type": "Trigger", "flags": "0x80" },
    { "key": "marker.e", "type": "Trigger", "flags": "0x80" },
    { "key": "placed.a" }, { "key": "placed.c" }, { "key": "placed.d" }, { "key": "placed.e" }
  ]
})";

// The walk over the connections must cope with a cycle, a marker reached twice, a group without a
// point of its own and a marker whose placed instance is missing. The tear-down then has to undo
// all of it.
TEST_F(ComponentTest, ReferencedMarkersBecomeEnabledPointsOnceAndLeaveWithTheTearDown) {
    MakeEvent();
    Load(nlohmann::json::parse(kMarkers));
    // Reads the owner keys afresh at each call and in list order, so the same lambda serves before
    // and after the second run.
    auto owners = [&] {
        std::vector<uint32_t> keys;
        for (const auto& point : event->get_PointsOfInterest()) keys.push_back(point->get_OwnerKey());
        return keys;
    };
    // The walk goes from the event to A, then to A's reference D; the way back to the event adds
    // nothing. The group skips A and yields C. B adds no point, yet its reference E is still
    // followed, which gives A, D, C, E.
    const std::vector<uint32_t> expected = {Key("marker.a"), Key("marker.d"), Key("marker.c"), Key("marker.e")};

    RunAlone(std::make_shared<E::ActivateReferencedTriggers>(event));
    EXPECT_EQ(owners(), expected) << "depth first; A once although two paths reach it; B has nothing to place";
    for (const auto& point : event->get_PointsOfInterest()) EXPECT_EQ(point->get_State(), GameCore::PointOfInterestFlags::Enabled);
    // A point is tied to two keys, the marker that owns it and the instance it is placed at.
    EXPECT_TRUE(event->get_PointsOfInterest()[0]->Matches(Key("marker.a"), Key("placed.a")));

    RunAlone(std::make_shared<E::ActivateReferencedTriggers>(event));
    EXPECT_EQ(owners(), expected) << "a second run adds no point for a marker already active";
    // The manager's count is checked as well as the event's list, because a duplicate registered
    // with the manager alone would not show in the list.
    EXPECT_EQ(engine->get_PoiManager()->Snapshot().size(), 4u);

    // This copy keeps the points reachable after the event has dropped them. Without it the last
    // loop would walk an empty list and check nothing.
    auto held = event->get_PointsOfInterest();
    RunAlone(std::make_shared<E::DeactivateReferencedTriggers>(event));
    EXPECT_TRUE(event->get_PointsOfInterest().empty());
    EXPECT_TRUE(engine->get_PoiManager()->Snapshot().empty());
    for (const auto& point : held) EXPECT_TRUE(point->get_IsDisposed());
}

}  // namespace
}  // namespace gamecore::testing
