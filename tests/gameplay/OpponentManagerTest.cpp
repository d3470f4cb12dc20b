// The opponent registry: players joining and leaving, lookups, artificial drivers from
// their records, the engine manager's reset, the host's rows, and records from other
// machines about a player simulated here.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bus/Messenger.h"
#include "core/Format.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/TriggerMessages.h"
#include "bus/messages/PursuitMessages.h"
#include "engine/events/InternalManager.h"
#include "gameplay/OpponentManager.h"
#include "scenario/Scenario.h"
#include "support/HostActs.h"
#include "support/MessageListener.h"
#include "support/ModuleFixture.h"
#include "world/Gameplay.h"

namespace gamecore::testing {
namespace {

using GameCore::OpponentManager;
using gchost::OpponentKind;

// Holds the wrapper of the engine's opponent manager, over which each test makes its own
// registries. Tests act on a registry and then read the effect on the host side through Host(),
// whose counters add up over all registries of a test.
struct OpponentManagerTest : ModuleTest {
    std::shared_ptr<GameCore::InternalOpponentManager> engineManager;

    void SetUp() override {
        ModuleTest::SetUp();
        auto manager = GameCore::InternalManager::FromPointer(World().objects.MakePermanent<gchost::HostInternalManager>());
        engineManager = manager->InternalOpponentManager();
    }
    /// Two artificial drivers' records: one with a name key and two vehicles, one with a
    /// vehicle only.
    static void LoadDrivers() {
        // Vehicle indices follow the order of the values: for drivers.razor, 0 is car_alpha and 1
        // is car_beta, so 2 is the first index past the end. The second record leaves out the name
        // key to exercise the fallback to 0.
        gchost::LoadScenario(nlohmann::json::parse(R"({
          "records": [
            { "key": "drivers.razor", "attributes": [
                { "key": "0x25afe084", "type": "uint32", "value": "0x1234" },
                { "key": "0x8a7650f8", "type": "text", "values": ["car_alpha", "car_beta"] } ] },
            { "key": "drivers.nameless", "attributes": [
                { "key": "0x8a7650f8", "type": "text", "values": ["car_gamma"] } ] }
          ] })"));
    }
    gchost::GameplayState& Gameplay() { return World().gameplay; }
    gchost::HostOpponentManager& Host() { return *Gameplay().opponentManager; }

    // Adds the driver on the engine side only, named after its persona (9 gives "P9"). A registry
    // does not know it until JoinLocal or JoinRemote hands it over.
    gchost::HostOpponent& Player(OpponentKind kind, int64_t persona) { return Gameplay().AddOpponent(kind, persona, "P" + std::to_string(persona)); }
    static std::shared_ptr<GameCore::Opponents::LocalHumanOpponent> JoinLocal(OpponentManager& registry, gchost::HostOpponent& player) {
        return registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&player));
    }
    static std::shared_ptr<GameCore::Opponents::RemoteHumanOpponent> JoinRemote(OpponentManager& registry, gchost::HostOpponent& player) {
        return registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&player));
    }
};

