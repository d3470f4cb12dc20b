// The method and type records of the rows in Core.inc, with the thunk of Release(System.Object).

#include "surface/Includes.h"
#include "surface/Surface.h"

namespace gamecore {

namespace {
/// Lets go of the object the host's last reference held. An event in progress that nothing
/// else holds is disposed first, while it is whole: its flow's tear-down works on it.
void LetGo(const ObjectPtr& object) {
    if (object.use_count() != 1) return;  // the module still holds it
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
        AtOutermostReturn([dropped = std::move(dropped)] { LetGo(dropped); }, endsEvent);
    }
};

}  // namespace gamecore

#define GC_FAMILY "surface/rows/Core.inc"
#include "surface/FamilyRecords.inc"
