// One frame of the moving world: scripted cars moved and tested against every enabled
// trigger volume, against a frame that only moves them (the baseline).

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace {

// Sets up host objects only, without starting the module, so the step is measured on the host's
// side alone.
void Build(int cars, int volumes) {
    gchost::ResetWorld();
    auto& moving = gchost::TheWorld().moving;
    for (int i = 0; i < cars; ++i) {
        gchost::HostVehicle* car = moving.vehicles.Add("car", {}, {0.0f, 0.0f, 1.0f});
        car->hasScript = true;
        // Cars drive side by side along z, 4 apart in x: car 0 at x = 0, car 7 at x = 28.
        car->script.path.points = {{static_cast<float>(i) * 4.0f, 0.0f, 0.0f}, {static_cast<float>(i) * 4.0f, 0.0f, 5000.0f}};
        car->script.speedProfile = {{0.0f, 40.0f}};
    }
    for (int v = 0; v < volumes; ++v) {
        void* volume = gchost::engine::GameCore__Collision__InternalTrigger__InternalTrigger__520();
        // Volumes stand every 50 along z from the origin: 64 of them end at z = 3150, within the
        // cars' 5000 path.
        void* at = gchost::NewVector3(0.0f, 0.0f, 50.0f * static_cast<float>(v));
        gchost::engine::GameCore__Collision__InternalTrigger__ConfigureCylinder__522(volume, v + 1, at, 10.0f, 0.0f);
        gchost::engine::GameCore__Collision__InternalTrigger__Enable__518(volume);
    }
}

void BM_StepMoveOnly(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) gchost::Step(1.0 / 60.0);
    // Runs after the timed loop and leaves no cars or volumes behind for the next benchmark.
    gchost::ResetWorld();
}
BENCHMARK(BM_StepMoveOnly)->Arg(8);

void BM_StepWithVolumes(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) gchost::Step(1.0 / 60.0);
    gchost::ResetWorld();
}
BENCHMARK(BM_StepWithVolumes)->Args({8, 16})->Args({8, 64});

}  // namespace
