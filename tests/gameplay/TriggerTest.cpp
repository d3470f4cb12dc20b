// Trigger volumes: the collision triggers' registry and per-object rules, the gameplay
// triggers that turn crossings by local cars into messages, and a whole host run in which a
// scripted car crosses three checkpoint volumes.

#include <fstream>
#include <sstream>
#include <utility>

#include "bus/Messenger.h"
#include "bus/messages/TriggerMessages.h"
#include "engine/events/InternalOpponent.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/Trigger.h"
#include "runtime/EngineDriver.h"
#include "runtime/HostApp.h"
#include "runtime/MovingWorldDriver.h"
#include "scenario/ScenarioScript.h"
#include "support/EngineOverride.h"
#include "support/MessageListener.h"
#include "surface/ModuleState.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

using GameCore::Collision::TriggerEventArgs;
using CollisionTrigger = GameCore::Collision::Trigger;

/// Records "Entered 7", "Inside 7", "Exited 7" for the events of collision triggers.
struct EventLog : Object {
    // Holds the notes made since the last Take, in the order the events were raised, so one string
    // can check both which events came and their order.
    std::vector<std::string> lines;
    void Entered(const std::shared_ptr<CollisionTrigger>&, const std::shared_ptr<TriggerEventArgs>& args) { Note("Entered", args); }
    void Inside(const std::shared_ptr<CollisionTrigger>&, const std::shared_ptr<TriggerEventArgs>& args) { Note("Inside", args); }
    void Exited(const std::shared_ptr<CollisionTrigger>&, const std::shared_ptr<TriggerEventArgs>& args) { Note("Exited", args); }
    void Note(const char* what, const std::shared_ptr<TriggerEventArgs>& args) { lines.push_back(std::string(what) + " " + std::to_string(args->get_ObjectId())); }
    // Joins the notes and empties the log, so each expectation sees only what happened since the
    // previous call. An empty string means no event was raised.
    std::string Take() {
        std::string out;
        for (const auto& line : lines) out += (out.empty() ? "" : ", ") + line;
        lines.clear();
        return out;
    }
};

// Plays the host's side by hand: a stimulus goes straight to the static dispatch entry with an id
// and an object, so no geometry decides whether something crossed.
struct TriggerTest : GameplayTest {
    std::shared_ptr<UMath::Vector3> Vector(float x, float y, float z) { return std::make_shared<GameCore::Math::Vector3>(x, y, z); }
    std::shared_ptr<CollisionTrigger> Cylinder() { return CollisionTrigger::Create(TriggerType::Cylinder, Vector(1, 2, 3), 4.0f, 5.0f); }
    // Volumes are indexed from 0 in the order they were made, while trigger ids start at 1, so the
    // trigger with id 1 has Volume(0).
    static gchost::HostTriggerVolume& Volume(size_t index) { return *World().moving.collision.volumes.at(index); }
    static void Stimulus(uint32_t id, int64_t object, TriggerStimulus stimulus) { CollisionTrigger::DispatchStimulus(id, object, stimulus); }
};

// A first entry raises Inside before Entered, and a repeated entry raises Inside alone. An exit
// raises Exited whether or not the object was inside, and a value that is neither entry nor exit
// changes nothing.
TEST_F(TriggerTest, EachObjectIsInsideOnceAndEveryStimulusRaisesItsEvents) {
    auto trigger = Cylinder();
    auto log = std::make_shared<EventLog>();
    trigger->add_Entered<&EventLog::Entered>(log);
    trigger->add_Inside<&EventLog::Inside>(log);
    trigger->add_Exited<&EventLog::Exited>(log);
    const uint32_t id = trigger->get_Id();
    // The rows share one trigger and build on each other: the second expects only Inside because
    // the first left object 7 inside. Reordering them changes the expected events.
    const struct {
        int64_t object;
        TriggerStimulus stimulus;
        const char* events;
        bool insideAfter;
    } rows[] = {
        {7, TriggerStimulus::kEntry, "Inside 7, Entered 7", true},
        {7, TriggerStimulus::kEntry, "Inside 7", true},
        {8, TriggerStimulus::kExit, "Exited 8", false},  // never entered
        {7, TriggerStimulus::kNone, "", true},
        {7, static_cast<TriggerStimulus>(9), "", true},
        {7, TriggerStimulus::kExit, "Exited 7", false},
        {7, TriggerStimulus::kExit, "Exited 7", false},
    };
    for (const auto& row : rows) {
        Stimulus(id, row.object, row.stimulus);
        EXPECT_EQ(log->Take(), row.events);
        EXPECT_EQ(trigger->IsInside(row.object), row.insideAfter);
    }
    // Object 7 is outside after the last row, so this entry is a fresh one. Without the Disable
    // between the two entries the log would read "Inside 7, Entered 7, Inside 7".
    Stimulus(id, 7, TriggerStimulus::kEntry);
    trigger->Disable();  // everyone counts as outside again
    Stimulus(id, 7, TriggerStimulus::kEntry);
    EXPECT_EQ(log->Take(), "Inside 7, Entered 7, Inside 7, Entered 7");
    // An id the registry does not know is ignored without an exception, and no other trigger gets
    // the event.
    Stimulus(id + 100, 7, TriggerStimulus::kEntry);  // no such trigger
    EXPECT_EQ(log->Take(), "");
}

