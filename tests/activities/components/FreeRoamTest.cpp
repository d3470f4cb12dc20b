// Free roam's steps: the engagable listeners, the teleport, the one-shot switches of the
// world and the session, and the waits for a message, a pursuit request and loading.

#include <tuple>

#include "activities/components/ComponentFixture.h"
#include "activities/components/Engagables.h"
#include "activities/components/FreeRoamSwitches.h"
#include "activities/components/FreeRoamWaits.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/OnTeleportTo.h"
#include "engine/events/InternalEventDefinition.h"
#include "gameplay/EventRepository.h"
#include "gameplay/PointOfInterest.h"
#include "types/PowerupConfiguration.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
namespace M = GameCore::Messages;
using gchost::OpponentKind;
using GameCore::Workflow::InArgument;
using GameCore::Workflow::OutArgument;
using GameCore::Workflow::Variable;
using Vector = std::shared_ptr<UMath::Vector3>;

/// "engage.t" (a trigger with flag 0x40 naming "events.e"), "engage.plain" (the same record
/// without the flag), the event instance "events.e" defined as event 4242 and the event
/// instance "events.undefined" that no definition has.
constexpr const char kEngagables[] = R"({
  "records": [
    { "key": "engage.t", "attributes": [ { "key": "0x277566f3", "type": "key", "value": "events.e" } ] },
    { "key": "engage.plain", "attributes": [ { "key": "0x277566f3", "type": "key", "value": "events.e" } ] },
    { "key": "engage.noevent" }, { "key": "events.e" }, { "key": "events.undefined" }
  ],
  "instances": [
    { "key": "engage.t", "type": "Trigger", "flags": "0x40" }, { "key": "engage.plain", "type": "Trigger" },
    { "key": "engage.noevent", "type": "Trigger", "flags": "0x40" },
    { "key": "events.e", "type": "Event" }, { "key": "events.undefined", "type": "Event" }
  ],
  "eventDefinitions": [ { "key": "events.e", "eventId": 4242 } ]
})";

// Runs both engagable listeners against a small world with one local player, persona 1, and one
// remote player, persona 2. The tests deliver trigger messages and look at the HUD, the police
// flags, the console and the journal.
struct EngagableTest : ComponentTest {
    gchost::HostHud* hud = nullptr;
    // The order counts: the records are loaded and the catalogue callback is in place before the
    // refresh, and both listeners are running before a test delivers its first message.
    void SetUp() override {
        ComponentTest::SetUp();
        Load(nlohmann::json::parse(kEngagables));
        // The engine enters its definitions into the module's catalogue when it refreshes.
        World().gameplay.enterIntoCatalogue = [this](gchost::HostInstance* definition) {
            // Without this callback the repository would not learn of event 4242, and the triggers
            // that name events.e would lead to no defined event.
            engine->get_EventRepository()->AddEvent(GameCore::InternalEventDefinition::FromPointer(definition));
        };
        RunAlone(C::RefreshEvents::CreateDefault());
        Join(OpponentKind::LocalHuman, 1);
        Join(OpponentKind::RemoteHuman, 2);
        // Taken after both opponents have joined. The list must not be empty here, since back()
        // has no valid result on an empty one.
        hud = World().session.huds.back();
        const uint32_t port = GameCore::Ports::get_Gameplay();
        // The enter and exit listeners share the gameplay port and stay active through the whole
        // test, so one listener handles many messages in turn.
        RunAlone(std::make_shared<C::EnterEngagableTriggered>(engine->get_Manager(), port));
        RunAlone(std::make_shared<C::ExitEngagableTriggered>(engine->get_Manager(), port));
    }
    // Returns a reference, so a test can preset the flags as well as read them.
    static uint32_t& BlockingFlags() { return World().services.police.blockingFlags; }
};

// The one refresh comes from SetUp, and the lookup shows that the definition got from the engine's
// callback into the repository.
TEST_F(EngagableTest, TheRefreshedCatalogueDefinesTheEngagedEvent) {
    EXPECT_EQ(hostRepository->refreshes, 1);
    ASSERT_NE(engine->get_EventRepository()->FindByEventId(4242), nullptr);
}

