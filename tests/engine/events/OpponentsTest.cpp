// Opponents, the opponent manager, the gameplay manager with the engine side of an event,
// event definitions, the objective monitor and localisation, through the module's facades.

#include <gtest/gtest.h>

#include <cstring>

#include "core/Hash.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "engine/events/InternalObjectiveMonitor.h"
#include "engine/events/Localizer.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

/// Stand-ins for the module objects handed to the engine by reference.
struct FakeEvent final : Object {
    GC_CLASS_NAME("GameCore.Event")
};
struct FakeRegistry final : Object {
    GC_CLASS_NAME("GameCore.OpponentManager")
};

/// A car facade for GetWrappedVehicle until the vehicle class is here.
struct FakeVehicle final : Vornic::ExposedCommonBase {
    GC_CLASS_NAME("GameCore.Vehicle")
    GC_FACADE_WRAPPERS(FakeVehicle, Vornic::ExposedCommonBase)
};

struct OpponentsTest : testing::ModuleTest {
    std::shared_ptr<GameCore::InternalManager> manager;
    // The base set-up runs first, before the engine manager is made in the host's world and
    // wrapped.
    void SetUp() override {
        ModuleTest::SetUp();
        manager = GameCore::InternalManager::FromPointer(World().objects.MakePermanent<gchost::HostInternalManager>());
    }
    static gchost::GameplayState& Gameplay() { return World().gameplay; }
};

