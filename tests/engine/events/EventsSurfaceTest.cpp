// The surface of the session, event, HUD and XML facades: what the host finds by signature,
// overloads told apart by their parameter types, and borrowed handles.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/ModuleFixture.h"
#include "surface/ModuleState.h"

namespace gamecore {
namespace {

// Checks what a host sees through the module's type table: a type is looked up by name, its method
// records are scanned, and signatures, hashes, flags and entry points are compared. One test then
// calls entries found by signature and watches the reference host's world for the effect, and the
// last works directly on the module's handle table. The fixture supplies the loaded module and the
// world. Except for the handle test, nothing here goes through the C++ facade classes, so a
// mistake in the exported table cannot hide behind them.
struct EventsSurfaceTest : testing::ModuleTest {
    // Gathers a type's signatures in a set, so the order of the records does not matter. An
    // unknown type gives the marker "<not listed>" and not an empty set, because an empty set is a
    // valid answer for a type that has no methods.
    std::set<std::string> Signatures(const char* typeName) {
        std::set<std::string> out;
        const GcTypeRecord* type = module->FindType(typeName);
        if (type == nullptr) return {"<not listed>"};
        for (uint32_t i = 0; i < type->methodCount; ++i) out.emplace(type->methods[i].signature);
        return out;
    }
};

TEST_F(EventsSurfaceTest, TypesListTheirOperationsBySignature) {
    struct Case {
        const char* type;
        std::set<std::string> some;  // signatures that must be listed
    };
    // Overloads stand as separate strings that differ in the parameter list alone, such as
    // Parse(String) and Parse(GameCore.XmlString). The lists are subsets: a type may offer more
    // than is named here.
    const Case cases[] = {
        {"GameCore.InternalOpponent", {".ctor(Int64)", "FromPointer(Int64)", "GetHeat()", "SetStatus(GameCore.OpponentStatus)", "TeleportTo(UMath.Vector3,UMath.Vector3)",
                                       "NOT_IN_GRID()", "SetRank(UInt32)", "GetOpponentName()"}},
        {"GameCore.InternalLocalHumanOpponent", {"GetHeat()", "GetDriverSkill(GameCore.DriverSkill)", "SetDriverSkill(GameCore.DriverSkill,Single,Single,Int32)"}},
        {"GameCore.InternalLocalArtificalOpponent", {".ctor(Int64)", "FromPointer(Int64)"}},
        {"GameCore.InternalOpponentManager", {".ctor(Int32)", "CreateLocalAI(UInt32,String)", "Reset()", "ResetNextOfflineId()"}},
        {"GameCore.XmlParser", {".ctor()", "Parse(GameCore.XmlString)", "Parse(String)", "FirstChild()", "FirstChild(String)", "NextChild(String)",
                                "GetAttributeValue()", "GetAttributeValue(String)", "AddChild(String,String)"}},
        {"GameCore.Localizer", {"GetLocalizedString(String)", "GetLocalizedString(UInt32)"}},
        {"GameCore.Marshal", {"Get()", "HandleTutorial(TutorialSource)", "OrderEventGrid(GameCore.EventGridPacket)", "EnableGhosting(Boolean,Single)"}},
        {"GameCore.Powerups", {"AssignPowerupConfiguration(PowerupConfiguration)", "RechargeAllPowerups()"}},
        {"GameCore.InternalManager", {".ctor(Int32)", "GetInternalEvent()", "InternalOpponentManager()", "IconManager()"}},
        {"GameCore.InternalEvent", {".ctor()", "Launched(Int64)", "RegisterArbitrationListener(String)", "Dispose()"}},
        {"GameCore.InternalEventDefinition", {"GetEventId()", "GetPosition()", "BehaviorOwner()"}},
        {"GameCore.IconManager", {"Create(GameCore.Math.Vector3,UInt32)", "Destroy(GameCore.Icon)"}},
        {"GameCore.Flashers", {"AddFlasher(Interop.FrontendFlasher)", "CancelFlasher(Int32)"}},
        {"Interop.FrontendFlasher", {".ctor()", "set_mId(Int32)", "get_Timer()", "SetMessage(String)"}},
        {"Interop.TrackerEntity", {"set__visible(Boolean)", "get_distance()"}},
        {"Oxar.WorldMap.MiniMapIconHash", {"get_Hash()", "set_Hash(UInt32)"}},
        {"GameCore.ObjectiveSlot", {"get_mAnnouncementKey()", "set_mAnnouncementKey(GCollectionKey)", "set_mCount(Int32)"}},
        {"GameCore.BrillGC", {"LogEventEntered(Int32,Boolean)", "GetCurrentEventName()"}},
        {"GameCore.LoadingMonitor", {"IsLoading()", "HitBlock()", "EnableLoadingScreen(Boolean)"}},
        {"GameCore.Hud", {".ctor()", "EnableGadget(String,Boolean)", "EnableMinimapTrackLayout(Boolean)"}},
        {"GameCore.DriverSkill", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto listed = Signatures(c.type);
        // Stops the test at an unknown type; otherwise each expected signature would fail
        // separately against the marker.
        ASSERT_FALSE(listed.count("<not listed>"));
        for (const std::string& signature : c.some) EXPECT_TRUE(listed.count(signature)) << signature;
        // An empty list means that the type must list nothing, not that nothing is checked:
        // GameCore.DriverSkill has to be found and have no method.
        if (c.some.empty()) {
            EXPECT_TRUE(listed.empty()) << "an enumeration lists no method";
        }
    }
}

TEST_F(EventsSurfaceTest, OperationsReturningOrTakingOtherFamiliesAreListedOnTheirOwnType) {
    struct Case {
        const char* type;
        const char* signature;
        // Compared for equality, so an unexpected flag fails just as a missing one does.
        uint32_t flags;
    };
    const Case cases[] = {
        {"GameCore.InternalEvent", "Arbitrate(Int64,GameCore.Arbitration.Packet)", 0},
        {"GameCore.InternalManager", "StreamingMonitor()", 0},
        {"GameCore.InternalOpponent", "GetWrappedVehicle()", 0},
        {"GameCore.InternalLocalHumanOpponent", "GetPursuitData()", 0},
        {"GameCore.Powerups", "FillEntrantArbitratedPacket(Interop.EntrantArbitratedPacket)", GC_METHOD_STATIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const GcTypeRecord* type = module->FindType(c.type);
        ASSERT_NE(type, nullptr);
        // The hash is computed from the signature text with the host's own CRC-32, so a match
        // shows that the hash stored in the table is the one a host would look for.
        const uint32_t hash = gchost::Crc32(c.signature);
        // The scan does not stop at a match, so if two records shared a hash the last would win;
        // the comparison of the signature text below would then expose the collision.
        const GcMethodRecord* found = nullptr;
        for (uint32_t i = 0; i < type->methodCount; ++i)
            if (type->methods[i].hash == hash) found = &type->methods[i];
        ASSERT_NE(found, nullptr) << "no method of " << c.type << " has the hash";
        EXPECT_STREQ(found->signature, c.signature);
        EXPECT_EQ(found->flags, c.flags);
        EXPECT_NE(found->entry, nullptr);
    }
}

TEST_F(EventsSurfaceTest, AHostCallReachesTheEngineThroughTheFacade) {
    // The function types are written by hand and have to fit the signature: a constructor returns
    // the new handle, and an instance method takes that handle as an extra first parameter.
    auto make = module->Entry<void* (*)(int32_t)>("GameCore.InternalManager", ".ctor(Int32)");
    auto event = module->Entry<void* (*)(void*)>("GameCore.InternalManager", "GetInternalEvent()");
    auto launched = module->Entry<void (*)(void*, int64_t)>("GameCore.InternalEvent", "Launched(Int64)");
    void* manager = make(5);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(World().objects.Live("GameCore.InternalManager"), 1u);
    void* engineEvent = event(manager);
    ASSERT_NE(engineEvent, nullptr);
    // The value needs 33 bits. Cut to 32 bits it would arrive as 9, so the comparison below also
    // shows that an Int64 crosses the boundary whole.
    launched(engineEvent, 0x1'0000'0009);
    EXPECT_EQ(World().gameplay.currentEvent->launches, (std::vector<int64_t>{0x1'0000'0009}));
    // Both handles belong to the caller and are given back here, but only the manager's engine
    // object goes with its handle.
    module->Release(engineEvent);
    module->Release(manager);
    EXPECT_EQ(World().objects.Live("GameCore.InternalManager"), 0u) << "the host's owned manager released with its facade";
    EXPECT_EQ(World().objects.Live("GameCore.InternalEvent"), 1u) << "the engine event stays the engine's";
}

struct Thing final : Object {
    GC_CLASS_NAME("Test.Thing")
};

// Follows one object through its states: lent, lent and owned, lent only, gone. The order matters,
// since the same pointer value is refused by Release at first, accepted after Add, and refused by
// Get at the end.
TEST_F(EventsSurfaceTest, BorrowedHandles) {
    HandleTable& handles = State().handles;
    auto thing = std::make_shared<Thing>();
    void* lent = handles.Lend(thing);
    EXPECT_EQ(handles.Lend(thing), lent) << "one object, one handle";
    // Lent handles do not enter this count.
    EXPECT_EQ(handles.Count(), 0u);
    EXPECT_THROW(handles.Release(lent), ArgumentError) << "a borrowed handle is not the host's to give back";
    // Adding an object that is already lent reuses its handle value, so the value alone does not
    // tell a host whether it holds a reference.
    void* owned = handles.Add(thing);
    EXPECT_EQ(owned, lent);
    handles.Release(owned);
    EXPECT_EQ(handles.Get(lent), thing) << "still lent after the host's reference went";
    std::weak_ptr<Thing> watch = thing;
    thing.reset();
    EXPECT_TRUE(watch.expired()) << "lending keeps nothing alive";
    EXPECT_THROW(handles.Get(lent), ArgumentError);
    // An empty pointer becomes a null handle without an exception.
    EXPECT_EQ(handles.Lend(std::shared_ptr<Thing>()), nullptr);
}

}  // namespace
}  // namespace gamecore
