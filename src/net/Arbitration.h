#pragma once
// The arbitration record: one entrant's result, handed to the engine-side event for the
// game server. Write-only: every value lives in the engine object and the module never
// reads one back. The base carries what every mode shares; the three subclasses add the
// values of a pursuit, a route race and a team escape.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "net/Record.h"
#include "gameplay/FinishReason.h"

/// The outcome of the perfect-start attempt; 0xFFFFFFFF when no attempt was made.
enum class PerfectStart : uint32_t {
    kPerfectStart_Fail = 0,
    kPerfectStart_Success = 1,
    kPerfectStart_Unlearned = 2,
};

namespace gamecore::surface {
template <>
struct EnumName<PerfectStart> {
    static constexpr const char kFullName[] = "PerfectStart";
};
}  // namespace gamecore::surface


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
    GC_NET_SETTER(::PerfectStart, PerfectStart, GameCore__Arbitration__RoutePacket__PerfectStart__509)

    /// A best lap held as an unsigned millisecond count, as the record carries it: exact
    /// up to 16,777,216 ms, rounded to the nearest single above.
    static float BestLapMilliseconds(uint32_t milliseconds) {
        return static_cast<float>(static_cast<double>(milliseconds));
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
    GC_NET_SETTER(::PerfectStart, PerfectStart, GameCore__Arbitration__TeamEscapePacket__PerfectStart__516)
    GC_NET_SETTER(int32_t, Strikes, GameCore__Arbitration__TeamEscapePacket__Strikes__517)
};

}  // namespace GameCore::Arbitration
