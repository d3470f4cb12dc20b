// Eight entrants racing: each runs the listeners of a racing state side by side (routing,
// the GPS, the two trigger relays, the scoring update, the disconnection check, the
// wrong-way warning, the interrupt and extrapolate listeners and two finish watchers).
// Scoring is the null method, so what is measured is the components' own cost: a frame of
// 0.1 s (every scoring update comes due, the other ticks in turn) against the same frame
// without the listeners, and one checkpoint entry delivered to all 24 trigger handlers.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "BenchWorld.h"
#include "Parallel.h"

#include "activities/components/EntrantTicks.h"
#include "activities/components/FinishWatchers.h"
#include "activities/components/RouteFollowing.h"
#include "activities/components/SynchronizeOnReceive.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/TriggerMessages.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/Gameplay.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/RoutePoint.h"
#include "runtime/Runtime.h"
#include "workflow/WorkflowInstance.h"
#include "world/Vehicles.h"

namespace {

namespace E = GameCore::Activities::Entrant::Components;
using GameCore::EntrantInfo;
using GameCore::FinishReason;

constexpr int kEntrants = 8;
// Seconds per frame, used for the settling frame and for both frame benchmarks, so that they
// advance the clock alike.
constexpr float kFrame = 0.1f;

// Holds one race for the length of a benchmark. The members are declared in order of dependence:
// they are destroyed in reverse, so the workflow instances go first, then the event, then the
// engine.
struct Race {
    std::shared_ptr<GameCore::Engine> engine;
    std::shared_ptr<GameCore::Event> event;
    std::vector<std::shared_ptr<GameCore::Workflow::WorkflowInstance>> racing;

