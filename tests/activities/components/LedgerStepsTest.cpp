// The steps of an entrant graph and the graph's ledger: once the ledger has given back what
// the graph took, a step of the graph that would take something makes no change (nothing
// would give it back), and a step that gives a thing back gives back only what the ledger
// still holds, so that a thing is never given back twice.

#include <functional>

#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/EntrantFixture.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/PostRace.h"
#include "activities/components/Timer.h"
#include "core/Ledger.h"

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger = std::make_shared<gamecore::Ledger>();
        const GameCore::Workflow::ElementPtr step = c.step(*this);
        GiveBackAll();  // the graph ended before the step ran
        RunAlone(step);
        EXPECT_FALSE(c.changed()) << "the change is not made";
        EXPECT_TRUE(ledger->Empty()) << "nothing is recorded";
    }
}

TEST_F(LedgerStepsTest, AGiveBackStepActsOnlyOnWhatItsLedgerStillHolds) {
    MakeRace();
    const struct {
        const char* name;
        bool givenBackFirst;  // the ledger gave the thing back before the step ran
        int times;            // how often the thing is given back in all
    } cases[] = {
        {"held: the step gives it back, and the ledger then holds nothing", false, 1},
        {"given back by the ledger first: the step gives back nothing", true, 1},
    };
    int64_t persona = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entrant = Racer(OpponentKind::LocalHuman, persona++);
        const gchost::HostOpponent& driver = Peer(entrant->get_Opponent());
        {
            SCOPED_TRACE("the driver, taken over by the graph as its body is built and cleaned up in its final state");
            ledger = std::make_shared<gamecore::Ledger>();
            ledger->Record({gamecore::Taken::Driver, entrant.get()}, std::make_shared<E::CleanupAfterEvent>(event, entrant));
            auto cleanup = InTheGraph<E::CleanupAfterEvent>(event, entrant);
            if (c.givenBackFirst) GiveBackAll();
            RunAlone(cleanup);
            GiveBackAll();
            EXPECT_EQ(driver.cleanups, c.times);
        }
        {
            SCOPED_TRACE("a behaviour the graph loaded");
            ledger = std::make_shared<gamecore::Ledger>();
            auto load = InTheGraph<E::LoadBehavior>(event, entrant, std::string("slot"), std::string("behaviour"));
            auto release = InTheGraph<E::ReleaseBehavior>(event, entrant, std::string("slot"));
            RunAlone(load);
            if (c.givenBackFirst) GiveBackAll();
            RunAlone(release);
            GiveBackAll();
            EXPECT_EQ(driver.releases.size(), static_cast<size_t>(c.times));
        }
    }
    // Built outside any graph, a step gives back what it is told to.
    auto entrant = Racer(OpponentKind::LocalHuman, persona);
    RunAlone(std::make_shared<E::ReleaseBehavior>(event, entrant, std::string("slot")));
    RunAlone(std::make_shared<E::CleanupAfterEvent>(event, entrant));
    EXPECT_EQ(Peer(entrant->get_Opponent()).releases.size(), 1u);
    EXPECT_EQ(Peer(entrant->get_Opponent()).cleanups, 1);
}

}  // namespace
}  // namespace gamecore::testing
