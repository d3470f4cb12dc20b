// A host that loads the module, takes handles on objects that own engine objects, and
// exits normally without giving them back (run by Teardown.AHostExitingWhileHoldingHandlesEndsCleanly).
// Its runtime services count what the module asks of the host after main returned (a
// function to resolve, a console line, a notice of leaving for the engine); a report
// registered before the module was loaded runs after the module's static tear-down and
// fails the process when there was anything.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <unistd.h>

#include "runtime/Module.h"

namespace {

bool g_mainReturned = false;
int g_lateCalls = 0;
GcResolveFn g_hostResolve = nullptr;
GcPrintWCharArrayFn g_hostPrint = nullptr;

void Print(const uint16_t* chars, int32_t count) {
    if (g_mainReturned) ++g_lateCalls;
    else g_hostPrint(chars, count);
}

void* Resolve(const char* library, const char* function) {
    if (g_mainReturned) {
        ++g_lateCalls;
        return nullptr;
    }
    if (function != nullptr && std::strcmp(function, "PrintWCharArray") == 0) {
        g_hostPrint = reinterpret_cast<GcPrintWCharArrayFn>(g_hostResolve(library, function));
        return reinterpret_cast<void*>(&Print);
    }
    return g_hostResolve(library, function);
}

void Leave(void* /*moduleHandle*/) {
    if (g_mainReturned) ++g_lateCalls;
}

void Report() {
    if (g_lateCalls == 0) return;
    std::fprintf(stderr, "the module called its host %d times after the host had exited\n", g_lateCalls);
    std::fflush(stderr);
    _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    std::atexit(&Report);  // before the module is loaded, so it runs after the module's tear-down
    try {
        auto module = gchost::Module::Load(argv[1]);
        module->FillRuntimeServices();
        void** services = module->Record().runtimeServices;
        g_hostResolve = reinterpret_cast<GcResolveFn>(services[GC_SERVICE_RESOLVE]);
        services[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&Resolve);
        services[GC_SERVICE_LEAVE_MODULE] = reinterpret_cast<void*>(&Leave);
        module->RunStaticInitialization();
        if (module->RunEntry({}) != 0) return 1;
        void* vector = module->Entry<void* (*)(float, float, float)>("GameCore.Math.Vector3", ".ctor(Single,Single,Single)")(1, 2, 3);
        void* manager = module->Entry<void* (*)(int32_t)>("GameCore.InternalManager", ".ctor(Int32)")(7);
        if (vector == nullptr || manager == nullptr) return 1;
        std::printf("holding\n");
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    g_mainReturned = true;
    return 0;
}
