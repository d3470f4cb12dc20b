// Script triggers: the two listeners' action tables, the roadblock and rhino actions they
// run on trigger entries, and the final-strike blackboard writer.

#include <array>
#include <vector>

#include <nlohmann/json.hpp>

#include "activities/components/ComponentFixture.h"
#include "activities/components/LoadBlackBoards.h"
#include "activities/components/ScriptActions.h"
#include "activities/components/ScriptTriggers.h"
#include "bus/Activator.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/TriggerMessages.h"

namespace gamecore::testing {
namespace {

namespace A = GameCore::ScriptAction;
namespace M = GameCore::Messages;
using EventListener = GameCore::Activities::Event::Components::ScriptTriggerListener;
using EntrantListener = GameCore::Activities::Entrant::Components::ScriptTriggerListener;
using gchost::OpponentKind;
using Triple = std::array<float, 3>;

// The reader parameter is there to fit the factory signature that the activator takes. These
// actions are default-constructed, so it is not read.
template <typename C>
ObjectPtr MakeNew(BinaryReader*) {
    return std::make_shared<C>();
}

/// Records deriving from the two trigger classes and the two spawn-point classes (through
/// parents keyed by the class keys):
/// - "script.block": event trigger, roadblock action, points "block.1" (render position
///   (1, 2, 3), heading 0, first flag only) and "block.2" (no flags);
/// - "script.stop": event trigger, roadblock action, points "block.1" then "rhino.1";
/// - "script.rhino": entrant trigger, rhino action, point "rhino.1" (render position (4, 5, 6),
///   heading 0, speed 5);
/// - "script.cross": event trigger naming the entrant action; "script.bare": event trigger
///   naming no action; "script.unlisted": event trigger the event does not list;
/// - "checkpoint.plain": a record of neither class.
constexpr const char kScriptRecords[] = R"({"records": [
    { "key": "0xce99672f" }, { "key": "0xd7d20482" }, { "key": "0x3bab94e3" }, { "key": "0x9f2f97b9" },
    { "key": "script.block", "parent": "0xce99672f", "attributes": [
        { "key": "0x5daae9cf", "type": "stringkey", "value": "GameCore.ScriptAction.Event.SpawnRoadblock" },
        { "key": "0x10ecbe24", "type": "key", "values": ["block.1", "block.2"] } ] },
    { "key": "script.stop", "parent": "0xce99672f", "attributes": [
        { "key": "0x5daae9cf", "type": "stringkey", "value": "GameCore.ScriptAction.Event.SpawnRoadblock" },
        { "key": "0x10ecbe24", "type": "key", "values": ["block.1", "rhino.1"] } ] },
    { "key": "script.rhino", "parent": "0xd7d20482", "attributes": [
        { "key": "0x5daae9cf", "type": "stringkey", "value": "GameCore.ScriptAction.Entrant.SpawnRhino" },
        { "key": "0x10ecbe24", "type": "key", "values": ["rhino.1"] } ] },
    { "key": "script.cross", "parent": "0xce99672f", "attributes": [
        { "key": "0x5daae9cf", "type": "stringkey", "value": "GameCore.ScriptAction.Entrant.SpawnRhino" },
        { "key": "0x10ecbe24", "type": "key", "values": ["rhino.1"] } ] },
    { "key": "script.bare", "parent": "0xce99672f" },
    { "key": "script.unlisted", "parent": "0xce99672f", "attributes": [
        { "key": "0x5daae9cf", "type": "stringkey", "value": "GameCore.ScriptAction.Event.SpawnRoadblock" },
        { "key": "0x10ecbe24", "type": "key", "values": ["block.1"] } ] },
    { "key": "checkpoint.plain", "attributes": [
        { "key": "0x5daae9cf", "type": "stringkey", "value": "GameCore.ScriptAction.Event.SpawnRoadblock" },
        { "key": "0x10ecbe24", "type": "key", "values": ["block.1"] } ] },
    { "key": "block.1", "parent": "0x3bab94e3", "attributes": [
        { "key": "0x9f743a0e", "type": "vector", "value": [1, 2, 3] }, { "key": "0x5a6a57c6", "type": "float", "value": 0 },
        { "key": "0x1e5a7c9e", "type": "bool", "value": true } ] },
    { "key": "block.2", "parent": "0x3bab94e3", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [7, 8, 9] } ] },
    { "key": "rhino.1", "parent": "0x9f2f97b9", "attributes": [
        { "key": "0x9f743a0e", "type": "vector", "value": [4, 5, 6] }, { "key": "0x5a6a57c6", "type": "float", "value": 0 },
        { "key": "0x0a91596d", "type": "float", "value": 5 } ] }
]})";

