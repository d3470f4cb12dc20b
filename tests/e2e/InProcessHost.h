#pragma once
// The host run in this process over the module linked into the tests, so that a test can
// register classes of its own with the module's activator (an event flow the shipped
// module does not have) and look at the module's objects while the run goes on.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bus/Activator.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "workflow/WorkflowElement.h"
#include "world/World.h"

namespace gamecore::e2e {

/// Runs the host with the arguments (the module argument is added), registering the event
/// flow `Flow` once the module has started, and tears the module state and the world down
/// afterwards. The --json document, or a discarded one (with a test failure) when the run
/// fails or prints none.
template <typename Flow>
nlohmann::json RunHostWithFlow(std::vector<std::string> arguments) {
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto makeEngine = hooks.makeEngineDriver;
    hooks.makeEngineDriver = [makeEngine](gchost::HostContext& context) {
        GameCore::Activator::Register<Flow, GameCore::Workflow::Mode, GameCore::Workflow::WorkflowElement>(
            [](gamecore::BinaryReader*) -> gamecore::ObjectPtr { return std::make_shared<Flow>(); });
        return makeEngine(context);
    };
    arguments.insert(arguments.begin(), {"--module", "(this process)"});
    gchost::ResetWorld();
    std::ostringstream out, err;
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    EXPECT_EQ(exitCode, gchost::kExitOk) << err.str();
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    nlohmann::json document = nlohmann::json::parse(out.str(), nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << out.str();
    return document;
}

/// Runs the host with the arguments (the module is this process's): the frame drivers `add`
/// adds run before the engine's, `after` looks at the world once the run is over (the engine
/// cleaned up). The module state and the world are torn down afterwards. The host's standard
/// output; a run that fails is a test failure.
template <typename Add, typename After>
std::string RunInProcess(const std::vector<std::string>& arguments, Add add, After after) {
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto load = hooks.loadScenario;
    hooks.loadScenario = [&, load](const std::string& file, gchost::HostContext& context) {
        load(file, context);
        add(context);
    };
    gchost::ResetWorld();
    std::ostringstream out, err;
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    EXPECT_NE(exitCode, gchost::kExitFailure) << err.str();
    after();
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    return out.str();
}

}  // namespace gamecore::e2e
