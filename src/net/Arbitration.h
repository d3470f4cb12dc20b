#pragma once
// The arbitration record: one entrant's result, handed to the engine-side event for the
// game server. Write-only: every value lives in the engine object and the module never
// reads one back. The base carries what every mode shares; the three subclasses add the
// values of a pursuit, a route race and a team escape.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "net/Record.h"
#include "types/FinishReason.h"
#include "types/PerfectStart.h"

namespace GameCore::Arbitration {

class Packet : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Arbitration.Packet")
    GC_FACADE_WRAPPERS(Packet, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Packet, GameCore__Arbitration__Packet__485)

    GC_NET_SETTER(uint32_t, EventDurationInMilliseconds, GameCore__Arbitration__Packet__EventDurationInMilliseconds__486)
    GC_NET_SETTER(GameCore::FinishReason, FinishReason, GameCore__Arbitration__Packet__FinishReason__487)
    GC_NET_SETTER(int64_t, PersonaId, GameCore__Arbitration__Packet__PersonaId__488)
    GC_NET_SETTER(uint32_t, Rank, GameCore__Arbitration__Packet__Rank__489)

    /// The values every record carries, written in the record's order: PersonaId, Rank,
    /// EventDurationInMilliseconds, FinishReason.
    void WriteCommon(int64_t personaId, uint32_t rank, uint32_t eventDurationInMilliseconds, GameCore::FinishReason reason) {
        set_PersonaId(personaId);
        set_Rank(rank);
        set_EventDurationInMilliseconds(eventDurationInMilliseconds);
        set_FinishReason(reason);
    }
};

class PursuitPacket : public Packet {
public:
    GC_CLASS_NAME("GameCore.Arbitration.PursuitPacket")
    GC_FACADE_WRAPPERS(PursuitPacket, Packet)
    /// A new engine record; owned.
    PursuitPacket() : PursuitPacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Arbitration__PursuitPacket__PursuitPacket__491());
    }
    GC_FACADE_RELEASE(PursuitPacket, GameCore__Arbitration__PursuitPacket__490)

    GC_NET_SETTER(float, TopSpeed, GameCore__Arbitration__PursuitPacket__TopSpeed__492)
    GC_NET_SETTER(float, Heat, GameCore__Arbitration__PursuitPacket__Heat__493)
    GC_NET_SETTER(int32_t, CopsDeployed, GameCore__Arbitration__PursuitPacket__CopsDeployed__494)
    GC_NET_SETTER(int32_t, CopsDisabled, GameCore__Arbitration__PursuitPacket__CopsDisabled__495)
    GC_NET_SETTER(int32_t, CopsRammed, GameCore__Arbitration__PursuitPacket__CopsRammed__496)
    GC_NET_SETTER(int32_t, CostToState, GameCore__Arbitration__PursuitPacket__CostToState__497)
    GC_NET_SETTER(int32_t, Infractions, GameCore__Arbitration__PursuitPacket__Infractions__498)
    GC_NET_SETTER(int32_t, RoadBlocksDodged, GameCore__Arbitration__PursuitPacket__RoadBlocksDodged__499)
    GC_NET_SETTER(int32_t, SpikeStripsDodged, GameCore__Arbitration__PursuitPacket__SpikeStripsDodged__500)
    GC_NET_SETTER(float, LongestJumpDuration, GameCore__Arbitration__PursuitPacket__LongestJumpDuration__501)

    struct Values {
        float topSpeed = 0, longestJumpDuration = 0, heat = 0;
        int32_t copsDeployed = 0, copsDisabled = 0, copsRammed = 0, costToState = 0, infractions = 0, roadBlocksDodged = 0,
                spikeStripsDodged = 0;
    };
    /// A pursuit's own values in the record's order, after WriteCommon.
    void WritePursuit(const Values& v) {
        set_TopSpeed(v.topSpeed);
        set_LongestJumpDuration(v.longestJumpDuration);
        set_CopsDeployed(v.copsDeployed);
        set_CopsDisabled(v.copsDisabled);
        set_CopsRammed(v.copsRammed);
        set_CostToState(v.costToState);
        set_Heat(v.heat);
        set_Infractions(v.infractions);
        set_RoadBlocksDodged(v.roadBlocksDodged);
        set_SpikeStripsDodged(v.spikeStripsDodged);
    }
};