struct ScriptTriggerTest : ComponentTest {
    std::shared_ptr<GameCore::EntrantInfo> player, rival;

    void SetUp() override {
        ComponentTest::SetUp();
        // Each action is registered for the interface of its own side, event or entrant. An event
        // trigger that names the rhino action therefore ends up without an action, as
        // "script.cross" shows.
        GameCore::Activator::Register<A::Event::SpawnRoadblock, A::Event::IScriptAction>(&MakeNew<A::Event::SpawnRoadblock>);
        GameCore::Activator::Register<A::Entrant::SpawnRhino, A::Entrant::IScriptAction>(&MakeNew<A::Entrant::SpawnRhino>);
        Load(nlohmann::json::parse(kScriptRecords));
    }
    /// The event, listing the named records as its script triggers, with a local player
    /// (persona 1) and a remote one (persona 2).
    void MakeScriptedEvent(const std::string& list) {
        // The text is pasted into the JSON as it stands, so the caller passes quoted names
        // separated by commas, and an empty string gives an empty array. The leading comma joins
        // the attribute to those already in the event's record.
        MakeEvent(R"(, { "key": "0x916e0e78", "type": "key", "values": [)" + list + "] }");
        player = Enter(OpponentKind::LocalHuman, 1);
        rival = Enter(OpponentKind::RemoteHuman, 2);
    }
    /// Both listeners listening on the gameplay port (each runs on, so each its own run).
    void RunBoth() {
        // The entrant listener is tied to the player, persona 1; the event listener takes no
        // entrant. This difference decides whose cars can set off which actions.
        RunAlone(std::make_shared<EntrantListener>(event, player, GameCore::Ports::get_Gameplay()));
        RunAlone(std::make_shared<EventListener>(event, GameCore::Ports::get_Gameplay()));
    }
    static gchost::PoliceState& Police() { return World().services.police; }
    static void EnterTrigger(const char* trigger, int64_t persona) {
        // The persona id says whose car entered: 1 is the player and 2 the rival, as entered by
        // MakeScriptedEvent.
        Deliver(std::make_shared<M::OnTriggerEnter>(Key(trigger), persona));
    }
    // Keeps the order of the spawns and drops their vectors and flags, so that one comparison
    // checks number, order and places together.
    static std::vector<Triple> Positions(const std::vector<gchost::PoliceState::Spawn>& spawns) {
        std::vector<Triple> out;
        for (const auto& spawn : spawns) out.push_back(spawn.position);
        return out;
    }
};

// "script.unlisted" is left out on purpose, while "checkpoint.plain" is listed although it belongs
// to neither trigger class. The tests need both: a trigger the event does not know, and a listed
// one no listener takes.
constexpr const char kAllTriggers[] =
    R"("script.block", "script.rhino", "checkpoint.plain", "script.cross", "script.bare", "script.stop")";

TEST_F(ScriptTriggerTest, EachListenerTabulatesTheListedTriggersOfItsOwnClass) {
    MakeScriptedEvent(kAllTriggers);
    // Neither listener is run here, so the port does not matter: the tables are already filled by
    // the constructors.
    auto world = std::make_shared<EventListener>(event, 0u);
    auto own = std::make_shared<EntrantListener>(event, player, 0u);

    const auto& events = world->get_Actions();
    // Of the six listed records, four derive from the event trigger class (block, cross, bare and
    // stop), one goes to the entrant listener and the plain checkpoint to neither.
    EXPECT_EQ(events.size(), 4u);
    // Asserted, not merely expected, because at() on a missing key would throw in the next line.
    ASSERT_TRUE(events.count(Key("script.block")));
    EXPECT_NE(std::dynamic_pointer_cast<A::Event::SpawnRoadblock>(events.at(Key("script.block"))), nullptr);
    EXPECT_NE(events.at(Key("script.stop")), nullptr);
    // An entrant action named by an event trigger, and no action named at all: entries without action.
    ASSERT_TRUE(events.count(Key("script.cross")) && events.count(Key("script.bare")));
    EXPECT_EQ(events.at(Key("script.cross")), nullptr);
    EXPECT_EQ(events.at(Key("script.bare")), nullptr);

    const auto& entrants = own->get_Actions();
    ASSERT_EQ(entrants.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<A::Entrant::SpawnRhino>(entrants.at(Key("script.rhino"))), nullptr);
}

