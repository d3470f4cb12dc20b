// gamecore-host: loads the gameplay module exactly as an engine would and drives it.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/World.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: gamecore-host --module PATH [--scenario FILE]\n"
                 "  --module PATH    the gameplay module (libgamecore.so)\n"
                 "  --scenario FILE  a scenario of scenarios/*.json\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string modulePath;
    std::string scenarioPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--module" && i + 1 < argc) modulePath = argv[++i];
        else if (arg == "--scenario" && i + 1 < argc) scenarioPath = argv[++i];
        else {
            Usage();
            return 2;
        }
    }
    if (modulePath.empty()) {
        Usage();
        return 2;
    }
    try {
        gchost::TheConsole().echo = true;
        auto module = gchost::Module::Load(modulePath);
        int32_t result = module->Start({});
        // ---- world data of the scenario (attribute database, instances) ----
        if (!scenarioPath.empty()) std::printf("%s\n", gchost::LoadScenarioFile(scenarioPath).Text().c_str());
        // ---- end of the world-data step ----
        return result == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gamecore-host: %s\n", error.what());
        return 1;
    }
}
