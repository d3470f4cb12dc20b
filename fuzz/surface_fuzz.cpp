// The host's whole surface called from inside the module's engine calls, with engine calls
// failing: each input plays one of the shipped scenarios as SurfaceRun.h describes (its input
// format, its end and its checks), and a violation traps.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SurfaceRun.h"

// Every input reaches well over a hundred thousand coverage features. libFuzzer's entropic
// schedule keeps each feature seen fewer than 256 times on a list of rare ones and searches
// that list for every feature of every run, which costs seconds an input here; the plain
// schedule is used unless the command line asks for the entropic one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments;
    static char plain[] = "-entropic=0";
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (*argc > 0 ? 1 : 0), plain);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gcfuzz::PlaySurfaceInput(data, size);
    return 0;
}