TEST_F(EngagableTest, OnlyTheLocalPlayerEnteringATriggerOfADefinedEventShowsItAndBlocksPursuits) {
    // Each row is one enter message. An empty shown list means that the HUD and the block must
    // stay untouched, and traced tells whether that happens silently or with one console line.
    const struct {
        const char* trigger;
        int64_t persona;
        bool pursuit;
        std::vector<uint32_t> shown;
        const char* traced;  // the one line an ignored message writes, or null
    } cases[] = {
        {"engage.t", 1, false, {4242}, nullptr},
        {"events.e", 1, false, {4242}, nullptr},  // an event instance is its own event
        {"engage.t", 2, false, {}, nullptr},      // another player's car
        {"engage.plain", 1, false, {}, nullptr},  // neither flag 0x40 nor an event instance
        {"engage.noevent", 1, false, {}, nullptr},
        {"engage.t", 1, true, {}, nullptr},  // during a pursuit
        {"unknown.t", 1, false, {}, "no world instance has the trigger key"},
        {"unknown.t", 2, false, {}, nullptr},  // another player's car: the trigger is not looked up
        {"engage.t", 99, false, {}, "no driver has the persona id 99"},
        {"events.undefined", 1, false, {}, "the event catalogue defines no event"},
    };
    // All rows share the fixture's listeners, HUD and police, so what a row checks is reset first.
    // The pursuit flag is set in each row too, or the row with a pursuit would silence the ones
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + " " + std::to_string(c.persona));
        hud->engageEnters.clear();
        BlockingFlags() = 0;
        World().services.police.pursuitActive = c.pursuit;
        Console().Clear();
        Journal().enabled = true;
        Journal().Clear();
        Deliver(std::make_shared<M::OnTriggerEnter>(Key(c.trigger), c.persona));
        EXPECT_EQ(hud->engageEnters, c.shown);
        // Showing the event and blocking pursuits go together: 0x10 is set exactly when the row
        // expects an event on the HUD.
        EXPECT_EQ(BlockingFlags(), c.shown.empty() ? 0u : 0x10u);
        const std::vector<std::string> ignored = LinesWith({"ignored"});
        EXPECT_EQ(ignored.size(), c.traced ? 1u : 0u);
        // The second condition protects ignored[0]: if the expected line is missing, the count
        // check above has already failed, and an empty list must not be indexed.
        if (c.traced && !ignored.empty()) {
            EXPECT_NE(ignored[0].find(c.traced), std::string::npos) << ignored[0];
        }
        if (!c.shown.empty()) {
            // The names are gathered in two passes, the HUD's first, so the list shows which calls
            // were made and how often, not which of the two came first.
            std::vector<std::string> calls;
            for (const auto& entry : Journal().Matching("Engagable")) calls.push_back(entry.name);
            for (const auto& entry : Journal().Matching("PursuitBlockingFlag")) calls.push_back(entry.name);
            EXPECT_EQ(calls, (std::vector<std::string>{"GameCore__Hud__OnEnterEngagable__82", "GameCore__Cops__SetPursuitBlockingFlag__29"}));
        }
    }
}

// The driver is looked at first: another machine's messages, a flood of unknown triggers
// included, cost no engine call and no line. A persona id that no driver has is outside
// input too: one line a frame, and one more at the frame's end with the count of the rest.
TEST_F(EngagableTest, AFloodOfRemoteTriggerMessagesWritesAtMostTwoLinesAFrame) {
    // SetUp has already run steps that may have written lines, so console and journal are emptied
    // to make the checks below cover the flood alone.
    Console().Clear();
    Journal().enabled = true;
    Journal().Clear();
    // Adding i gives 300 different trigger keys, so 600 messages arrive and no key repeats within
    // a listener. That way a limit on repeated lines cannot be what keeps the console quiet.
    for (uint32_t i = 0; i < 300; ++i) {
        Deliver(std::make_shared<M::OnTriggerEnter>(Key("unknown.t") + i, 2));
        Deliver(std::make_shared<M::OnTriggerExit>(Key("unknown.t") + i, 2));
    }
    // The text after << is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Console().lines.empty()) << Console().lines.front();
    // No catalogue call means that the driver was checked, and the message dropped, before the
    // trigger key was looked up.
    EXPECT_EQ(Journal().Count("InstanceCatalog"), 0u);

    // Each listener has its own text and its own count, so the enter and exit lines are expected
    // separately.
    const std::string enter = "CS: GameCore.Activities.Components.EnterEngagableTriggered: no driver has the persona id ";
    const std::string exit = "CS: GameCore.Activities.Components.ExitEngagableTriggered: no driver has the persona id ";
    // Here 300 unknown ids reach each listener within one frame. The first, 1000, is written at
    // once; the other 299 are counted although their ids differ, so the limit does not depend on
    // the id.
    for (int64_t persona = 1000; persona < 1300; ++persona) {
        Deliver(std::make_shared<M::OnTriggerEnter>(Key("engage.t"), persona));
        Deliver(std::make_shared<M::OnTriggerExit>(Key("engage.t"), persona));
    }
    // The end of the frame writes the counts and starts the limit afresh, which lets the id 2000
    // get a line of its own in the next frame.
    engine->Update(1.0f / 60);  // the frame ends
    Deliver(std::make_shared<M::OnTriggerEnter>(Key("engage.t"), 2000));
    engine->Update(1.0f / 60);
    // Five lines in all: two immediate ones, two with the count 299, then one for 2000. That last
    // one is followed by no count line, as nothing else was held back in its frame.
    EXPECT_EQ(LinesWith({"no driver has the persona id"}),
              (std::vector<std::string>{enter + "1000; the message is ignored", exit + "1000; the message is ignored",
                                        enter + "1000; the message is ignored (299 more like it in this frame)",
                                        exit + "1000; the message is ignored (299 more like it in this frame)",
                                        enter + "2000; the message is ignored"}));
}