// Ids count up from 1 in creation order, whatever the shape. The way a trigger is made decides how
// its engine volume is shaped, and the type alone does not.
TEST_F(TriggerTest, IdsRunOverTheRunAndShapeTheEngineVolume) {
    auto first = Cylinder();
    // CreateBox takes a full size vector and shapes a box even for the type Unknown; the type is
    // not consulted for the shape here.
    auto second = CollisionTrigger::CreateBox(TriggerType::Unknown, Vector(0, 0, 0), Vector(2, 3, 4), 0.5f);
    auto third = CollisionTrigger::Create(TriggerType::Plane, Vector(9, 0, 0), 6.0f, 1.5f);
    // Same arguments as the plane above except the type. Create has only two floats to shape with,
    // so a Box made this way keeps an unshaped volume, yet still takes id 4.
    auto fourth = CollisionTrigger::Create(TriggerType::Box, Vector(9, 0, 0), 6.0f, 1.5f);
    EXPECT_EQ(first->get_Id(), 1u);
    EXPECT_EQ(second->get_Id(), 2u);
    EXPECT_EQ(third->get_Id(), 3u);
    EXPECT_EQ(fourth->get_Id(), 4u);
    EXPECT_EQ(Volume(0).shape, gchost::VolumeShape::kCylinder);
    EXPECT_EQ(Volume(0).id, 1);
    EXPECT_EQ(Volume(0).position, (std::array<float, 3>{1, 2, 3}));
    // The two floats reach the volume in the order they were given: 4 becomes a and 5 becomes b.
    EXPECT_EQ(std::make_pair(Volume(0).a, Volume(0).b), std::make_pair(4.0f, 5.0f));
    EXPECT_EQ(Volume(1).shape, gchost::VolumeShape::kBox) << "a box whatever the type says";
    EXPECT_EQ(Volume(1).size, (std::array<float, 3>{2, 3, 4}));
    EXPECT_EQ(Volume(2).shape, gchost::VolumeShape::kPlane);
    EXPECT_EQ(Volume(3).shape, gchost::VolumeShape::kNone) << "the shape constructor shapes no box";
    EXPECT_EQ(Volume(3).shapings, 0);
    EXPECT_EQ(Volume(0).enables, 0) << "made without Enable";
}

