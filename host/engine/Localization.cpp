// The localisation table behind GameCore.Localizer and GameCore.LocalizationHash.

#include <cstdio>
#include <cstring>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
LocalizationTable& Table() { return TheWorld().session.localization; }
/// The kept answer for a text the table does not know.
const char* Fallback(const std::string& text) {
    auto [it, added] = Table().fallback.try_emplace(text, text);
    return it->second.c_str();
}
}  // namespace

void GameCore__Localizer__251(void*) {}
const char* GameCore__Localizer__GetLocalizedString__252(const char* key) {
    if (key == nullptr) return nullptr;
    LocalizationTable& table = Table();
    table.keyRequests.emplace_back(key);
    if (table.nullKeys.count(key) != 0) return nullptr;
    auto it = table.byKey.find(key);
    return it != table.byKey.end() ? it->second.c_str() : Fallback(key);
}
const char* GameCore__Localizer__GetLocalizedString__253(uint32_t hash) {
    LocalizationTable& table = Table();
    table.hashRequests.push_back(hash);
    if (table.nullHashes.count(hash) != 0) return nullptr;
    auto it = table.byHash.find(hash);
    if (it != table.byHash.end()) return it->second.c_str();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%08X", hash);
    return Fallback(buffer);
}

// A localisation hash lives in the storage of a hash attribute: four bytes, read and
// written in place.
void GameCore__LocalizationHash__317(void*) {}
void GameCore__LocalizationHash__Hash__318(void* self, uint32_t hash) {
    if (self != nullptr && TheWorld().attributes.OwnsStorage(self, sizeof hash)) std::memcpy(self, &hash, sizeof hash);
}
uint32_t GameCore__LocalizationHash__Hash__319(void* self) {
    uint32_t hash = 0;
    if (self != nullptr && TheWorld().attributes.OwnsStorage(self, sizeof hash)) std::memcpy(&hash, self, sizeof hash);
    return hash;
}

}  // namespace gchost::engine
