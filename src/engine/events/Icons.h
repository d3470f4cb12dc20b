#pragma once
// Map icons and HUD flashers: the engine's icon manager and its icons (made and destroyed
// through the manager, never released by the module), and the static flasher display that
// shows the flasher records the queue hands it and takes them down by id.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"
#include "types/Vector3.h"

namespace Interop {
class FrontendFlasher;
}

namespace GameCore {

class Icon : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Icon")
    GC_FACADE_WRAPPERS(Icon, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Icon, GameCore__Icon___Icon__89)

    /// A new engine icon for the facade (its pointer; null for null) and the value; owned.
    Icon(const std::shared_ptr<Vornic::ExposedCommonBase>& owner, int32_t value) : Icon(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Icon__Icon__88(owner ? owner->Pointer() : nullptr, value));
    }

    void Enable() { gamecore::Forward<void>(gamecore::engine::GameCore__Icon__Enable__90, Pointer()); }
    void Disable() { gamecore::Forward<void>(gamecore::engine::GameCore__Icon__Disable__91, Pointer()); }
};

class IconManager : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.IconManager")
    GC_FACADE_WRAPPERS(IconManager, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(IconManager, GameCore__IconManager__92)

    /// A new map icon at the position for the instance's collection key; unowned (it lives
    /// until Destroy); null when the engine makes none.
    std::shared_ptr<Icon> Create(const std::shared_ptr<Math::Vector3>& position, uint32_t collectionKey) {
        return gamecore::Unowned<Icon>(gamecore::engine::GameCore__IconManager__Create__93(Pointer(), position ? position->Pointer() : nullptr, collectionKey));
    }
    void Destroy(const std::shared_ptr<Icon>& icon) { gamecore::Forward<void>(gamecore::engine::GameCore__IconManager__Destroy__94, Pointer(), icon); }
};

class Flashers : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Flashers")
    GC_FACADE_WRAPPERS(Flashers, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Flashers, GameCore__Flashers__45)

    /// Hands the flasher record to the front end (its pointer; null for null).
    static void AddFlasher(const std::shared_ptr<Interop::FrontendFlasher>& flasher);
    /// Asks the front end to take down the flasher with the id (harmless for an unknown id).
    static void CancelFlasher(int32_t id) { gamecore::Forward<void>(gamecore::engine::GameCore__Flashers__CancelFlasher__47, id); }
};

}  // namespace GameCore

namespace Interop {

/// One HUD flasher record, filled by the flasher queue and handed to the front end.
class FrontendFlasher : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.FrontendFlasher")
    GC_FACADE_WRAPPERS(FrontendFlasher, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(FrontendFlasher, Interop__FrontendFlasher__812)

    /// A new engine record; owned.
    FrontendFlasher() : FrontendFlasher(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__FrontendFlasher__FrontendFlasher__813());
    }

    void SetMessage(gamecore::NullableString message) {
        gamecore::Forward<void>(gamecore::engine::Interop__FrontendFlasher__SetMessage__814, Pointer(), message);
    }
    void SetClipName(gamecore::NullableString clip) {
        gamecore::Forward<void>(gamecore::engine::Interop__FrontendFlasher__SetClipName__815, Pointer(), clip);
    }
    GC_FACADE_FIELD(int32_t, mId, Interop__FrontendFlasher__mId__817, Interop__FrontendFlasher__mId__816)
    GC_FACADE_FIELD(int32_t, vAlign, Interop__FrontendFlasher__vAlign__819, Interop__FrontendFlasher__vAlign__818)
    GC_FACADE_FIELD(int32_t, HeatLevel, Interop__FrontendFlasher__HeatLevel__821, Interop__FrontendFlasher__HeatLevel__820)
    GC_FACADE_FIELD(float, Timer, Interop__FrontendFlasher__Timer__823, Interop__FrontendFlasher__Timer__822)
};

}  // namespace Interop

inline void GameCore::Flashers::AddFlasher(const std::shared_ptr<Interop::FrontendFlasher>& flasher) {
    gamecore::Forward<void>(gamecore::engine::GameCore__Flashers__AddFlasher__46, flasher);
}