// Follows one trigger from handler bookkeeping through Dispose to release. Dispose must be
// repeatable, must take the id out of the registry and must leave later calls on the object
// without effect.
TEST_F(TriggerTest, DisposeDropsHandlersDisablesAndUnregistersOnce) {
    auto trigger = Cylinder();
    auto log = std::make_shared<EventLog>();
    trigger->add_Entered<&EventLog::Entered>(log);
    trigger->add_Entered<&EventLog::Entered>(log);
    const uint32_t id = trigger->get_Id();
    Stimulus(id, 3, TriggerStimulus::kEntry);
    EXPECT_EQ(log->Take(), "Entered 3, Entered 3") << "a handler added twice runs twice";
    // Removal matches the method and the object, and takes away a single registration. Two were
    // added, so one remains and the next entry is noted once.
    trigger->remove_Entered<&EventLog::Entered>(log.get());
    Stimulus(id, 4, TriggerStimulus::kEntry);
    EXPECT_EQ(log->Take(), "Entered 4");

    // Watches the trigger without keeping it alive, so that the reset below can show whether
    // anything else still holds it.
    std::weak_ptr<CollisionTrigger> weak = trigger;
    trigger->Dispose();
    // The second call must do nothing: the volume's disable count stays at 1.
    trigger->Dispose();
    EXPECT_EQ(Volume(0).disables, 1);
    Stimulus(id, 5, TriggerStimulus::kEntry);
    EXPECT_EQ(log->Take(), "") << "the id is no longer registered";
    // Disposed triggers accept these calls quietly. The enable count staying at 0 shows that the
    // call never reaches the engine volume.
    trigger->Enable();
    trigger->add_Entered<&EventLog::Entered>(log);
    EXPECT_EQ(Volume(0).enables, 0) << "nothing after Dispose";
    // Gives up the last reference held here. The trigger can only expire now if Dispose also made
    // the registry drop its own.
    trigger.reset();
    EXPECT_TRUE(weak.expired()) << "the registry let it go";
    EXPECT_EQ(World().objects.Live("TriggerVolume"), 0u) << "its engine volume went with it";
    // The counter moves on even though trigger 1 is gone, so a late stimulus for a dead id cannot
    // hit a newer trigger.
    EXPECT_EQ(Cylinder()->get_Id(), 2u) << "ids are not reused";
}

// ---- gameplay triggers ----

struct GameplayTriggerTest : TriggerTest {
    // The listener records through this shared log; its received list is what Received reads and
    // empties.
    std::shared_ptr<MessageLog> messages = std::make_shared<MessageLog>();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>(messages, "L");

    // Sets up one driver of each kind the gameplay trigger has to tell apart. The object id in a
    // stimulus is matched with a driver's persona id, so these personas are the ids used in the
    // rows below.
    void SetUp() override {
        TriggerTest::SetUp();
        // Both message types are subscribed on the gameplay port, the one the trigger asks the
        // engine for when it posts a notice.
        const uint32_t port = World().gameplayPort;
        GameCore::Messenger::Subscribe<GameCore::Messages::OnTriggerEnter>(listener->Handler<GameCore::Messages::OnTriggerEnter>(), port);
        GameCore::Messenger::Subscribe<GameCore::Messages::OnTriggerExit>(listener->Handler<GameCore::Messages::OnTriggerExit>(), port);
        // The local player 7, another player 8, and a local artificial driver (persona 1).
        auto& registry = *engine->get_OpponentManager();
        // Two sides are filled: the host world owns the engine's opponents, and the module's
        // registry gets wrappers made from pointers to them.
        auto& host = World().gameplay;
        registry.AddLocalHumanOpponent(
            GameCore::InternalLocalHumanOpponent::FromPointer(&host.AddOpponent(gchost::OpponentKind::LocalHuman, 7, "Me")));
        registry.AddRemoteHumanOpponent(
            GameCore::InternalRemoteHumanOpponent::FromPointer(&host.AddOpponent(gchost::OpponentKind::RemoteHuman, 8, "Rival")));
        // The driver record has to be loaded first, because the artificial opponent is added by
        // the key of that record.
        Load(nlohmann::json::parse(R"({ "records": [ { "key": "drivers.bot",
            "attributes": [ { "key": "0x8a7650f8", "type": "text", "values": ["car_bot"] } ] } ] })"));
        ASSERT_NE(registry.AddArtificialOpponent(Key("drivers.bot"), 0), nullptr);
        // The tests send stimuli for object 1 and expect this driver, so setup stops here if the
        // host gave it another persona.
        ASSERT_EQ(host.opponents.back()->personaId, 1);
    }
    /// What the listener received: "Enter <key> <persona>", "Exit ..."
    std::string Received() {
        // Reads and empties the listener's list, so each call reports only the messages since the
        // last one. Only two message types are subscribed, so one that is not an enter is read as
        // an exit.
        std::string out;
        for (const auto& message : listener->received) {
            auto enter = std::dynamic_pointer_cast<GameCore::Messages::OnTriggerEnter>(message);
            auto exit = std::dynamic_pointer_cast<GameCore::Messages::OnTriggerExit>(message);
            out += (out.empty() ? "" : ", ") + std::string(enter ? "Enter " : "Exit ") +
                   std::to_string(enter ? enter->get_TriggerKey() : exit->get_TriggerKey()) + " " +
                   std::to_string(enter ? enter->get_PersonaId() : exit->get_PersonaId());
        }
        listener->received.clear();
        return out;
    }
};