TEST_F(OpponentsTest, TheOpponentListAndTheLocalPlayersOwnOperations) {
    auto& me = Gameplay().AddOpponent(gchost::OpponentKind::LocalHuman, 0x1'0000'0005, "Me");
    // The two heats differ so that the answer tells which engine getter was used: 4.5 comes from
    // the local player's own, 1.0 would come from the general one.
    me.heat = 1.0f;
    me.localHeat = 4.5f;
    auto& other = Gameplay().AddOpponent(gchost::OpponentKind::RemoteHuman, 77, "Other");
    other.heat = 2.0f;

    // Both facades are held as the base type, so the calls below have to find the right getter by
    // virtual dispatch and not by the static type.
    std::shared_ptr<GameCore::InternalOpponent> local = GameCore::InternalLocalHumanOpponent::FromPointer(&me);
    std::shared_ptr<GameCore::InternalOpponent> remote = GameCore::InternalRemoteHumanOpponent::FromPointer(&other);
    // Journalling starts here, so the counts below cover only the calls made from this point on.
    Journal().enabled = true;
    EXPECT_FLOAT_EQ(local->GetHeat(), 4.5f) << "the local player's own heat through the base";
    EXPECT_FLOAT_EQ(remote->GetHeat(), 2.0f);
    EXPECT_EQ(Journal().Count("InternalLocalHumanOpponent__GetHeat__458"), 1u);
    EXPECT_EQ(Journal().Count("InternalOpponent__GetHeat__223"), 1u);
    // 0x1'0000'0005 is 4294967301; cut to 32 bits it would read 5.
    EXPECT_EQ(local->GetPersonaId(), 0x1'0000'0005) << "64-bit persona ids whole";
    EXPECT_EQ(local->GetOpponentName(), NullableString("Me"));

    // Status bits: one bit per call, set, tested and cleared.
    local->SetStatus(GameCore::OpponentStatus::kOpponent_Loaded);
    EXPECT_TRUE(local->IsStatus(GameCore::OpponentStatus::kOpponent_Loaded));
    local->ClearStatus(GameCore::OpponentStatus::kOpponent_Loaded);
    EXPECT_FALSE(local->IsStatus(GameCore::OpponentStatus::kOpponent_Loaded));

    // Behaviours: the channel's hash first, then the behaviour's.
    uint32_t channel = GameCore::Hash::Hash32(std::string("BEHAVIOR_GAMEPLAY_PURSUIT"));
    uint32_t behavior = GameCore::Hash::Hash32(std::string("PursuitMonitorBehavior"));
    // Both arguments are plain 32-bit numbers, so swapping them would compile. The pair the host
    // records shows the order in which they arrived.
    local->LoadBehavior(channel, behavior);
    local->ReleaseBehavior(channel);
    EXPECT_EQ(me.loads, (std::vector<std::pair<uint32_t, uint32_t>>{{channel, behavior}}));
    // The list of loads is a history and keeps the pair, while this map is the present state and
    // is empty once the channel has been released.
    EXPECT_TRUE(me.behaviors.empty());

    // Grid, rank and the teleport with vectors.
    local->SetGridIndex(3);
    local->SetRank(2);
    EXPECT_EQ(local->GetGridIndex(), 3);
    EXPECT_EQ(me.rank, 2u);
    auto position = std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f);
    local->TeleportTo(position, nullptr);
    ASSERT_EQ(me.teleports.size(), 1u);
    // The first three floats are the position and the last three the direction, which the host
    // records as zeros when it gets none.
    EXPECT_EQ(me.teleports[0], (std::array<float, 6>{1, 2, 3, 0, 0, 0})) << "a null direction reaches the engine as null";

    // The local player's driver skills.
    auto human = std::dynamic_pointer_cast<GameCore::InternalLocalHumanOpponent>(local);
    ASSERT_NE(human, nullptr);
    // The remote driver's facade must not cast to the local type, so a cast like this tells the
    // local player from the others.
    EXPECT_EQ(std::dynamic_pointer_cast<GameCore::InternalLocalHumanOpponent>(remote), nullptr);
    EXPECT_EQ(human->GetDriverSkill(GameCore::DriverSkill::kDriverSkill_JumpStart), nullptr) << "no slot for an unset skill";
    // Of these values, 0.75 is read back below as value1 and 3 as the rank.
    human->SetDriverSkill(GameCore::DriverSkill::kDriverSkill_JumpStart, 0.75f, 2.0f, 3);
    auto slot = human->GetDriverSkill(GameCore::DriverSkill::kDriverSkill_JumpStart);
    auto again = human->GetDriverSkill(GameCore::DriverSkill::kDriverSkill_JumpStart);
    ASSERT_NE(slot, nullptr);
    // Each call wraps the engine's slot in a new facade, so == has to compare the engine objects
    // and not the facades' addresses.
    EXPECT_NE(slot.get(), again.get());
    EXPECT_TRUE(slot == again);
    EXPECT_FLOAT_EQ(slot->get_value1(), 0.75f);
    EXPECT_EQ(slot->get_rank(), 3);
    human->SetDriverLevel(12);
    EXPECT_EQ(human->GetDriverLevel(), 12);

    // The car, through the vehicle class's FromPointer; unowned.
    auto car = local->GetWrappedVehicle<FakeVehicle>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->Pointer(), me.vehicle);

    // The remote player's handle offers no local-player record: answers stay neutral.
    auto misuse = GameCore::InternalLocalHumanOpponent::FromPointer(&other);
    EXPECT_EQ(misuse->GetDriverLevel(), 0);
    local.reset();
    remote.reset();
    EXPECT_EQ(World().objects.Live("GameCore.InternalOpponent"), 2u) << "handles never release a driver";
    // The journal is checked as well as the object count, so a destructor call would be noticed
    // even if the count stayed right.
    EXPECT_EQ(Journal().Count("___InternalOpponent__193"), 0u);
}

