/*
 * Wraps the engine objects that hold the standings during an event, and lets a caller clear them
 * and ask for entrant lines. Code that holds only a LivePacket can call Reset and reach the
 * concrete class's engine function, but it can't add lines: CreateEntrantLivePacket is declared in
 * the derived classes alone, each with its own line type. Lines come back as unowned wrappers, so
 * they mustn't be used after the packet is released.
 */
#pragma once
// The live standings packets: one per scoring method, each making its own mode's lines.
// Reset is the one virtual operation; each class's override calls only its own engine
// reset.

#include <cstdint>
#include <memory>

#include "net/EntrantLivePacket.h"
#include "net/ISerializable.h"
#include "net/Record.h"
#include "net/TimeSpan.h"

namespace Interop {

// Reset is the only operation the scoring methods share. A derived class without an override would
// clear through this class's engine function.
class LivePacket : public ISerializable {
public:
    GC_CLASS_NAME("Interop.LivePacket")
    GC_FACADE_WRAPPERS(LivePacket, ISerializable)
    /// A new engine packet; owned.
    LivePacket() : LivePacket(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__LivePacket__LivePacket__601()); }
    GC_FACADE_RELEASE(LivePacket, Interop__LivePacket___LivePacket__602)

    virtual void Reset() { gamecore::engine::Interop__LivePacket__Reset__603(Pointer()); }
};

class RouteLivePacket : public LivePacket {
public:
    GC_CLASS_NAME("Interop.RouteLivePacket")
    GC_FACADE_WRAPPERS(RouteLivePacket, LivePacket)
    RouteLivePacket() : RouteLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        // The object comes from the route packet's own engine constructor, because the route
        // packet's reset and release functions are later called on this same pointer.
        AdoptPointer(gamecore::engine::Interop__RouteLivePacket__RouteLivePacket__612());
    }
    GC_FACADE_RELEASE(RouteLivePacket, Interop__RouteLivePacket___RouteLivePacket__613)

    void Reset() override { gamecore::engine::Interop__RouteLivePacket__Reset__614(Pointer()); }
    // Each call asks the engine again, since nothing is cached here. A null from the engine comes
    // back as a null pointer, to be checked before the line is filled.
    GC_NET_HELD(RouteEntrantLivePacket, CreateEntrantLivePacket, Interop__RouteLivePacket__CreateEntrantLivePacket__615)
    GC_FACADE_FIELD(int32_t, NumLaps, Interop__RouteLivePacket__NumLaps__617, Interop__RouteLivePacket__NumLaps__616)
};

// Adds no field of its own, so what is specific to a pursuit goes into its
// PursuitEntrantLivePacket lines.
class PursuitLivePacket : public LivePacket {
public:
    GC_CLASS_NAME("Interop.PursuitLivePacket")
    GC_FACADE_WRAPPERS(PursuitLivePacket, LivePacket)
    PursuitLivePacket() : PursuitLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__PursuitLivePacket__PursuitLivePacket__624());
    }
    GC_FACADE_RELEASE(PursuitLivePacket, Interop__PursuitLivePacket___PursuitLivePacket__625)

    void Reset() override { gamecore::engine::Interop__PursuitLivePacket__Reset__626(Pointer()); }
    GC_NET_HELD(PursuitEntrantLivePacket, CreateEntrantLivePacket, Interop__PursuitLivePacket__CreateEntrantLivePacket__627)
};

// Besides its lines, this packet has one timer for the whole event. GetEventTimer gives the span
// the engine keeps, so the time is written into that span and no new TimeSpan is assigned.
// IsTimerUrgent isn't worked out from the timer here; the caller sets it separately.
class TeamEscapeLivePacket : public LivePacket {
public:
    GC_CLASS_NAME("Interop.TeamEscapeLivePacket")
    GC_FACADE_WRAPPERS(TeamEscapeLivePacket, LivePacket)
    TeamEscapeLivePacket() : TeamEscapeLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__TeamEscapeLivePacket__TeamEscapeLivePacket__633());
    }
    GC_FACADE_RELEASE(TeamEscapeLivePacket, Interop__TeamEscapeLivePacket___TeamEscapeLivePacket__634)

    void Reset() override { gamecore::engine::Interop__TeamEscapeLivePacket__Reset__635(Pointer()); }
    GC_NET_HELD(TeamEscapeEntrantLivePacket, CreateEntrantLivePacket, Interop__TeamEscapeLivePacket__CreateEntrantLivePacket__636)
    GC_NET_HELD(TimeSpan, GetEventTimer, Interop__TeamEscapeLivePacket__GetEventTimer__637)
    GC_FACADE_FIELD(int32_t, NumBusts, Interop__TeamEscapeLivePacket__NumBusts__639, Interop__TeamEscapeLivePacket__NumBusts__638)
    GC_FACADE_FIELD(int32_t, MaxStrikes, Interop__TeamEscapeLivePacket__MaxStrikes__641, Interop__TeamEscapeLivePacket__MaxStrikes__640)
    GC_FACADE_FIELD(bool, IsTimerUrgent, Interop__TeamEscapeLivePacket__IsTimerUrgent__643, Interop__TeamEscapeLivePacket__IsTimerUrgent__642)
};

// Follows the same steps as the other packets, with a line type of its own, so code that clears
// through LivePacket needs no special case for it.
class NullLivePacket : public LivePacket {
public:
    GC_CLASS_NAME("Interop.NullLivePacket")
    GC_FACADE_WRAPPERS(NullLivePacket, LivePacket)
    NullLivePacket() : NullLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__NullLivePacket__NullLivePacket__646());
    }
    GC_FACADE_RELEASE(NullLivePacket, Interop__NullLivePacket___NullLivePacket__647)

    void Reset() override { gamecore::engine::Interop__NullLivePacket__Reset__648(Pointer()); }
    GC_NET_HELD(NullEntrantLivePacket, CreateEntrantLivePacket, Interop__NullLivePacket__CreateEntrantLivePacket__649)
};

}  // namespace Interop
