// Reading a large scenario into the world: n records, each placed as an instance without
// a class (so its record is found by collection key alone) and connected to the next one.
// The reported complexity should stay linear in n (up to a logarithm).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "scenario/Scenario.h"
#include "world/World.h"

namespace {

nlohmann::json LargeScenario(uint64_t n) {
    nlohmann::json records = nlohmann::json::array();
    nlohmann::json instances = nlohmann::json::array();
    for (uint64_t i = 1; i <= n; ++i) {
        records.push_back({{"key", i},
                           {"attributes", {{{"key", 7u}, {"type", "float"}, {"value", 1.5}}, {{"key", 8u}, {"type", "key"}, {"value", i % n + 1}}}}});
        instances.push_back({{"key", i}, {"type", "Marker"}, {"connections", {i % n + 1}}});
    }
    return {{"name", "large"}, {"records", std::move(records)}, {"instances", std::move(instances)}};
}

void BM_LoadLargeScenario(benchmark::State& state) {
    const nlohmann::json document = LargeScenario(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        gchost::ResetWorld();
        state.ResumeTiming();
        benchmark::DoNotOptimize(gchost::LoadScenario(document, "large"));
    }
    state.SetComplexityN(state.range(0));
    gchost::ResetWorld();
}
BENCHMARK(BM_LoadLargeScenario)->RangeMultiplier(2)->Range(2500, 20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