    // Builds the same engine, event, route and entrants whether or not listeners are wanted; the
    // flag decides only whether the racing instances are started, so the two frame benchmarks
    // differ in nothing else.
    explicit Race(bool listeners) {
        // The flow named in the event record is the class that StartEngine registers, and the
        // layout, location and checkpoint keys are looked up by the hashes of these names. With
        // the start at the origin, the three checkpoints form the other corners of a square with
        // sides of 100.
        engine = gamecore::bench::StartEngine(nlohmann::json::parse(R"({"records": [
            { "key": "events.bench", "attributes": [
              { "key": "0x8b0aa26b", "type": "stringkey", "value": "Bench.EventFlow" },
              { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.NullScoringMethod" },
              { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
              { "key": "0x7668d5a9", "type": "key", "value": "layouts.bench" },
              { "key": "0xb601a336", "type": "bool", "value": true } ] },
            { "key": "layouts.bench", "attributes": [ { "key": "0xebcdc4ee", "type": "key", "value": "locations.start" } ] },
            { "key": "locations.start", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] },
            { "key": "checkpoints.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 100.0] } ] },
            { "key": "checkpoints.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [100.0, 0.0, 100.0] } ] },
            { "key": "checkpoints.c", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [100.0, 0.0, 0.0] } ] } ]})"));
        gchost::World& world = gchost::TheWorld();
        event = GameCore::Event::Create(engine->get_Manager(), 1, gchost::Hash32("events.bench"), GameCore::ConnectionSupport::kConnectionOffline);
        // The order of the names is the order of the route: a, then b, then c. The checkpoint
        // benchmark relies on c being last.
        for (const char* name : {"checkpoints.a", "checkpoints.b", "checkpoints.c"})
            event->AddRoutePoint(std::make_shared<GameCore::RoutePoint>(std::make_shared<GameCore::Data::Collection>(gchost::Hash32(name))));
        // Entrant 0 is the local player and 1 to 7 are remote, with ids 100 to 107 and cars 10
        // apart in x, the last at x = 70.
        for (int i = 0; i < kEntrants; ++i) {
            const auto kind = i == 0 ? gchost::OpponentKind::LocalHuman : gchost::OpponentKind::RemoteHuman;
            gchost::HostOpponent& peer = world.gameplay.AddOpponent(kind, 100 + i, "driver");
            // The vehicle is set before the registry gets the host's opponent, so the driver has
            // its car from the moment it is registered.
            peer.vehicle = world.moving.vehicles.Add("car", {10.0f * i, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
            GameCore::OpponentManager& registry = *engine->get_OpponentManager();
            std::shared_ptr<GameCore::Opponent> driver;
            // The branch must agree with the kind chosen above, because the local and remote
            // wrappers are different types over the same host record.
            if (i == 0) driver = registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&peer));
            else driver = registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer));
            event->AddEntrant(driver);
            // Takes the last entrant in the list as the one just added. Its scoring is prepared
            // here, before any listener that ticks the score can start.
            event->get_Entrants().back()->PrepareScoring(event->get_ScoringMethod());
        }
        // A separate pass after the loop above, so that all eight entrants are in the event before
        // the first listener starts.
        if (listeners)
            for (const auto& entrant : event->get_Entrants()) racing.push_back(Start(entrant));
        // One untimed frame absorbs first-update work, and the console is then cleared of what the
        // set-up wrote.
        engine->Update(kFrame);
        gchost::TheConsole().Clear();
    }
    ~Race() {
        // The destructor's body runs before any member is destroyed, so the listeners are stopped
        // while their event and engine still exist. Without listeners the list is empty and
        // nothing happens.
        for (const auto& instance : racing) instance->Stop();
    }

    /// The entrant's racing listeners in an instance of their own.
    std::shared_ptr<GameCore::Workflow::WorkflowInstance> Start(const std::shared_ptr<EntrantInfo>& entrant) {
        const uint32_t port = GameCore::Ports::get_Gameplay();
        auto listeners = std::make_shared<gamecore::bench::Parallel>();
        // Eleven listeners per entrant, 88 for the race. The first finish watcher is given a value
        // with every bit set except 0x1000, hence the cast: it is a set of reasons and not a
        // single named one. The second watches for the aborted reason alone.
        listeners->children = {
            std::make_shared<E::RoutingTriggered>(event, entrant, port),
            std::make_shared<E::NavigateToGPSUpdater>(event, entrant, port),
            std::make_shared<E::SynchronizeOnReceive<GameCore::Messages::OnTriggerEnter>>(event, entrant, port),
            std::make_shared<E::SynchronizeOnReceive<GameCore::Messages::OnTriggerExit>>(event, entrant, port),
            std::make_shared<E::OnUpdateTick>(event, entrant),
            std::make_shared<E::EntrantDisconnected>(event, entrant),
            std::make_shared<E::WrongWayNotification>(event, entrant),
            std::make_shared<E::EntrantInterupt>(event, entrant, port, FinishReason::kReason_TimedOut),
            std::make_shared<E::EntrantExtrapolate>(event, entrant, port),
            std::make_shared<E::EntrantFinished>(event, entrant, static_cast<FinishReason>(0xffffefff)),
            std::make_shared<E::EntrantFinished>(event, entrant, FinishReason::kReason_Aborted),
        };
        // The composite is the root of the instance, and executing it schedules its children.
        // Start comes before Run, and the caller keeps the returned instance so that it can be
        // stopped later.
        auto instance = GameCore::Workflow::WorkflowInstance::Create(listeners);
        instance->Start();
        instance->Run(0);
        return instance;
    }
};

void BM_RaceFrameWithoutListeners(benchmark::State& state) {
    Race race(false);
    for (auto _ : state) race.engine->Update(kFrame);
}
BENCHMARK(BM_RaceFrameWithoutListeners);

void BM_RaceFrameEightRacers(benchmark::State& state) {
    Race race(true);
    for (auto _ : state) race.engine->Update(kFrame);
}
BENCHMARK(BM_RaceFrameEightRacers);

void BM_CheckpointEntryEightRacers(benchmark::State& state) {
    Race race(true);
    const uint32_t port = GameCore::Ports::get_Gameplay();
    const uint32_t stray = gchost::Hash32("checkpoints.c");  // no entrant's target: its previous target only
    for (auto _ : state) {
        // 101 is the id of the second entrant, a remote player. Dispatch is called directly in
        // place of an engine update, so the frame's other work stays out of the figure.
        std::make_shared<GameCore::Messages::OnTriggerEnter>(stray, 101)->Post(port);
        GameCore::Messenger::Dispatch();
    }
    // One item is one posted message, however many handlers receive it.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckpointEntryEightRacers);

}  // namespace
