// Where the other parts of the host plug into gamecore-host. Each hook is one line here.

#include <nlohmann/json.hpp>
#include <ostream>

#include "runtime/HostApp.h"
#include "runtime/MovingWorldDriver.h"
#include "scenario/Scenario.h"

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
    context.AddDriver(MakeMovingWorldDriver());  // cars move, volumes and streaming report, once a frame
}

}  // namespace

HostHooks DefaultHostHooks() {
    HostHooks hooks;
    // Scenario loader: reads the attribute database, the world, the entrants and the timed
    // script of host actions (the latter as a FrameDriver through context.AddDriver).
    hooks.loadScenario = &LoadScenarioIntoWorld;
    // Engine loop: a FrameDriver that creates and starts GameCore.Engine through the
    // exposed-type list in Begin and calls its Update with the step in Frame. None yet: the
    // frame loop runs without it (the peer link is still polled every frame).
    hooks.makeEngineDriver = nullptr;
    return hooks;
}

}  // namespace gchost
