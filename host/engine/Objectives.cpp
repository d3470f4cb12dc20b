// The engine's objective monitor and objective slot records.

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
HostObjectiveMonitor* Monitor(void* self) { return TheWorld().objects.Get<HostObjectiveMonitor>(self); }
HostObjectiveSlot* Slot(void* self) { return TheWorld().objects.Get<HostObjectiveSlot>(self); }
}  // namespace

// The monitor is made on the first request and is permanent, so every later call returns the same
// one.
void* GameCore__InternalObjectiveMonitor__Get__188() {
    GameplayState& gameplay = TheWorld().gameplay;
    if (gameplay.objectiveMonitor == nullptr) gameplay.objectiveMonitor = TheWorld().objects.MakePermanent<HostObjectiveMonitor>();
    return gameplay.objectiveMonitor;
}
void GameCore__InternalObjectiveMonitor__AnnounceIncrement__189(void* self, int64_t personaId, int32_t announcementId, int32_t increment) {
    // This form has no event session, so 0 is recorded in its place; the internal form below
    // records the real one in a separate list.
    if (auto* m = Monitor(self)) m->announced.push_back({personaId, 0, announcementId, increment});
}
void GameCore__InternalObjectiveMonitor__Ready__190(void* self, void* monitor) {
    if (auto* m = Monitor(self)) {
        ++m->readies;
        m->monitor = monitor;  // a later Ready replaces an earlier monitor
    }
}
void GameCore__InternalObjectiveMonitor__Cleanup__191(void* self) {
    if (auto* m = Monitor(self)) {
        // The monitor object itself stays after a cleanup, and so do its recorded announcements;
        // only the pointer given by Ready is dropped.
        ++m->cleanups;
        m->monitor = nullptr;
    }
}
void GameCore__InternalObjectiveMonitor__InternalAnnounceIncrement__192(void* self, int64_t personaId, int64_t eventSessionId,
                                                                        int32_t announcementId, int32_t increment) {
    auto* m = Monitor(self);
    if (m == nullptr) return;
    // Recorded before the server is told, so the entry is already there while Announce runs. With
    // an unknown monitor neither step happens.
    m->forwarded.push_back({personaId, eventSessionId, announcementId, increment});
    TheWorld().server.Announce(personaId, eventSessionId, announcementId, increment);  // the server confirms it
}

void GameCore__ObjectiveSlot__320(void*) {}  // slots stay the engine's
void GameCore__ObjectiveSlot__mAnnouncementKey__321(void* self, void* key) {
    auto* s = Slot(self);
    auto* k = TheWorld().objects.Get<HostCollectionKey>(key);
    // A key that is null or not found sets the slot's key to 0 rather than leaving the old one.
    if (s != nullptr) s->announcementKey = k ? k->key : 0;
}
void* GameCore__ObjectiveSlot__mAnnouncementKey__322(void* self) {
    auto* s = Slot(self);
    if (s == nullptr) return nullptr;
    // A copy the module owns and releases.
    auto* key = TheWorld().objects.Make<HostCollectionKey>();
    // Only the number is copied, so changing the returned key does not change the slot; that takes
    // the setter above.
    key->key = s->announcementKey;
    return key;
}
void GameCore__ObjectiveSlot__mCount__323(void* self, int32_t count) {
    if (auto* s = Slot(self)) s->count = count;
}
int32_t GameCore__ObjectiveSlot__mCount__324(void* self) {
    auto* s = Slot(self);
    // Reads 0 for an unknown slot as well as for a count of 0.
    return s ? s->count : 0;
}

}  // namespace gchost::engine
