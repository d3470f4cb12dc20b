/*
 * Wraps the engine's result records in typed classes, so that results are written through setters
 * on the engine object behind Pointer(). Route, team escape and pursuit each pair a packet type
 * with a line type, and the packet's CreateEntrantArbitratedPacket hands out the line. WriteCommon
 * fills what the lines share; the mode's own fields are set one by one after that.
 */
#pragma once
// The final results: a packet per event mode with one line per entrant. The packet bases
// carry the event time-out and the virtual Reset; the line base carries the driver's
// identity, place, finish reason and time, the flags, and the vehicle and power-up records.

#include <cstdint>
#include <memory>

#include "net/ISerializable.h"
#include "net/Record.h"
#include "net/ResultDetails.h"
#include "net/TimeSpan.h"
#include "types/FinishReason.h"

namespace Interop {

// Base of the three mode lines. TimeDiff is declared here but is not among the Values, so
// WriteCommon leaves it alone and a caller that needs it must set it separately.
class EntrantArbitratedPacket : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.EntrantArbitratedPacket")
    GC_FACADE_WRAPPERS(EntrantArbitratedPacket, Vornic::ExposedCommonBase)
    EntrantArbitratedPacket() : EntrantArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        // The delegated constructor has finished by now; this call gives the wrapper its new
        // engine object, which it owns.
        AdoptPointer(gamecore::engine::Interop__EntrantArbitratedPacket__EntrantArbitratedPacket__716());
    }
    // Counterpart of the creation call above. Each wrapper type names its own pair of engine
    // functions, so a new line or packet type needs both, not those of its base.
    GC_FACADE_RELEASE(EntrantArbitratedPacket, Interop__EntrantArbitratedPacket___EntrantArbitratedPacket__717)

    GC_NET_NAME(SetPersonaName, Interop__EntrantArbitratedPacket__SetPersonaName__718)
    GC_NET_TEXT(SetMotto, Interop__EntrantArbitratedPacket__SetMotto__719)
    GC_NET_HELD(PowerupUsage, CreatePowerup, Interop__EntrantArbitratedPacket__CreatePowerup__720)
    GC_NET_HELD(VehicleInfo, GetVehicleInfo, Interop__EntrantArbitratedPacket__GetVehicleInfo__721)
    GC_FACADE_FIELD(int64_t, PersonaId, Interop__EntrantArbitratedPacket__PersonaId__723, Interop__EntrantArbitratedPacket__PersonaId__722)
    GC_FACADE_FIELD(uint32_t, IconIndex, Interop__EntrantArbitratedPacket__IconIndex__725, Interop__EntrantArbitratedPacket__IconIndex__724)
    GC_FACADE_FIELD(uint32_t, Level, Interop__EntrantArbitratedPacket__Level__727, Interop__EntrantArbitratedPacket__Level__726)
    GC_FACADE_FIELD(uint32_t, Rank, Interop__EntrantArbitratedPacket__Rank__729, Interop__EntrantArbitratedPacket__Rank__728)
    GC_FACADE_FIELD(GameCore::FinishReason, FinishReason, Interop__EntrantArbitratedPacket__FinishReason__731,
                    Interop__EntrantArbitratedPacket__FinishReason__730)
    GC_FACADE_FIELD(float, EventDuration, Interop__EntrantArbitratedPacket__EventDuration__733, Interop__EntrantArbitratedPacket__EventDuration__732)
    GC_FACADE_FIELD(float, TimeDiff, Interop__EntrantArbitratedPacket__TimeDiff__735, Interop__EntrantArbitratedPacket__TimeDiff__734)
    GC_FACADE_FIELD(bool, IsLocal, Interop__EntrantArbitratedPacket__IsLocal__737, Interop__EntrantArbitratedPacket__IsLocal__736)
    GC_FACADE_FIELD(bool, HasArbitrated, Interop__EntrantArbitratedPacket__HasArbitrated__739, Interop__EntrantArbitratedPacket__HasArbitrated__738)

    struct Values {
        // WriteCommon writes each of these members without asking whether it was filled in. One
        // that is left out therefore overwrites the line with its default: a forgotten level
        // arrives as 0.
        int64_t personaId = 0;
        gamecore::NullableString personaName;
        gamecore::NullableString motto;  // a driver without one: null crosses as the empty text
        bool hasArbitrated = false;
        // Stays at the unknown reason until the caller supplies one; hasArbitrated is a separate
        // flag, and neither is derived from the other.
        GameCore::FinishReason finishReason = GameCore::FinishReason::kReason_Unknown;
        uint32_t rank = 0, level = 0, iconIndex = 0;
        bool isLocal = false;
        // Passed to set_EventDuration without conversion, so 83.5 is written as 83.5. A caller
        // that holds milliseconds must divide by 1000 first.
        float eventDurationSeconds = 0;
    };
    /// The values every mode's line carries, in the line's order: persona id, name, motto,
    /// arbitration flag, finish reason, rank, level, icon, local flag, event duration. The
    /// power-ups and the vehicle record follow, from the engine and the driver.
    void WriteCommon(const Values& v) {
        set_PersonaId(v.personaId);
        SetPersonaName(v.personaName);
        // Only the motto is replaced when it is null; the persona name above is passed on as it
        // stands.
        SetMotto(v.motto ? v.motto : gamecore::NullableString(std::string()));
        set_HasArbitrated(v.hasArbitrated);
        set_FinishReason(v.finishReason);
        set_Rank(v.rank);
        set_Level(v.level);
        set_IconIndex(v.iconIndex);
        set_IsLocal(v.isLocal);
        set_EventDuration(v.eventDurationSeconds);
    }
};

