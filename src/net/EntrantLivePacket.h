/*
 * Wraps the engine's standings lines so that the module can fill them in. The base class offers
 * the shared setters and two functions that write all five shared values from one Values struct,
 * differing only in order. The subclasses inherit these and add the accessors of their mode, which
 * a caller uses one by one. Each class names its own engine functions for creation and release, so
 * these must be kept as a matching pair.
 */
#pragma once
// The lines of the live standings: Interop.EntrantLivePacket carries what every mode
// shows (name, persona id, rank, finish reason, local flag); the mode lines add their own.
// Lines are made by their live packet and belong to it; the module wraps them unowned.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "core/Text.h"
#include "net/Record.h"
#include "net/TimeSpan.h"
#include "types/FinishReason.h"


namespace Interop {

class EntrantLivePacket : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.EntrantLivePacket")
    GC_FACADE_WRAPPERS(EntrantLivePacket, Vornic::ExposedCommonBase)
    /// A new engine line; owned.
    EntrantLivePacket() : EntrantLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        // The tagged constructor is given no engine object, so it has to be supplied here before a
        // setter is used.
        AdoptPointer(gamecore::engine::Interop__EntrantLivePacket__EntrantLivePacket__590());
    }
    GC_FACADE_RELEASE(EntrantLivePacket, Interop__EntrantLivePacket___EntrantLivePacket__591)

    GC_NET_NAME(SetPersonaName, Interop__EntrantLivePacket__SetPersonaName__592)
    GC_FACADE_FIELD(int64_t, PersonaId, Interop__EntrantLivePacket__PersonaId__594, Interop__EntrantLivePacket__PersonaId__593)
    GC_FACADE_FIELD(uint32_t, Rank, Interop__EntrantLivePacket__Rank__596, Interop__EntrantLivePacket__Rank__595)
    GC_FACADE_FIELD(GameCore::FinishReason, FinishReason, Interop__EntrantLivePacket__FinishReason__598,
                    Interop__EntrantLivePacket__FinishReason__597)
    GC_FACADE_FIELD(bool, IsLocal, Interop__EntrantLivePacket__IsLocal__600, Interop__EntrantLivePacket__IsLocal__599)

    struct Values {
        // Null, not empty, until a caller sets a name; the writers pass it on as it stands.
        gamecore::NullableString personaName;
        int64_t personaId = 0;
        GameCore::FinishReason finishReason = GameCore::FinishReason::kReason_Unknown;
        uint32_t rank = 0;
        bool isLocal = false;
    };
    /// The shared values of a line in the route and null order: name, persona id, finish
    /// reason, rank, local flag.
    void WriteCommon(const Values& v) {
        // All five values go out on every call, with no test for defaults: a Values with only the
        // name set still writes persona id 0, rank 0 and kReason_Unknown.
        SetPersonaName(v.personaName);
        set_PersonaId(v.personaId);
        set_FinishReason(v.finishReason);
        set_Rank(v.rank);
        set_IsLocal(v.isLocal);
    }
    /// The same values in the team-escape order: persona id before the name.
    void WriteCommonPersonaFirst(const Values& v) {
        // Only the first two calls are swapped against WriteCommon. A shared value added later
        // belongs in both functions, or lines written by one of them will lack it.
        set_PersonaId(v.personaId);
        SetPersonaName(v.personaName);
        set_FinishReason(v.finishReason);
        set_Rank(v.rank);
        set_IsLocal(v.isLocal);
    }
};

