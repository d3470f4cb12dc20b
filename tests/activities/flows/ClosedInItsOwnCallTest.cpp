// Races run by the game flow, with the game ended from inside an engine call that a step
// makes while it starts to wait: the step must leave nothing behind that hears or acts for
// it, so that the game, readied again, runs its next race to the end.

#include "activities/flows/EventFlowsFixture.h"
#include "activities/flows/Gameflow.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnGridOrdered.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/OnTeleportTo.h"
#include "bus/messages/PursuitMessages.h"
#include "support/HostActs.h"
#include "workflow/Timer.h"
#include "workflow/WorkflowState.h"

namespace gamecore::testing {
namespace {

using GameCore::ConnectionSupport;
namespace Messages = GameCore::Messages;

/// The handlers subscribed to the classes, on any port.
template <typename... T>
size_t HandlersOf() {
    size_t total = 0;
    const auto add = [&total]<typename C>() {
        if (const auto* list = GameCore::Messenger::HandlersOf(gchost::Hash32(C::kFullName)))
            for (const auto& holder : *list) total += static_cast<const GameCore::PortHandler<C>&>(*holder).HandlerCount();
    };
    (add.template operator()<T>(), ...);
    return total;
}

/// What stays registered for the workflows: the handlers of every message class activities
/// wait for, the running instances, the ticking elements, the game timers queued and the
/// signals declared.
struct Registered {
    size_t handlers = 0, instances = 0, ticks = 0, timers = 0, signals = 0;
    bool operator==(const Registered&) const = default;
    friend void PrintTo(const Registered& r, std::ostream* out) {
        *out << "handlers " << r.handlers << ", instances " << r.instances << ", ticks " << r.ticks << ", timers " << r.timers
             << ", signals " << r.signals;
    }
    static Registered Now() {
        namespace M = Messages;
        return {HandlersOf<M::OnEnterEvent, M::OnEnterSafeHouse, M::OnEnterWorld, M::OnExtrapolate, M::OnFinalStrike, M::OnGridOrdered,
                           M::OnInterupt, M::OnPursuitBusted, M::OnPursuitCooldown, M::OnPursuitEngaged, M::OnPursuitEvaded,
                           M::OnPursuitRequested, M::OnRespawn, M::OnResumePostrace, M::OnTeleportTo, M::OnTriggerEnter,
                           M::OnTriggerExit>(),
                GameCore::Workflow::WorkflowInstance::Running().size(), gamecore::Workflow().activeTicks.Count(),
                GameCore::Timers::Timer::QueuedDueTimes().size(), gamecore::Workflow().signals.size()};
    }
};

struct ClosedInItsOwnCallTest : EventFlowsTest {
    void SetUp() override {
        EventFlowsTest::SetUp();
        ReadyTheGameFlow();
        LoadRace(0.3f);
        JoinDrivers();
    }
    /// From the game flow's start into free roam, into the race, and through its start.
    void PlayIntoTheRace() {
        FromTheGameFlowsStartToFreeRoam();
        EnterTheRaceFromFreeRoam();
    }
    void IntoTheRace() {
        PlayIntoTheRace();
        ASSERT_GE(GraphTrace("OpponentNormal: Player").size(), 2u) << "the player races";
    }
    /// The engine's clean-up emptied the opponent registry: the two drivers join again, as
    /// the engine joins them, queued for the next event.
    void Rejoin() {
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        gchost::HostOpponent& local = Peer(player);
        gchost::HostOpponent& remote = Peer(rival);
        player = registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&local));
        rival = registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&remote));
        local.status |= 0x8;
        remote.status |= 0x8;
    }
    static std::vector<std::string> GameFlowMoves() { return LinesWith({"Stategraph Gameflow.StateGraph is transitioning"}); }
};

TEST_F(ClosedInItsOwnCallTest, ThePostRaceScreenClosedWhileItSubscribesHearsNothingAndTheNextRaceEnds) {
    IntoTheRace();
    {
        ActInHash host(Messages::OnResumePostrace::kFullName, [this] { engine->Cleanup(); });
        FinishThePlayerAndLeaveThePostRaceScreen();
        ASSERT_TRUE(ActInHash::Acted()) << "the engine was cleaned up inside the post-race screen's subscription";
    }
    ASSERT_TRUE(World().gameplay.events.back()->disposed);

    Console().Clear();
    engine->Ready();
    Rejoin();
    IntoTheRace();
    FinishThePlayerAndLeaveThePostRaceScreen();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(LinesWith({"failed"}), std::vector<std::string>{});
    EXPECT_TRUE(World().gameplay.events.back()->disposed) << "the second race ended";
    EXPECT_EQ(GameFlowMoves().back(), Moved("Gameflow.StateGraph", "event", "freeroam"));
}

TEST_F(ClosedInItsOwnCallTest, AGameStoppedInsideAnyHashItsRaceAsksForLeavesNothingRegisteredAndRunsNothingMore) {
    // The hashes of a race run by the game flow: message subscriptions and their removals,
    // barrier names, behaviour names.
    int hashes = 0;
    {
        ActInHash counting(
            [&hashes](const char*) {
                ++hashes;
                return false;
            },
            [] {});
        PlayIntoTheRace();
        FinishThePlayerAndLeaveThePostRaceScreen();
    }
    ASSERT_GT(hashes, 20);
    for (int n = 1; n <= hashes; ++n) {
        SCOPED_TRACE("stopped inside hash " + std::to_string(n) + " of " + std::to_string(hashes));
        TearDown();
        SetUp();
        int asked = 0;
        bool stopped = false;
        size_t executed = 0;  // elements run after the stop
        Console().onLine = [&](const std::string& line) {
            if (stopped && line.find("CS: Executing activity") != std::string::npos) ++executed;
        };
        {
            ActInHash host([&asked, n](const char*) { return ++asked == n; }, [&] {
                stopped = true;
                std::shared_ptr<WorkflowInstance> flow = engine->get_GameFlow();
                flow->Stop();
            });
            PlayIntoTheRace();
            FinishThePlayerAndLeaveThePostRaceScreen();
            for (int i = 0; i < 3; ++i) Frame();
            ASSERT_TRUE(ActInHash::Acted());
        }
        Console().onLine = nullptr;
        EXPECT_EQ(Registered::Now(), Registered{});
        EXPECT_EQ(executed, 0u);
        if (HasFailure()) break;  // one run tells the fault; the others repeat it
    }
}

}  // namespace
}  // namespace gamecore::testing
