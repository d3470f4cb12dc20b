/*
 * Resolves engine names for the slots, answering null without a resolver or host.
 */
#include "core/EngineBinding.h"

namespace gamecore {

// Starts above a slot's initial 0, so no fresh slot passes for bound.
uint64_t g_bindingGeneration = 1;

void* ResolveFunction(const char* library, const char* function) {
    GcResolveFn resolve = Resolver();
    if (resolve == nullptr || HostGone()) return nullptr;
    return resolve(library, function);
}

}  // namespace gamecore