// Base of the three mode packets. Reset is virtual so that a caller holding a mode packet through
// this type still reaches that mode's engine function. Creating a line is not offered here,
// because the line type differs by mode; that needs the concrete packet.
class ArbitratedPacket : public ISerializable {
public:
    GC_CLASS_NAME("Interop.ArbitratedPacket")
    GC_FACADE_WRAPPERS(ArbitratedPacket, ISerializable)
    ArbitratedPacket() : ArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__ArbitratedPacket__ArbitratedPacket__740());
    }
    GC_FACADE_RELEASE(ArbitratedPacket, Interop__ArbitratedPacket___ArbitratedPacket__741)

    virtual void Reset() { gamecore::engine::Interop__ArbitratedPacket__Reset__742(Pointer()); }
    // The time-out belongs to the whole packet, not to a line. No mode packet declares its own, so
    // all three use this one.
    GC_NET_HELD(TimeSpan, GetEventTimeout, Interop__ArbitratedPacket__GetEventTimeout__743)
};

// Line of a route event. Top speed and best lap are not covered by WriteCommon and have to be set
// after it.
class RouteEntrantArbitratedPacket : public EntrantArbitratedPacket {
public:
    GC_CLASS_NAME("Interop.RouteEntrantArbitratedPacket")
    GC_FACADE_WRAPPERS(RouteEntrantArbitratedPacket, EntrantArbitratedPacket)
    RouteEntrantArbitratedPacket() : RouteEntrantArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        // Creates the route line rather than the plain base line, because the top speed and lap
        // functions below belong to this type. The inherited setters work on the same object.
        AdoptPointer(gamecore::engine::Interop__RouteEntrantArbitratedPacket__RouteEntrantArbitratedPacket__744());
    }
    GC_FACADE_RELEASE(RouteEntrantArbitratedPacket, Interop__RouteEntrantArbitratedPacket___RouteEntrantArbitratedPacket__745)

    GC_FACADE_FIELD(float, TopSpeed, Interop__RouteEntrantArbitratedPacket__TopSpeed__747, Interop__RouteEntrantArbitratedPacket__TopSpeed__746)
    GC_FACADE_FIELD(float, BestLapDuration, Interop__RouteEntrantArbitratedPacket__BestLapDuration__749,
                    Interop__RouteEntrantArbitratedPacket__BestLapDuration__748)
};

// Packet of a route event. The number of laps is stored once for the event, while each driver's
// best lap is on that driver's line.
class RouteArbitratedPacket : public ArbitratedPacket {
public:
    GC_CLASS_NAME("Interop.RouteArbitratedPacket")
    GC_FACADE_WRAPPERS(RouteArbitratedPacket, ArbitratedPacket)
    RouteArbitratedPacket() : RouteArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__RouteArbitratedPacket__RouteArbitratedPacket__750());
    }
    GC_FACADE_RELEASE(RouteArbitratedPacket, Interop__RouteArbitratedPacket___RouteArbitratedPacket__751)

    void Reset() override { gamecore::engine::Interop__RouteArbitratedPacket__Reset__752(Pointer()); }
    // Returns the route line type, so the caller can use both WriteCommon and the lap fields on it
    // without a cast.
    GC_NET_HELD(RouteEntrantArbitratedPacket, CreateEntrantArbitratedPacket, Interop__RouteArbitratedPacket__CreateEntrantArbitratedPacket__753)
    GC_FACADE_FIELD(int32_t, NumLaps, Interop__RouteArbitratedPacket__NumLaps__755, Interop__RouteArbitratedPacket__NumLaps__754)
};

