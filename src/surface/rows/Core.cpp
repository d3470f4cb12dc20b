// The method and type records of the rows in Core.inc, with the thunk of Release(System.Object).

#include "surface/Includes.h"
#include "surface/Surface.h"

namespace gamecore {

/// "Release(System.Object)": gives one host reference back.
struct ObjectReleaseThunk {
    using Sig = surface::Signature<"Release", std::shared_ptr<Object>>;
    static constexpr uint32_t kFlags = GC_METHOD_STATIC;
    static void Call(void* handle) noexcept {
        surface::Guard<void>(Object::kFullName, Sig::kText.data(), [&] { State().handles.Release(handle); });
    }
};

}  // namespace gamecore

#define GC_FAMILY "surface/rows/Core.inc"
#include "surface/FamilyRecords.inc"
