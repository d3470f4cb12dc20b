// The drivers of the session: the loading rule of each kind and what the module's opponent
// passes on to the engine's driver.

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/Vehicle.h"
#include "gameplay/Opponent.h"
#include "net/ResultDetails.h"
#include "support/ModuleFixture.h"
#include "world/Gameplay.h"

namespace gamecore::testing {
namespace {

using GameCore::OpponentStatus;
using gchost::OpponentKind;
using namespace GameCore::Opponents;

// Raw bits of the engine driver's status word. The tests write them directly and read them back
// with a mask, so other bits in the word do not affect a check.
constexpr uint32_t kLoaded = 0x1000;
constexpr uint32_t kDisconnected = 0x400;

// What SetCar gives the driver: None is a null vehicle, Loading a vehicle with 5 loading frames
// left, Ready a vehicle with 0.
enum class Car { None, Loading, Ready };

// The tests set state on the engine's side through Driver and the loading monitor, then poll the
// module's wrapper made by Wrap. A driver must stay at its address while its wrapper is in use,
// because the wrapper is built from a pointer to it.
struct OpponentTest : ModuleTest {
    gchost::GameplayState& Gameplay() { return World().gameplay; }
    gchost::LoadingState& Loading() { return World().session.loading; }

    /// An engine driver of the kind, with the car in the given state.
    gchost::HostOpponent& Driver(OpponentKind kind, Car car, uint32_t status = 0) {
        gchost::HostOpponent& driver = Gameplay().AddOpponent(kind, 7, "Driver");
        // Written straight into the engine's record, so preparing a case makes no SetStatus call
        // that a journal count could pick up.
        driver.status = status;
        SetCar(driver, car);
        return driver;
    }
    void SetCar(gchost::HostOpponent& driver, Car car) {
        if (car == Car::None) {
            driver.vehicle = nullptr;
            return;
        }
        gchost::HostVehicle* vehicle = World().moving.vehicles.Add("car_alpha", {0, 0, 0}, {0, 0, 1});
        vehicle->loadingFrames = car == Car::Loading ? 5 : 0;
        driver.vehicle = vehicle;
    }
    /// The module's opponent of the driver's kind.
    static std::shared_ptr<GameCore::Opponent> Wrap(gchost::HostOpponent& driver) {
        // RemoteHuman leaves the switch and is built by the return below it, so the function ends
        // in a return for that kind too.
        switch (driver.kind) {
            case OpponentKind::LocalHuman:
                return std::make_shared<LocalHumanOpponent>(GameCore::InternalLocalHumanOpponent::FromPointer(&driver));
            case OpponentKind::LocalArtificial:
                return std::make_shared<LocalArtificalOpponent>(0x51u, GameCore::InternalLocalArtificalOpponent::FromPointer(&driver));
            case OpponentKind::RemoteHuman:
                break;
        }
        return std::make_shared<RemoteHumanOpponent>(GameCore::InternalRemoteHumanOpponent::FromPointer(&driver));
    }
};

// An artificial driver needs only a ready car. The local player also needs its loaded flag and a
// monitor that does not block. A remote player counts as loaded once disconnected; otherwise it
// needs a ready car and either its own flag or a monitor that does not block.
TEST_F(OpponentTest, EachKindFollowsItsLoadingRule) {
    struct Case {
        const char* name;
        OpponentKind kind;
        Car car;
        uint32_t status;
        bool monitorLoading, monitorBlocking;
        bool loaded;
        int blockHits;        // HitBlock calls during the poll
        bool flagAfter;       // kOpponent_Loaded after the poll
    };
    const Case cases[] = {
        {"artificial: the car alone decides", OpponentKind::LocalArtificial, Car::Ready, 0, true, true, true, 0, false},
        {"artificial with a loading car", OpponentKind::LocalArtificial, Car::Loading, 0, false, false, false, 0, false},
        {"artificial without a car", OpponentKind::LocalArtificial, Car::None, 0, false, false, false, 0, false},
        {"local player while the world loads", OpponentKind::LocalHuman, Car::Ready, 0, true, false, false, 0, false},
        {"local player flagged earlier while the world loads", OpponentKind::LocalHuman, Car::Ready, kLoaded, true, false, true, 0, true},
        {"local player, first poll after loading: the block it hits holds it", OpponentKind::LocalHuman, Car::Ready, 0, false, false,
         false, 1, true},
        {"local player flagged, nothing blocks", OpponentKind::LocalHuman, Car::Ready, kLoaded, false, false, true, 0, true},
        {"local player flagged, the monitor blocks", OpponentKind::LocalHuman, Car::Ready, kLoaded, false, true, false, 0, true},
        {"local player flagged, the car still loads", OpponentKind::LocalHuman, Car::Loading, kLoaded, false, false, false, 0, true},
        {"local player flagged, no car", OpponentKind::LocalHuman, Car::None, kLoaded, false, false, false, 0, true},
        {"a player who left is loaded", OpponentKind::RemoteHuman, Car::Loading, kDisconnected, true, true, true, 0, false},
        {"remote not flagged while the monitor blocks", OpponentKind::RemoteHuman, Car::Ready, 0, false, true, false, 0, false},
        {"remote not flagged, nothing blocks: the car decides", OpponentKind::RemoteHuman, Car::Ready, 0, false, false, true, 0, false},
        {"remote not flagged, the car loads", OpponentKind::RemoteHuman, Car::Loading, 0, false, false, false, 0, false},
        {"remote flagged by its machine, the monitor blocks", OpponentKind::RemoteHuman, Car::Ready, kLoaded, false, true, true, 0, true},
        {"remote without a car", OpponentKind::RemoteHuman, Car::None, kLoaded, false, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loading monitor is shared by the cases, so its three fields are set again each time.
        // The local player's first poll leaves a block behind, which would otherwise hold the
        // cases after it.
        Loading().loadingLeft = c.monitorLoading ? 3 : 0;
        Loading().blocking = c.monitorBlocking;
        Loading().hits = 0;
        gchost::HostOpponent& driver = Driver(c.kind, c.car, c.status);
        auto opponent = Wrap(driver);
        // IsLoaded is more than a query for the local player: with the world loaded and the flag
        // clear, one poll hits the block and sets the flag, yet still answers false. The two
        // checks below catch those side effects.
        EXPECT_EQ(opponent->IsLoaded(), c.loaded);
        EXPECT_EQ(Loading().hits, c.blockHits);
        EXPECT_EQ((driver.status & kLoaded) != 0, c.flagAfter);
    }
}

// The first poll hits the block, sets the flag and answers false. The second, with the block
// lifted, sets the flag again and answers true without another hit: two SetStatus calls, one hit.
TEST_F(OpponentTest, TheLocalPlayerHitsTheBlockOnceAndFlagsItselfOnEveryPoll) {
    gchost::HostOpponent& driver = Driver(OpponentKind::LocalHuman, Car::Ready);
    auto me = Wrap(driver);
    Journal().enabled = true;
    EXPECT_FALSE(me->IsLoaded()) << "the block hit on the first poll holds the player";
    Loading().blocking = false;  // the engine lifts its block
    EXPECT_TRUE(me->IsLoaded());
    EXPECT_EQ(Loading().hits, 1);
    EXPECT_EQ(Journal().Count("InternalOpponent__SetStatus__202"), 2u);

    // Cleanup clears the loaded flag and also reaches the engine's driver, once.
    me->Cleanup();
    EXPECT_FALSE(me->IsStatus(OpponentStatus::kOpponent_Loaded));
    EXPECT_EQ(driver.cleanups, 1);
}

// The wrapper is made while the driver has no car, so this fails if the missing car is remembered
// from construction or from an earlier poll instead of being looked up again.
TEST_F(OpponentTest, ACarThatArrivesLaterIsFound) {
    gchost::HostOpponent& driver = Driver(OpponentKind::LocalArtificial, Car::None);
    driver.heat = 2.5f;
    auto opponent = Wrap(driver);
    EXPECT_EQ(opponent->get_Vehicle(), nullptr);
    EXPECT_FALSE(opponent->IsLoaded());
    auto info = std::make_shared<Interop::VehicleInfo>();
    opponent->FillVehicleInfo(info);  // the heat only: there is no car to fill the rest
    EXPECT_FLOAT_EQ(info->get_Heat(), 2.5f);

    SetCar(driver, Car::Ready);
    EXPECT_TRUE(opponent->IsLoaded());
    ASSERT_NE(opponent->get_Vehicle(), nullptr);
    EXPECT_EQ(opponent->get_Vehicle()->Pointer(), driver.vehicle);
    // Enabled only now, so the journal holds the second fill and not the one made without a car.
    Journal().enabled = true;
    opponent->FillVehicleInfo(info);
    // Index of the first journal entry whose name contains the text, or the number of entries if
    // there is none. A missing heat call therefore gives the largest value and fails the order
    // check, while the fill has to be proved present first.
    auto at = [&](std::string_view name) {
        const auto& entries = Journal().entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name.find(name) != std::string::npos) return i;
        return entries.size();
    };
    ASSERT_LT(at("Vehicle__Fill__409"), Journal().entries.size());
    EXPECT_LT(at("VehicleInfo__Heat__712"), at("Vehicle__Fill__409")) << "heat first, the car second";
}

TEST_F(OpponentTest, OperationsForwardToTheEnginesDriver) {
    gchost::HostOpponent& driver = Driver(OpponentKind::LocalHuman, Car::Ready);
    // With an empty motto, ToString is expected to give the bare name.
    driver.motto.clear();
    auto me = std::dynamic_pointer_cast<LocalHumanOpponent>(Wrap(driver));
    EXPECT_EQ(me->ToString(), "Driver");
    EXPECT_EQ(me->get_PersonaId(), 7);
    EXPECT_NE(me->get_Hud(), nullptr);
    EXPECT_EQ(World().objects.Live("GameCore.Hud"), 1u) << "the player's own HUD";
    EXPECT_NE(me->get_InternalLocalHumanOpponent(), nullptr);

    // Both strings reach the engine as Hash32 values, channel first and behaviour second.
    me->LoadBehavior(std::string("channel"), std::string("chase"));
    ASSERT_EQ(driver.loads.size(), 1u);
    EXPECT_EQ(driver.loads[0].first, GameCore::Hash::Hash32(std::string("channel")));
    EXPECT_EQ(driver.loads[0].second, GameCore::Hash::Hash32(std::string("chase")));
    // A missing channel throws here instead of being passed on as some default hash.
    EXPECT_THROW(me->ReleaseBehavior(std::nullopt), NullReferenceError);

    // A remote driver wrapped as the local player offers none of the local player's own.
    gchost::HostOpponent& other = Driver(OpponentKind::RemoteHuman, Car::Ready);
    // The constructor accepts a driver of the wrong kind, and the getters for the local player's
    // own data then answer null. A null driver is refused at construction, as the last check shows
    // for the remote wrapper.
    LocalHumanOpponent impostor(GameCore::InternalRemoteHumanOpponent::FromPointer(&other));
    EXPECT_EQ(impostor.get_InternalLocalHumanOpponent(), nullptr);
    EXPECT_EQ(impostor.GetPursuitData(), nullptr);
    EXPECT_THROW(RemoteHumanOpponent(nullptr), ArgumentNullError);
}

}  // namespace
}  // namespace gamecore::testing
