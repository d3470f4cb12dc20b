// The cost of a race, counted in instructions under callgrind (see
// scripts/bench-instructions): the sprint scenario with eight entrants (the local player,
// another player and six artificial drivers on cars of the moving world), played by the host
// in this process over the module linked in.
//
// Regions, each the engine driver's frames (the clock, then the engine's update):
//   start  from the frame that delivers the enter-event message to the frame in which the
//          countdown goes up on the HUD: the game flow leaves free roam, the event is built,
//          its flow sets the race up, the eight entrant graphs are built and load;
//   race   frames of the race in progress: the cars move, every entrant's score ticks and
//          its listeners wait; no entrant changes state.
// Each prints one line: "region <name> frames <F>".
//
// Usage: gamecore_race_cost

#include <valgrind/callgrind.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace {

constexpr int kEnterFrame = 10;   // the sprint's script posts the enter-event message then
constexpr int kSettle = 30;       // frames after the start before the race region
constexpr int kRaceFrames = 120;

/// The sprint with four more artificial drivers, each on a car of its own.
std::string EightEntrantSprint() {
    std::ifstream in(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(in);
    for (int i = 0; i < 4; ++i) {
        const std::string driver = "drivers.extra" + std::to_string(i);
        const std::string hash = std::to_string(0x1a2b3d00 + i);
        scenario["records"].push_back({{"key", driver},
                                       {"attributes", {{{"key", "0x25afe084"}, {"type", "uint32"}, {"value", hash}},
                                                       {{"key", "0x8a7650f8"}, {"type", "text"}, {"values", {"car_alpha"}}}}}});
        scenario["localization"]["hashes"][hash] = "Extra " + std::to_string(i);
        scenario["vehicles"].push_back({{"name", "car_alpha"},
                                        {"pinned", true},
                                        {"drive", {{"layout", "layouts.sprint"}, {"speed", 30 - i}, {"loop", false}}}});
        scenario["script"].push_back({{"frame", 6}, {"join", "ai"}, {"driver", driver}, {"car", 5 + i}});
    }
    const std::string path = "/tmp/gamecore_race_cost_" + std::to_string(::getpid()) + ".json";
    std::ofstream(path) << scenario.dump();
    return path;
}

/// Wraps the engine driver and frames the regions around its frames.
class RegionDriver final : public gchost::FrameDriver {
public:
    explicit RegionDriver(std::unique_ptr<gchost::FrameDriver> engine) : engine_(std::move(engine)) {}
    void Begin(gchost::HostContext& context) override { engine_->Begin(context); }
    void End(gchost::HostContext& context) override { engine_->End(context); }
    void Report(nlohmann::json& document) const override { engine_->Report(document); }
    void Frame(gchost::HostContext& context, int64_t frame, double step) override {
        if (frame == kEnterFrame) Open();
        engine_->Frame(context, frame, step);
        if (phase_ == Phase::Start) {
            ++frames_;
            if (!gchost::TheWorld().session.flashers.showing.empty()) Close("start", Phase::Countdown);
        } else if (phase_ == Phase::Countdown) {
            const gchost::HostVehicle* car = gchost::TheWorld().moving.vehicles.FindByWorldId(1);
            if (car != nullptr && !car->pinned && ++settled_ == kSettle) Open(Phase::Race);
        } else if (phase_ == Phase::Race && ++frames_ == kRaceFrames) {
            Close("race", Phase::Done);
        }
    }

private:
    enum class Phase { Before, Start, Countdown, Race, Done };
    void Open(Phase phase = Phase::Start) {
        frames_ = 0;
        phase_ = phase;
        CALLGRIND_ZERO_STATS;
    }
    void Close(const char* name, Phase next) {
        CALLGRIND_DUMP_STATS_AT(name);
        std::printf("region %s frames %d\n", name, frames_);
        phase_ = next;
    }

    std::unique_ptr<gchost::FrameDriver> engine_;
    Phase phase_ = Phase::Before;
    int frames_ = 0;
    int settled_ = 0;
};

}  // namespace

int main() {
    const std::string path = EightEntrantSprint();
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto makeEngine = hooks.makeEngineDriver;
    hooks.makeEngineDriver = [makeEngine](gchost::HostContext& context) -> std::unique_ptr<gchost::FrameDriver> {
        return std::make_unique<RegionDriver>(makeEngine(context));
    };
    std::ostringstream out, err;
    const std::vector<std::string> arguments = {"--module", "(this process)", "--scenario", path, "--frames", "700"};
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    std::remove(path.c_str());
    if (exitCode != gchost::kExitOk) {
        std::fprintf(stderr, "the race did not run: %s\n", err.str().c_str());
        return 1;
    }
    return 0;
}