TEST_F(ScriptTriggerTest, AnEmptyListGivesEmptyTables) {
    MakeScriptedEvent("");
    // The event's record still has the list attribute here, with no values in it, so this is the
    // case of an empty list and not of a missing one.
    EXPECT_TRUE(std::make_shared<EventListener>(event, 0u)->get_Actions().empty());
    EXPECT_TRUE(std::make_shared<EntrantListener>(event, player, 0u)->get_Actions().empty());
}

TEST_F(ScriptTriggerTest, AKeyListedTwiceHasOneEntry) {
    // The table is keyed by trigger, so the repeated name falls on the entry already there and the
    // trigger keeps a single action.
    MakeScriptedEvent(R"("script.block", "script.block")");
    EXPECT_EQ(std::make_shared<EventListener>(event, 0u)->get_Actions().size(), 1u);
}

TEST_F(ScriptTriggerTest, ARoadblockTriggerSpawnsItsPointsOnceWhicheverCarsEnter) {
    MakeScriptedEvent(kAllTriggers);
    RunAlone(std::make_shared<EventListener>(event, GameCore::Ports::get_Gameplay()));

    EnterTrigger("script.block", 2);  // another player's car: no persona test
    ASSERT_EQ(Police().roadblocks.size(), 2u);
    // Positions in simulation coordinates, the direction of heading 0, the flags in order.
    EXPECT_EQ(Positions(Police().roadblocks), (std::vector<Triple>{{-1, 3, 2}, {-7, 9, 8}}));
    EXPECT_EQ(Police().roadblocks[0].vector, (Triple{0, 0, 1}));
    EXPECT_TRUE(Police().roadblocks[0].flag1);
    EXPECT_FALSE(Police().roadblocks[0].flag2);
    EXPECT_FALSE(Police().roadblocks[1].flag1 || Police().roadblocks[1].flag2);  // absent flags read false

    // The first entry got through all its points, and the action remembers that, so these two
    // entries add nothing, whichever persona they carry.
    EnterTrigger("script.block", 1);
    EnterTrigger("script.block", 2);
    EXPECT_EQ(Police().roadblocks.size(), 2u);
}

TEST_F(ScriptTriggerTest, ARoadblockWalkStoppedByAPointOfAnotherClassSpawnsAgainAtEachEntry) {
    MakeScriptedEvent(kAllTriggers);
    RunAlone(std::make_shared<EventListener>(event, GameCore::Ports::get_Gameplay()));
    // The walk spawns "block.1" and then breaks off at "rhino.1", which is not a roadblock point.
    // Since it never reached the end it does not count as done, and the second entry starts again
    // from the first point, giving two roadblocks in the same place.
    EnterTrigger("script.stop", 1);
    EnterTrigger("script.stop", 1);
    EXPECT_EQ(Positions(Police().roadblocks), (std::vector<Triple>{{-1, 3, 2}, {-1, 3, 2}}));
    // The foreign point is not spawned as a rhino either; it just ends the walk.
    EXPECT_TRUE(Police().rhinos.empty());
}

TEST_F(ScriptTriggerTest, ARefusedRoadblockStillCompletesTheWalk) {
    MakeScriptedEvent(kAllTriggers);
    RunAlone(std::make_shared<EventListener>(event, GameCore::Ports::get_Gameplay()));
    // Refusal covers the first entry only. The walk still passes both points and counts as done,
    // so the second entry spawns nothing even though spawning is allowed again. What matters is
    // reaching the end, not the result of each spawn.
    Police().refuseSpawns = true;
    EnterTrigger("script.block", 1);
    Police().refuseSpawns = false;
    EnterTrigger("script.block", 1);
    EXPECT_TRUE(Police().roadblocks.empty());
}