TEST_F(OpponentsTest, TheOpponentManagerCreatesDriversAndKeepsTheRegistry) {
    auto opponents = manager->InternalOpponentManager();
    ASSERT_NE(opponents, nullptr);
    EXPECT_TRUE(opponents == manager->InternalOpponentManager()) << "one engine manager for the run";
    // CreateLocalAI takes the driver's name as a localisation hash. The text has to be in place
    // before the name is read, so that 0x1234 gives "Razor".
    World().session.localization.byHash[0x1234] = "Razor";

    Journal().enabled = true;
    GameCore::InternalOpponentManager::ResetNextOfflineId();
    auto ai = opponents->CreateLocalAI(0x1234, std::string("car_alpha"));
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->FullTypeName(), "GameCore.InternalLocalArtificalOpponent");
    EXPECT_EQ(ai->GetOpponentName(), NullableString("Razor"));
    EXPECT_TRUE(ai->IsStatus(GameCore::OpponentStatus::kOpponent_Ready));
    // The first argument is cut off together with its comma. In the rest, 4660 is 0x1234 in
    // decimal.
    EXPECT_EQ(Journal().Matching("CreateLocalAI__237")[0].arguments.substr(Journal().Matching("CreateLocalAI__237")[0].arguments.find(',') + 2),
              "4660, \"car_alpha\"");
    EXPECT_THROW(opponents->CreateLocalAI(1, std::nullopt), NullReferenceError);
    EXPECT_EQ(Journal().Count("CreateLocalAI__237"), 1u) << "a null vehicle name never reaches the engine";

    // A refused driver reaches the caller as null, which it skips.
    Gameplay().refuseArtificialDrivers = true;
    // The refusal stays on for the rest of the test, so the engine's list holds only the driver
    // created above.
    EXPECT_EQ(opponents->CreateLocalAI(0x1234, std::string("car_beta")), nullptr);

    // The registry crosses as a borrowed handle: it answers while the registry lives.
    auto registry = std::make_shared<FakeRegistry>();
    opponents->Reset(registry);
    // Copied out before the engine's field is cleared, so the same value can be tried again once
    // the registry is gone.
    void* handle = Gameplay().opponentManager->registry;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(State().handles.Get(handle), registry);
    EXPECT_EQ(State().handles.Count(), 0u) << "a borrowed handle keeps nothing alive";
    // Called while the registry still lives. In the other order the engine would be left with a
    // handle that Get refuses.
    opponents->Reset();
    EXPECT_EQ(Gameplay().opponentManager->registry, nullptr);
    registry.reset();
    EXPECT_THROW(State().handles.Get(handle), ArgumentError) << "a stale handle is refused, never used";

    // Flagged drivers leave the engine's list; a facade still held (an entrant record of the
    // ending event) keeps answering, as for a player who left.
    const uint32_t id = ai->Id();
    // Removal takes two steps: the status only marks the driver, and RemoveFlaggedOpponents takes
    // the marked driver out of the list.
    ai->SetStatus(GameCore::OpponentStatus::kOpponent_Disposable);
    opponents->RemoveFlaggedOpponents();
    EXPECT_EQ(Gameplay().opponents.size(), 0u);
    EXPECT_EQ(ai->Id(), id);
}

// Walks through an engine event's life in order: Ready, listener registered, Launched, Arbitrate,
// Cleanup, listener removed, Dispose. Cleanup does not end the engine's hold on the module's
// event; Dispose does, and only after it does the manager hand out a new engine event.
TEST_F(OpponentsTest, TheEngineEventKeepsTheModulesEventFromReadyUntilDispose) {
    auto first = manager->GetInternalEvent();
    auto second = manager->GetInternalEvent();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first == second) << "two facades over one engine event";

    // Held in a local to the end of the test, so the handle given to the engine has a live object
    // behind it while the checks read it back.
    auto event = std::make_shared<FakeEvent>();
    Journal().enabled = true;
    first->Ready(event);
    first->RegisterArbitrationListener(std::string("RouteEventResult"));
    first->Launched(0x1'0000'0007);
    // The packet type is spelled out because nullptr gives the template nothing to deduce it from.
    // The call still reaches the host, which records the session id.
    EXPECT_FALSE(first->Arbitrate<Vornic::ExposedCommonBase>(0x1'0000'0007, nullptr)) << "no record: a null pointer";
    first->Cleanup();
    // This raw pointer is read again after Dispose. That works because the host keeps a disposed
    // event until the next one begins, so it must not be used after the later GetInternalEvent
    // call.
    auto* host = Gameplay().currentEvent;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(State().handles.Get(host->event), event) << "the host may call the event through its handle";
    EXPECT_EQ(host->listeners, (std::vector<std::string>{"RouteEventResult"}));
    EXPECT_EQ(host->launches, (std::vector<int64_t>{0x1'0000'0007}));
    EXPECT_EQ(host->lastArbitrationSession, 0x1'0000'0007);
    // 4294967303 is 0x1'0000'0007 in decimal, which shows the session id arriving with its upper
    // half.
    EXPECT_EQ(Journal().Matching("Arbitrate__143")[0].arguments.substr(Journal().Matching("Arbitrate__143")[0].arguments.find(',') + 2),
              "4294967303, null");
    EXPECT_THROW(first->RegisterArbitrationListener(std::nullopt), NullReferenceError);

    first->UnRegisterArbitrationListener(std::string("RouteEventResult"));
    first->Dispose();
    EXPECT_TRUE(host->listeners.empty());
    EXPECT_EQ(host->event, nullptr) << "the engine lets go of the module's event at Dispose";
    EXPECT_TRUE(host->disposed);
    auto next = manager->GetInternalEvent();
    ASSERT_NE(next, nullptr);
    // Made counts every engine event since the start, including the disposed one, whereas Live
    // counts those that still exist: two made here, one alive at the end.
    EXPECT_EQ(World().objects.Made("GameCore.InternalEvent"), 2u) << "the next event gets a new engine event";
    first.reset();
    second.reset();
    EXPECT_EQ(World().objects.Live("GameCore.InternalEvent"), 1u)
        << "unowned facades release nothing; the engine itself forgets the disposed event when the next begins";
}

