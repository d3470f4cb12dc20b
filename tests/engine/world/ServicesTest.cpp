// Police, pursuit statistics, effects, cameras, locators and grid, cinematics and
// profiling: what the facades hand the engine, and what comes back.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/Cameras.h"
#include "engine/world/Cops.h"
#include "engine/world/Effects.h"
#include "engine/world/Grid.h"
#include "engine/world/NIS.h"
#include "engine/world/Profiling.h"
#include "engine/world/Pursuit.h"
#include "support/ModuleFixture.h"
#include "world/Vectors.h"

namespace gamecore {
namespace {

using GameCore::Math::Vector3;

// Calls the service facades as module code would, then compares the host's own state under
// World().services with what was passed. Some tests go the other way, changing a host field first
// and checking that the facade's answer follows. Object lifetimes are checked by counting live
// host objects once the facades are gone, and the journal shows which engine calls were made and
// with what arguments. The last two tests skip the C++ facades for most of their work and go
// through the module's exported entries.
struct ServicesTest : testing::ModuleTest {
    // Returns a reference, so tests can change the host's police state as well as read it.
    gchost::PoliceState& Police() { return World().services.police; }
};

TEST_F(ServicesTest, BlockingFlagsGateNewPursuits) {
    using enum ePursuitBlockingFlags;
    GameCore::Cops::SetPursuitBlockingFlag(kPursuitBlockingFlag_OnEngageTrigger);
    GameCore::Cops::SetPursuitBlockingFlag(kPursuitBlockingFlag_InPreRace);
    // Setting the second flag keeps the first: both together make the mask 0x14.
    EXPECT_EQ(Police().blockingFlags, 0x14u);
    EXPECT_FALSE(GameCore::Cops::CopsCanPursue());
    GameCore::Cops::LaunchPursuit(2, true);
    EXPECT_FALSE(GameCore::Cops::IsPursuitActive());  // blocked
    // A blocked launch still reaches the host, which notes the level asked for without starting a
    // pursuit.
    EXPECT_EQ(Police().launchLevel, 2);
    GameCore::Cops::ClearPursuitBlockingFlag(kPursuitBlockingFlag_InPreRace);
    // Clearing must mask the bit out, not toggle it: a toggle would set it again here and leave
    // the mask nonzero at the check below.
    GameCore::Cops::ClearPursuitBlockingFlag(kPursuitBlockingFlag_InPreRace);  // not set: no effect
    GameCore::Cops::ClearPursuitBlockingFlag(kPursuitBlockingFlag_OnEngageTrigger);
    EXPECT_EQ(Police().blockingFlags, 0u);
    // A second gate, independent of the mask: the flags are all clear at this point, yet the
    // launch is still refused.
    GameCore::Cops::AllowNewPursuitsAndCops(false);
    GameCore::Cops::LaunchPursuit(3, false);
    EXPECT_FALSE(GameCore::Cops::IsPursuitActive());  // forbidden
    GameCore::Cops::AllowNewPursuitsAndCops(true);
    GameCore::Cops::LaunchPursuit(3, false);
    EXPECT_TRUE(GameCore::Cops::IsPursuitActive());
    EXPECT_FALSE(Police().launchFlag);
    GameCore::Cops::KillPursuit();
    EXPECT_FALSE(GameCore::Cops::IsPursuitActive());
    // Starts a pursuit again after the kill, with no new launch call.
    GameCore::Cops::ReinitiatePursuit(false);
    EXPECT_TRUE(GameCore::Cops::IsPursuitActive());
    GameCore::Cops::SetPursuitHeat(2.9f);
    // Heat keeps its fraction; it is not cut down to a whole level such as 2.
    EXPECT_EQ(GameCore::Cops::GetPursuitHeat(), 2.9f);
    GameCore::Cops::EnablePursuitSynchronization(true);
    EXPECT_TRUE(Police().synchronization);
}

TEST_F(ServicesTest, RoadblocksAndRhinosAreRecorded) {
    auto position = std::make_shared<Vector3>(1.0f, 2.0f, 3.0f);
    auto direction = std::make_shared<Vector3>(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(GameCore::Cops::CreateRoadblock(position, direction, false, true));
    EXPECT_TRUE(GameCore::Cops::CreateRoadblock(position, nullptr, false, false));  // a null direction crosses as null
    EXPECT_FALSE(GameCore::Cops::CreateRoadblock(nullptr, direction, true, true));  // nowhere to put it
    // Three calls but two entries: the one without a position returned false and left no record.
    ASSERT_EQ(Police().roadblocks.size(), 2u);
    EXPECT_EQ(Police().roadblocks[0].position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    // The two flags differ in the first call, so swapping them on the way to the host would show
    // here.
    EXPECT_TRUE(Police().roadblocks[0].flag2);
    EXPECT_FALSE(Police().roadblocks[0].flag1);
    EXPECT_TRUE(GameCore::Cops::CreateRhino(position, direction));
    // Makes the host turn down the next spawn, which must come back as false and leave the count
    // of rhinos at one.
    Police().refuseSpawns = true;
    EXPECT_FALSE(GameCore::Cops::CreateRhino(position, direction));
    EXPECT_EQ(Police().rhinos.size(), 1u);
    // With these null arguments SpawnCop throws, where CreateRoadblock answers a null position
    // with false.
    EXPECT_THROW(GameCore::Cops::SpawnCop(nullptr, nullptr, std::nullopt, false, false), NullReferenceError);
}

TEST_F(ServicesTest, PursuitStatisticsReadTheEnginesTotals) {
    EXPECT_EQ(GameCore::Pursuit::FromPointer(nullptr), nullptr);
    gchost::HostPursuit& record = gchost::ThePursuit();
    // The facade wraps the host's own record, so fields changed through record below are what the
    // getters return, with no refresh.
    auto pursuit = GameCore::Pursuit::FromPointer(&record);
    EXPECT_TRUE(pursuit == GameCore::Pursuit::FromPointer(&record));
    GameCore::Cops::LaunchPursuit(1, true);
    for (int frame = 0; frame < 60; ++frame) gchost::AdvancePolice(1.0f / 60.0f);
    // A frame lasts about 16.67 ms. Rounding each one to 17 would give 1020, and cutting each to
    // 16 would give 960, so fractions must be carried between frames.
    EXPECT_EQ(pursuit->GetPursuitDuration(), 1000u) << "sixty frames of a sixtieth make one second, not sixty rounded frames";
    gchost::AdvancePolice(89.0f);
    EXPECT_EQ(pursuit->GetPursuitDuration(), 90000u);
    // Each total has a different value, so a getter that reads the wrong field cannot pass by
    // chance.
    record.copsDisabled = 4, record.copsRammed = 5, record.copsDeployed = 6, record.costToState = 7000;
    record.spikeStripsDodged = 1, record.roadBlocksDodged = 2, record.infractions = 3;
    const std::pair<int32_t (GameCore::Pursuit::*)(), int32_t> reads[] = {
        {&GameCore::Pursuit::GetNumCopsDisabled, 4}, {&GameCore::Pursuit::GetNumCopsRammed, 5},
        {&GameCore::Pursuit::GetNumCopsDeployed, 6}, {&GameCore::Pursuit::GetCostToState, 7000},
        {&GameCore::Pursuit::GetSpikeStripsDodged, 1}, {&GameCore::Pursuit::GetRoadBlocksDodged, 2},
        {&GameCore::Pursuit::GetInfractions, 3},
    };
    // The facade is dereferenced first because std::shared_ptr has no operator for calling through
    // a pointer to member.
    for (const auto& [read, expected] : reads) EXPECT_EQ(((*pursuit).*read)(), expected);
    record.copsDisabled = 2;  // a total that goes down is read as it is
    EXPECT_EQ(pursuit->GetNumCopsDisabled(), 2);
    EXPECT_TRUE(pursuit->IsValid());
    // The duration saturates instead of wrapping.
    gchost::AdvancePolice(3.0e6f);
    // One step of 3.0e6 seconds is 3,000,000,000 ms and still fits in 32 bits. The second takes
    // the total past 4,294,967,295, where wrapping would leave about 1.7 billion.
    gchost::AdvancePolice(3.0e6f);
    EXPECT_EQ(pursuit->GetPursuitDuration(), 0xFFFFFFFFu);
    pursuit.reset();
    // Dropping the facade leaves the host's record alive, since it was wrapped from a pointer and
    // not created by the module.
    EXPECT_EQ(World().objects.Live("Pursuit"), 1u);  // unowned: never released
}

TEST_F(ServicesTest, EffectsHardwareAudioAndNavigation) {
    GameCore::Effect::TriggerEffect(EffectType::ENTER_COP_PURSUIT);
    GameCore::Hardware::BlinkEffect(0xffff0000, 3.0f, 0.1f);
    GameCore::Hardware::BlinkEffect(0xff0066ff, 3.8f, 0.4f);
    GameCore::Audio::CommitAssets();
    auto target = std::make_shared<Vector3>(5.0f, 6.0f, 7.0f);
    GameCore::NavigateTo::NavigatePlayerTo(target, UMath::Vector3::get_kZero(), 0.0f, true, false, true);
    // A reference to the live state, so the navigating flag read after the stop call below is the
    // new one.
    const gchost::EffectsState& effects = World().services.effects;
    EXPECT_EQ(effects.effects, (std::vector<int32_t>{1}));
    ASSERT_EQ(effects.blinks.size(), 2u);
    // The second blink is checked because it shows that entries are appended in call order and
    // that the last two numbers are not swapped.
    EXPECT_EQ(effects.blinks[1].colour, 0xff0066ffu);
    EXPECT_EQ(effects.blinks[1].a, 3.8f);
    EXPECT_EQ(effects.blinks[1].b, 0.4f);
    EXPECT_EQ(effects.audioCommits, 1);
    EXPECT_TRUE(effects.navigating);
    EXPECT_EQ(effects.navigationTarget, (std::array<float, 3>{5.0f, 6.0f, 7.0f}));
    GameCore::NavigateTo::StopNavigatePlayerTo();
    EXPECT_FALSE(effects.navigating);
    {
        GameCore::Hardware hardware;  // owned: released once
        EXPECT_EQ(World().objects.Live("Hardware"), 1u);
    }
    EXPECT_EQ(World().objects.Live("Hardware"), 0u);
}

TEST_F(ServicesTest, CameraBoundsPresetsAndProjection) {
    // Recording is switched on before the first camera call, because the bounds' arguments are
    // checked from the journal.
    Journal().enabled = true;
    GameCore::Cameras::ClearAllBounds();  // with no bounds set, still reaches the engine
    GameCore::Cameras::AssignCylinderBounds(1, 2, 3, 150, 30);
    ASSERT_EQ(Journal().Count("AssignCylinderBounds"), 1u);
    EXPECT_EQ(Journal().Matching("AssignCylinderBounds")[0].arguments, "1, 2, 3, 150, 30");
    const gchost::CameraState& camera = World().services.camera;
    EXPECT_EQ(camera.clears, 1);
    ASSERT_EQ(camera.bounds.size(), 1u);
    GameCore::Cameras::Set(std::string(GameCore::Cameras::kSpectatePreset));
    EXPECT_EQ(camera.preset, "QyActionSpectate");
    EXPECT_THROW(GameCore::Cameras::Set(std::nullopt), NullReferenceError);
    // The refused null preset never got as far as the host's list, which still holds one entry.
    EXPECT_EQ(camera.presets.size(), 1u);

    // Eye at (0, 0, -10) looking along +z with a unit focal length.
    auto point = std::make_shared<Vector3>(2.0f, 1.0f, 10.0f);
    auto first = GameCore::Cameras::WorldToScreenPosition(point);
    auto second = GameCore::Cameras::WorldToScreenPosition(point);
    EXPECT_FALSE(first == second);  // two copies, each owned
    // Depth is measured from the eye: 10 - (-10) = 20. The screen position is then 2 / 20 = 0.1
    // across and 1 / 20 = 0.05 up.
    EXPECT_FLOAT_EQ(first->get_x(), 0.1f);
    EXPECT_FLOAT_EQ(first->get_y(), 0.05f);
    EXPECT_FLOAT_EQ(GameCore::Cameras::GetDistanceToCamera(point), std::hypot(2.0f, 1.0f, 20.0f));
    // A null position: the engine answers null, which is wrapped, never a null reference.
    auto none = GameCore::Cameras::WorldToScreenPosition(nullptr);
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(none->Pointer(), nullptr);
    // All three wrappers must go before the counts are read. The one around null must not cause a
    // bad release either.
    first.reset();
    second.reset();
    none.reset();
    EXPECT_EQ(World().objects.Live("Vector2"), 0u);
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

TEST_F(ServicesTest, GridSlotsFillLocators) {
    // Simulation coordinates have y as the height: the lanes lie side by side in the x-z plane.
    auto start = std::make_shared<Vector3>(0.0f, 2.0f, 0.0f);
    auto heading = std::make_shared<Vector3>(0.0f, 0.0f, 1.0f);  // heading 0
    auto across = std::make_shared<Vector3>(-2.0f, 0.0f, 0.0f);  // heading a quarter turn on, not of unit length
    GameCore::Grid grid(start, heading);
    GameCore::Grid turned(start, across);
    // Even slots lie 3 to one side of the start and odd slots 3 to the other, with each pair 8
    // behind the one before. Slot 5 is odd and in row 2, giving x = 3 and z = -16. Slot -4 lands
    // on slot 0's place. With the quarter turn, "behind" becomes +x, so slot 3 (odd, row 1) is at
    // x = 8, z = 3. The heading of length 2 must come back as a unit direction without stretching
    // these distances.
    struct Case {
        GameCore::Grid* grid;
        int32_t index;
        std::array<float, 3> position, direction;
    } const cases[] = {
        {&grid, 0, {-3.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {&grid, 1, {3.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {&grid, 2, {-3.0f, 2.0f, -8.0f}, {0.0f, 0.0f, 1.0f}},
        {&grid, 5, {3.0f, 2.0f, -16.0f}, {0.0f, 0.0f, 1.0f}},
        {&grid, -4, {-3.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {&turned, 0, {0.0f, 2.0f, -3.0f}, {-1.0f, 0.0f, 0.0f}},
        {&turned, 1, {0.0f, 2.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}},
        {&turned, 3, {8.0f, 2.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.grid == &grid ? "heading 0, slot " : "quarter turn, slot ") << c.index);
        auto location = std::make_shared<GameCore::Location>();
        // The caller creates the locator and the grid fills it in; nothing is returned.
        c.grid->GetLocation(c.index, location);
        auto position = location->GetPosition();
        auto direction = location->GetDirection();
        EXPECT_NEAR(position->get_x(), c.position[0], 1e-5f);
        EXPECT_NEAR(position->get_y(), c.position[1], 1e-5f);
        EXPECT_NEAR(position->get_z(), c.position[2], 1e-5f);
        EXPECT_NEAR(direction->get_x(), c.direction[0], 1e-6f);
        EXPECT_NEAR(direction->get_y(), c.direction[1], 1e-6f);
        EXPECT_NEAR(direction->get_z(), c.direction[2], 1e-6f);
        EXPECT_FALSE(location->GetPosition() == position);  // a new copy every call
    }
    // Two locators for one index get the same place.
    auto a = std::make_shared<GameCore::Location>();
    auto b = std::make_shared<GameCore::Location>();
    grid.GetLocation(3, a);
    grid.GetLocation(3, b);
    EXPECT_EQ(a->GetPosition()->get_z(), b->GetPosition()->get_z());
    grid.GetLocation(0, nullptr);  // a null locator reaches the engine as null
    a.reset();
    b.reset();
    EXPECT_EQ(World().objects.Live("Location"), 0u);
    // The copies handed out by the position and direction getters are gone by now, so only the
    // test's own three vectors may remain.
    EXPECT_EQ(World().objects.Live("Vector3"), 3u);  // start and both headings, still held
}

TEST_F(ServicesTest, CinematicsAndProfiling) {
    GameCore::NIS::Play(std::string("intro"), std::string("docks"));
    // The longer form, with null for both extra arguments, is recorded just like the two-argument
    // one.
    GameCore::NIS::Play(std::string("outro"), std::string("docks"), nullptr, nullptr);
    GameCore::NIS::ResumeCamera();
    EXPECT_EQ(World().services.cinematics.played.size(), 2u);
    EXPECT_EQ(World().services.cinematics.played[1].first, "outro");
    EXPECT_EQ(World().services.cinematics.resumes, 1);
    {
        GameCore::InternalProfile scope(std::string("frame"));
        // Left without End on purpose: its destructor must release the object without reporting
        // the scope as ended, so "idle" is absent from the list below.
        GameCore::InternalProfile neverEnded(std::string("idle"));
        scope.End();
        GameCore::InternalTickKeeper keeper(std::string("fps"));
        keeper.Record(59.5f);
        keeper.Record(60.0f);
        // The host object has to be looked up while the keeper is in scope, since leaving the
        // block releases it.
        auto* host = World().objects.Get<gchost::HostTickKeeper>(keeper.Pointer());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->samples, (std::vector<float>{59.5f, 60.0f}));
    }
    EXPECT_EQ(World().services.profiling.scopesEnded, (std::vector<std::string>{"frame"}));
    EXPECT_EQ(World().objects.Live("InternalProfile"), 0u);  // ended or not, both released
    EXPECT_EQ(World().objects.Live("InternalTickKeeper"), 0u);
    EXPECT_THROW(GameCore::InternalProfile(std::nullopt), NullReferenceError);
}

TEST_F(ServicesTest, AConstructorRefusingANullTextMakesNoEngineCall) {
    for (const char* type : {"GameCore.InternalProfile", "GameCore.InternalTickKeeper"}) {
        SCOPED_TRACE(type);
        // Fetches the exported constructor, a plain function taking a C string. The null text
        // shows up as a null result and a console line, not as a C++ exception in the caller.
        auto make = module->Entry<void* (*)(const char*)>(type, ".ctor(String)");
        Journal().Clear();
        Journal().enabled = true;
        // Cleared on every pass, or the second type would find the first one's message too and
        // fail the count of one line.
        Console().Clear();
        EXPECT_EQ(make(nullptr), nullptr);
        Journal().enabled = false;
        EXPECT_TRUE(Journal().entries.empty()) << Journal().entries.front().name;  // not even the release
        ASSERT_EQ(Console().lines.size(), 1u);
        EXPECT_NE(Console().lines[0].find("System.NullReferenceException"), std::string::npos) << Console().lines[0];
    }
}

TEST_F(ServicesTest, HostReachesTheWorldFacadesThroughTheSurface) {
    for (const char* type : {"BlackBoardChannel", "ObjType", "ePursuitBlockingFlags", "EffectType", "GameCore.Data.IAttributeChanged"}) {
        // Enums and the interface are listed as types too, but with no methods.
        const GcTypeRecord* record = module->FindType(type);
        ASSERT_NE(record, nullptr) << type;
        EXPECT_EQ(record->methodCount, 0u) << type;
    }
    // A nested type is named with a plus sign between the outer and inner names.
    EXPECT_NE(module->FindType("GameCore.BlackBoard+BoardMonitorPair"), nullptr);
    EXPECT_NE(module->FindMethod("GameCore.Cops", "SetPursuitBlockingFlag(ePursuitBlockingFlags)"), nullptr);
    EXPECT_NE(module->FindMethod("GameCore.InternalInstance", "IsTypeOf(ObjType)"), nullptr);
    // Lookup goes by exact text: full parameter type names, separated by a comma without a space.
    EXPECT_NE(module->FindMethod("GameCore.Grid", ".ctor(GameCore.Math.Vector3,GameCore.Math.Vector3)"), nullptr);

    // The signature text and the function pointer type are written separately, and the compiler
    // cannot check that they agree. Both must change together. Booleans come back as uint8_t and
    // addresses as int64_t.
    auto make = module->Entry<void* (*)(uint32_t, uint32_t)>("GameCore.InternalCollection", ".ctor(UInt32,UInt32)");
    auto isValid = module->Entry<uint8_t (*)(void*)>("GameCore.InternalCollection", "IsValid()");
    auto pointer = module->Entry<int64_t (*)(void*, uint32_t, uint32_t)>("GameCore.InternalCollection", "GetAttributePointer(UInt32,UInt32)");
    auto fromPointer = module->Entry<void* (*)(int64_t)>("GameCore.InstanceCatalog", "FromPointer(Int64)");
    // Keys that match no data still produce an object: it is not null, but it reports itself
    // invalid and gives 0 as an attribute address.
    void* collection = make(0x5cea9d46, 0x1234);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(isValid(collection), 0);
    EXPECT_EQ(pointer(collection, 1, 0), 0);
    EXPECT_EQ(fromPointer(0), nullptr);
    // The raw handle has no destructor to run, so it must be given back by hand for the live count
    // to reach zero.
    module->Release(collection);
    EXPECT_EQ(World().objects.Live("InternalCollection"), 0u);
}

}  // namespace
}  // namespace gamecore
