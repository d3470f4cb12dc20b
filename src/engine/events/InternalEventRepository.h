#pragma once
// GameCore.InternalEventRepository: the engine's repository of event definitions, handed
// to the engine object's creation by the host and never released by the module.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/events/InternalEventDefinition.h"
#include "engine/world/Facade.h"

namespace GameCore {

class InternalEventRepository : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalEventRepository")
    GC_FACADE_WRAPPERS(InternalEventRepository, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalEventRepository, GameCore__InternalEventRepository__160)

    std::shared_ptr<InternalEventDefinition> FindByEventId(uint32_t eventId) {
        return gamecore::Unowned<InternalEventDefinition>(gamecore::engine::GameCore__InternalEventRepository__FindByEventId__161(Pointer(), eventId));
    }
    std::shared_ptr<InternalEventDefinition> FindByEventKey(uint32_t key) {
        return gamecore::Unowned<InternalEventDefinition>(gamecore::engine::GameCore__InternalEventRepository__FindByEventKey__162(Pointer(), key));
    }
    std::shared_ptr<InternalEventDefinition> FindByEventIndex(int32_t index) {
        return gamecore::Unowned<InternalEventDefinition>(gamecore::engine::GameCore__InternalEventRepository__FindByEventIndex__163(Pointer(), index));
    }
    /// The number of definitions the engine holds now (a capacity hint, see CapacityHint).
    virtual int32_t Count() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__InternalEventRepository__Count__164, Pointer()); }
    virtual void RefreshEvents() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalEventRepository__RefreshEvents__165, Pointer()); }

    /// The engine's count as an initial capacity: a negative count gives 0 and a huge one
    /// is capped, so an odd answer never allocates.
    static size_t CapacityHint(int32_t count) {
        constexpr int32_t kMostReserved = 1024;
        if (count <= 0) return 0;
        return static_cast<size_t>(count < kMostReserved ? count : kMostReserved);
    }
};

}  // namespace GameCore
