#pragma once
// GameCore.InternalManager: the engine's gameplay manager. The host makes it and hands it
// to the engine object's creation; through it the module reaches the engine's opponent
// manager, streaming monitor, icon manager and the engine side of each event. Every getter
// makes a new unowned facade.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/events/Icons.h"
#include "engine/events/InternalEvent.h"
#include "engine/events/InternalOpponentManager.h"
#include "engine/world/Facade.h"

namespace GameCore {
class StreamingMonitor;
}

namespace GameCore {

class InternalManager : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalManager")
    GC_FACADE_WRAPPERS(InternalManager, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalManager, GameCore__InternalManager___InternalManager__179)

    /// A new engine manager for the value; owned (the module itself never makes one).
    explicit InternalManager(int32_t value) : InternalManager(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__InternalManager__InternalManager__178(value));
    }

    void Ready() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalManager__Ready__180, Pointer()); }
    void Cleanup() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalManager__Cleanup__181, Pointer()); }
    std::shared_ptr<InternalEvent> GetInternalEvent() {
        return gamecore::Unowned<InternalEvent>(gamecore::engine::GameCore__InternalManager__GetInternalEvent__182(Pointer()));
    }
    std::shared_ptr<GameCore::InternalOpponentManager> InternalOpponentManager() {
        return gamecore::Unowned<GameCore::InternalOpponentManager>(
            gamecore::engine::GameCore__InternalManager__InternalOpponentManager__183(Pointer()));
    }
    /// The engine's world-streaming monitor through its class's FromPointer.
    template <typename M = GameCore::StreamingMonitor>
    std::shared_ptr<M> StreamingMonitor() {
        return M::FromPointer(gamecore::engine::GameCore__InternalManager__StreamingMonitor__184(Pointer()));
    }
    std::shared_ptr<GameCore::IconManager> IconManager() {
        return gamecore::Unowned<GameCore::IconManager>(gamecore::engine::GameCore__InternalManager__IconManager__185(Pointer()));
    }
};

}  // namespace GameCore
