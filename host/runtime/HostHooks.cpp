// Where the other parts of the host plug into gamecore-host. Each hook is one line here.

#include <nlohmann/json.hpp>
#include <fstream>
#include <ostream>

#include "runtime/EngineDriver.h"
#include "runtime/HostApp.h"
#include "runtime/MovingWorldDriver.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioScript.h"
#include "server/GameServerDriver.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

namespace {

// Reports what the scenario put into the world: a line after the run, or a field of the
// JSON document.
class ScenarioReport final : public FrameDriver {
public:
    explicit ScenarioReport(std::string summary) : summary_(std::move(summary)) {}
    void Frame(HostContext&, int64_t, double) override {}
    void End(HostContext& context) override {
        if (!context.options.json) context.out << summary_ << "\n";
    }
    void Report(nlohmann::json& document) const override { document["scenarioSummary"] = summary_; }

private:
    std::string summary_;
};

// Fills the world with the scenario's attribute database and instances.
void LoadScenarioIntoWorld(const std::string& path, HostContext& context) {
    context.AddDriver(std::make_unique<ScenarioReport>(LoadScenarioFile(path).Text()));
    // The game-server stand-in: its reply delay, reward settings and scripted notices.
    std::ifstream file(path, std::ios::binary);
    nlohmann::json scenario = nlohmann::json::parse(file, nullptr, false);
    if (scenario.is_object() && scenario.contains("server")) TheWorld().server.Configure(scenario["server"]);
    context.AddDriver(MakeGameServerDriver());
    // The timed script of host actions runs before the engine object's update of its frame.
    if (auto script = MakeScriptDriver(scenario)) context.AddDriver(std::move(script));
    context.AddDriver(MakeMovingWorldDriver());  // cars move, volumes and streaming report, once a frame
}

}  // namespace

HostHooks DefaultHostHooks() {
    HostHooks hooks;
    // Scenario loader: reads the attribute database, the world, the entrants and the timed
    // script of host actions (the latter as a FrameDriver through context.AddDriver).
    // A run with a scenario also runs the session's per-frame step (grid orders answered,
    // players joining, loading, the flasher front end).
    hooks.loadScenario = [](const std::string& path, HostContext& context) {
        LoadScenarioIntoWorld(path, context);
        context.AddDriver(MakeSessionDriver());
    };
    // Engine loop: creates and readies GameCore.Engine through the exposed-type list, then
    // advances the simulation clock and calls Update once a frame (runtime/EngineDriver.cpp).
    hooks.makeEngineDriver = &MakeEngineDriver;
    return hooks;
}

}  // namespace gchost
