// Event grid packets and grid opponent packets.

#include <vector>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {

struct GridEntry {
    int64_t personaId;
    int32_t gridIndex;
};

// Keeps its entries in the order they were added, and the index getters count in that order.
// Entries are changed or appended here but not removed, so an index keeps naming the same persona.
struct EventGridPacket final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.EventGridPacket")
    std::vector<GridEntry> entries;
};

// Carries a single persona and slot, so its getters need no lookup. The braces start both numbers
// at zero.
struct GridOpponentPacket final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.GridOpponentPacket")
    GridEntry entry{};
};

// Callers test the result for null and then do nothing or return their default.
EventGridPacket* Packet(void* self) { return TheWorld().objects.Get<EventGridPacket>(self); }
GridOpponentPacket* Opponent(void* self) { return TheWorld().objects.Get<GridOpponentPacket>(self); }

}  // namespace

void GameCore__GridOpponentPacket__465(void* self) { TheWorld().objects.Release<GridOpponentPacket>(self); }
void* GameCore__GridOpponentPacket__GridOpponentPacket__466(int64_t personaId, int32_t gridIndex) {
    auto* packet = TheWorld().objects.Make<GridOpponentPacket>();
    packet->entry = {personaId, gridIndex};
    return packet;
}
void GameCore__GridOpponentPacket__SetGridIndex__467(void* self, int32_t gridIndex) {
    if (auto* p = Opponent(self)) p->entry.gridIndex = gridIndex;
}
int32_t GameCore__GridOpponentPacket__GetGridIndex__468(void* self) {
    auto* p = Opponent(self);
    // An unresolved packet also reads as 0, which can't be told from a real grid index of 0.
    return p ? p->entry.gridIndex : 0;
}
int64_t GameCore__GridOpponentPacket__GetPersonaId__469(void* self) {
    auto* p = Opponent(self);
    return p ? p->entry.personaId : 0;
}

void GameCore__EventGridPacket__470(void* self) { TheWorld().objects.Release<EventGridPacket>(self); }
void* GameCore__EventGridPacket__EventGridPacket__471() { return TheWorld().objects.Make<EventGridPacket>(); }
void GameCore__EventGridPacket__AddOpponent__472(void* self, int64_t personaId, int32_t gridIndex) {
    // Appends without looking for the persona. Adding one persona twice leaves two entries: both
    // count as opponents, while a lookup by persona meets the first.
    if (auto* p = Packet(self)) p->entries.push_back({personaId, gridIndex});
}
void GameCore__EventGridPacket__SetGridIndex__473(void* self, int64_t personaId, int32_t gridIndex) {
    // Sets the entry of that persona; a persona the packet does not hold is added.
    auto* p = Packet(self);
    if (p == nullptr) return;
    // Stops at the first match, so a later entry of the same persona keeps its old index.
    for (auto& e : p->entries)
        if (e.personaId == personaId) {
            e.gridIndex = gridIndex;
            return;
        }
    // Goes to the end, which leaves the indices of the entries already held unchanged.
    p->entries.push_back({personaId, gridIndex});
}
int32_t GameCore__EventGridPacket__GetGridIndex__474(void* self, int64_t personaId) {
    // -1 for a persona the packet does not hold.
    if (auto* p = Packet(self))
        for (const auto& e : p->entries)
            if (e.personaId == personaId) return e.gridIndex;
    return -1;
}
int32_t GameCore__EventGridPacket__GetOpponentCount__475(void* self) {
    auto* p = Packet(self);
    return p ? static_cast<int32_t>(p->entries.size()) : 0;
}
int64_t GameCore__EventGridPacket__GetPersonaId__476(void* self, int32_t index) {
    auto* p = Packet(self);
    // Valid indices run from 0 to size - 1. With three entries, index 3 or -1 returns 0.
    if (p == nullptr || index < 0 || static_cast<size_t>(index) >= p->entries.size()) return 0;
    return p->entries[static_cast<size_t>(index)].personaId;
}
int32_t GameCore__EventGridPacket__GetOpponentGridIndex__477(void* self, int32_t index) {
    auto* p = Packet(self);
    // Same range check as GetPersonaId, but the answer is -1, since 0 is a usable grid index.
    if (p == nullptr || index < 0 || static_cast<size_t>(index) >= p->entries.size()) return -1;
    return p->entries[static_cast<size_t>(index)].gridIndex;
}

}  // namespace gchost::engine