// Line of a team escape. It adds only the driver's remaining distance and strikes; the police
// figures of this mode are on the packet.
class TeamEscapeEntrantArbitratedPacket : public EntrantArbitratedPacket {
public:
    GC_CLASS_NAME("Interop.TeamEscapeEntrantArbitratedPacket")
    GC_FACADE_WRAPPERS(TeamEscapeEntrantArbitratedPacket, EntrantArbitratedPacket)
    TeamEscapeEntrantArbitratedPacket() : TeamEscapeEntrantArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__TeamEscapeEntrantArbitratedPacket__TeamEscapeEntrantArbitratedPacket__756());
    }
    GC_FACADE_RELEASE(TeamEscapeEntrantArbitratedPacket, Interop__TeamEscapeEntrantArbitratedPacket___TeamEscapeEntrantArbitratedPacket__757)

    GC_FACADE_FIELD(float, DistanceToFinish, Interop__TeamEscapeEntrantArbitratedPacket__DistanceToFinish__759,
                    Interop__TeamEscapeEntrantArbitratedPacket__DistanceToFinish__758)
    GC_FACADE_FIELD(int32_t, Strikes, Interop__TeamEscapeEntrantArbitratedPacket__Strikes__761,
                    Interop__TeamEscapeEntrantArbitratedPacket__Strikes__760)
};

// Packet of a team escape, carrying the figures of the event as a whole. Strikes and EventDuration
// also exist on the line, but they go through different engine functions: setting one does not set
// the other, and nothing here adds up the lines. WriteCommon fills only the line's duration, so
// the packet's needs its own call.
class TeamEscapeArbitratedPacket : public ArbitratedPacket {
public:
    GC_CLASS_NAME("Interop.TeamEscapeArbitratedPacket")
    GC_FACADE_WRAPPERS(TeamEscapeArbitratedPacket, ArbitratedPacket)
    TeamEscapeArbitratedPacket() : TeamEscapeArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__TeamEscapeArbitratedPacket__TeamEscapeArbitratedPacket__762());
    }
    // Releases through the team escape function, matching the creation call above.
    GC_FACADE_RELEASE(TeamEscapeArbitratedPacket, Interop__TeamEscapeArbitratedPacket___TeamEscapeArbitratedPacket__763)

    void Reset() override { gamecore::engine::Interop__TeamEscapeArbitratedPacket__Reset__764(Pointer()); }
    // Hands out the line on which the driver's own strikes are written, as opposed to the packet's
    // Strikes below.
    GC_NET_HELD(TeamEscapeEntrantArbitratedPacket, CreateEntrantArbitratedPacket,
                Interop__TeamEscapeArbitratedPacket__CreateEntrantArbitratedPacket__765)
    GC_FACADE_FIELD(int32_t, Strikes, Interop__TeamEscapeArbitratedPacket__Strikes__767, Interop__TeamEscapeArbitratedPacket__Strikes__766)
    GC_FACADE_FIELD(int32_t, MaxStrikes, Interop__TeamEscapeArbitratedPacket__MaxStrikes__769, Interop__TeamEscapeArbitratedPacket__MaxStrikes__768)
    GC_FACADE_FIELD(int32_t, CostToState, Interop__TeamEscapeArbitratedPacket__CostToState__771, Interop__TeamEscapeArbitratedPacket__CostToState__770)
    GC_FACADE_FIELD(int32_t, CopsTagged, Interop__TeamEscapeArbitratedPacket__CopsTagged__773, Interop__TeamEscapeArbitratedPacket__CopsTagged__772)
    GC_FACADE_FIELD(int32_t, CopsDeployed, Interop__TeamEscapeArbitratedPacket__CopsDeployed__775, Interop__TeamEscapeArbitratedPacket__CopsDeployed__774)
    GC_FACADE_FIELD(int32_t, RoadBlocksDodged, Interop__TeamEscapeArbitratedPacket__RoadBlocksDodged__777,
                    Interop__TeamEscapeArbitratedPacket__RoadBlocksDodged__776)
    GC_FACADE_FIELD(float, EventDuration, Interop__TeamEscapeArbitratedPacket__EventDuration__779, Interop__TeamEscapeArbitratedPacket__EventDuration__778)
};

