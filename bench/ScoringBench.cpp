// Scoring of a full grid: one scoring tick of eight route entrants (each entrant's update:
// progress along the course, distance from the start, records, the fraction and the rank
// to the engine), and one ranking of the eight (sort and numbering, as a standings request
// or an entrant's finish does it). Against a baseline of as many bare engine calls as one
// tick makes, so the module's own cost shows as the ratio.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "BenchWorld.h"

#include "core/EngineBinding.h"
#include "core/Runtime.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/TrackLayout.h"
#include "gameplay/Engine.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/OpponentManager.h"
#include "runtime/Runtime.h"
#include "scoring/ScoringStates.h"
#include "world/Gameplay.h"
#include "world/TrackLayouts.h"
#include "world/Vehicles.h"
#include "world/World.h"

namespace {

constexpr int kEntrants = 8;

/// A three-lap event over a square course with eight drivers spread along it.
struct Grid {
    std::shared_ptr<GameCore::Engine> engine;
    std::shared_ptr<GameCore::Event> event;

    Grid() {
        engine = gamecore::bench::StartEngine(nlohmann::json::parse(R"({"records": [
            { "key": "events.bench", "attributes": [
              { "key": "0x8b0aa26b", "type": "stringkey", "value": "Bench.EventFlow" },
              { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.RouteScoringMethod" },
              { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.CircuitRoutingMethod" },
              { "key": "0x7668d5a9", "type": "key", "value": "layouts.bench" },
              { "key": "0x0ebdc165", "type": "int32", "value": 3 } ] },
            { "key": "layouts.bench", "attributes": [ { "key": "0xebcdc4ee", "type": "key", "value": "locations.start" } ] },
            { "key": "locations.start", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] } ]})"));
        gchost::World& world = gchost::TheWorld();
        event = GameCore::Event::Create(engine->get_Manager(), 1, gchost::Hash32("events.bench"), GameCore::ConnectionSupport::kConnectionOffline);
        auto& layout = *world.objects.Get<gchost::HostTrackLayout>(event->get_TrackLayout()->Pointer());
        layout.lap.points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
        layout.lap.closed = true;
        layout.checkpointDistances = {0, 100, 200, 300};
        layout.resolved = true;
        for (int i = 0; i < kEntrants; ++i) {
            gchost::HostOpponent& peer = world.gameplay.AddOpponent(gchost::OpponentKind::RemoteHuman, 100 + i, "driver");
            peer.gridIndex = i;
            peer.vehicle = world.moving.vehicles.Add("car", {10.0f * i, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
            event->AddEntrant(engine->get_OpponentManager()->AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer)));
            event->get_Entrants().back()->PrepareScoring(event->get_ScoringMethod());
        }
    }
    void Tick() {
        for (const auto& entrant : event->get_Entrants()) entrant->Update(event, 0.1f);
    }
};

uint64_t EngineCallsOfOneTick() {
    Grid grid;
    const uint64_t before = gamecore::CounterValue(gamecore::Counter::Interop_PlatformInvokeCalls);
    grid.Tick();
    return gamecore::CounterValue(gamecore::Counter::Interop_PlatformInvokeCalls) - before;
}

void BM_BareEngineCallsOfOneTick(benchmark::State& state) {
    const uint64_t calls = EngineCallsOfOneTick();
    state.counters["calls"] = static_cast<double>(calls);
    for (auto _ : state)
        for (uint64_t i = 0; i < calls; ++i) benchmark::DoNotOptimize(gamecore::engine::GameCore__Ports__Gameplay__76());
}
BENCHMARK(BM_BareEngineCallsOfOneTick);

void BM_RouteScoringTickOfEightEntrants(benchmark::State& state) {
    Grid grid;
    for (auto _ : state) grid.Tick();
}
BENCHMARK(BM_RouteScoringTickOfEightEntrants);

void BM_RankEightEntrants(benchmark::State& state) {
    Grid grid;
    grid.Tick();
    int i = 0;
    for (auto _ : state) {
        // A different standing each time, so the sort has work to do.
        auto& state0 = dynamic_cast<GameCore::Scoring::RouteScoringState&>(*grid.event->get_Entrants()[0]->get_ScoringState());
        state0.set_FractionCompleted(static_cast<float>(++i % 100) / 100.0f);
        benchmark::DoNotOptimize(grid.event->RankEntrants());
    }
}
BENCHMARK(BM_RankEightEntrants);

}  // namespace
