// The steps of an entrant graph and the graph's ledger: once the ledger has given back what
// the graph took, a step of the graph that would take something makes no change (nothing
// would give it back), and a step that gives a thing back gives back only what the ledger
// still holds, so that a thing is never given back twice. A ledger that has gone (the graph
// that owned it let go of) holds nothing: its steps act as for one that has given back.

#include <functional>

#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/EntrantFixture.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/FreeRoamSwitches.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/PostRace.h"
#include "activities/components/Respawn.h"
#include "activities/components/Timer.h"
#include "activities/components/WatchCamera.h"
#include "core/CoreState.h"
#include "core/Ledger.h"
#include "engine/Journal.h"
#include "gameplay/PointOfInterest.h"
#include "types/Vector3.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
namespace E = GameCore::Activities::Entrant::Components;
using gchost::OpponentKind;

struct LedgerStepsTest : RaceTest {
    std::shared_ptr<gamecore::Ledger> ledger = std::make_shared<gamecore::Ledger>();

    /// The step, built as a step of the body of the graph that owns the ledger.
    template <typename Step, typename... A>
    std::shared_ptr<Step> InTheGraph(A&&... args) {
        gamecore::Ledger::BuildScope building(ledger);
        return std::make_shared<Step>(std::forward<A>(args)...);
    }
    /// What the event's end does when the graph is cut short: the ledger gives back all it holds.
    void GiveBackAll() {
        ledger->GiveBackAll([] {}, [](const gamecore::Undo&, const std::exception& error) { ADD_FAILURE() << error.what(); });
    }
};

TEST_F(LedgerStepsTest, AStepOfAGraphWhoseLedgerHasGivenBackMakesNoChange) {
    MakeRace();
    auto player = Racer(OpponentKind::LocalHuman, 5, "Player");
    const auto car = player->get_Opponent()->get_Vehicle();
    std::shared_ptr<C::Timer> timer;
    const struct {
        const char* name;
        std::function<GameCore::Workflow::ElementPtr(LedgerStepsTest&)> step;
        std::function<bool()> changed;  // whether the world shows the step's change
    } cases[] = {
        {"the keyboard switched off", [](LedgerStepsTest& t) { return t.InTheGraph<C::EnableKeyboard>(false); },
         [] { return !World().session.bridge.keyboard.empty(); }},
        {"the loading screen put up", [](LedgerStepsTest& t) { return t.InTheGraph<C::EnableLoadingScreen>(true); },
         [] { return World().session.loading.screenShown; }},
        {"the car pinned", [&](LedgerStepsTest& t) { return t.InTheGraph<C::LockVehicle>(car, true); }, [&] { return Car(*player).pinned; }},
        {"the car stopped", [&](LedgerStepsTest& t) { return t.InTheGraph<C::OverrideVehicleControl>(car, ::Control::Stop); },
         [&] { return Car(*player).control != gchost::ControlOverride::kNone; }},
        {"a behaviour loaded",
         [&](LedgerStepsTest& t) { return t.InTheGraph<E::LoadBehavior>(event, player, std::string("slot"), std::string("behaviour")); },
         [&] { return !Peer(player->get_Opponent()).loads.empty(); }},
        // Started before it is recorded: the ledger stops it at once.
        {"a game timer started",
         [&](LedgerStepsTest& t) {
             timer = t.InTheGraph<C::Timer>(
                 std::make_shared<GameCore::Workflow::InArgument<float>>(std::make_shared<GameCore::Workflow::Variable<float>>(3.0f)));
             return timer;
         },
         [&] { return timer->get_Timer()->get_Enabled() || !GameCore::Timers::Timer::QueuedDueTimes().empty(); }},
    };
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the ledger gone" : "the ledger given back");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ledger = std::make_shared<gamecore::Ledger>();
            const GameCore::Workflow::ElementPtr step = c.step(*this);
            GiveBackAll();  // the graph ended before the step ran
            const std::weak_ptr<gamecore::Ledger> held = ledger;
            if (gone) ledger = nullptr;
            RunAlone(step);
            EXPECT_FALSE(c.changed()) << "the change is not made";
            if (!gone) {
                EXPECT_TRUE(ledger->Empty()) << "nothing is recorded";
            }
            EXPECT_EQ(held.expired(), gone);
            ledger = std::make_shared<gamecore::Ledger>();
        }
    }
}