// Leaving is handled during a pursuit although entering is not. Otherwise a player who entered
// before the pursuit began would keep the event on the HUD and the block in place.
TEST_F(EngagableTest, LeavingWithdrawsTheEventAndClearsTheBlockEvenDuringAPursuit) {
    World().services.police.pursuitActive = true;
    // Two bits are set, 0x10 for the engage block and 0x1 for another. Clearing the first leaves
    // 0x11 & ~0x10 = 0x1, while writing a plain zero would fail.
    BlockingFlags() = 0x11;
    Deliver(std::make_shared<M::OnTriggerExit>(Key("engage.t"), 1));
    Deliver(std::make_shared<M::OnTriggerExit>(Key("engage.t"), 2));  // another player's car
    EXPECT_EQ(hud->engageExits, std::vector<uint32_t>{4242});
    EXPECT_EQ(BlockingFlags(), 0x1u) << "only the engage block is cleared";
    EXPECT_TRUE(hud->engageEnters.empty());
}

// The waiting step and the teleport never refer to each other; the position and direction pass
// between them through two shared variables.
TEST_F(ComponentTest, TheTeleportRequestMovesTheLocalPlayersCarThroughItsEngineDriver) {
    // The wait writes these variables through its out arguments and the teleport reads them
    // through its in arguments, so the teleport has values once the wait has ended.
    auto position = std::make_shared<Variable<Vector>>();
    auto direction = std::make_shared<Variable<Vector>>();
    auto wait = std::make_shared<C::TeleportToTriggered>(GameCore::Ports::get_Gameplay());
    wait->set_Position(std::make_shared<OutArgument<Vector>>(position));
    wait->set_Direction(std::make_shared<OutArgument<Vector>>(direction));
    auto teleport = C::TeleportTo::CreateDefault();
    teleport->set_Position(std::make_shared<InArgument<Vector>>(position));
    teleport->set_Direction(std::make_shared<InArgument<Vector>>(direction));

    // The wait has to be running before the message is delivered, as it is the running step that
    // receives it.
    auto instance = RunAlone(wait);
    auto message = std::make_shared<M::OnTeleportTo>(1.0f, 2.0f, 3.0f, 4.0f);
    Deliver(message);
    // Had the wait still been listening, the nines would have replaced the first message's vectors
    // and the checks below would fail.
    Deliver(std::make_shared<M::OnTeleportTo>(9.0f, 9.0f, 9.0f, 9.0f));  // the wait has ended
    EXPECT_FALSE(instance->get_IsRunning());
    // The values are shared pointers, so this compares identity: the very same vector object is
    // passed on and not a copy with equal numbers.
    EXPECT_EQ(position->get_Value(), message->get_Position()) << "the message's own vectors";
    EXPECT_EQ(direction->get_Value(), message->get_Direction());

    EXPECT_FALSE(RunAlone(teleport)->get_IsRunning()) << "without a local player nothing moves, and the step ends";
    // The remote player joins first, so a step that simply took the first opponent would move the
    // wrong car.
    auto remote = Join(OpponentKind::RemoteHuman, 2);
    auto local = Join(OpponentKind::LocalHuman, 1);
    RunAlone(teleport);
    using Points = std::vector<std::array<float, 6>>;
    // The message's (1, 2, 3, 4) becomes position (1, 0, 2) and direction (3, 0, 4): the first two
    // numbers are the first and third position components, the last two those of the direction,
    // and both middle components are zero.
    EXPECT_EQ(Peer(local).teleports, (Points{{1.0f, 0.0f, 2.0f, 3.0f, 0.0f, 4.0f}}));
    EXPECT_TRUE(Peer(remote).teleports.empty());
}

