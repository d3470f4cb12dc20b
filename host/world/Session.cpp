#include "world/Session.h"

#include <cstdio>

namespace gchost {

LocalizationTable::LocalizationTable() {
    // The texts the module asks for by key: the lap-time format (minutes, seconds,
    // milliseconds) and the two distance formats.
    byKey["ID_COMMON_LAP_TIME_FORMAT"] = "{0}:{1:00}.{2:000}";
    byKey["TXT_CMN_DISTANCE_METERS"] = "{0:F0} m";
    byKey["TXT_CMN_DISTANCE_FEET"] = "{0:F0} ft";
}

std::string LocalizationTable::ArtificialDriverName(uint32_t nameHash) const {
    if (const auto named = byHash.find(nameHash); named != byHash.end()) return named->second;
    char name[24];
    std::snprintf(name, sizeof name, "AI %08X", nameHash);
    return name;
}

void FlasherFrontEnd::Ended(int32_t id, const char* how, int64_t tick) {
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        if (it->id != id || it->endedAt >= 0) continue;
        it->endedAt = tick;
        it->ended = how;
        return;
    }
}

}  // namespace gchost
