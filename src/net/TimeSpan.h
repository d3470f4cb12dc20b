#pragma once
// Interop.TimeSpan: the engine's time span, as hours, minutes, seconds and milliseconds
// components and a total in seconds. The records that show a time hand out spans they
// keep; the module writes durations into them with GameCore::TimeSpan::CopyTo.

#include <cstdint>

#include "net/ISerializable.h"

namespace Interop {

class TimeSpan : public ISerializable {
public:
    GC_CLASS_NAME("Interop.TimeSpan")
    GC_FACADE_WRAPPERS(TimeSpan, ISerializable)
    /// A new engine time span; owned.
    TimeSpan() : TimeSpan(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__TimeSpan__TimeSpan__542()); }
    GC_FACADE_RELEASE(TimeSpan, Interop__TimeSpan___TimeSpan__543)

    void Reset() { gamecore::engine::Interop__TimeSpan__Reset__544(Pointer()); }
    GC_FACADE_FIELD(int32_t, Milliseconds, Interop__TimeSpan__Milliseconds__546, Interop__TimeSpan__Milliseconds__545)
    GC_FACADE_FIELD(int32_t, Seconds, Interop__TimeSpan__Seconds__548, Interop__TimeSpan__Seconds__547)
    GC_FACADE_FIELD(int32_t, Minutes, Interop__TimeSpan__Minutes__550, Interop__TimeSpan__Minutes__549)
    GC_FACADE_FIELD(int32_t, Hours, Interop__TimeSpan__Hours__552, Interop__TimeSpan__Hours__551)
    GC_FACADE_FIELD(double, TotalSeconds, Interop__TimeSpan__TotalSeconds__554, Interop__TimeSpan__TotalSeconds__553)
};

}  // namespace Interop