// Only cars driven on this machine, by a human or an artificial driver, lead to messages. The
// volume's event merely queues the message during the host's call, and the next frame delivers it.
TEST_F(GameplayTriggerTest, CrossingsByLocalCarsBecomeMessagesAtTheNextDispatch) {
    auto trigger = GameCore::Trigger::Create(77, TriggerType::Cylinder, Vector(0, 0, 0), Vector(6, 1, 1), 9.0f);
    const uint32_t id = trigger->get_Volume()->get_Id();
    // For a cylinder only the x of the size is used: (6, 1, 1) gives a = 6. The last argument, 9,
    // does not reach the volume, and b is 0.
    EXPECT_EQ(std::make_pair(Volume(0).a, Volume(0).b), std::make_pair(6.0f, 0.0f)) << "the x of the size and 0";
    // The rows run in order on one trigger. The second entry of 7 is silent because the first
    // already put it inside, whereas the repeated exit at the end is still posted.
    const struct {
        int64_t object;
        TriggerStimulus stimulus;
        const char* received;
    } rows[] = {
        {7, TriggerStimulus::kEntry, "Enter 77 7"},
        {7, TriggerStimulus::kEntry, ""},  // already inside
        {1, TriggerStimulus::kEntry, "Enter 77 1"},  // a local artificial driver
        {8, TriggerStimulus::kEntry, ""},  // simulated on another machine
        {99, TriggerStimulus::kEntry, ""},  // nobody's car
        {7, TriggerStimulus::kExit, "Exit 77 7"},
        {1, TriggerStimulus::kExit, "Exit 77 1"},
        {7, TriggerStimulus::kExit, "Exit 77 7"},  // never reported inside
    };
    // The check before Frame matters as much as the one after it: a message delivered inside the
    // stimulus call would run listeners in the middle of the host's own work.
    for (const auto& row : rows) {
        Stimulus(id, row.object, row.stimulus);
        EXPECT_EQ(Received(), "") << "only queued during the host's call";
        Frame();
        EXPECT_EQ(Received(), row.received);
    }
    trigger->Dispose();
    Stimulus(id, 7, TriggerStimulus::kEntry);
    Frame();
    EXPECT_EQ(Received(), "");
    // Dispose gives the volume up but keeps the key, so a disposed trigger can still be
    // identified.
    EXPECT_EQ(trigger->get_Volume(), nullptr);
    EXPECT_EQ(trigger->get_Key(), 77u);
    // With the volume gone these have nothing to act on and must return quietly.
    trigger->Enable();  // nothing after Dispose
    trigger->Disable();
}

// A crossing whose notice cannot be made (finding the driver or the port fails in the engine)
// is not lost: the failure still reaches the host, and the notice follows at a later frame,
// in the order the cars crossed, behind every crossing held before it.
TEST_F(GameplayTriggerTest, ACrossingWhoseNoticeCannotBeMadeFollowsInItsTurnAtALaterFrame) {
    auto trigger = GameCore::Trigger::Create(77, TriggerType::Cylinder, Vector(0, 0, 0), Vector(6, 1, 1), 9.0f);
    // The second trigger shows that the order is kept across triggers and not just within one.
    auto other = GameCore::Trigger::Create(78, TriggerType::Cylinder, Vector(0, 0, 0), Vector(6, 1, 1), 9.0f);
    const uint32_t id = trigger->get_Volume()->get_Id();
    const uint32_t otherId = other->get_Volume()->get_Id();
    gamecore::testing::EngineOverride engineSide;
    // Runs the same sequence for each of the two engine calls a notice depends on, first the
    // driver's persona id and then the port.
    for (const bool portFails : {false, true}) {
        SCOPED_TRACE(portFails ? "the gameplay port fails" : "finding the driver fails");
        // Two failures are prepared: the entry stimulus uses up the first, and the retry in the
        // first frame the second. The following frame then succeeds.
        if (portFails) engineSide.FailNext(gamecore::engine::GameCore__Ports__Gameplay__76, 2);
        else engineSide.FailNext(gamecore::engine::GameCore__InternalOpponent__GetPersonaId__200, 2);
        EXPECT_ANY_THROW(Stimulus(id, 7, TriggerStimulus::kEntry)) << "the host hears of the failure";
        // While something is held, a new crossing joins the queue without trying to post. It
        // therefore does not throw, and the second failure is left for the frame.
        Stimulus(otherId, 7, TriggerStimulus::kEntry);  // crossed after it: waits behind it
        Stimulus(id, 7, TriggerStimulus::kExit);
        Frame();  // the held entry fails again (the second failure): all three wait
        EXPECT_EQ(Received(), "");
        Frame();
        EXPECT_EQ(Received(), "Enter 77 7, Enter 78 7, Exit 77 7");
        Frame();
        EXPECT_EQ(Received(), "") << "each posted once";
        // Brings the car out of trigger 78 again. Left inside, its entry in the second pass would
        // count as a repeat and give no message.
        Stimulus(otherId, 7, TriggerStimulus::kExit);
        Frame();
        EXPECT_EQ(Received(), "Exit 78 7");
    }
    // A crossing of a trigger disposed while it waits is dropped.
    engineSide.FailNext(gamecore::engine::GameCore__Ports__Gameplay__76);
    EXPECT_ANY_THROW(Stimulus(id, 1, TriggerStimulus::kEntry));
    trigger->Dispose();
    Frame();
    EXPECT_EQ(Received(), "");
    // An empty queue shows that the crossing was dropped for good and is not waiting for another
    // retry.
    EXPECT_TRUE(gamecore::Gameplay().heldCrossings.empty());
}