TEST_F(ComponentTest, TheOneShotSwitchesEachMakeTheirEngineCall) {
    // Seven steps run in one go, and each leaves its mark in a counter or list that no other step
    // here touches, apart from the two power-up assignments, which share a list and show their
    // order in it.
    RunAlone({C::ResetProps::CreateDefault(), C::RefreshEvents::CreateDefault(), C::ConnectToRoaming::CreateDefault(),
              C::DisconnectFromRoaming::CreateDefault(), std::make_shared<C::AssignPowerupConfiguration>(0),
              std::make_shared<C::AssignPowerupConfiguration>(4), C::RechargeAllPowerups::CreateDefault()});
    EXPECT_EQ(World().moving.props.propResets, 1);
    EXPECT_EQ(hostRepository->refreshes, 1);
    EXPECT_EQ(World().net.roamingConnects, 1);
    EXPECT_EQ(World().net.roamingDisconnects, 1);
    // The argument 0 arrives as kPowerupConfigFreeRoam, while 4 is passed on unchanged.
    EXPECT_EQ(World().session.powerups.configurations,
              (std::vector<int32_t>{static_cast<int32_t>(PowerupConfiguration::kPowerupConfigFreeRoam), 4}));
    EXPECT_EQ(World().session.powerups.recharges, 1);
}

TEST_F(ComponentTest, ResetHeatGivesThePursuitTheLocalPlayersHeat) {
    // A starting value that neither player has, so an untouched heat can be told from one that was
    // copied.
    World().services.police.heat = 7.0f;
    auto reset = C::ResetHeat::CreateDefault();
    EXPECT_FALSE(RunAlone(reset)->get_IsRunning());
    EXPECT_EQ(World().services.police.heat, 7.0f) << "no local player: nothing changes";
    // The remote player joins first with a different heat, so 3.5 can result only from picking the
    // local one.
    Peer(Join(OpponentKind::RemoteHuman, 2)).localHeat = 1.0f;
    Peer(Join(OpponentKind::LocalHuman, 1)).localHeat = 3.5f;
    RunAlone(reset);
    EXPECT_EQ(World().services.police.heat, 3.5f);
}

// The switch matches a point by its record, including records whose parent is the given key. The
// unrelated third point shows that others are left as they are.
TEST_F(ComponentTest, EnablePointsOfInterestSwitchesThePointsOfTheKeyAndOfRecordsDerivedFromIt) {
    Load(nlohmann::json::parse(R"({"records": [ { "key": "0xc577d2f1" }, { "key": "poi.derived", "parent": "0xc577d2f1" },
        { "key": "poi.other" } ], "instances": [ { "key": "0xc577d2f1" }, { "key": "poi.derived" }, { "key": "poi.other" } ]})"));
    GameCore::PoiManager& points = *engine->get_PoiManager();
    std::vector<std::shared_ptr<GameCore::PointOfInterest>> placed;
    // All three points have the same owner, 5, so the second key is the one thing that sets them
    // apart for the switch.
    for (uint32_t key : {0xc577d2f1u, Key("poi.derived"), Key("poi.other")})
        placed.push_back(points.Add(5, key, std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f), 0.0f));
    using Flags = GameCore::PointOfInterest::Flags;
    // Reads the states at the time of the call, in the order the points were placed, so each
    // expected list lines up with the keys above.
    auto states = [&] {
        std::vector<Flags> out;
        for (const auto& point : placed) out.push_back(point->get_State());
        return out;
    };
    RunAlone(std::make_shared<C::EnablePointsOfInterest>(0xc577d2f1, true));
    EXPECT_EQ(states(), (std::vector<Flags>{Flags::Enabled, Flags::Enabled, Flags::None}));
    // With false the same selection is reversed: the enabled flag is taken away and the derived
    // point follows its parent key again.
    RunAlone(std::make_shared<C::EnablePointsOfInterest>(0xc577d2f1, false));
    EXPECT_EQ(states(), (std::vector<Flags>{Flags::None, Flags::None, Flags::None}));
}

