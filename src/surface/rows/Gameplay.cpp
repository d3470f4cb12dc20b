// The method and type records of the rows in Gameplay.inc, with the thunk of the event's
// Dispose().

#include "surface/Includes.h"
#include "surface/Surface.h"

namespace gamecore::surface {

/// "Dispose()" of the event in progress as the host calls it. Made from inside an engine
/// call, it takes effect when the module's outermost entry returns (core/HostEntries.h):
/// the event's work under way (a fault's climb, a graph's release) ends on an event whole.
struct EventDisposeThunk {
    using Sig = Signature<"Dispose">;
    static constexpr uint32_t kFlags = 0;
    static void Call(void* self) noexcept {
        Guard<void>(GameCore::Event::kFullName, Sig::kText.data(), [&] {
            std::shared_ptr<GameCore::Event> event = Self<GameCore::Event>(self);
            if (!InNestedHostEntry()) return event->Dispose();
            HoldBackUntilOutermostReturn(std::move(event), [](const ObjectPtr& held) { static_cast<GameCore::Event&>(*held).Dispose(); });
        });
    }
};

}  // namespace gamecore::surface

#define GC_FAMILY "surface/rows/Gameplay.inc"
#include "surface/FamilyRecords.inc"