TEST_F(OpponentsTest, DefinitionsRepositoryAndCapacity) {
    // The definition hangs on an instance with the key 0x77, so the repository can be asked for it
    // by event id 501 as well as by that key.
    auto& instance = World().instances.Place(World().attributes.ClassKey("gameplay"), 0x77, gchost::kEvent);
    gchost::EventDefinitionData data;
    data.eventId = 501;
    data.rotation = 1.5f;
    Gameplay().AddDefinition(instance, data);
    auto repository = GameCore::InternalEventRepository::FromPointer(World().objects.MakePermanent<gchost::HostEventRepository>());
    auto found = repository->FindByEventId(501);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetEventId(), 501u);
    EXPECT_EQ(found->GetCollection(), 0x77u);
    EXPECT_FLOAT_EQ(found->GetRotation(), 1.5f);
    // No position was set in the data, and the facade passes this on as null, not as a vector at
    // the origin.
    EXPECT_EQ(found->GetPosition(), nullptr) << "a null position stays null";
    EXPECT_NE(repository->FindByEventKey(0x77).get(), found.get());
    // An index out of range and an unknown id both answer null, so a caller has to test the result
    // before using it.
    EXPECT_EQ(repository->FindByEventIndex(-1), nullptr);
    EXPECT_EQ(repository->FindByEventId(999), nullptr);
    EXPECT_EQ(repository->Count(), 1);
    repository->RefreshEvents();

    // CapacityHint turns a signed count into a size and bounds it on both sides: -5 gives 0, 7
    // stays 7 and INT32_MAX gives 1024. Converted directly to size_t, -5 would become an enormous
    // number.
    struct Case {
        int32_t count;
        size_t capacity;
    };
    for (Case c : {Case{0, 0}, Case{-5, 0}, Case{INT32_MIN, 0}, Case{7, 7}, Case{INT32_MAX, 1024}})
        EXPECT_EQ(GameCore::InternalEventRepository::CapacityHint(c.count), c.capacity) << c.count;
}

TEST_F(OpponentsTest, TheObjectiveMonitorForwardsIncrementsWhole) {
    auto monitor = GameCore::InternalObjectiveMonitor::Get();
    ASSERT_NE(monitor, nullptr);
    auto mine = std::make_shared<FakeEvent>();
    monitor->Ready(mine);
    // Both ids exceed 32 bits and differ in both halves, so neither a truncation nor a swap of the
    // two would pass the checks below.
    monitor->InternalAnnounceIncrement(0x2'0000'0001, 0x3'0000'0002, 17, 2);
    auto* host = Gameplay().objectiveMonitor;
    ASSERT_EQ(host->forwarded.size(), 1u);
    EXPECT_EQ(host->forwarded[0].personaId, 0x2'0000'0001);
    EXPECT_EQ(host->forwarded[0].eventSessionId, 0x3'0000'0002);
    // The engine's monitor holds the module's object by handle from Ready until Cleanup, where the
    // field becomes null.
    EXPECT_EQ(State().handles.Get(host->monitor), mine);
    monitor->Cleanup();
    EXPECT_EQ(host->monitor, nullptr);
}