// Line of a pursuit. Unlike team escape, this mode keeps its police figures, such as cops
// deployed, cost to state and road blocks dodged, on the line and not on the packet. Code that
// fills both modes must therefore write these to different objects.
class PursuitEntrantArbitratedPacket : public EntrantArbitratedPacket {
public:
    GC_CLASS_NAME("Interop.PursuitEntrantArbitratedPacket")
    GC_FACADE_WRAPPERS(PursuitEntrantArbitratedPacket, EntrantArbitratedPacket)
    PursuitEntrantArbitratedPacket() : PursuitEntrantArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        // The pursuit fields below need an object of this type, so the base line's creation
        // function would not do here.
        AdoptPointer(gamecore::engine::Interop__PursuitEntrantArbitratedPacket__PursuitEntrantArbitratedPacket__780());
    }
    GC_FACADE_RELEASE(PursuitEntrantArbitratedPacket, Interop__PursuitEntrantArbitratedPacket___PursuitEntrantArbitratedPacket__781)

    GC_FACADE_FIELD(int32_t, CopsDeployed, Interop__PursuitEntrantArbitratedPacket__CopsDeployed__783,
                    Interop__PursuitEntrantArbitratedPacket__CopsDeployed__782)
    GC_FACADE_FIELD(int32_t, CopsDisabled, Interop__PursuitEntrantArbitratedPacket__CopsDisabled__785,
                    Interop__PursuitEntrantArbitratedPacket__CopsDisabled__784)
    GC_FACADE_FIELD(int32_t, CopsRammed, Interop__PursuitEntrantArbitratedPacket__CopsRammed__787, Interop__PursuitEntrantArbitratedPacket__CopsRammed__786)
    GC_FACADE_FIELD(int32_t, CostToState, Interop__PursuitEntrantArbitratedPacket__CostToState__789,
                    Interop__PursuitEntrantArbitratedPacket__CostToState__788)
    GC_FACADE_FIELD(float, Heat, Interop__PursuitEntrantArbitratedPacket__Heat__791, Interop__PursuitEntrantArbitratedPacket__Heat__790)
    GC_FACADE_FIELD(int32_t, Infractions, Interop__PursuitEntrantArbitratedPacket__Infractions__793,
                    Interop__PursuitEntrantArbitratedPacket__Infractions__792)
    GC_FACADE_FIELD(float, LongestJumpDuration, Interop__PursuitEntrantArbitratedPacket__LongestJumpDuration__795,
                    Interop__PursuitEntrantArbitratedPacket__LongestJumpDuration__794)
    GC_FACADE_FIELD(int32_t, RoadBlocksDodged, Interop__PursuitEntrantArbitratedPacket__RoadBlocksDodged__797,
                    Interop__PursuitEntrantArbitratedPacket__RoadBlocksDodged__796)
    GC_FACADE_FIELD(int32_t, SpikeStripsDodged, Interop__PursuitEntrantArbitratedPacket__SpikeStripsDodged__799,
                    Interop__PursuitEntrantArbitratedPacket__SpikeStripsDodged__798)
    GC_FACADE_FIELD(float, TopSpeed, Interop__PursuitEntrantArbitratedPacket__TopSpeed__801, Interop__PursuitEntrantArbitratedPacket__TopSpeed__800)
};

// Packet of a pursuit. Beyond the common packet it has only its line, reached in two ways:
// CreateEntrantArbitratedPacket and the Entrant field. It has no counters of its own, so the
// pursuit's figures go on the line.
class PursuitArbitratedPacket : public ArbitratedPacket {
public:
    GC_CLASS_NAME("Interop.PursuitArbitratedPacket")
    GC_FACADE_WRAPPERS(PursuitArbitratedPacket, ArbitratedPacket)
    PursuitArbitratedPacket() : PursuitArbitratedPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__PursuitArbitratedPacket__PursuitArbitratedPacket__802());
    }
    GC_FACADE_RELEASE(PursuitArbitratedPacket, Interop__PursuitArbitratedPacket___PursuitArbitratedPacket__803)

    void Reset() override { gamecore::engine::Interop__PursuitArbitratedPacket__Reset__804(Pointer()); }
    // Use this to obtain the line to fill in. Reading Entrant gives a separate copy, so changes
    // made to that copy do not reach the packet's line by themselves.
    GC_NET_HELD(PursuitEntrantArbitratedPacket, CreateEntrantArbitratedPacket,
                Interop__PursuitArbitratedPacket__CreateEntrantArbitratedPacket__805)
    /// The packet's one line, as a new engine copy that this wrapper owns.
    GC_FACADE_RECORD_FIELD(PursuitEntrantArbitratedPacket, Entrant, Interop__PursuitArbitratedPacket__Entrant__807,
                           Interop__PursuitArbitratedPacket__Entrant__806)
};

}  // namespace Interop