// A held crossing belongs to what ran when the car crossed: once an event has started or
// ended meanwhile, it reaches nobody, while a crossing made under the new event goes through.
TEST_F(GameplayTriggerTest, AHeldCrossingIsDroppedOnceAnEventStartsOrEnds) {
    auto trigger = GameCore::Trigger::Create(77, TriggerType::Cylinder, Vector(0, 0, 0), Vector(6, 1, 1), 9.0f);
    const uint32_t id = trigger->get_Volume()->get_Id();
    Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.NullScoringMethod"));
    gamecore::testing::EngineOverride engineSide;
    // Crossed with no event running; an event starts before the notice can be made.
    engineSide.FailNext(gamecore::engine::GameCore__Ports__Gameplay__76);
    EXPECT_ANY_THROW(Stimulus(id, 7, TriggerStimulus::kEntry));
    // Starting the event makes the held entry stale, since it was recorded when no event was
    // running.
    std::shared_ptr<GameCore::Event> event = CreateEvent();
    // It queues only because the entry is still held. Each crossing is judged by the event it was
    // made under, so this one survives when the entry ahead of it is dropped.
    Stimulus(id, 7, TriggerStimulus::kExit);  // under the event: waits behind the held entry
    Frame();
    EXPECT_EQ(Received(), "Exit 77 7") << "the entry from before the event is not the event's";
    // Crossed under the event; the event ends before the notice can be made.
    engineSide.FailNext(gamecore::engine::GameCore__Ports__Gameplay__76);
    // The exit above put car 7 outside, so this is a real new entry. Were the car still inside, no
    // notice would be attempted and nothing would throw.
    EXPECT_ANY_THROW(Stimulus(id, 7, TriggerStimulus::kEntry));
    // Disposing is what ends the event here, and the entry held under it goes stale with it.
    event->Dispose();
    Frame();
    EXPECT_EQ(Received(), "") << "the event's entry does not outlive it";
    EXPECT_TRUE(gamecore::Gameplay().heldCrossings.empty());
}

// The host may start the module afresh inside the engine call that posts a held crossing:
// the walk stops there, and the new module holds nothing of the old one's.
uint32_t g_portAfterRestart = 0;
// Kept outside the test because the override is given a plain function pointer, which cannot
// capture local variables.
bool g_restarted = false;
// Stands in for the engine's port query. The first call restarts the module and later calls only
// answer. The flag is set before the restart, so a port query made during it would not start
// another one.
uint32_t RestartTheModuleAndAnswerThePort() {
    if (!std::exchange(g_restarted, true)) gamecore::InitializeModuleState();
    return g_portAfterRestart;
}