// Adds the values of a route race. The two lap times are reached as TimeSpan objects through
// getters, while percentage and lap are plain fields of the line.
class RouteEntrantLivePacket : public EntrantLivePacket {
public:
    GC_CLASS_NAME("Interop.RouteEntrantLivePacket")
    GC_FACADE_WRAPPERS(RouteEntrantLivePacket, EntrantLivePacket)
    RouteEntrantLivePacket() : RouteEntrantLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        // Each subclass calls its own engine constructor, since its accessors need an object of
        // that type.
        AdoptPointer(gamecore::engine::Interop__RouteEntrantLivePacket__RouteEntrantLivePacket__604());
    }
    GC_FACADE_RELEASE(RouteEntrantLivePacket, Interop__RouteEntrantLivePacket___RouteEntrantLivePacket__605)

    GC_NET_HELD(TimeSpan, GetBestLapTime, Interop__RouteEntrantLivePacket__GetBestLapTime__606)
    GC_NET_HELD(TimeSpan, GetLapTime, Interop__RouteEntrantLivePacket__GetLapTime__607)
    GC_FACADE_FIELD(float, Percentage, Interop__RouteEntrantLivePacket__Percentage__609, Interop__RouteEntrantLivePacket__Percentage__608)
    GC_FACADE_FIELD(int32_t, Lap, Interop__RouteEntrantLivePacket__Lap__611, Interop__RouteEntrantLivePacket__Lap__610)
};

// Adds two signed counts that no writer here covers: after WriteCommon a caller still has to set
// both.
class PursuitEntrantLivePacket : public EntrantLivePacket {
public:
    GC_CLASS_NAME("Interop.PursuitEntrantLivePacket")
    GC_FACADE_WRAPPERS(PursuitEntrantLivePacket, EntrantLivePacket)
    PursuitEntrantLivePacket() : PursuitEntrantLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__PursuitEntrantLivePacket__PursuitEntrantLivePacket__618());
    }
    GC_FACADE_RELEASE(PursuitEntrantLivePacket, Interop__PursuitEntrantLivePacket___PursuitEntrantLivePacket__619)

    GC_FACADE_FIELD(int32_t, CopsDisabled, Interop__PursuitEntrantLivePacket__CopsDisabled__621,
                    Interop__PursuitEntrantLivePacket__CopsDisabled__620)
    GC_FACADE_FIELD(int32_t, RhinosDisabled, Interop__PursuitEntrantLivePacket__RhinosDisabled__623,
                    Interop__PursuitEntrantLivePacket__RhinosDisabled__622)
};

// Adds the distance twice, as a number and as a text, through separate engine functions. Nothing
// in this class derives one from the other, so a caller has to keep them in step.
// WriteCommonPersonaFirst is the writer with this mode's order.
class TeamEscapeEntrantLivePacket : public EntrantLivePacket {
public:
    GC_CLASS_NAME("Interop.TeamEscapeEntrantLivePacket")
    GC_FACADE_WRAPPERS(TeamEscapeEntrantLivePacket, EntrantLivePacket)
    TeamEscapeEntrantLivePacket() : TeamEscapeEntrantLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__TeamEscapeEntrantLivePacket__TeamEscapeEntrantLivePacket__628());
    }
    GC_FACADE_RELEASE(TeamEscapeEntrantLivePacket, Interop__TeamEscapeEntrantLivePacket___TeamEscapeEntrantLivePacket__629)

    GC_NET_TEXT(SetDistanceToFinishString, Interop__TeamEscapeEntrantLivePacket__SetDistanceToFinishString__630)
    GC_FACADE_FIELD(float, DistanceToFinish, Interop__TeamEscapeEntrantLivePacket__DistanceToFinish__632,
                    Interop__TeamEscapeEntrantLivePacket__DistanceToFinish__631)
};

// Adds no values of its own, so WriteCommon alone fills it completely.
class NullEntrantLivePacket : public EntrantLivePacket {
public:
    GC_CLASS_NAME("Interop.NullEntrantLivePacket")
    GC_FACADE_WRAPPERS(NullEntrantLivePacket, EntrantLivePacket)
    NullEntrantLivePacket() : NullEntrantLivePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__NullEntrantLivePacket__NullEntrantLivePacket__644());
    }
    GC_FACADE_RELEASE(NullEntrantLivePacket, Interop__NullEntrantLivePacket___NullEntrantLivePacket__645)
};

}  // namespace Interop