class RoutePacket : public Packet {
public:
    GC_CLASS_NAME("GameCore.Arbitration.RoutePacket")
    GC_FACADE_WRAPPERS(RoutePacket, Packet)
    /// A new engine record; owned.
    RoutePacket() : RoutePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Arbitration__RoutePacket__RoutePacket__503());
    }
    GC_FACADE_RELEASE(RoutePacket, GameCore__Arbitration__RoutePacket__502)

    GC_NET_SETTER(float, TopSpeed, GameCore__Arbitration__RoutePacket__TopSpeed__504)
    GC_NET_SETTER(float, BestLapDurationInMilliseconds, GameCore__Arbitration__RoutePacket__BestLapDurationInMilliseconds__505)
    GC_NET_SETTER(float, FractionCompleted, GameCore__Arbitration__RoutePacket__FractionCompleted__506)
    GC_NET_SETTER(float, LongestJumpDuration, GameCore__Arbitration__RoutePacket__LongestJumpDuration__507)
    GC_NET_SETTER(int32_t, NumberOfCollisions, GameCore__Arbitration__RoutePacket__NumberOfCollisions__508)
    GC_NET_SETTER(::Skills::PerfectStart, PerfectStart, GameCore__Arbitration__RoutePacket__PerfectStart__509)

    /// A best lap held as an unsigned millisecond count, as the record carries it: exact
    /// up to 16,777,216 ms, rounded to the nearest single above.
    static float BestLapMilliseconds(uint32_t milliseconds) {
        return static_cast<float>(static_cast<double>(milliseconds));
    }

    struct Values {
        float fractionCompleted = 0;
        uint32_t bestLapDurationInMilliseconds = 0;
        float topSpeed = 0, longestJumpDuration = 0;
        ::Skills::PerfectStart perfectStart = static_cast<::Skills::PerfectStart>(0xFFFFFFFFu);
        int32_t numberOfCollisions = 0;
    };
    /// A route race's own values in the record's order, after WriteCommon.
    void WriteRoute(const Values& v) {
        set_FractionCompleted(v.fractionCompleted);
        set_BestLapDurationInMilliseconds(BestLapMilliseconds(v.bestLapDurationInMilliseconds));
        set_TopSpeed(v.topSpeed);
        set_LongestJumpDuration(v.longestJumpDuration);
        set_PerfectStart(v.perfectStart);
        set_NumberOfCollisions(v.numberOfCollisions);
    }
};

class TeamEscapePacket : public Packet {
public:
    GC_CLASS_NAME("GameCore.Arbitration.TeamEscapePacket")
    GC_FACADE_WRAPPERS(TeamEscapePacket, Packet)
    /// A new engine record; owned.
    TeamEscapePacket() : TeamEscapePacket(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__Arbitration__TeamEscapePacket__TeamEscapePacket__511());
    }
    GC_FACADE_RELEASE(TeamEscapePacket, GameCore__Arbitration__TeamEscapePacket__510)

    GC_NET_SETTER(float, TopSpeed, GameCore__Arbitration__TeamEscapePacket__TopSpeed__512)
    GC_NET_SETTER(float, FractionCompleted, GameCore__Arbitration__TeamEscapePacket__FractionCompleted__513)
    GC_NET_SETTER(float, LongestJumpDuration, GameCore__Arbitration__TeamEscapePacket__LongestJumpDuration__514)
    GC_NET_SETTER(int32_t, NumberOfCollisions, GameCore__Arbitration__TeamEscapePacket__NumberOfCollisions__515)
    GC_NET_SETTER(::Skills::PerfectStart, PerfectStart, GameCore__Arbitration__TeamEscapePacket__PerfectStart__516)
    GC_NET_SETTER(int32_t, Strikes, GameCore__Arbitration__TeamEscapePacket__Strikes__517)

    struct Values {
        float fractionCompleted = 0, topSpeed = 0, longestJumpDuration = 0;
        ::Skills::PerfectStart perfectStart = static_cast<::Skills::PerfectStart>(0xFFFFFFFFu);
        int32_t numberOfCollisions = 0, strikes = 0;
    };
    /// A team escape's own values in the record's order, after WriteCommon.
    void WriteTeamEscape(const Values& v) {
        set_FractionCompleted(v.fractionCompleted);
        set_TopSpeed(v.topSpeed);
        set_LongestJumpDuration(v.longestJumpDuration);
        set_PerfectStart(v.perfectStart);
        set_NumberOfCollisions(v.numberOfCollisions);
        set_Strikes(v.strikes);
    }
};

}  // namespace GameCore::Arbitration
