// The method and type records of the rows in Core.inc, with the thunk of Release(System.Object).

#include "surface/Includes.h"
#include "surface/Surface.h"

namespace gamecore {

namespace {
/// Lets go of the object the host's last reference held. An event in progress that nothing
/// else holds is disposed first, while it is whole: its flow's tear-down works on it. Held
/// back (`held`), it is looked at once more after the other calls held back with it: a later
/// one may hold the event as its target, and lets go of it only once carried out.
void LetGo(const ObjectPtr& object, bool held) {
    if (object.use_count() != 1) {  // the module still holds it, or a call held back after this one
        if (held && As<GameCore::Event>(object) != nullptr)
            HoldBackUntilOutermostReturn([object] { LetGo(object, false); }, object.get());
        return;
    }
    if (std::shared_ptr<GameCore::Event> event = As<GameCore::Event>(object)) event->Dispose();
}
}  // namespace

/// "Release(System.Object)": gives one host reference back. The host's last reference given
/// back from inside an engine call holds its object until the module's outermost entry
/// returns (core/HostEntries.h).
struct ObjectReleaseThunk : surface::ThunkDefaults {
    using Sig = surface::Signature<"Release", std::shared_ptr<Object>>;
    static constexpr uint32_t kFlags = GC_METHOD_STATIC;
    static constexpr const char* kTypeName = Object::kFullName;
    static void Run(void* handle) {
        ObjectPtr dropped = State().handles.Release(handle);
        if (dropped == nullptr) return;
        const Object* endsEvent = As<GameCore::Event>(dropped) != nullptr ? dropped.get() : nullptr;  // LetGo disposes it
        if (InNestedHostEntry()) HoldBackUntilOutermostReturn([dropped = std::move(dropped)] { LetGo(dropped, true); }, endsEvent);
        else LetGo(dropped, false);
    }
};

}  // namespace gamecore

#define GC_FAMILY "surface/rows/Core.inc"
#include "surface/FamilyRecords.inc"