// Three waits run at once on one port, so each delivered message reaches a port with several
// listeners and must end just the one built for its class.
TEST_F(ComponentTest, CloseOnReceiveEndsOnAnyMessageOfItsClassOnly) {
    auto world = std::make_shared<C::CloseOnReceive<M::OnEnterWorld>>(GameCore::Ports::get_Gameplay());
    auto house = std::make_shared<C::CloseOnReceive<M::OnEnterSafeHouse>>(GameCore::Ports::get_Gameplay());
    auto busted = std::make_shared<C::CloseOnReceive<M::OnPursuitBusted>>(GameCore::Ports::get_Gameplay());
    // The name includes the message class, so waits for different messages can be told apart
    // wherever the type name is shown.
    EXPECT_STREQ(world->FullTypeName(), "GameCore.Activities.Components.CloseOnReceive<GameCore.Messages.OnEnterWorld>");
    auto worldRun = RunAlone(world), houseRun = RunAlone(house), bustedRun = RunAlone(busted);
    Deliver(std::make_shared<M::OnEnterWorld>());
    EXPECT_FALSE(worldRun->get_IsRunning());
    EXPECT_TRUE(houseRun->get_IsRunning());
    // The id belongs to no joined player, and the wait still ends: the class of the message
    // decides, not what it carries.
    Deliver(std::make_shared<M::OnPursuitBusted>(123456789));  // a player of no event
    EXPECT_FALSE(bustedRun->get_IsRunning());
    EXPECT_TRUE(houseRun->get_IsRunning());
}

TEST_F(ComponentTest, PursuitRequestedEndsOnAForcedOrCollisionRequestThatSharesACauseWithItsMask) {
    // Two conditions must hold. The request shares a bit with the mask, which always includes 0x1,
    // and it has bit 0x1 or 0x2. For mask 0x2, held as 0x3, request 0x5 ends the wait because 0x5
    // & 0x3 = 0x1. For mask 0x4, held as 0x5, request 0x4 shares a bit but has neither 0x1 nor
    // 0x2, so the wait goes on.
    const struct {
        int32_t mask;
        int32_t request;
        bool ends;
    } cases[] = {
        {0x2, 0x1, true}, {0x2, 0x2, true}, {0x2, 0x3, true}, {0x2, 0x5, true}, {0x2, 0x6, true},
        {0x2, 0x4, false}, {0x2, 0x0, false}, {0x4, 0x4, false}, {0x4, 0x1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + " " + std::to_string(c.request));
        auto wait = std::make_shared<C::PursuitRequested>(GameCore::Ports::get_Gameplay(), static_cast<PursuitInstigator>(c.mask));
        // The step adds bit 0x1 to whatever mask it is given, which is why request 0x1 ends the
        // wait even for mask 0x4.
        EXPECT_EQ(static_cast<int32_t>(wait->get_Mask()), c.mask | 0x1);
        auto instance = RunAlone(wait);
        Deliver(std::make_shared<M::OnPursuitRequested>(static_cast<PursuitInstigator>(c.request)));
        EXPECT_EQ(instance->get_IsRunning(), !c.ends);
        // In the rows that do not end the wait it would still be listening when the next row's
        // message arrives, so it is stopped here.
        instance->Stop();
    }
}

// The step looks at the loading state on its ticks. The first tick comes with the first frame
// after its start and the later ones a period apart, so the end of loading may be noticed up to a
// period late.
TEST_F(ComponentTest, WaitForLoadingEndsAtTheFirstTickThatFindsNothingLoading) {
    auto instance = RunAlone(std::make_shared<C::WaitForLoading>(0.25f));
    EXPECT_TRUE(instance->get_IsRunning()) << "never within its own run";
    Frame();
    EXPECT_FALSE(instance->get_IsRunning());

    // The count is set high so that loading is still going on at the first tick; the test itself
    // ends it by writing zero.
    World().session.loading.loadingLeft = 100;
    instance = RunAlone(std::make_shared<C::WaitForLoading>(0.25f));
    Frame(0.1f);  // ticks: loading
    World().session.loading.loadingLeft = 0;
    // With a period of 0.25 these two frames bring the time since the last tick to 0.1 and 0.2,
    // both too short. The frame after them reaches 0.3, and that tick finds nothing loading.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(instance->get_IsRunning()) << "no tick before the period has passed";
    Frame(0.1f);
    EXPECT_FALSE(instance->get_IsRunning());
}

}  // namespace
}  // namespace gamecore::testing
