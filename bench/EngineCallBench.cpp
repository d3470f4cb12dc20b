// Cost of one engine-function call through its binding slot, against a direct call.

#include <benchmark/benchmark.h>

#include "core/EngineBinding.h"
#include "runtime/Module.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace {

void Start() {
    gchost::ResetWorld();
    // The static module is made on the first call only. Google Benchmark may enter a benchmark
    // function several times while it settles the iteration count, so later entries reset the
    // world and start this same module object again.
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
}

void BM_DirectHostCall(benchmark::State& state) {
    Start();
    // The baseline reads the world's field in place; DoNotOptimize keeps the unused result from
    // being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(gchost::TheWorld().gameplayPort);
}
BENCHMARK(BM_DirectHostCall);

void BM_EngineSlotCall(benchmark::State& state) {
    Start();
    for (auto _ : state) benchmark::DoNotOptimize(gamecore::engine::GameCore__Ports__Gameplay__76());
}
BENCHMARK(BM_EngineSlotCall);

}  // namespace