TEST_F(GameplayTriggerTest, AModuleStartedAfreshWhileHeldCrossingsArePostedHoldsNoneOfThem) {
    auto trigger = GameCore::Trigger::Create(77, TriggerType::Cylinder, Vector(0, 0, 0), Vector(6, 1, 1), 9.0f);
    const uint32_t id = trigger->get_Volume()->get_Id();
    gamecore::testing::EngineOverride engineSide;
    engineSide.FailNext(gamecore::engine::GameCore__Ports__Gameplay__76);
    EXPECT_ANY_THROW(Stimulus(id, 7, TriggerStimulus::kEntry));
    // This crossing waits behind the first and does not throw, which leaves two held: one to be in
    // the middle of posting, and one the walk must not go on to.
    Stimulus(id, 1, TriggerStimulus::kEntry);
    ASSERT_EQ(gamecore::Gameplay().heldCrossings.size(), 2u);
    // Read beforehand, so that the replaced call answers with the host's real port.
    g_portAfterRestart = World().gameplayPort;
    g_restarted = false;
    engineSide.Answer(gamecore::engine::GameCore__Ports__Gameplay__76, &RestartTheModuleAndAnswerThePort);
    // Called directly rather than through Frame, so the walk over the held crossings is the only
    // thing running when the module is replaced beneath it.
    GameCore::Trigger::PostHeldCrossings();
    // Proves that the walk really reached the port query. Without the restart the checks below
    // would say nothing about this case.
    ASSERT_TRUE(g_restarted);
    EXPECT_TRUE(gamecore::Gameplay().heldCrossings.empty());
    // The flag lives in the module state too. The old walk returns into the new state and must not
    // leave it marked as posting.
    EXPECT_FALSE(gamecore::Gameplay().postingHeldCrossings);
}

// How the size and the last float are used depends on the type. A box takes the float as a, here
// 0.25, while a plane takes the size's x as a and the float as b, giving 5 and 1.5.
TEST_F(GameplayTriggerTest, ShapesByTypeAndAnUnknownTypeIsRefusedBeforeAnyVolume) {
    auto box = GameCore::Trigger::Create(1, TriggerType::Box, Vector(0, 0, 0), Vector(2, 3, 4), 0.25f);
    auto plane = GameCore::Trigger::Create(2, TriggerType::Plane, Vector(0, 0, 0), Vector(5, 3, 4), 1.5f);
    EXPECT_EQ(Volume(0).shape, gchost::VolumeShape::kBox);
    EXPECT_EQ(Volume(0).a, 0.25f);
    EXPECT_EQ(Volume(1).shape, gchost::VolumeShape::kPlane);
    EXPECT_EQ(std::make_pair(Volume(1).a, Volume(1).b), std::make_pair(5.0f, 1.5f));
    // Covers the named Unknown and numbers on both sides of the valid range, which a host could
    // pass as plain integers.
    for (TriggerType type : {TriggerType::Unknown, static_cast<TriggerType>(4), static_cast<TriggerType>(-1)})
        EXPECT_THROW(GameCore::Trigger::Create(3, type, Vector(0, 0, 0), Vector(1, 1, 1), 0.0f), ArgumentError);
    EXPECT_EQ(World().moving.collision.volumes.size(), 2u);
    // The refusal comes before anything is allocated, so the id counter still stands at the
    // plane's 2.
    EXPECT_EQ(gamecore::Gameplay().triggers.lastId, 2u) << "no id was taken";
}

// A gameplay trigger nobody disposes must outlive its creator's reference and keep working, yet
// must not survive the teardown of the module state.
TEST_F(GameplayTriggerTest, AnUndisposedTriggerLivesWithTheRegistryAndGoesWithTheModuleState) {
    std::weak_ptr<GameCore::Trigger> weak;
    {
        auto trigger = GameCore::Trigger::Create(5, TriggerType::Cylinder, Vector(0, 0, 0), Vector(1, 1, 1), 0.0f);
        weak = trigger;
        trigger->Enable();
    }
    ASSERT_FALSE(weak.expired()) << "its volume's handlers keep it";
    // The id is written out because no reference to the trigger is left to ask; it is the first
    // one made, so its id is 1.
    Stimulus(1, 7, TriggerStimulus::kEntry);
    Frame();
    EXPECT_EQ(Received(), "Enter 5 7");
    // The fixture's own engine reference goes first, so that it does not outlast the module state
    // destroyed next.
    engine = nullptr;
    gamecore::DestroyModuleState();  // the registry drops the volumes' handlers first: nothing is left over
    EXPECT_TRUE(weak.expired());
}

// ---- a whole host run ----

