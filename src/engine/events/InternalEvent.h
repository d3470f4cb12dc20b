#pragma once
// GameCore.InternalEvent: the engine's side of the event in progress. The module holds it
// unowned from the gameplay manager; through it the engine learns that the event exists,
// which server document it waits for, the local launch, the local player's arbitration
// record, and the event's clean-up and disposal.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/events/LendToEngine.h"
#include "engine/world/Facade.h"

namespace GameCore {
class Event;
namespace Arbitration {
class Packet;
}
}  // namespace GameCore

namespace GameCore {

class InternalEvent : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalEvent")
    GC_FACADE_WRAPPERS(InternalEvent, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalEvent, GameCore__InternalEvent___InternalEvent__136)

    /// A new engine event; owned (the module itself never makes one).
    InternalEvent() : InternalEvent(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__InternalEvent__InternalEvent__135());
    }

    /// Hands the engine the event in progress itself, as a borrowed handle.
    template <typename E = GameCore::Event>
    void Ready(const std::shared_ptr<E>& event) {
        gamecore::engine::GameCore__InternalEvent__Ready__137(Pointer(), gamecore::LendToEngine(event));
    }
    void RegisterArbitrationListener(gamecore::NullableString name) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalEvent__RegisterArbitrationListener__138, Pointer(), name);
    }
    void UnRegisterArbitrationListener(gamecore::NullableString name) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalEvent__UnRegisterArbitrationListener__139, Pointer(), name);
    }
    void Dispose() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalEvent__Dispose__140, Pointer()); }
    void Launched(int64_t eventSessionId) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalEvent__Launched__141, Pointer(), eventSessionId);
    }
    void Cleanup() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalEvent__Cleanup__142, Pointer()); }
    /// Hands the local player's arbitration record (its engine pointer; null for null).
    template <typename P = GameCore::Arbitration::Packet>
    bool Arbitrate(int64_t eventSessionId, const std::shared_ptr<P>& packet) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalEvent__Arbitrate__143, Pointer(), eventSessionId,
                                       packet ? packet->Pointer() : nullptr);
    }
};

}  // namespace GameCore