TEST_F(ScriptTriggerTest, ARhinoTriggerSpawnsAtEveryEntryOfItsOwnEntrantOnly) {
    MakeScriptedEvent(kAllTriggers);
    RunBoth();

    // The rival goes first, while nothing has spawned yet, so an empty list can only mean that the
    // persona test turned the entry away.
    EnterTrigger("script.rhino", 2);  // the rival's car
    EXPECT_TRUE(Police().rhinos.empty());
    EnterTrigger("script.rhino", 1);
    // Unlike the roadblock action, this one keeps no record of having run, so the second entry
    // spawns another rhino at the same point.
    EnterTrigger("script.rhino", 1);
    ASSERT_EQ(Police().rhinos.size(), 2u);
    // (4, 5, 6) goes through the same change of coordinates as the roadblocks: x negated, y and z
    // swapped.
    EXPECT_EQ(Police().rhinos[0].position, (Triple{-4, 6, 5}));
    EXPECT_EQ(Police().rhinos[0].vector, (Triple{0, 0, 5}));  // heading 0's direction times the speed
    EXPECT_EQ(Police().rhinos[1].position, Police().rhinos[0].position);
    EXPECT_TRUE(Police().roadblocks.empty());  // the event listener ignores entrant triggers
}

TEST_F(ScriptTriggerTest, EntriesWithoutAnActionChangeNothingAndLaterEntriesStillRun) {
    MakeScriptedEvent(kAllTriggers);
    RunBoth();
    // Cleared after both listeners are built and running, so that the count below covers only what
    // the entries themselves trace.
    Console().lines.clear();

    for (const char* trigger : {"checkpoint.plain", "script.unlisted", "script.bare", "script.cross", "nowhere"})
        EnterTrigger(trigger, 1);
    // The key is one whose action has not run yet, so a listener that mistook the exit for an
    // entry would spawn two roadblocks and fail the next check.
    Deliver(std::make_shared<M::OnTriggerExit>(Key("script.block"), 1));  // leaving runs nothing
    EXPECT_TRUE(Police().roadblocks.empty());
    EXPECT_TRUE(Police().rhinos.empty());
    // Two of the three, bare and cross, have table entries without an action, and the unlisted one
    // has no entry at all. The plain checkpoint and the unknown key are passed over in silence,
    // and the entrant listener adds no line for any of the five.
    EXPECT_EQ(LinesWith({"has no script action"}).size(), 3u);  // the three event script triggers

    EnterTrigger("script.block", 1);
    EnterTrigger("script.rhino", 1);
    EXPECT_EQ(Police().roadblocks.size(), 2u);
    EXPECT_EQ(Police().rhinos.size(), 1u);
}

TEST_F(ScriptTriggerTest, AListenerBuiltButNotRunRunsNothing) {
    MakeScriptedEvent(kAllTriggers);
    // The constructor fills the action table but does not start listening; that begins with the
    // run. The entry below therefore finds nobody to act on it, although the trigger is listed and
    // has an action.
    auto idle = std::make_shared<EventListener>(event, GameCore::Ports::get_Gameplay());
    EnterTrigger("script.block", 1);
    EXPECT_TRUE(Police().roadblocks.empty());
}

TEST_F(ScriptTriggerTest, TheFinalStrikeWritesEverySlotInOrderAtEachMessage) {
    MakeScriptedEvent("");
    using E = GameCore::Activities::Event::Components::LoadFinalStrikeBlackboard;
    const uint32_t port = GameCore::Ports::get_Gameplay();
    // The writer gets its slots as channel and value pairs and must write them in the order given.
    // The trigger list of the event plays no part here, so an empty one will do.
    RunAlone(std::make_shared<E>(event, port,
                                 std::vector<GameCore::InternalBlackboardSlot>{{BlackBoardChannel::kBlackBoard_Audio, 0x99d53563},
                                                                               {BlackBoardChannel::kBlackBoard_AI, 7}}));
    RunAlone(std::make_shared<E>(event, port, std::vector<GameCore::InternalBlackboardSlot>{}));  // writes nothing
    // The change log is shared, so it is emptied just before the messages are posted, leaving only
    // their writes to be compared.
    gchost::TheBlackBoard().changes.clear();

    // Two messages are queued for one dispatch, which shows that the writer goes on listening
    // after the first and does not end with it.
    GameCore::Messenger::Post(std::make_shared<M::OnFinalStrike>(), port);
    GameCore::Messenger::Post(std::make_shared<M::OnFinalStrike>(), port);
    GameCore::Messenger::Dispatch();
    using Changes = std::vector<std::pair<int32_t, uint32_t>>;
    // Each message writes the whole list again, even though the values have not changed: two slots
    // times two messages make four entries. The writer with no slots adds none.
    EXPECT_EQ(gchost::TheBlackBoard().changes, (Changes{{0, 0x99d53563u}, {2, 7u}, {0, 0x99d53563u}, {2, 7u}}));
}

}  // namespace
}  // namespace gamecore::testing