TEST_F(OpponentManagerTest, PlayersJoinLeaveAndAreFoundFirstInListOrder) {
    auto registry = OpponentManager::Create(engineManager);
    EXPECT_NE(Host().registry, nullptr) << "the registry is handed to the engine";
    // Handing a registry to the engine is counted in registryResets, apart from resets, which
    // counts the engine manager being reset when a registry ends.
    EXPECT_EQ(Host().registryResets, 1);

    gchost::HostOpponent& a = Player(OpponentKind::RemoteHuman, 9);
    // Two drivers share persona 9 but have ids of their own, so a lookup by persona has to choose
    // between them while a lookup by id does not.
    gchost::HostOpponent& b = Player(OpponentKind::RemoteHuman, 9);  // the same persona id
    auto first = JoinRemote(*registry, a);
    auto second = JoinRemote(*registry, b);
    EXPECT_EQ(registry->GetLocalHumanOpponent(), nullptr) << "only other players so far";
    gchost::HostOpponent& me = Player(OpponentKind::LocalHuman, 7);
    auto local = JoinLocal(*registry, me);
    // The list is now first, second, local, again, where first and again stand for the same engine
    // driver and share its id.
    auto again = JoinRemote(*registry, a);  // the same engine driver twice: two opponents

    EXPECT_EQ(registry->Snapshot().size(), 4u);
    EXPECT_EQ(registry->FindByPersonaId(9), first);
    EXPECT_EQ(registry->FindById(b.id), second);
    EXPECT_EQ(registry->FindById(a.id), first);
    EXPECT_EQ(registry->GetLocalHumanOpponent(), local);
    EXPECT_EQ(registry->FindByPersonaId(404), nullptr);

    // Removing first leaves second, local, again. Persona 9 now finds second, and the id of a
    // finds again, which a removal of every match would have taken away too.
    registry->RemoveById(a.id);  // the first with the id only
    EXPECT_EQ(registry->FindByPersonaId(9), second);
    EXPECT_EQ(registry->FindById(a.id), again);
    registry->RemoveById(12345);  // absent: nothing
    EXPECT_EQ(registry->Snapshot().size(), 3u);
    // The test's own shared pointer keeps the removed opponent alive, and its name can still be
    // read.
    EXPECT_EQ(first->get_OpponentName(), NullableString("P9")) << "a removed opponent stays valid for whoever holds it";

    registry->RemoveFlaggedOpponents();
    EXPECT_EQ(Host().flaggedRemovals, 1);
    EXPECT_EQ(registry->Snapshot().size(), 3u) << "the engine removes through RemoveById";

    // The journal is switched on only here, so an entry in it could come only from the clean-up.
    Journal().enabled = true;
    registry->Cleanup();
    EXPECT_TRUE(Journal().entries.empty()) << "the engine is not told of the clean-up";
    EXPECT_EQ(registry->FindByPersonaId(7), nullptr);
    EXPECT_EQ(registry->GetLocalHumanOpponent(), nullptr);
    EXPECT_EQ(me.cleanups, 0) << "no opponent is cleaned up";

    // Disposal is repeated to show that only the first call resets the engine manager; the count
    // stays at 1.
    registry->Dispose();
    registry->Dispose();
    EXPECT_EQ(Host().resets, 1);
    registry.reset();
    EXPECT_EQ(Host().resets, 1) << "a disposed registry is not reset again when it goes";
    // The temporary registry is released at once without Dispose, so the second reset can come
    // only from its going away.
    OpponentManager::Create(engineManager).reset();
    EXPECT_EQ(Host().resets, 2) << "one never disposed resets the engine manager when it goes";
    EXPECT_THROW(OpponentManager::Create(nullptr), ArgumentNullError);
}

TEST_F(OpponentManagerTest, AnOlderRegistryDisposedOrGoingLeavesTheEngineWithTheLiveOne) {
    for (const bool disposed : {true, false}) {
        SCOPED_TRACE(disposed ? "the older disposed" : "the older going away");
        auto older = OpponentManager::Create(engineManager);
        auto live = OpponentManager::Create(engineManager);  // a second engine object made over the same engine
        // The pointer is kept only for comparison: it must be the same after the older registry
        // has gone.
        void* const handedOver = Host().registry;
        // Taken after both registries are made, so that only disposal or release can change the
        // count from here on.
        const int resets = Host().resets;
        if (disposed) older->Dispose();
        older.reset();
        EXPECT_EQ(Host().resets, resets) << "the engine's manager holds the live registry";
        EXPECT_EQ(Host().registry, handedOver);
        live.reset();
        EXPECT_EQ(Host().resets, resets + 1) << "the registry it holds resets it when it goes";
    }
}

TEST_F(OpponentManagerTest, ArtificialDriversComeFromTheirRecords) {
    LoadDrivers();
    const uint32_t razor = gchost::Hash32("drivers.razor");
    auto registry = OpponentManager::Create(engineManager);

    // Must be on before the driver is added, because the order of the attribute reads is checked
    // from the journal.
    Journal().enabled = true;
    auto driver = registry->AddArtificialOpponent(razor, 1);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(registry->Snapshot(), OpponentManager::OpponentList{driver});
    ASSERT_EQ(Host().aiRequests.size(), 1u);
    // Index 1 of drivers.razor picks the second vehicle, so the engine is asked for name hash
    // 0x1234 with car_beta.
    EXPECT_EQ(Host().aiRequests[0], (std::pair<uint32_t, std::string>{0x1234, "car_beta"}));
    const auto reads = Journal().Matching("GetAttributePointer");
    // Stops the test here if fewer than two reads were recorded, since the lines below index the
    // first two.
    ASSERT_GE(reads.size(), 2u);
    EXPECT_NE(reads[0].arguments.find(std::to_string(0x25afe084u)), std::string::npos) << "the name key is read first";
    EXPECT_NE(reads[1].arguments.find(std::to_string(0x8a7650f8u)), std::string::npos);
    EXPECT_TRUE(driver->IsLoaded()) << "its car is the engine's";

    registry->AddArtificialOpponent(gchost::Hash32("drivers.nameless"), 0);
    EXPECT_EQ(Host().aiRequests.back(), (std::pair<uint32_t, std::string>{0, "car_gamma"})) << "no name key: the hash 0";

    // The record has two vehicles, at 0 and 1, so 2 and -1 test the nearest index outside each
    // end.
    EXPECT_THROW(registry->AddArtificialOpponent(razor, 2), NullReferenceError) << "past the record's vehicles";
    EXPECT_THROW(registry->AddArtificialOpponent(razor, -1), NullReferenceError);
    // The two requests are those of the successful calls above; both failing calls stopped before
    // reaching the engine.
    EXPECT_EQ(Host().aiRequests.size(), 2u) << "the engine is not asked for a vehicle the record lacks";

    // Index 0 is valid, so the null result below comes from the engine's refusal and not from the
    // record.
    Gameplay().refuseArtificialDrivers = true;
    EXPECT_EQ(registry->AddArtificialOpponent(razor, 0), nullptr);
    // The two entries are the razor and nameless drivers added earlier; the refused one leaves no
    // null entry in the list.
    EXPECT_EQ(registry->Snapshot().size(), 2u) << "a driver the engine did not make is skipped";
}

