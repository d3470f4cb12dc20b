#pragma once
// GameCore.Hud: the local player's heads-up display. The local player's record makes one
// with the engine constructor and owns it; gadgets are named, shown, hidden and disposed on
// the engine's side.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace GameCore {

class Hud : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Hud")
    GC_FACADE_WRAPPERS(Hud, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Hud, GameCore__Hud___Hud__80)

    /// A new engine HUD; owned.
    Hud() : Hud(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Hud__Hud__79()); }

    void DisplayStandingsGadget(bool show) { gamecore::Forward<void>(gamecore::engine::GameCore__Hud__DisplayStandingsGadget__81, Pointer(), show); }
    void OnEnterEngagable(uint32_t eventId) { gamecore::Forward<void>(gamecore::engine::GameCore__Hud__OnEnterEngagable__82, Pointer(), eventId); }
    void OnExitEngagable(uint32_t eventId) { gamecore::Forward<void>(gamecore::engine::GameCore__Hud__OnExitEngagable__83, Pointer(), eventId); }
    void EnableGadget(gamecore::NullableString name, bool enable) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Hud__EnableGadget__84, Pointer(), name, enable);
    }
    void DisposeGadget(gamecore::NullableString name) { gamecore::Forward<void>(gamecore::engine::GameCore__Hud__DisposeGadget__85, Pointer(), name); }
    /// The local player's persona id cut to its low 32 bits by the caller.
    void OnPerfectLaunchAcheived(int32_t persona) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Hud__OnPerfectLaunchAcheived__86, Pointer(), persona);
    }
    static void EnableMinimapTrackLayout(bool enable) { gamecore::Forward<void>(gamecore::engine::GameCore__Hud__EnableMinimapTrackLayout__87, enable); }
};

}  // namespace GameCore
