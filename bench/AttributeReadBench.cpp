// Cost of reading event settings from the attribute database: a plain value through
// GetAttributePointer, and an array length through an owned attribute handle, against the
// bare engine call of the same read.

#include <benchmark/benchmark.h>

#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace {

std::shared_ptr<GameCore::InternalCollection> EventRecord() {
    gchost::ResetWorld();
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
    gchost::LoadScenarioFile(GAMECORE_SOURCE_DIR "/scenarios/default.json");
    return GameCore::Data::Collection::FindOrLoad(gchost::Hash32("events.sprint_docks"));
}

void BM_EngineAttributePointer(benchmark::State& state) {
    auto record = EventRecord();
    for (auto _ : state) benchmark::DoNotOptimize(record->GetAttributePointer(0x7585f041, 0));
}
BENCHMARK(BM_EngineAttributePointer);

void BM_ReadSingle(benchmark::State& state) {
    auto record = EventRecord();
    for (auto _ : state) benchmark::DoNotOptimize(gamecore::attrib::ReadSingle(record, 0x7585f041));
}
BENCHMARK(BM_ReadSingle);

void BM_ReadInheritedSingle(benchmark::State& state) {
    // An attribute the record lacks: the host's lookup walks to the parent record.
    auto record = EventRecord();
    for (auto _ : state) benchmark::DoNotOptimize(gamecore::attrib::ReadSingle(record, 0x12345678));
}
BENCHMARK(BM_ReadInheritedSingle);

void BM_ReadArrayLength(benchmark::State& state) {
    auto record = EventRecord();
    for (auto _ : state) benchmark::DoNotOptimize(gamecore::attrib::ReadLength(record, 0x90be9824));
}
BENCHMARK(BM_ReadArrayLength);

}  // namespace
