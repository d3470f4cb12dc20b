// Visual effects, hardware feedback, audio commits and GPS navigation.

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// Logs effects, pulses, blinks and audio commits in the world's effects state, and keeps the
// current navigation target there. Nothing is played or drawn here; the calls only change that
// state.
EffectsState& Effects() { return TheWorld().services.effects; }
}  // namespace

namespace engine {

void GameCore__Audio__10(void*) {}
void GameCore__Audio__CommitAssets__11() { ++Effects().audioCommits; }

void GameCore__Effect__43(void*) {}
void GameCore__Effect__TriggerEffect__44(int32_t effect) { Effects().effects.push_back(effect); }

void GameCore__Hardware__70(void* self) { TheWorld().objects.Release<HostHardware>(self); }
void* GameCore__Hardware__Hardware__71() { return TheWorld().objects.Make<HostHardware>(); }
void GameCore__Hardware__PulseEffect__72(int32_t value) { Effects().pulses.push_back(value); }
void GameCore__Hardware__BlinkEffect__73(uint32_t colour, float a, float b) { Effects().blinks.push_back({colour, a, b}); }

void GameCore__NavigateTo__254(void*) {}
void GameCore__NavigateTo__NavigatePlayerTo__255(void* target, void*, float, uint8_t, uint8_t, uint8_t) {
    EffectsState& effects = Effects();
    // Each request is counted, even one whose target does not resolve. Such a request leaves any
    // navigation already under way, and its target, unchanged.
    ++effects.navigations;
    HostVector3* v = FindVector3(target);
    if (v == nullptr) return;  // nowhere to go
    effects.navigating = true;
    effects.navigationTarget = {v->x, v->y, v->z};
}
// The last target is kept after a stop, so read it together with the navigating flag.
void GameCore__NavigateTo__StopNavigatePlayerTo__256() {
    ++Effects().navigationStops;
    Effects().navigating = false;
}

}  // namespace engine
}  // namespace gchost