TEST_F(OpponentManagerTest, TheHostReachesTheRegistryThroughItsRows) {
    // The whole list is compared, order included, so adding, renaming or moving a row of this
    // class breaks the test.
    EXPECT_EQ(Signatures("GameCore.OpponentManager"),
              (std::vector<std::string>{".ctor(GameCore.InternalOpponentManager)", "AddLocalHumanOpponent(GameCore.InternalLocalHumanOpponent)",
                                        "AddArtificialOpponent(UInt32,Int32)", "AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)",
                                        "RemoveById(UInt32)", "FindByPersonaId(Int64)", "Dispose()"}));
    EXPECT_EQ(Signatures("GameCore.IOpponent"), std::vector<std::string>{});
    const auto engineRows = Signatures("GameCore.InternalOpponentManager");
    EXPECT_NE(std::find(engineRows.begin(), engineRows.end(), "Reset(GameCore.OpponentManager)"), engineRows.end());

    using Make = void* (*)(void*);
    using Add = void* (*)(void*, void*);
    using Remove = void (*)(void*, uint32_t);
    auto make = module->Entry<Make>("GameCore.OpponentManager", ".ctor(GameCore.InternalOpponentManager)");
    // Through a row a failed constructor gives a null handle and a console line, whereas the same
    // null passed to Create directly throws ArgumentNullError.
    EXPECT_EQ(make(nullptr), nullptr);
    ASSERT_FALSE(Console().lines.empty());
    EXPECT_NE(Console().lines.back().find("GameCore.OpponentManager..ctor(GameCore.InternalOpponentManager) failed"), std::string::npos);

    void* engine = State().handles.Add(engineManager);
    void* registry = make(engine);
    ASSERT_NE(registry, nullptr);
    // Compares the objects behind the two handles, as the engine and the host may hold different
    // handles to one registry.
    EXPECT_EQ(State().handles.Get(Host().registry), State().handles.Get(registry)) << "the engine holds the registry the host made";
    gchost::HostOpponent& other = Player(OpponentKind::RemoteHuman, 9);
    // The row takes the engine driver's address as a 64-bit integer, hence the two casts.
    void* wrapped = module->Entry<void* (*)(int64_t)>("GameCore.InternalRemoteHumanOpponent", "FromPointer(Int64)")(
        static_cast<int64_t>(reinterpret_cast<intptr_t>(&other)));
    void* added = module->Entry<Add>("GameCore.OpponentManager", "AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)")(registry, wrapped);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(module->Entry<Add>("GameCore.OpponentManager", "AddLocalHumanOpponent(GameCore.InternalLocalHumanOpponent)")(registry, nullptr),
              nullptr)
        << "a null player is refused";
    // Gets the object behind the handle, so the list can be inspected directly while the changes
    // go through the rows.
    auto typed = std::dynamic_pointer_cast<OpponentManager>(State().handles.Get(registry));
    EXPECT_EQ(typed->Snapshot().size(), 1u);
    module->Entry<Remove>("GameCore.OpponentManager", "RemoveById(UInt32)")(registry, other.id);
    EXPECT_TRUE(typed->Snapshot().empty());
    // The test owns the four handles it was given or added, and gives each of them back.
    for (void* handle : {added, wrapped, registry, engine}) module->Release(handle);
}

