#pragma once
// Interop.TimingOutPacket: the time left before the running event times out, in a time
// span that the engine keeps with the packet.

#include <memory>

#include "net/ISerializable.h"
#include "net/Record.h"
#include "net/TimeSpan.h"

namespace Interop {

class TimingOutPacket : public ISerializable {
public:
    GC_CLASS_NAME("Interop.TimingOutPacket")
    GC_FACADE_WRAPPERS(TimingOutPacket, ISerializable)
    /// A new engine packet; owned.
    TimingOutPacket() : TimingOutPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__TimingOutPacket__TimingOutPacket__677());
    }
    GC_FACADE_RELEASE(TimingOutPacket, Interop__TimingOutPacket___TimingOutPacket__678)

    GC_NET_HELD(TimeSpan, GetTimeLeft, Interop__TimingOutPacket__GetTimeLeft__679)
};

}  // namespace Interop
