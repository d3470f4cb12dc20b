// The record classes the host may reach: each with exactly its declared methods, in order
// where the order is fixed, and usable from the host through its handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/ModuleFixture.h"
#include "world/PacketStore.h"

namespace gamecore {
namespace {

// Checks what the module publishes to its host and then uses it as the host would. The first two
// tests compare the method signatures reported for each type with literal tables, exactly where
// order matters and by count elsewhere. The last test looks up entry points by type name and
// signature text, calls them as plain function pointers on raw handles, and reads the host's
// record counters to see that every created record was released.
struct PacketSurfaceTest : testing::ModuleTest {};

// Vector equality covers content, length and order together, so inserting, renaming or moving a
// method fails here and the table has to change with it.
TEST_F(PacketSurfaceTest, ArbitrationAndBaseRecordsListTheirMethodsInOrder) {
    using List = std::vector<std::string>;
    // Each list holds only what the type itself declares. RoutePacket has no set_Rank here because
    // that one is listed under Packet. Skills.PerfectStart appears only as a parameter type and is
    // expected to have no methods.
    const std::map<std::string, List> expected{
        {"GameCore.Arbitration.Packet",
         {".ctor(Int64)", "FromPointer(Int64)", "set_EventDurationInMilliseconds(UInt32)", "set_FinishReason(GameCore.FinishReason)",
          "set_PersonaId(Int64)", "set_Rank(UInt32)"}},
        {"GameCore.Arbitration.PursuitPacket",
         {".ctor(Int64)", ".ctor()", "FromPointer(Int64)", "set_TopSpeed(Single)", "set_Heat(Single)", "set_CopsDeployed(Int32)",
          "set_CopsDisabled(Int32)", "set_CopsRammed(Int32)", "set_CostToState(Int32)", "set_Infractions(Int32)",
          "set_RoadBlocksDodged(Int32)", "set_SpikeStripsDodged(Int32)", "set_LongestJumpDuration(Single)"}},
        {"GameCore.Arbitration.RoutePacket",
         {".ctor(Int64)", ".ctor()", "FromPointer(Int64)", "set_TopSpeed(Single)", "set_BestLapDurationInMilliseconds(Single)",
          "set_FractionCompleted(Single)", "set_LongestJumpDuration(Single)", "set_NumberOfCollisions(Int32)",
          "set_PerfectStart(Skills.PerfectStart)"}},
        {"Skills.PerfectStart", {}},
        {"GameCore.Arbitration.TeamEscapePacket",
         {".ctor(Int64)", ".ctor()", "FromPointer(Int64)", "set_TopSpeed(Single)", "set_FractionCompleted(Single)",
          "set_LongestJumpDuration(Single)", "set_NumberOfCollisions(Int32)", "set_PerfectStart(Skills.PerfectStart)", "set_Strikes(Int32)"}},
        {"Interop.ISerializable", {".ctor(Int64)", "FromPointer(Int64)"}},
        {"Interop.TimeSpan",
         {".ctor(Int64)", ".ctor()", "FromPointer(Int64)", "Reset()", "get_Milliseconds()", "set_Milliseconds(Int32)", "get_Seconds()",
          "set_Seconds(Int32)", "get_Minutes()", "set_Minutes(Int32)", "get_Hours()", "set_Hours(Int32)", "get_TotalSeconds()",
          "set_TotalSeconds(Double)"}},
        {"Interop.EntrantLivePacket",
         {".ctor(Int64)", ".ctor()", "FromPointer(Int64)", "SetPersonaName(String)", "get_PersonaId()", "set_PersonaId(Int64)",
          "get_Rank()", "set_Rank(UInt32)", "get_FinishReason()", "set_FinishReason(GameCore.FinishReason)", "get_IsLocal()",
          "set_IsLocal(Boolean)"}},
    };
    for (const auto& [type, signatures] : expected) {
        // Without the trace a mismatch would show two long lists but not the type they belong to.
        SCOPED_TRACE(type);
        EXPECT_EQ(Signatures(type.c_str()), signatures);
    }
    // EventInfo is sampled at the edges of its groups. The 36 entries fit 2 constructors, 8
    // get/set pairs (2 to 17), FromPointer at 18, 7 text setters (19 to 25) and 5 more pairs (26
    // to 35).
    const auto info = Signatures("Interop.EventInfo");
    // Has to be an ASSERT: the lines below index up to 35 and would read past the end of a shorter
    // list.
    ASSERT_EQ(info.size(), 36u);
    EXPECT_EQ(info[0], ".ctor(Int64)");
    EXPECT_EQ(info[1], ".ctor()");
    EXPECT_EQ(info[2], "get_SinglePlayer()");
    EXPECT_EQ(info[3], "set_SinglePlayer(Boolean)");
    EXPECT_EQ(info[17], "set_BustLimit(Int32)");
    EXPECT_EQ(info[18], "FromPointer(Int64)");
    EXPECT_EQ(info[19], "SetEventId(String)");
    EXPECT_EQ(info[25], "SetTimeLimit(String)");
    EXPECT_EQ(info[26], "get_GameModeId()");
    EXPECT_EQ(info[35], "set_MaxPlayers(Int32)");
    // The lists above leave out inherited methods, so the base links are checked apart; through
    // them a RoutePacket also takes the setters of Packet.
    EXPECT_STREQ(module->FindType("GameCore.Arbitration.RoutePacket")->base->fullName, "GameCore.Arbitration.Packet");
    EXPECT_STREQ(module->FindType("Interop.TimeSpan")->base->fullName, "Interop.ISerializable");
}

TEST_F(PacketSurfaceTest, EveryPacketClassIsListedWithItsDeclaredMethods) {
    // Counts again exclude inherited methods: RouteEntrantLivePacket has 9 although
    // EntrantLivePacket alone lists 12.
    const std::map<std::string, size_t> counts{
        {"Interop.LivePacket", 4},
        {"Interop.RouteLivePacket", 7},
        {"Interop.RouteEntrantLivePacket", 9},
        {"Interop.PursuitLivePacket", 5},
        {"Interop.PursuitEntrantLivePacket", 7},
        {"Interop.TeamEscapeLivePacket", 12},
        {"Interop.TeamEscapeEntrantLivePacket", 6},
        {"Interop.NullLivePacket", 5},
        {"Interop.NullEntrantLivePacket", 3},
        {"Interop.ICallback", 3},
        {"Interop.LivePacketRequester", 3},
        {"Interop.RewardPart", 8},
        {"Interop.Accolades", 21},
        {"Interop.TimingOutPacket", 4},
        {"Interop.PowerupUsage", 8},
        {"Interop.PerformanceInfo", 7},
        {"Interop.VehicleDurability", 8},
        {"Interop.VehicleInfo", 17},
        {"Interop.EntrantArbitratedPacket", 25},
        {"Interop.ArbitratedPacket", 5},
        {"Interop.RouteArbitratedPacket", 7},
        {"Interop.RouteEntrantArbitratedPacket", 7},
        {"Interop.TeamEscapeArbitratedPacket", 19},
        {"Interop.TeamEscapeEntrantArbitratedPacket", 7},
        {"Interop.PursuitArbitratedPacket", 7},
        {"Interop.PursuitEntrantArbitratedPacket", 23},
    };
    for (const auto& [type, count] : counts) {
        SCOPED_TRACE(type);
        const auto signatures = Signatures(type.c_str());
        EXPECT_EQ(signatures.size(), count);
        // Guards the index on the next check. An ASSERT leaves the whole test, so types later in
        // the map's name order are then not examined.
        ASSERT_FALSE(signatures.empty());
        EXPECT_EQ(signatures[0], ".ctor(Int64)") << "the wrapping constructor first";
    }
    // Searched for rather than indexed, so the setter's position in VehicleInfo is left open.
    const auto vehicle = Signatures("Interop.VehicleInfo");
    EXPECT_NE(std::find(vehicle.begin(), vehicle.end(), "set_Handling(Interop.PerformanceInfo)"), vehicle.end());
    const auto callback = Signatures("Interop.ICallback");
    EXPECT_EQ(callback[2], "Respond(Interop.ISerializable)");
}

TEST_F(PacketSurfaceTest, TheHostBuildsFillsAndReleasesARecordThroughItsHandles) {
    // The function pointer type must match the signature text by hand: Int64 is int64_t, UInt32 is
    // uint32_t, Single is float, String is const char*. Instance methods take the handle as an
    // extra first argument, while constructors and FromPointer do not.
    auto make = module->Entry<void* (*)()>("GameCore.Arbitration.RoutePacket", ".ctor()");
    auto wrap = module->Entry<void* (*)(int64_t)>("GameCore.Arbitration.RoutePacket", "FromPointer(Int64)");
    auto setRank = module->Entry<void (*)(void*, uint32_t)>("GameCore.Arbitration.Packet", "set_Rank(UInt32)");
    auto setTop = module->Entry<void (*)(void*, float)>("GameCore.Arbitration.RoutePacket", "set_TopSpeed(Single)");
    auto setName = module->Entry<void (*)(void*, const char*)>("Interop.EntrantLivePacket", "SetPersonaName(String)");
    auto makeLine = module->Entry<void* (*)()>("Interop.EntrantLivePacket", ".ctor()");

    void* record = make();
    ASSERT_NE(record, nullptr);
    // The entry comes from Packet but the handle is a RoutePacket, so this also exercises a base
    // setter on a derived record.
    setRank(record, 4);
    setTop(record, 77.5f);
    EXPECT_EQ(wrap(0), nullptr);
    setRank(nullptr, 1);  // a null reference fails cleanly with a traced line
    EXPECT_FALSE(Console().lines.empty());

    // Still one record: neither the null wrap nor the failed call on a null reference created or
    // released anything.
    ASSERT_EQ(gchost::LiveRecords("GameCore.Arbitration.RoutePacket"), 1u);
    void* line = makeLine();
    setName(line, nullptr);  // a null name is the empty text
    module->Release(line);
    module->Release(record);
    // Without a class name the count spans all classes, so this covers both records; the two
    // checks below show that each was released exactly once.
    EXPECT_EQ(gchost::LiveRecords(), 0u);
    EXPECT_EQ(World().packets.released["GameCore.Arbitration.RoutePacket"], 1u);
    EXPECT_EQ(World().packets.released["Interop.EntrantLivePacket"], 1u);
}

}  // namespace
}  // namespace gamecore
