// Where the other parts of the host plug into gamecore-host. Each hook is one line here.

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "runtime/HostApp.h"
#include "server/GameServerDriver.h"
#include "world/World.h"

namespace gchost {

namespace {

// Until the scenario loader is wired in: the file must be a readable JSON object, and
// nothing of it reaches the world.
void CheckScenarioFile(const std::string& path, HostContext& context) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read scenario " + path);
    std::ostringstream text;
    text << file.rdbuf();
    nlohmann::json scenario = nlohmann::json::parse(text.str(), nullptr, false);
    if (scenario.is_discarded()) throw std::runtime_error("scenario " + path + " is not valid JSON");
    if (!scenario.is_object()) throw std::runtime_error("scenario " + path + " is not a JSON object");
    // The game-server stand-in: its reply delay, reward settings and scripted notices.
    if (scenario.contains("server")) {
        TheWorld().server.Configure(scenario["server"]);
        context.AddDriver(MakeGameServerDriver());
    }
}

}  // namespace

HostHooks DefaultHostHooks() {
    HostHooks hooks;
    // Scenario loader: reads the attribute database, the world, the entrants and the timed
    // script of host actions (the latter as a FrameDriver through context.AddDriver).
    hooks.loadScenario = &CheckScenarioFile;
    // Engine loop: a FrameDriver that creates and starts GameCore.Engine through the
    // exposed-type list in Begin and calls its Update with the step in Frame. None yet: the
    // frame loop runs without it (the peer link is still polled every frame).
    hooks.makeEngineDriver = nullptr;
    return hooks;
}

}  // namespace gchost