TEST_F(LedgerStepsTest, AGiveBackStepActsOnlyOnWhatItsLedgerStillHolds) {
    // The event shows one HUD gadget; the points of interest of one kind have a map icon.
    MakeRace("GameCore.Scoring.RouteScoringMethod", "GameCore.Routing.P2PRoutingMethod",
             R"(, { "key": "0xf22c5177", "type": "text", "values": ["Speedo"] })");
    static constexpr uint32_t kPoints = 0xc577d2f1;
    Load(nlohmann::json::parse(R"({"records": [ { "key": "0xc577d2f1", "attributes": [ { "key": "0x5f25a445", "type": "word", "value": "0x1" } ] } ],
        "instances": [ { "key": "0xc577d2f1" } ]})"));
    ASSERT_NE(engine->get_PoiManager()->Add(5, kPoints, std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f), 0.0f), nullptr);
    Journal().enabled = true;
    const struct {
        const char* name;
        bool taken;
        bool givenBackFirst;  // the ledger gave the thing back before the step ran
        bool gone;            // and the ledger went then (its graph let go of)
        size_t times;         // how often the thing is given back in all
    } cases[] = {
        {"held: the step gives it back, and the ledger then holds nothing", true, false, false, 1},
        {"given back by the ledger first: the step gives back nothing", true, true, false, 1},
        {"given back by the ledger, which then went: the step gives back nothing", true, true, true, 1},
        {"never taken: the step gives back nothing", false, false, false, 0},
    };
    using Entrant = std::shared_ptr<GameCore::EntrantInfo>;
    using Make = std::function<GameCore::Workflow::ElementPtr(LedgerStepsTest&, const Entrant&)>;
    const auto car = [](const Entrant& entrant) { return entrant->get_Opponent()->get_Vehicle(); };
    // Each thing: the step of the graph that takes it (none for the driver, which the graph
    // takes over as its body is built), the step that gives it back, and the engine function
    // that gives it back.
    const struct {
        const char* name;
        Make take;
        Make giveBack;
        const char* call;
    } things[] = {
        {"the driver, cleaned up in the graph's final state", nullptr,
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::CleanupAfterEvent>(t.event, e); }, "InternalOpponent__Cleanup"},
        {"a behaviour the graph loaded",
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::LoadBehavior>(t.event, e, std::string("slot"), std::string("behaviour")); },
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::ReleaseBehavior>(t.event, e, std::string("slot")); },
         "InternalOpponent__ReleaseBehavior"},
        {"the car stopped", [&](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<C::OverrideVehicleControl>(car(e), ::Control::Stop); },
         [&](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<C::OverrideVehicleControl>(car(e), ::Control::Release); },
         "Vehicle__ReleaseControlOverride"},
        {"the car pinned", [&](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<C::LockVehicle>(car(e), true); },
         [&](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<C::LockVehicle>(car(e), false); }, "Vehicle__PinInPlace"},
        {"the keyboard switched off", [](LedgerStepsTest& t, const Entrant&) { return t.InTheGraph<C::EnableKeyboard>(false); },
         [](LedgerStepsTest& t, const Entrant&) { return t.InTheGraph<C::EnableKeyboard>(true); }, "Marshal__EnableKeyboard"},
        {"the loading screen put up", [](LedgerStepsTest& t, const Entrant&) { return t.InTheGraph<C::EnableLoadingScreen>(true); },
         [](LedgerStepsTest& t, const Entrant&) { return t.InTheGraph<C::EnableLoadingScreen>(false); }, "LoadingMonitor__EnableLoadingScreen"},
        {"the event's HUD gadgets shown", [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::EnableHud>(t.event, e, HudToggle::Enable); },
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::EnableHud>(t.event, e, HudToggle::Dispose); }, "Hud__DisposeGadget"},
        {"the car a ghost", [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::EnableGhosting>(t.event, e, true, 2.0f); },
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::EnableGhosting>(t.event, e, false); }, "Marshal__EnableGhosting"},
        {"the camera away from the player's own",
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::SetCamera>(t.event, e, std::string("QyActionSpectate")); },
         [](LedgerStepsTest& t, const Entrant& e) { return t.InTheGraph<E::SetCamera>(t.event, e, std::string(E::SetCamera::kDriving)); },
         "Cameras__Set"},
        {"points of interest switched on", [](LedgerStepsTest& t, const Entrant&) { return t.InTheGraph<C::EnablePointsOfInterest>(kPoints, true); },
         [](LedgerStepsTest& t, const Entrant&) { return t.InTheGraph<C::EnablePointsOfInterest>(kPoints, false); }, "Icon__Disable"},
    };
    int64_t persona = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& thing : things) {
            SCOPED_TRACE(thing.name);
            auto entrant = Racer(OpponentKind::LocalHuman, persona++);
            ledger = std::make_shared<gamecore::Ledger>();
            const GameCore::Workflow::ElementPtr take = thing.take ? thing.take(*this, entrant) : nullptr;
            const GameCore::Workflow::ElementPtr giveBack = thing.giveBack(*this, entrant);
            if (c.taken && take) RunAlone(take);
            if (c.taken && !take) ledger->Record({gamecore::Taken::Driver, entrant.get()}, std::make_shared<E::CleanupAfterEvent>(event, entrant));
            Journal().Clear();
            if (c.givenBackFirst) GiveBackAll();
            if (c.gone) ledger = nullptr;
            RunAlone(giveBack);
            if (ledger) GiveBackAll();
            EXPECT_EQ(Journal().Count(thing.call), c.times);
        }
    }
    // Built outside any graph, a step gives back what it is told to.
    auto entrant = Racer(OpponentKind::LocalHuman, persona);
    RunAlone(std::make_shared<E::ReleaseBehavior>(event, entrant, std::string("slot")));
    RunAlone(std::make_shared<E::CleanupAfterEvent>(event, entrant));
    RunAlone(std::make_shared<C::OverrideVehicleControl>(car(entrant), ::Control::Release));
    EXPECT_EQ(Peer(entrant->get_Opponent()).releases.size(), 1u);
    EXPECT_EQ(Peer(entrant->get_Opponent()).cleanups, 1);
    EXPECT_EQ(Journal().Count("Vehicle__ReleaseControlOverride"), 1u);
}

// A thing taken by a step built outside any graph (free roam's: its teleport puts the loading
// screen up) while an event's give-back of it still waits: the give-back is made first, before
// the take, and never after it.
TEST_F(LedgerStepsTest, ATakeOutsideAnyGraphMakesAWaitingGiveBackOfItsThingFirst) {
    MakeRace();
    RunAlone(InTheGraph<C::EnableLoadingScreen>(true));
    const auto hide = InTheGraph<C::EnableLoadingScreen>(false);
    gamecore::GiveBackLater(hide, {}, "the event's loading screen");  // its hiding failed: it waits
    Journal().enabled = true;
    RunAlone(std::make_shared<C::EnableLoadingScreen>(true));  // free roam's
    EXPECT_EQ(Journal().Count("LoadingMonitor__EnableLoadingScreen"), 2u) << "hidden first, then put up";
    EXPECT_TRUE(gamecore::State().waitingGiveBacks.empty());
    gamecore::RetryGiveBacks();
    EXPECT_TRUE(World().session.loading.screenShown) << "the later take is not given back";
}

}  // namespace
}  // namespace gamecore::testing
