#pragma once
// The engine's objective monitor (one engine object, fetched with Get, never released by
// the module) and the engine's objective slot record.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/events/LendToEngine.h"
#include "engine/world/Facade.h"
#include "engine/world/GCollectionKey.h"

namespace GameCore {
class ObjectiveMonitor;
}

namespace GameCore {

class InternalObjectiveMonitor : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalObjectiveMonitor")
    GC_FACADE_WRAPPERS(InternalObjectiveMonitor, Vornic::ExposedCommonBase)

    /// The engine's monitor: a new unowned facade on every call; null for a null pointer.
    static std::shared_ptr<InternalObjectiveMonitor> Get() {
        return gamecore::Unowned<InternalObjectiveMonitor>(gamecore::engine::GameCore__InternalObjectiveMonitor__Get__188());
    }
    /// Hands the engine the module's monitor itself, as a borrowed handle.
    template <typename M = GameCore::ObjectiveMonitor>
    void Ready(const std::shared_ptr<M>& monitor) {
        gamecore::engine::GameCore__InternalObjectiveMonitor__Ready__190(Pointer(), gamecore::LendToEngine(monitor));
    }
    void Cleanup() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalObjectiveMonitor__Cleanup__191, Pointer()); }
    void InternalAnnounceIncrement(int64_t personaId, int64_t eventSessionId, int32_t announcementId, int32_t increment) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalObjectiveMonitor__InternalAnnounceIncrement__192, Pointer(), personaId,
                                eventSessionId, announcementId, increment);
    }
    void AnnounceIncrement(int64_t personaId, int32_t announcementId, int32_t increment) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalObjectiveMonitor__AnnounceIncrement__189, Pointer(), personaId, announcementId,
                                increment);
    }
};

class ObjectiveSlot : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.ObjectiveSlot")
    GC_FACADE_WRAPPERS(ObjectiveSlot, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(ObjectiveSlot, GameCore__ObjectiveSlot__320)

    GC_FACADE_RECORD_FIELD(GCollectionKey, mAnnouncementKey, GameCore__ObjectiveSlot__mAnnouncementKey__322, GameCore__ObjectiveSlot__mAnnouncementKey__321)
    GC_FACADE_FIELD(int32_t, mCount, GameCore__ObjectiveSlot__mCount__324, GameCore__ObjectiveSlot__mCount__323)
};

}  // namespace GameCore
