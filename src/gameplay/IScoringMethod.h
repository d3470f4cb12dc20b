#pragma once
// The contracts of an event's scoring, routing and spectate methods. The event names the
// classes by type name in its record and builds them through the activator; the methods
// themselves live above this layer (scoring/) and know the event, the event knows only
// these interfaces.
//
// A scoring method holds no data of its own: what an entrant scores lives in its scoring
// state, and one method serves every entrant of its event.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Text.h"
#include "types/DriverSkill.h"
#include "types/Restriction.h"

namespace Interop {
class LivePacket;
class ArbitratedPacket;
}  // namespace Interop

namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event {
class Accolades;
}

namespace GameCore {

class EntrantInfo;
class Event;
class RoutePoint;
class RoutingState;
class ScoringState;
class XmlString;
namespace Arbitration {
class Packet;
}

using EntrantList = std::vector<std::shared_ptr<EntrantInfo>>;

class IScoringMethod {
public:
    GC_INTERFACE_NAME("GameCore.IScoringMethod")
    virtual ~IScoringMethod() = default;

    /// A new state of the method's mode for the entrant; never null.
    virtual std::shared_ptr<ScoringState> Prepare(const std::shared_ptr<EntrantInfo>& entrant) = 0;
    virtual void Launch(const std::shared_ptr<ScoringState>& state) = 0;
    virtual void Conclude(const std::shared_ptr<ScoringState>& state) = 0;
    /// One tick of the entrant's scoring; it does not write the rank.
    virtual void OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event, float elapsed) = 0;
    virtual void OnRoutingFinished(const std::shared_ptr<EntrantInfo>& entrant) = 0;
    /// Reorders the event's own list in place, best first, adding and removing nothing.
    virtual void Sort(EntrantList& entrants) = 0;

    /// The live packet the event keeps for every live request; may be null.
    virtual std::shared_ptr<Interop::LivePacket> CreateLivePacket() = 0;
    virtual void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<Event>& event) = 0;
    virtual void Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) = 0;
    virtual std::shared_ptr<Interop::ArbitratedPacket> CreateArbitratedPacket() = 0;
    virtual void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<Event>& event) = 0;
    virtual void Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) = 0;
    /// The name of the server's result document: a listener of that name is registered on
    /// the engine-side event for the event's life. Null or empty: none. Both calls of one
    /// event must give the same name.
    virtual gamecore::NullableString get_ArbitratedPacketName() = 0;

    /// The local player's record for the server; null sends nothing.
    virtual std::shared_ptr<Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<EntrantInfo>& entrant) = 0;
    /// Applies the server's verdict to the entrants; its accolades, or null.
    virtual std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> Arbitrated(
        const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) = 0;

    /// The entrant is the local player's, or null when the event has none.
    virtual bool IsDriverSkillActive(DriverSkill skill, const std::shared_ptr<EntrantInfo>& entrant,
                                     const std::shared_ptr<Event>& event) = 0;
    virtual bool IsPowerupRestricted(PowerUps::Restriction restriction, const std::shared_ptr<EntrantInfo>& entrant,
                                     const std::shared_ptr<Event>& event) = 0;
};

/// How an entrant moves along the event's route. One method serves every entrant of its
/// event; each entrant's progress lives in its own routing state.
class IRoutingMethod {
public:
    GC_INTERFACE_NAME("GameCore.IRoutingMethod")
    virtual ~IRoutingMethod() = default;

    /// A new state of the method's own class, already advanced to the first point.
    virtual std::shared_ptr<RoutingState> Prepare(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant) = 0;
    /// Null: an entry of the current target counts. A point: it counts only when that very
    /// point is the state's previous target.
    virtual std::shared_ptr<RoutePoint> GetExpectedPreviousTarget(const std::shared_ptr<Event>& event,
                                                                  const std::shared_ptr<RoutingState>& state) = 0;
    /// Advances the state past its current target and returns the same state.
    virtual std::shared_ptr<RoutingState> HitTrigger(const std::shared_ptr<Event>& event, const std::shared_ptr<EntrantInfo>& entrant,
                                                     const std::shared_ptr<RoutingState>& state) = 0;
};

/// Whom a player who waits to respawn watches.
class ISpectateMethod {
public:
    GC_INTERFACE_NAME("GameCore.ISpectateMethod")
    virtual ~ISpectateMethod() = default;

    /// Forgets the target, so that the next UpdateTarget chooses afresh.
    virtual void ClearTarget() = 0;
    /// The entrant watched now; null before the first choice and after ClearTarget.
    [[nodiscard]] virtual const std::shared_ptr<EntrantInfo>& get_Target() const = 0;
    /// Keeps or chooses the target; the world id of its vehicle.
    virtual uint32_t UpdateTarget(const std::shared_ptr<Event>& event) = 0;
};

}  // namespace GameCore
