// In-game sequences and profiling.

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
// Records the in-game sequences the module asks for and keeps its profile scopes and tick keepers.
// Play requests and ended scopes are added to lists in the world's services, while samples stay
// with their tick keeper. Names that arrive as null are stored as empty text, since a std::string
// must not be built from a null pointer.
std::string TextOrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

void GameCore__NIS__264(void*) {}
void GameCore__NIS__Play__265(const char* a, const char* b) { TheWorld().services.cinematics.played.emplace_back(TextOrEmpty(a), TextOrEmpty(b)); }
// The last two arguments are dropped, so the entry looks the same as one from the two-argument
// form.
void GameCore__NIS__Play__266(const char* a, const char* b, void*, void*) {
    TheWorld().services.cinematics.played.emplace_back(TextOrEmpty(a), TextOrEmpty(b));
}
void GameCore__NIS__ResumeCamera__267() { ++TheWorld().services.cinematics.resumes; }

void GameCore__InternalProfile__273(void* self) { TheWorld().objects.Release<HostProfile>(self); }
void* GameCore__InternalProfile__InternalProfile__274(const char* name) {
    auto* profile = TheWorld().objects.Make<HostProfile>();
    profile->name = TextOrEmpty(name);
    return profile;
}
void GameCore__InternalProfile__End__275(void* self) {
    if (auto* profile = TheWorld().objects.Get<HostProfile>(self)) {
        ++profile->ends;
        // The name is added to the services' own list, apart from the profile object. Ending the
        // same profile twice adds it twice.
        TheWorld().services.profiling.scopesEnded.push_back(profile->name);
    }
}
void GameCore__InternalTickKeeper__276(void* self) { TheWorld().objects.Release<HostTickKeeper>(self); }
void* GameCore__InternalTickKeeper__InternalTickKeeper__277(const char* name) {
    auto* keeper = TheWorld().objects.Make<HostTickKeeper>();
    keeper->name = TextOrEmpty(name);
    return keeper;
}
void GameCore__InternalTickKeeper__Record__278(void* self, float value) {
    if (auto* keeper = TheWorld().objects.Get<HostTickKeeper>(self)) keeper->samples.push_back(value);
}

}  // namespace gchost::engine