struct TriggerRunTest : ModuleTest {};

/// The scenario's two cars drive the square circuit; the local player (persona 7) drives
/// car 1, the other player (persona 8) car 2; three checkpoint triggers stand on the course.
TEST_F(TriggerRunTest, AScriptedLocalCarCrossingThreeCheckpointsPostsEntriesAndExitsInOrder) {
    // The path is built from the source directory, so the test does not depend on where it is
    // started.
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/checkpoint_triggers.json");
    const nlohmann::json scenario = nlohmann::json::parse(file);
    gchost::ScenarioSummary summary = gchost::LoadScenario(scenario, "checkpoint_triggers");
    ASSERT_TRUE(summary.script);
    gchost::HostOptions options;
    std::ostringstream out, err;
    gchost::HostContext context{options, out, err, module.get(), nullptr, {}};
    // The order of the drivers is the order of each frame: script, moving world, session, engine.
    // The check at index 1 in the loop below relies on it.
    context.AddDriver(gchost::MakeScriptDriver(std::move(*summary.script)));
    context.AddDriver(gchost::MakeMovingWorldDriver());
    context.AddDriver(gchost::MakeSessionDriver());
    context.AddDriver(gchost::MakeEngineDriver(context));
    for (auto& driver : context.drivers) driver->Begin(context);

    auto log = std::make_shared<MessageLog>();
    auto listener = std::make_shared<Listener>(log, "checkpoints");
    const uint32_t port = World().gameplayPort;
    GameCore::Messenger::Subscribe<GameCore::Messages::OnTriggerEnter>(listener->Handler<GameCore::Messages::OnTriggerEnter>(), port);
    GameCore::Messenger::Subscribe<GameCore::Messages::OnTriggerExit>(listener->Handler<GameCore::Messages::OnTriggerExit>(), port);

    std::vector<std::string> received;
    // Marks how far into the host's growing list of stimuli the previous frames got, so each frame
    // counts only the new ones.
    size_t stimuliSeen = 0;
    for (int64_t frame = 0; frame < 200; ++frame) {
        for (size_t d = 0; d < context.drivers.size(); ++d) {
            context.drivers[d]->Frame(context, frame, options.step);
            // Index 1 is the moving world, which reports the crossings. By then the frame's
            // stimuli have been sent, but their messages must still be queued.
            if (d == 1) {
                EXPECT_TRUE(listener->received.empty()) << "frame " << frame << ": nothing before the dispatch";
            }
        }
        const auto& stimuli = World().moving.collision.stimuli;
        size_t localStimuli = 0;
        // Counts only the local player's car. If a frame adds two stimuli, one for 7 and one for
        // 8, exactly one message is expected.
        for (size_t i = stimuliSeen; i < stimuli.size(); ++i) localStimuli += stimuli[i].objectId == 7 ? 1 : 0;
        stimuliSeen = stimuli.size();
        EXPECT_EQ(listener->received.size(), localStimuli) << "frame " << frame << ": each local crossing arrives in its own frame";
        for (const auto& message : listener->received) {
            auto enter = std::dynamic_pointer_cast<GameCore::Messages::OnTriggerEnter>(message);
            auto exit = std::dynamic_pointer_cast<GameCore::Messages::OnTriggerExit>(message);
            const uint32_t key = enter ? enter->get_TriggerKey() : exit->get_TriggerKey();
            const int64_t persona = enter ? enter->get_PersonaId() : exit->get_PersonaId();
            received.push_back(std::string(enter ? "enter " : "exit ") + std::to_string(key) + " " + std::to_string(persona));
        }
        listener->received.clear();
    }
    for (auto& driver : context.drivers) driver->End(context);

    // Builds an expected line from a trigger's name: the key in the message is the hash of that
    // name, and the persona is always the local player's 7.
    auto line = [](const char* what, const char* trigger) { return std::string(what) + " " + std::to_string(gchost::Hash32(trigger)) + " 7"; };
    EXPECT_EQ(received, (std::vector<std::string>{line("enter", "triggers.square_cp1"), line("exit", "triggers.square_cp1"),
                                                  line("enter", "triggers.square_cp2"), line("exit", "triggers.square_cp2"),
                                                  line("enter", "triggers.square_cp3"), line("exit", "triggers.square_cp3")}));
    // Guards against an empty proof: the other car must really have crossed volumes for its
    // missing messages to mean that it was filtered out.
    size_t remote = 0;
    for (const auto& stimulus : World().moving.collision.stimuli) remote += stimulus.objectId == 8 ? 1 : 0;
    EXPECT_GE(remote, 4u) << "the other player's car crossed volumes too, and was reported";
    // Checked after End, which is when the host gives up the triggers it made for the scenario.
    EXPECT_EQ(World().objects.Live("TriggerVolume"), 0u) << "the host disposed its triggers";
}

}  // namespace
}  // namespace gamecore::testing

