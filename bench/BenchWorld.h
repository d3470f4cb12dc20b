#pragma once
// A fresh world for a benchmark: the module started in this process, the event flow
// "Bench.EventFlow" (no body) registered with its activator, the scenario's records
// loaded and a ready engine object over new engine-side managers.

#include <memory>

#include <nlohmann/json.hpp>

#include "bus/Activator.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "gameplay/Engine.h"
#include "runtime/Module.h"
#include "scenario/Scenario.h"
#include "surface/Registration.h"
#include "workflow/WorkflowElement.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace gamecore::bench {

class BenchFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("Bench.EventFlow")
    GameCore::Workflow::ElementPtr CreateBody() override { return nullptr; }
};

inline std::shared_ptr<GameCore::Engine> StartEngine(const nlohmann::json& scenario) {
    gchost::ResetWorld();
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
    GameCore::Activator::Register<BenchFlow, GameCore::Workflow::Mode, GameCore::Workflow::WorkflowElement>(
        [](gamecore::BinaryReader*) -> gamecore::ObjectPtr { return std::make_shared<BenchFlow>(); });
    gchost::LoadScenario(scenario);
    auto engine = GameCore::Engine::Create(
        GameCore::InternalEventRepository::FromPointer(gchost::TheWorld().objects.MakePermanent<gchost::HostEventRepository>()),
        GameCore::InternalManager::FromPointer(gchost::TheWorld().objects.MakePermanent<gchost::HostInternalManager>()));
    engine->Ready();
    return engine;
}

}  // namespace gamecore::bench
