// The HUD's share of a frame and the cost of a crossing: the flasher queue's update with N
// waiting flashers behind a running one, the trackers' update with N markers following
// cars, and one car's entry into and exit from a gameplay trigger (the stimuli and the
// dispatch that delivers the two messages). The baseline is the queue's update with nothing
// queued, which makes no engine call.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bus/Messenger.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "engine/events/InternalOpponent.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/Engine.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/Trackers.h"
#include "gameplay/Trigger.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "surface/Registration.h"
#include "types/Vector3.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace {

// Builds the engine object over a clean world for each entry of a benchmark. The caller must hold
// the returned pointer for its whole run, as the benchmarks below do even where they never use it
// by name.
std::shared_ptr<GameCore::Engine> Start() {
    gchost::ResetWorld();
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
    auto engine = GameCore::Engine::Create(
        GameCore::InternalEventRepository::FromPointer(gchost::TheWorld().objects.MakePermanent<gchost::HostEventRepository>()),
        GameCore::InternalManager::FromPointer(gchost::TheWorld().objects.MakePermanent<gchost::HostInternalManager>()));
    engine->Ready();
    // The key of this record is the text the flasher benchmark hashes to build its flashers, so
    // the two must change together.
    gchost::LoadScenario(nlohmann::json::parse(R"({ "records": [
        { "key": "flashers.bench", "class": "fe_flashers", "attributes": [
          { "key": "0xa96fce56", "type": "int32", "value": 1 }, { "key": "0xeefc8b0e", "type": "float", "value": -1.0 },
          { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] } ] })"));
    return engine;
}

void BM_FlasherQueueUpdate(benchmark::State& state) {
    auto engine = Start();
    auto& queue = *GameCore::FlasherManager::get_Instance();
    std::vector<std::shared_ptr<GameCore::FlasherBase>> flashers;
    // The argument counts every flasher added, the head included: 0 leaves the queue empty for the
    // baseline, 1 gives a head alone, and 8 gives a head with seven behind it.
    for (int64_t i = 0; i < state.range(0); ++i) {
        flashers.push_back(std::make_shared<GameCore::FlasherBase>(gchost::Hash32("flashers.bench")));
        queue.Add(flashers.back());
    }
    // Run once outside the timed loop, so that the cost of starting the head does not fall into
    // the measured updates.
    queue.Update(0.016f);  // the head starts
    for (auto _ : state) queue.Update(0.016f);
}
BENCHMARK(BM_FlasherQueueUpdate)->Arg(0)->Arg(1)->Arg(8);

void BM_TrackerUpdate(benchmark::State& state) {
    auto engine = Start();
    auto& trackers = *GameCore::TrackerManager::get_Instance();
    for (int64_t i = 0; i < state.range(0); ++i) {
        // Ids run from 100 upwards, so eight drivers get 100 to 107 and none share one.
        gchost::HostOpponent& driver = gchost::TheWorld().gameplay.AddOpponent(gchost::OpponentKind::RemoteHuman, 100 + i, "Rival");
        // The car's world id is stored in the host's driver before the opponent is made over that
        // driver. All cars stand at the same place, so the markers differ only in whom they
        // follow.
        driver.car = gchost::TheWorld().moving.vehicles.Add("car", {1.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 1.0f})->worldId;
        auto opponent = engine->get_OpponentManager()->AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&driver));
        trackers.AddEntity(trackers.CreateEntity(opponent));
    }
    for (auto _ : state) trackers.Update(0.016f);
}
BENCHMARK(BM_TrackerUpdate)->Arg(1)->Arg(8);

void BM_LocalCarEntersAndLeavesATrigger(benchmark::State& state) {
    auto engine = Start();
    // Id 7 must equal the second argument of the stimuli below, which name the local player's car
    // by it.
    gchost::HostOpponent& me = gchost::TheWorld().gameplay.AddOpponent(gchost::OpponentKind::LocalHuman, 7, "Me");
    engine->get_OpponentManager()->AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&me));
    auto at = std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f);
    auto trigger = GameCore::Trigger::Create(5, TriggerType::Cylinder, at, at, 0.0f);
    // Stimuli are addressed by the id of the trigger's volume, so it is read back from the volume
    // and not assumed to be the 5 passed to Create.
    const uint32_t id = trigger->get_Volume()->get_Id();
    for (auto _ : state) {
        // Entry and exit go out as a pair before a single dispatch, so one iteration covers both
        // messages and every pass ends with the car outside again.
        GameCore::Collision::Trigger::DispatchStimulus(id, 7, TriggerStimulus::kEntry);
        GameCore::Collision::Trigger::DispatchStimulus(id, 7, TriggerStimulus::kExit);
        GameCore::Messenger::Dispatch();
    }
    trigger->Dispose();
}
BENCHMARK(BM_LocalCarEntersAndLeavesATrigger);

}  // namespace