namespace gamecore::testing {
namespace {

// Pins the method tables through which a host finds the module's functions. Entries are looked up
// by type name and exact signature text, so a changed spelling breaks the host even if the code
// still compiles.
TEST_F(TriggerTest, TheHostReachesTriggersFlashersAndTrackersThroughTheirRows) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Signatures("GameCore.Collision.Trigger"),
              (List{".ctor(TriggerType,UMath.Vector3,Single,Single)", ".ctor(TriggerType,UMath.Vector3,UMath.Vector3,Single)", "Enable()",
                    "Disable()", "DispatchStimulus(UInt32,Int64,TriggerStimulus)", "Dispose()"}));
    EXPECT_EQ(Signatures("GameCore.Trigger"),
              (List{".ctor(UInt32,TriggerType,UMath.Vector3,UMath.Vector3,Single)", "get_Key()", "Enable()", "Disable()", "Dispose()"}));
    EXPECT_EQ(Signatures("GameCore.FlasherManager"),
              (List{".ctor()", "get_Instance()", "Add(GameCore.FlasherBase)", "RemoveFlasher(Int32)", "Update(Single)", "OnFlasherShown(Int32)",
                    "OnFlasherDismissed(Int32)", "OnFlasherFinished(Int32)"}));
    // This type lists only its constructor. What it shares with other flashers is reached through
    // the rows of FlasherBase, as get_Text is below.
    EXPECT_EQ(Signatures("GameCore.PowerupFlasher"), (List{".ctor(UInt32,UInt32,UInt32)"}));
    EXPECT_EQ(Signatures("GameCore.ShieldedFlasher"), (List{".ctor(UInt32,Int32,Int32)"}));
    EXPECT_EQ(Signatures("GameCore.FormattedFlasher"), (List{".ctor(UInt32,System.Object)"}));
    EXPECT_EQ(Signatures("GameCore.RespawnFlasher"), (List{".ctor(Single)", "CreateFrontendFlasherObj()"}));
    EXPECT_EQ(Signatures("GameCore.TrackerManager"),
              (List{"get_Instance()", "CreateEntity(GameCore.Opponent)", "AddEntity(GameCore.TrackerEntity)",
                    "RemoveEntity(GameCore.TrackerEntity)", "Update(Single)"}));
    EXPECT_STREQ(module->FindType("GameCore.TimeFlasher")->base->fullName, "GameCore.FlasherBase");

    // Through the entries: a milestone flasher made and queued, its id back; the stimulus
    // entry with an unknown id does nothing.
    const std::string name = "Lap";
    // The calls go through raw function pointers and opaque handles, as a host's would, so the
    // signature given in the cast must match the entry exactly.
    void* flasher = module->Entry<void* (*)(const char*, uint32_t)>("GameCore.MilestoneFlasher", ".ctor(String,UInt32)")(name.c_str(), 3);
    void* queue = module->Entry<void* (*)()>("GameCore.FlasherManager", "get_Instance()")();
    // Add returns the id given to the queued flasher, and the first one gets 1.
    EXPECT_EQ(module->Entry<int32_t (*)(void*, void*)>("GameCore.FlasherManager", "Add(GameCore.FlasherBase)")(queue, flasher), 1);
    EXPECT_STREQ(module->Entry<const char* (*)(void*)>("GameCore.FlasherBase", "get_Text()")(flasher), "Lap,3");
    module->Entry<void (*)(uint32_t, int64_t, int32_t)>("GameCore.Collision.Trigger", "DispatchStimulus(UInt32,Int64,TriggerStimulus)")(42, 7, 1);
    // Each handle returned by an entry is released once by the caller, the queue's as well as the
    // flasher's.
    module->Release(queue);
    module->Release(flasher);
}

}  // namespace
}  // namespace gamecore::testing
