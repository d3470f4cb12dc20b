// An event's start-up: Create and Dispose of an event in progress over its record (the
// engine-side event readied, the objective monitor readied, the flow, scoring and routing
// classes built, the track layout and live packet made, everything handed back). The
// baseline is opening the same record and reading one attribute of it, which every event
// setting costs; the ratio says how many such reads one start-up is worth.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "BenchWorld.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "gameplay/Engine.h"
#include "gameplay/Event.h"
#include "runtime/Runtime.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace {

std::shared_ptr<GameCore::Engine> StartWorld() {
    return gamecore::bench::StartEngine(nlohmann::json::parse(R"({"records": [
        { "key": "events.bench", "attributes": [
          { "key": "0x8b0aa26b", "type": "stringkey", "value": "Bench.EventFlow" },
          { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.NullScoringMethod" },
          { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
          { "key": "0x7668d5a9", "type": "key", "value": "layouts.bench" },
          { "key": "0xcda0569d", "type": "uint32", "value": 1001 } ] },
        { "key": "layouts.bench" } ]})"));
}

void BM_ReadEventRecord(benchmark::State& state) {
    auto engine = StartWorld();
    const uint32_t key = gchost::Hash32("events.bench");
    for (auto _ : state) {
        GameCore::Data::Collection record(key);
        benchmark::DoNotOptimize(gamecore::attrib::ReadUInt32(record.GetInternalCollection(), GameCore::Event::kEventId));
    }
}
BENCHMARK(BM_ReadEventRecord);

void BM_EventCreateAndDispose(benchmark::State& state) {
    auto engine = StartWorld();
    const uint32_t key = gchost::Hash32("events.bench");
    int64_t session = 0;
    for (auto _ : state) {
        auto event = GameCore::Event::Create(engine->get_Manager(), ++session, key, GameCore::ConnectionSupport::kConnectionOffline);
        event->Dispose();
        state.PauseTiming();
        event = nullptr;
        for (gchost::HostInternalEvent* past : gchost::TheWorld().gameplay.events) gchost::TheWorld().objects.Release<gchost::HostInternalEvent>(past);
        gchost::TheWorld().gameplay.events.clear();  // the engine forgets the events it disposed
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EventCreateAndDispose);

}  // namespace
