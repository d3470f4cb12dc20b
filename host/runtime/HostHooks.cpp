// Where the other parts of the host plug into gamecore-host. Each hook is one line here.

#include <nlohmann/json.hpp>
#include <ostream>

#include "runtime/EngineDriver.h"
#include "runtime/HostApp.h"
#include "runtime/MovingWorldDriver.h"
#include "runtime/PrintableText.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioClasses.h"
#include "scenario/ScenarioScript.h"
#include "server/GameServerDriver.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

namespace {

// Adds the scenario's summary line to the JSON document (the plain output prints it as the
// file is read, before the module starts).
class ScenarioReport final : public FrameDriver {
public:
    explicit ScenarioReport(std::string summary) : summary_(std::move(summary)) {}
    void Frame(HostContext&, int64_t, double) override {}
    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        if (wanted.Wants("scenarioSummary")) document["scenarioSummary"] = summary_;
    }

private:
    std::string summary_;
};

// Fills the world from the scenario file and adds the drivers its sections ask for; a run
// without --frames lasts as long as the scenario.
void LoadScenarioIntoWorld(const std::string& path, HostContext& context) {
    ScenarioSummary summary = LoadScenarioFile(path);
    if (!context.options.json) {
        WriteLine(context.out, summary.Text());
        context.out.flush();
    }
    context.AddDriver(std::make_unique<ScenarioReport>(summary.Text()));
    context.options.runsOnlyLinked = summary.runsLinked;
    if (summary.runsLinked && !context.options.listenPort)
        Say(context.err, path + " plays its part only linked with its peer (--listen, --peer); alone its event does not end");
    // The class names it gives are checked once the module has registered its classes.
    NoteRegisteredClasses();
    context.AddDriver(MakeClassCheck(path, summary.classNames, summary.script.value_or(std::vector<ScriptAction>{})));
    if (!context.options.frames) {
        context.options.frames = summary.RunFrames();
        context.options.untilOutOfEvent = !summary.frames;  // ends after the last timed action
    }
    // The game-server stand-in always runs: it confirms the objective increments handed to it;
    // the scenario's "server" section sets its reply delay, rewards and scripted notices.
    context.AddDriver(MakeGameServerDriver());
    // The sessions its run enters (the script's, on the frames it runs): those it tells its
    // linked peers it plays, and of which it keeps a peer's word and records.
    TheWorld().server.sessionsToPlay.clear();
    if (summary.script) TheWorld().server.sessionsToPlay = SessionsEntered(*summary.script, *context.options.frames);
    // The timed script of host actions runs before the engine object's update of its frame.
    if (summary.script) context.AddDriver(MakeScriptDriver(std::move(*summary.script)));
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