TEST_F(OpponentsTest, LocalisationAnswersFromTheStartAndFormatsSafely) {
    Journal().enabled = true;
    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(std::string("ID_COMMON_LAP_TIME_FORMAT")), NullableString("{0}:{1:00}.{2:000}"));
    // The padding comes from the text: {1:00} turns 5 into 05 and {2:000} turns 42 into 042, which
    // gives 1:05.042.
    EXPECT_EQ(FormatLocalized(GameCore::Localizer::GetLocalizedString(std::string("ID_COMMON_LAP_TIME_FORMAT")), 1, 5, 42), "1:05.042");
    EXPECT_EQ(FormatLocalized(GameCore::Localizer::GetLocalizedString(std::string("TXT_CMN_DISTANCE_FEET")), 328.08f), "328 ft");
    // An unknown key comes back as its own text and not as null, so a missing entry stays visible.
    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(std::string("UNKNOWN_KEY")), NullableString("UNKNOWN_KEY"));
    EXPECT_THROW(GameCore::Localizer::GetLocalizedString(NullableString()), NullReferenceError);
    // The lap time format is fetched twice, the distance and the unknown key once each, which
    // makes four. The null key throws before the engine is called.
    EXPECT_EQ(Journal().Count("GetLocalizedString__252"), 4u);

    // A null text is the empty text; a placeholder beyond the arguments or a malformed one
    // stays as written while the others are filled.
    World().session.localization.nullHashes.insert(9);
    // The unsigned literal picks the overload that takes a hash.
    EXPECT_EQ(GameCore::Localizer::GetLocalizedString(9u), std::nullopt);
    EXPECT_EQ(FormatLocalized(GameCore::Localizer::GetLocalizedString(9u), 1), "");
    World().session.localization.byHash[10] = "{0} beat {3}";
    EXPECT_EQ(FormatLocalized(GameCore::Localizer::GetLocalizedString(10u), std::string("A")), "A beat {3}");
    // Doubled braces stand for one brace, so "{{{0}}} }" is read as an escaped brace, the
    // argument, an escaped brace and a stray one that stays: "{A} }". In {0,-3} the negative width
    // fills up on the right to three characters, so "A" gets two spaces after it.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"{x} {0}", "{x} A"}, {"{0,x} {0}", "{0,x} A"}, {"{{{0}}} }", "{A} }"}, {"{0} {", "A {"}, {"{0,-3}|{1}|", "A  |{1}|"}})
        EXPECT_EQ(FormatLocalized(NullableString(text), std::string("A")), expected) << text;

    // A hash lives in an attribute's storage and is read and written in place.
    auto& record = World().attributes.AddRecord(World().attributes.ClassKey("gameplay"), 0x99);
    auto& attribute = World().attributes.AddAttribute(record, 0x25afe084, gchost::AttributeType::UInt32, 1);
    // The address of the attribute's first element. The wrapper built on it is unowned, so it
    // works on this memory directly and frees nothing.
    void* storage = attribute.Element(0);
    GameCore::LocalizationHash hash(Vornic::ExposeTag_InitUnowned{}, storage);
    hash.set_Hash(0xCAFE);
    EXPECT_EQ(hash.get_Hash(), 0xCAFEu);
    // This address is valid but belongs to the record and not to one of its elements, so the
    // wrapper has to recognise what it points at before it reads.
    GameCore::LocalizationHash stray(Vornic::ExposeTag_InitUnowned{}, &record);
    EXPECT_EQ(stray.get_Hash(), 0u) << "an address that is no hash storage answers 0";
    GameCore::LocalizationHash missing(Vornic::ExposeTag_InitUnowned{}, nullptr);
    EXPECT_EQ(missing.get_Hash(), 0u);
}

}  // namespace
}  // namespace gamecore
