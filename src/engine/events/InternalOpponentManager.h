#pragma once
// GameCore.InternalOpponentManager: the engine's opponent manager. It creates local
// artificial drivers, drops flagged opponents and keeps the module's opponent registry,
// which it is handed as a borrowed handle.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/LendToEngine.h"
#include "engine/world/Facade.h"

namespace GameCore {
class OpponentManager;
}

namespace GameCore {

class InternalOpponentManager : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalOpponentManager")
    GC_FACADE_WRAPPERS(InternalOpponentManager, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalOpponentManager, GameCore__InternalOpponentManager___InternalOpponentManager__236)

    /// A new engine manager for the value; owned (the module itself never makes one).
    explicit InternalOpponentManager(int32_t value) : InternalOpponentManager(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__InternalOpponentManager__InternalOpponentManager__235(value));
    }

    /// A new local artificial driver named by the localisation hash, in the named vehicle;
    /// null when the engine makes none (the caller skips it).
    std::shared_ptr<InternalLocalArtificalOpponent> CreateLocalAI(uint32_t nameHash, gamecore::NullableString vehicle) {
        const char* name = gamecore::ToEngineText(vehicle, "vehicle name");
        return gamecore::Unowned<InternalLocalArtificalOpponent>(
            gamecore::engine::GameCore__InternalOpponentManager__CreateLocalAI__237(Pointer(), nameHash, name));
    }
    void RemoveFlaggedOpponents() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponentManager__RemoveFlaggedOpponents__238, Pointer()); }
    void RemoveAllOpponents() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponentManager__RemoveAllOpponents__239, Pointer()); }
    void Remove(const std::shared_ptr<InternalOpponent>& opponent) {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponentManager__Remove__240, Pointer(), opponent);
    }
    /// Resets the engine's manager (the registry is disposed): it serves no registry then.
    void Reset() {
        gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponentManager__Reset__241, Pointer());
        gamecore::NoteHandedOver(Pointer(), nullptr);
    }
    /// Hands the engine the module's opponent registry itself, as a borrowed handle: the
    /// manager serves that one from then on. Both resets note what the manager holds,
    /// whoever makes them (the registry's own making and disposal, or the host through the
    /// rows), and the game reads the registry noted (OpponentManager::get_HandedLast).
    template <typename R = GameCore::OpponentManager>
    void Reset(const std::shared_ptr<R>& registry) {
        gamecore::engine::GameCore__InternalOpponentManager__Reset__242(Pointer(), gamecore::LendToEngine(registry));
        gamecore::NoteHandedOver(Pointer(), registry);
    }
    static void ResetNextOfflineId() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalOpponentManager__ResetNextOfflineId__243); }
};

}  // namespace GameCore
