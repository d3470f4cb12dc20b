#pragma once
// GameCore.TrackerSystem: the HUD's list of tracker markers. Static operations only; a
// marker crosses as its engine pointer (null as null).

#include <memory>

#include "engine/world/Facade.h"
#include "engine/events/TrackerEntity.h"

namespace GameCore {

class TrackerSystem : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.TrackerSystem")
    GC_FACADE_WRAPPERS(TrackerSystem, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(TrackerSystem, GameCore__TrackerSystem__350)

    static void AddEntity(const std::shared_ptr<Interop::TrackerEntity>& entity) {
        gamecore::Forward<void>(gamecore::engine::GameCore__TrackerSystem__AddEntity__351, entity);
    }
    static void UpdateEntity(const std::shared_ptr<Interop::TrackerEntity>& entity) {
        gamecore::Forward<void>(gamecore::engine::GameCore__TrackerSystem__UpdateEntity__352, entity);
    }
    static void RemoveEntity(const std::shared_ptr<Interop::TrackerEntity>& entity) {
        gamecore::Forward<void>(gamecore::engine::GameCore__TrackerSystem__RemoveEntity__353, entity);
    }
};

}  // namespace GameCore
