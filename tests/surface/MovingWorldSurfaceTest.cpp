// The host-callable rows of the moving world's facades.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

struct MovingWorldSurfaceTest : testing::ModuleTest {};

// Each list must match in full and in order, so a new, missing or reordered signature fails.
// Overloads count as separate rows: GetRacingTier() and GetRacingTier(String) both have to be
// there.
TEST_F(MovingWorldSurfaceTest, EachTypeListsItsOperations) {
    using List = std::vector<std::string>;
    // The pair that opens the list of many facades, which wrap an object the host already has,
    // given by its address.
    const List wrappers{".ctor(Int64)", "FromPointer(Int64)"};
    // Puts the shared pair in front of a type's own signatures. For GameCore.Traffic it yields
    // four: .ctor(Int64), FromPointer(Int64), SetTrafficDensity(Int32), FlushAllTraffic(). Types
    // with a parameterless constructor, such as GameCore.TrackLayout, are written out in full,
    // because their .ctor() comes before the pair and order matters.
    auto with = [&](List more) {
        List out = wrappers;
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
    // Enum5 with an empty list must exist and have no methods, whereas the "<not listed>" rows
    // demand that the type cannot be found. GameCore.Streaming.ITokenListener has its two
    // callbacks and neither of the wrapping entries.
    const std::map<std::string, List> expected{
        {"GameCore.Vehicle",
         with({"IsValid()", "GetRacingTier()", "GetRacingTier(String)", "GetPerformanceRating()",
               "GetPerformanceRating(String)", "GetTopSpeed()", "GetAcceleration()", "GetHandling()", "GetDurability()",
               "GetVehicleKey()", "GetManufacturer()", "GetModel()", "GetWorldID()", "Fill(Interop.VehicleInfo)", "IsLoading()",
               "IsStaging()", "GetSpeed()", "GetCurrentAirborneTime()", "IsFacingWrongWay()", "GetPosition()", "GetDirection()",
               "WarpTo(UMath.Vector3,UMath.Vector3,Single)", "PinInPlace(Boolean)", "ForceCoast()", "ForceStop()",
               "ReleaseControlOverride()", "RepairTires()", "TryPerfectLaunch()", "CommitRenderingAssets()"})},
        {"GameCore.Traffic", with({"SetTrafficDensity(Int32)", "FlushAllTraffic()"})},
        {"GameCore.World", with({"DisableBarriers()", "EnableBarrier(String,Boolean)", "DisableBarrier(String)", "ResetProps()"})},
        {"GameCore.TrackLayout",
         {".ctor()", ".ctor(Int64)", "FromPointer(Int64)", "Resolve(GameCore.TrackLayoutData,Boolean,Int32,Boolean)", "Reset()",
          "GetSegmentLength(Int32)", "GetLapLength(Int32)", "GetLength(Int32)",
          "GetLapStartToVehicleDistance(GameCore.Vehicle)", "GetLapStartToCheckpointDistance(Int32)", "ResetBarriers()",
          "ResolveBarriers()"}},
        {"GameCore.TrackLayoutDefinition", {".ctor(UInt32,UInt32)", ".ctor(Int64)", "FromPointer(Int64)"}},
        {"GameCore.StreamingMonitor",
         {".ctor()", ".ctor(Int64)", "FromPointer(Int64)", "Create(UMath.Vector3,Single)", "Destroy(GameCore.StreamingToken)",
          "Enable()", "Disable()", "RefreshTokens()", "RefreshToken(GameCore.StreamingToken)"}},
        {"GameCore.StreamingToken",
         with({"GetSectionId()", "GetCombinedSectionId()", "IsNear(UMath.Vector3,Single)", "IsOnSection(Int32)",
               "Listen(GameCore.Streaming.ITokenListener)"})},
        {"GameCore.Streaming.ITokenListener", {"OnStreamIn()", "OnStreamOut()"}},
        {"GameCore.Collision.InternalTrigger",
         {".ctor()", ".ctor(Int64)", "FromPointer(Int64)", "ConfigureCylinder(Int32,UMath.Vector3,Single,Single)",
          "ConfigureBox(Int32,UMath.Vector3,UMath.Vector3,Single)", "ConfigurePlane(Int32,UMath.Vector3,Single,Single)",
          "Enable()", "Disable()"}},
        {"GameCore.TrackerSystem",
         with({"AddEntity(Interop.TrackerEntity)", "UpdateEntity(Interop.TrackerEntity)", "RemoveEntity(Interop.TrackerEntity)"})},
        {"IndexedBarrierName", with({"get_mIndex()", "set_mIndex(Int32)"})},
        {"GMapCurve", with({"get_mPointStart()", "set_mPointStart(UInt16)", "get_mPointCount()", "set_mPointCount(UInt16)"})},
        {"GMapRegionInfo",
         with({"get_mName()", "set_mName(String)", "get_mCurveStart()", "set_mCurveStart(UInt16)", "get_mCurveCount()",
               "set_mCurveCount(UInt16)", "get_mTriangleStart()", "set_mTriangleStart(UInt16)", "get_mTriangleCount()",
               "set_mTriangleCount(UInt16)"})},
        {"UMath.Matrix3",
         with({"get_v0()", "set_v0(UMath.Vector3)", "get_v1()", "set_v1(UMath.Vector3)", "get_v2()", "set_v2(UMath.Vector3)",
               "GetElements()", "get_kZero()", "get_kIdentity()"})},
        {"Enum5", {}},
        {"GameCore.Math.Conversions", {"<not listed>"}},
        {"GameCore.Math.Math", {"<not listed>"}},
    };
    for (const auto& [type, signatures] : expected) {
        // Names the type in a failure, as the compared lists alone do not tell which row they
        // belong to.
        SCOPED_TRACE(type);
        EXPECT_EQ(Signatures(type.c_str()), signatures);
    }
    // The signature list says nothing about inheritance, so the base is read from the type record.
    EXPECT_STREQ(module->FindType("GameCore.TrackLayoutDefinition")->base->fullName, "GameCore.InternalInstance");
}

// Works from both sides: calls go in through the entries with handles, and their effect is read
// from, or prepared in, the host's own world objects.
TEST_F(MovingWorldSurfaceTest, TheHostDrivesACarAndAVolumeThroughTheEntries) {
    auto& cars = World().moving.vehicles;
    // The world's own car, kept as a raw pointer so the test can change and inspect it behind the
    // module's back.
    gchost::HostVehicle* raw = cars.Add("car_host", {1.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f});
    // Takes the host object's address as an integer and returns a handle. The other instance
    // entries expect that handle, not the address.
    auto wrap = module->Entry<void* (*)(int64_t)>("GameCore.Vehicle", "FromPointer(Int64)");
    auto speed = module->Entry<float (*)(void*)>("GameCore.Vehicle", "GetSpeed()");
    // A Boolean argument crosses the boundary as one byte, hence uint8_t here and the 1 passed
    // below.
    auto pin = module->Entry<void (*)(void*, uint8_t)>("GameCore.Vehicle", "PinInPlace(Boolean)");
    // This overload is static: it takes the car's name and no handle, so it can be asked without
    // wrapping a car.
    auto tier = module->Entry<uint32_t (*)(const char*)>("GameCore.Vehicle", "GetRacingTier(String)");
    void* car = wrap(reinterpret_cast<int64_t>(raw));
    ASSERT_NE(car, nullptr);
    // Set after the car was wrapped, so the 12.5 read back shows that GetSpeed asks the host at
    // call time and does not return a value copied when the handle was made.
    raw->speed = 12.5f;
    EXPECT_FLOAT_EQ(speed(car), 12.5f);
    pin(car, 1);
    EXPECT_TRUE(raw->pinned);
    // The expected tier is read from the host's record for the same name, so the test holds
    // whatever tier the host gives this car.
    EXPECT_EQ(tier("car_host"), cars.KindOf("car_host").tier);
    EXPECT_EQ(tier(nullptr), 0u);  // the null-reference error stays in the module
    module->Release(car);

    // Unlike the car, the volume has no host object to start from: the parameterless constructor
    // is used, and the host's list of volumes shows the result.
    auto make = module->Entry<void* (*)()>("GameCore.Collision.InternalTrigger", ".ctor()");
    auto enable = module->Entry<void (*)(void*)>("GameCore.Collision.InternalTrigger", "Enable()");
    void* volume = make();
    enable(volume);
    // An ASSERT, because the next line indexes the first volume and must not run on an empty list.
    ASSERT_EQ(World().moving.collision.volumes.size(), 1u);
    EXPECT_TRUE(World().moving.collision.volumes[0]->enabled);
    module->Release(volume);
    // Releasing the only handle must take the volume out of the host's world at once. A reference
    // kept elsewhere in the module would leave it in the list and fail here.
    EXPECT_TRUE(World().moving.collision.volumes.empty());
}

}  // namespace
}  // namespace gamecore
