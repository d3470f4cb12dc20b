// A host that plays a scenario, unloads the module with dlclose and loads it again, the
// given number of times in one process (run by Reload.UnloadingTheModuleLeavesNothingBehind).
// After each cycle it checks that the module is really gone and notes the bytes that the
// process holds on its heap (the C library's count, with its per-thread caches and fast bins
// off so that freed blocks do not count as live). The first cycles make the host's and the C
// library's own lasting allocations; from then on the heap comes back to the same size after
// every cycle, give or take the few hundred bytes by which texts and tables of one run differ
// from another's (the module's own figures and addresses go into its trace lines).
//
//   gamecore-reload-module MODULE SCENARIO FRAMES CYCLES
//
// Prints one line per cycle and a last line with the growth; exit code 0 when it stayed
// within kNoise, 1 when the heap grew beyond it or a run failed, 2 for a usage error.

#include <dlfcn.h>
#include <malloc.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/HostApp.h"
#include "world/World.h"

namespace {

/// Cycles that may still make the process's lasting allocations (streams, locale, the
/// loader's own tables, which may still grow in the third: by up to about 300 bytes, once);
/// the heap is compared from the end of the last of them on.
constexpr int kWarmUpCycles = 3;
/// Cycles at most (their readings are kept from the start).
constexpr int kMostCycles = 100000;

/// The growth over the compared cycles that counts as none. A sprint that left its
/// execution contexts and bookmarks behind would add some 50 KB in every cycle.
constexpr long long kNoise = 2048;

/// Freed blocks that the C library keeps in its per-thread caches or fast bins count as
/// live in its figures; both are switched off for this process (once, by running itself
/// again with the setting).
constexpr const char kTunables[] = "glibc.malloc.tcache_count=0:glibc.malloc.mxfast=0";

size_t LiveHeapBytes() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s MODULE SCENARIO FRAMES CYCLES\n", argv[0]);
        return 2;
    }
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"); tunables == nullptr || std::strcmp(tunables, kTunables) != 0) {
        setenv("GLIBC_TUNABLES", kTunables, 1);
        execv("/proc/self/exe", argv);
        std::fprintf(stderr, "%s: cannot run itself again: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    const std::string module = argv[1];
    const std::string scenario = argv[2];
    const std::string frames = argv[3];
    const int cycles = std::atoi(argv[4]);
    if (cycles <= kWarmUpCycles || cycles > kMostCycles) {
        std::fprintf(stderr, "%s: %d to %d cycles\n", argv[0], kWarmUpCycles + 1, kMostCycles);
        return 2;
    }
    std::vector<size_t> live;
    live.reserve(static_cast<size_t>(cycles));  // made before the first reading: the list is not what it measures
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        gchost::ResetWorld();
        {
            const std::vector<std::string> arguments = {"--module", module, "--scenario", scenario, "--frames", frames, "--json"};
            std::ostringstream out, err;
            if (gchost::RunHost(arguments, out, err) != gchost::kExitOk) {
                std::fprintf(stderr, "cycle %d: the run failed: %s\n", cycle, err.str().c_str());
                return 1;
            }
        }
        gchost::ResetWorld();
        // The host keeps the module loaded after a run; this takes back its reference and ours.
        void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) {
            std::fprintf(stderr, "cycle %d: the module was not loaded\n", cycle);
            return 1;
        }
        dlclose(library);
        dlclose(library);
        if (void* still = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(still);
            std::fprintf(stderr, "cycle %d: the module stays loaded after dlclose\n", cycle);
            return 1;
        }
        live.push_back(LiveHeapBytes());
        std::printf("cycle %d: %zu bytes live\n", cycle, live.back());
    }
    const long long growth = static_cast<long long>(live.back()) - static_cast<long long>(live[kWarmUpCycles - 1]);
    std::printf("growth over cycles %d to %d: %lld bytes\n", kWarmUpCycles + 1, cycles, growth);
    return growth > kNoise ? 1 : 0;
}
