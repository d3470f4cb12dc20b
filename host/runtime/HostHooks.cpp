// Where the other parts of the host plug into gamecore-host. Each hook is one line here.

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "runtime/EngineDriver.h"
#include "runtime/HostApp.h"

namespace gchost {

namespace {

// Until the scenario loader is wired in: the file must be a readable JSON object, and
// nothing of it reaches the world.
void CheckScenarioFile(const std::string& path, HostContext&) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read scenario " + path);
    std::ostringstream text;
    text << file.rdbuf();
    nlohmann::json scenario = nlohmann::json::parse(text.str(), nullptr, false);
    if (scenario.is_discarded()) throw std::runtime_error("scenario " + path + " is not valid JSON");
    if (!scenario.is_object()) throw std::runtime_error("scenario " + path + " is not a JSON object");
}

}  // namespace

HostHooks DefaultHostHooks() {
    HostHooks hooks;
    // Scenario loader: reads the attribute database, the world, the entrants and the timed
    // script of host actions (the latter as a FrameDriver through context.AddDriver).
    hooks.loadScenario = &CheckScenarioFile;
    // Engine loop: creates and readies GameCore.Engine through the exposed-type list, then
    // advances the simulation clock and calls Update once a frame (runtime/EngineDriver.cpp).
    hooks.makeEngineDriver = &MakeEngineDriver;
    return hooks;
}

}  // namespace gchost
