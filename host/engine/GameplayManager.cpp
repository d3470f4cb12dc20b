// The gameplay manager and the repository of event definitions.

#include "engine/EngineFunctions.h"
#include "world/EngineRoots.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
HostInternalManager* FindManager(void* self) { return TheWorld().objects.Get<HostInternalManager>(self); }
}  // namespace

void GameCore__InternalEventRepository__160(void*) {}  // the repository stays the engine's
int32_t GameCore__InternalEventRepository__Count__164(void* self) {
    auto* repository = TheWorld().objects.Get<HostEventRepository>(self);
    return repository ? repository->count : 0;
}

void* GameCore__InternalManager__InternalManager__178(int32_t value) {
    return TheWorld().objects.Make<HostInternalManager>(value);
}
void GameCore__InternalManager___InternalManager__179(void* self) {
    TheWorld().objects.Release<HostInternalManager>(self);
}
void GameCore__InternalManager__Ready__180(void* self) {
    if (auto* manager = FindManager(self)) ++manager->readyCalls;
}
void GameCore__InternalManager__Cleanup__181(void* self) {
    if (auto* manager = FindManager(self)) ++manager->cleanupCalls;
}

}  // namespace gchost::engine