TEST_F(OpponentManagerTest, ARecordFromAnotherMachineAboutAPlayerSimulatedHereIsDropped) {
    using namespace GameCore::Messages;
    auto registry = OpponentManager::Create(engineManager);
    LoadDrivers();
    JoinLocal(*registry, Player(OpponentKind::LocalHuman, 7));
    auto driver = registry->AddArtificialOpponent(gchost::Hash32("drivers.razor"), 0);
    ASSERT_NE(driver, nullptr);
    const int64_t driverPersona = driver->get_PersonaId();
    JoinRemote(*registry, Player(OpponentKind::RemoteHuman, 9));
    // Sends the message as this machine would and puts the sent record into the incoming list, as
    // if another machine had sent it. The sent list is cleared first so that item 0 belongs to
    // this message.
    auto arrive = [&](const std::shared_ptr<GameCore::Message>& message) {
        World().net.sent.clear();
        message->Synchronize(1);
        World().net.incoming.push_back(World().net.sent.at(0));
    };
    arrive(std::make_shared<OnPursuitBusted>(7));    // about the local player
    arrive(std::make_shared<OnPursuitBusted>(9));    // about the other player
    arrive(std::make_shared<OnRespawn>(driverPersona, 3));  // about the artificial driver simulated here
    arrive(std::make_shared<OnTriggerExit>(5u, 9));                // about the other player
    Console().Clear();
    GameCore::Messenger::Receive();
    // Of the four records, those about persona 7 and the artificial driver are dropped, and the
    // two about persona 9 are queued.
    EXPECT_EQ(GameCore::Messenger::QueueLength(), 2u);
    const std::string busted = gamecore::Format("{0:X8}", OnPursuitBusted(7).get_Kind());
    // Several drops in one receive give a single console line with the total and the details of
    // the first only, here the one about persona 7.
    EXPECT_EQ(Console().lines,
              std::vector<std::string>{"Messenger: dropped 2 records in this frame; the first, a 16-byte record of kind " + busted +
                                       ": a GameCore.Messages.OnPursuitBusted about persona 7, who plays on this machine"});
    // The driver's record was second above, so the console did not name it. Sent alone, it becomes
    // the first dropped record and its persona appears in the line.
    arrive(std::make_shared<OnRespawn>(driverPersona, 3));
    Console().Clear();
    GameCore::Messenger::Receive();
    EXPECT_EQ(Console().lines.size(), 1u);
    EXPECT_NE(Console().lines.at(0).find(": a GameCore.Messages.OnRespawn about persona " + std::to_string(driverPersona) +
                                         ", who plays on this machine"),
              std::string::npos)
        << Console().lines.at(0);

    // Once the registry is gone, the engine serves none: no driver plays here, the record is taken.
    registry.reset();
    arrive(std::make_shared<OnPursuitBusted>(7));
    GameCore::Messenger::Receive();
    EXPECT_EQ(GameCore::Messenger::QueueLength(), 3u);
}

TEST_F(OpponentManagerTest, AFrameRunInsideThePersonaCheckLeavesTheRecordsToTheReceiveUnderWay) {
    using namespace GameCore::Messages;
    auto registry = OpponentManager::Create(engineManager);
    JoinLocal(*registry, Player(OpponentKind::LocalHuman, 7));
    JoinRemote(*registry, Player(OpponentKind::RemoteHuman, 9));
    auto log = std::make_shared<MessageLog>();
    auto listener = std::make_shared<Listener>(log, "L");
    GameCore::Messenger::Subscribe<OnPursuitEngaged>(listener->Handler<OnPursuitEngaged>(), 1);
    GameCore::Messenger::Subscribe<OnPursuitCooldown>(listener->Handler<OnPursuitCooldown>(), 1);
    GameCore::Messenger::Subscribe<OnPursuitEvaded>(listener->Handler<OnPursuitEvaded>(), 1);
    // Three different kinds are sent in a known order, all about the remote player so that none is
    // dropped; the log can then show a record lost, repeated or out of order.
    for (const std::shared_ptr<GameCore::Message>& message : std::initializer_list<std::shared_ptr<GameCore::Message>>{
             std::make_shared<OnPursuitEngaged>(9), std::make_shared<OnPursuitCooldown>(9), std::make_shared<OnPursuitEvaded>(9)}) {
        World().net.sent.clear();
        message->Synchronize(1);
        World().net.incoming.push_back(World().net.sent.at(0));
    }
    {
        // The receive and dispatch steps of a frame the host runs inside the first check.
        ActInFunction<engine::GameCore__InternalOpponent__GetPersonaId__200> host([] {
            GameCore::Messenger::Receive();
            GameCore::Messenger::Dispatch();
        });
        GameCore::Messenger::Receive();
        // Without this check the test could pass without the nested frame ever having run.
        ASSERT_TRUE(host.Acted());
    }
    GameCore::Messenger::Dispatch();
    // Each message is heard once and in arrival order, so the nested frame neither took records
    // from the outer receive nor delivered any twice.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"L:GameCore.Messages.OnPursuitEngaged", "L:GameCore.Messages.OnPursuitCooldown",
                                                    "L:GameCore.Messages.OnPursuitEvaded"}));
}

}  // namespace
}  // namespace gamecore::testing
