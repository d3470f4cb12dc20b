#pragma once
// GameCore.Event: the event in progress, from the game flow's entering of an event until
// its flow has completed. It gathers what the event's flow, the entrant graphs, the
// scoring, routing and spectate methods and the host share about the event: its record
// in the attribute database, the engine-side event, the entrants, the route, the points
// of interest, the track layout, the objective monitor and the standings packets.
//
// Lifetime: Create builds it (Ready has then been called on the engine-side event, and the
// scoring method's arbitration listener is registered); Run starts its flow; when the flow
// completes, Completed is raised once and its handler disposes the event. Whoever calls
// Create owns the event; the flow and the engine-side event only refer to it. The event holds
// the engine-side event and the engine's objective monitor from Create until its disposal has
// given both back: another event created meanwhile is refused (Create). A flow that
// faults is stopped (whatever still runs in it is cancelled, so an entrant runner gives its
// barrier names back) and the event completes all the same, so that the game goes back to
// free roam. Dispose may come at any time and more than once. One that comes while the flow
// still runs ends the event as a completed one ends: the flow is stopped (its entrants
// released), the set-up it had not taken down yet is taken down (the engine-side event
// cleaned up), then the event is disposed, and last Completed is raised, once, so that the
// step that runs the event goes on. A Dispose from inside the Completed raise takes effect
// once the raise has returned, so that every handler of the raise sees the event whole.
//
// An event with many entrants fills the workflow's free lists of contexts and bookmarks far
// beyond what free roam uses: its release asks for them to be given back to the heap at the
// end of the engine's frame (Engine::Update), once its flow, graphs and elements are gone.
//
// Settings are read from the record at every request; nothing is cached. Host calls that
// find the event without what they need (an unknown persona, a disposed event) answer
// false, 0 or nothing with one trace line. The driver-skill and power-up questions are the
// scoring method's to answer, also for an event without a local entrant.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/EventArgs.h"
#include "core/Ledger.h"
#include "core/Object.h"
#include "core/TimeSpan.h"
#include "gameplay/IScoringMethod.h"
#include "types/ConnectionSupport.h"
#include "types/DriverSkill.h"
#include "types/FinishReason.h"
#include "types/Restriction.h"
#include "core/Delegate.h"

namespace Interop {
class Accolades;
class ArbitratedPacket;
class ICallback;
class LivePacket;
}  // namespace Interop

namespace GameCore {

class InternalEvent;
class Manager;
class Opponent;
class PointOfInterest;
class RoutePoint;
class TrackLayout;
class Vehicle;
class ObjectiveMonitor;
namespace Data {
class Collection;
}
namespace Workflow {
class Mode;
class WorkflowInstance;
}  // namespace Workflow

class EventCompletedArgs : public gamecore::EventArgs {
public:
    GC_CLASS_NAME("GameCore.EventCompletedArgs")
    explicit EventCompletedArgs(std::shared_ptr<GameCore::Event> event) : event(std::move(event)) {}
    [[nodiscard]] const std::shared_ptr<GameCore::Event>& get_Event() const { return event; }

private:
    std::shared_ptr<GameCore::Event> event;
};

class Event final : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Event")

    using CompletedHandlers = gamecore::Handlers<const std::shared_ptr<Event>&, const std::shared_ptr<EventCompletedArgs>&>;
    using PausedHandlers = gamecore::Handlers<const std::shared_ptr<Event>&, const std::shared_ptr<gamecore::EventArgs>&>;

    // Attributes of the event record.
    static constexpr uint32_t kEventId = 0xcda0569d;
    static constexpr uint32_t kHostValue = 0x4e93c4e8;  // handed to the host, not used here
    static constexpr int32_t kMaxEntrants = 8;

    /// Builds the event of the record with the event key (loaded at once when it is not yet)
    /// over the engine-side event of the manager. Before anything is handed to the engine it
    /// checks that there is an engine-side event, that the record names a flow class and a
    /// scoring method that the activator builds, and that it names a layout record; when
    /// one is missing it throws the invalid-operation error, nothing is registered, and an
    /// engine-side event it was handed is disposed, never readied.
    /// The engine hands out one current event, which one event at a time holds, with the
    /// engine's objective monitor, from its creation until its disposal has given both back:
    /// while another event holds them (it is being created or runs, its disposal waits for
    /// the call under way to return, or is under way), Create throws the invalid-operation
    /// error naming that event before it makes any engine call.
    static std::shared_ptr<Event> Create(const std::shared_ptr<Manager>& manager, int64_t eventSessionId, uint32_t eventKey,
                                         ConnectionSupport connection);
    /// Create with the manager of the engine object (for the host, which holds no manager).
    static std::shared_ptr<Event> CreateForEngine(int64_t eventSessionId, uint32_t eventKey, ConnectionSupport connection);
    /// Use Create; the event is constructed in two steps because it hands itself to the
    /// engine-side event as it is built.
    Event() = default;
    /// An event whose last owner lets go of it without Dispose is disposed here (its flow
    /// stopped, the engine told), unless the module itself is being torn down.
    ~Event() override;

    // ---- construction and lifetime ----
    /// Starts the flow's workflow instance (once).
    void Run();
    /// A handler the event keeps alive until it is removed.
    template <auto Method, typename C>
    void add_Completed(std::shared_ptr<C> handler) {
        Completed.Add<Method>(std::move(handler));
    }
    /// A handler held by address: its object removes it before it goes.
    template <auto Method, typename C>
    void add_Completed(C* handler) {
        Completed.AddUnowned<Method>(handler);
    }
    template <auto Method, typename C>
    void remove_Completed(const C* handler) {
        Completed.Remove<Method>(handler);
    }
    template <auto Method, typename C>
    void add_Paused(std::shared_ptr<C> handler) {
        Paused.Add<Method>(std::move(handler));
    }
    template <auto Method, typename C>
    void add_Paused(C* handler) {
        Paused.AddUnowned<Method>(handler);
    }
    template <auto Method, typename C>
    void remove_Paused(const C* handler) {
        Paused.Remove<Method>(handler);
    }
    /// Tells the engine-side event that the event was launched.
    void Launched();
    /// Hands the local player's arbitration record to the engine-side event for the server.
    bool Arbitrate(const std::shared_ptr<Arbitration::Packet>& packet);
    void CreateArbitratedPacket();
    void ClearArbitratedPacket() { arbitratedPacket = nullptr; }
    /// The engine-side event's clean-up.
    void Cleanup();
    /// The engine-side event's handle, as a give-back of it names it (null when the event
    /// has none).
    [[nodiscard]] const void* get_EngineEventHandle() const;
    /// Stops a flow still running and takes down what its set-up left up, unregisters the
    /// listener, disposes the engine-side event, drops the methods, the live packet and the
    /// objective monitor, empties the entrant list and disposes the scoring states it held;
    /// then, for a flow it stopped, raises Completed. Idempotent. Called during the
    /// Completed raise, it waits until the raise has returned.
    void Dispose();
    [[nodiscard]] bool get_IsDisposed() const { return disposed; }
    /// Whether an event that holds an engine-side event is ending: its disposal is under
    /// way, or asked for and waiting for the call under way to return.
    static bool EngineEventBeingGivenBack();
    /// The event in progress: the one that holds the engine's current event, from its
    /// creation until its disposal has given that back; null when none does.
    static std::shared_ptr<Event> InProgress();
    /// The driver with the persona id as the game knows it now: the opponent of an entrant
    /// of the event in progress (the driver that event took, whatever registry the engine
    /// serves meanwhile), else the one of the registry the engine serves; null when neither
    /// has one. Crossings, flashers and resets look drivers up here, so that a race ends on
    /// the drivers it took, and outside an event a driver is found as the engine serves it.
    static std::shared_ptr<Opponent> FindDriver(int64_t personaId);

    // ---- state, queries and adjustments ----
    [[nodiscard]] const std::shared_ptr<Data::Collection>& get_Attributes() const { return attributes; }
    [[nodiscard]] const std::shared_ptr<Data::Collection>& get_LayoutCollection() const { return layoutCollection; }
    [[nodiscard]] std::shared_ptr<Manager> get_Manager() const { return manager.lock(); }
    [[nodiscard]] const std::shared_ptr<TrackLayout>& get_TrackLayout() const { return trackLayout; }
    /// A copy of the entrants, in order. The live list is never handed out: asking an
    /// entrant its persona or id is an engine call, inside which a frame the host runs may add
    /// an entrant; a walk goes over this copy, or by index holding each (EntrantAt, reading
    /// get_EntrantCount at every step).
    [[nodiscard]] EntrantList get_Entrants() const { return entrants; }
    [[nodiscard]] size_t get_EntrantCount() const { return entrants.size(); }
    /// The entrant at the index, held; null past the end.
    [[nodiscard]] std::shared_ptr<EntrantInfo> EntrantAt(size_t index) const { return index < entrants.size() ? entrants[index] : nullptr; }
    /// The live lists themselves: a walk over either goes by index, each point held, reading
    /// the length at every step.
    std::vector<std::shared_ptr<RoutePoint>>& get_Route() { return route; }
    std::vector<std::shared_ptr<PointOfInterest>>& get_PointsOfInterest() { return pointsOfInterest; }
    [[nodiscard]] const std::shared_ptr<IScoringMethod>& get_ScoringMethod() const { return scoringMethod; }
    [[nodiscard]] const std::shared_ptr<IRoutingMethod>& get_RoutingMethod() const { return routingMethod; }
    [[nodiscard]] const std::shared_ptr<ObjectiveMonitor>& get_ObjectiveMonitor() const { return objectiveMonitor; }
    /// The event's own ledger (core/Ledger.h): what its flow's set-up takes of the world
    /// outside the module for the event (the loading screen it puts up, the drivers the grid
    /// prepares), recorded with its undo by the step that takes it. An entrant's graph takes
    /// over what is its entrant's as its body is built; what is left when the entrants'
    /// runner ends, or when the flow ends before, is given back then.
    [[nodiscard]] const std::shared_ptr<gamecore::Ledger>& get_Ledger() const { return ledger; }
    [[nodiscard]] int32_t get_MaxEntrants() const { return maxEntrants; }
    uint32_t get_MinTier();
    uint32_t get_MaxTier();
    /// The record's lap count plus the laps added (wrapping in 32 bits).
    int32_t get_LapCount();
    /// The record's strike limit plus the adjustment (wrapping in 32 bits).
    int32_t get_StrikeLimit();
    [[nodiscard]] bool get_SuddenDeath() const { return suddenDeath; }
    void set_SuddenDeath(bool value) { suddenDeath = value; }
    /// Adds to the lap count, negative values included, as the race can run it: once an
    /// entrant has finished the race (its routing finished), or when the count would fall below
    /// the laps an entrant has begun, the count stays (the laps the results give are the laps
    /// raced), and the call traces why.
    void AddLaps(int32_t laps);
    /// Sets the adjustment so that the strike limit is 0.
    void ResetStrikeLimit();
    /// Appends a new entrant record for the opponent (a null opponent is the argument-null
    /// error: a record without a driver would break every later lookup). A driver is an
    /// entrant once: an opponent over the engine driver of an entrant already (whatever adds
    /// it: the host, the opponents step, the grid padding) adds nothing, and the call traces it.
    void AddEntrant(const std::shared_ptr<Opponent>& opponent);
    /// Appends the point to the route (a null point is the argument-null error: the routing
    /// methods read every point of the route).
    void AddRoutePoint(const std::shared_ptr<RoutePoint>& point);
    /// Puts the entrants in rank order with the scoring method's Sort, then numbers their
    /// ranks 1, 2, ... in list order, stopping at the first entrant without a scoring state;
    /// the number of entrants ranked. 0, with a trace, once the event is disposed.
    size_t RankEntrants();
    /// The first entrant whose persona id is the id, or null.
    std::shared_ptr<EntrantInfo> FindEntrantByPersonaId(int64_t personaId);
    /// The squared horizontal distance between the layout's start location and the vehicle.
    float GetDistanceFromStart(const std::shared_ptr<Vehicle>& vehicle);

    // ---- host notices and rule queries ----
    void OnEventTimingOut(const std::shared_ptr<XmlString>& notice);
    void OnEventTimedOut(const std::shared_ptr<XmlString>& notice);
    void OnPaused();
    void SetFinishReason(int64_t personaId, FinishReason reason);
    bool IsDriverSkillActive(DriverSkill skill);
    bool IsPowerupRestricted(PowerUps::Restriction restriction);
    /// Gives every entrant without a finish reason kReason_Aborted.
    void Abort();
    std::shared_ptr<EntrantInfo> FindEntrantByOpponent(const std::shared_ptr<Opponent>& opponent);
    /// The local player's entrant: the first entrant whose driver is a local player (the
    /// player the event took, whatever registry the engine serves meanwhile), or null.
    std::shared_ptr<EntrantInfo> LocalEntrant();
    [[nodiscard]] int64_t get_EventSessionId() const { return eventSessionId; }
    uint32_t get_CollectionKey();
    uint32_t get_EventId();
    uint32_t GetAttribute0x4e93c4e8();
    [[nodiscard]] ConnectionSupport get_ConnectionSupport() const { return connectionSupport; }
    [[nodiscard]] const std::shared_ptr<ISpectateMethod>& get_SpectateMethod() const { return spectateMethod; }

    // ---- standings, verdicts, accolades and the time-out ----
    /// Live standings: the live packet reset and filled (event fields, then one line per
    /// ranked entrant in rank order), handed to the callback. No packet (pursuit events, a
    /// disposed event) or no callback: no answer, with a trace. A request made while that
    /// packet is being filled or handed over (the host asked again from inside one of the
    /// fill's engine calls) is filled the same way in a packet of its own.
    void SendLivePacket(const std::shared_ptr<Interop::ICallback>& callback);
    /// The final results the same way, from the final results packet, which exists only
    /// while the local player's post-event screen is open.
    void SendArbitratedPacket(const std::shared_ptr<Interop::ICallback>& callback);
    /// The server's verdict: applied to the entrants by the scoring method; its accolades,
    /// when it yields some, become the accolades record. Ignored, with a trace, once disposed.
    void OnArbitrated(const std::shared_ptr<XmlString>& verdict);
    /// A new accolades record from the verdict's accolades, in place of the previous one.
    void SetAccolades(const Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades& contract);
    /// The accolades record of the last verdict that carried accolades; null before.
    [[nodiscard]] const std::shared_ptr<Interop::Accolades>& get_Accolades() const { return accolades; }
    /// Marks every entrant's scoring state arbitrated.
    void MarkAllArbitrated();
    void RequestAccolades(const std::shared_ptr<Interop::ICallback>& callback);
    /// Answers a pending accolades request with the accolades, or with a new empty record
    /// while there are none.
    void RespondAccolades();
    /// Answers with the time left of the server's time-out; no answer while none runs.
    void SendTimingOut(const std::shared_ptr<Interop::ICallback>& callback);
    /// The time-out's length less the simulation time since its notice, never below 0.
    gamecore::TimeSpan GetTimeOutRemaining();

private:
    /// What Create checked and built before the engine hears of the event.
    struct Parts {
        std::shared_ptr<Workflow::Mode> flow;
        std::shared_ptr<IScoringMethod> scoringMethod;
    };
    static Parts ResolveParts(Data::Collection& record, uint32_t eventKey);
    /// Makes this event the holder of the engine's event and objective monitor; the
    /// invalid-operation error while another event holds them. No engine call.
    void ClaimEngineEvent(uint32_t eventKey, int64_t sessionId);
    /// Lets go of the claim, when this event holds it.
    void GiveUpEngineEvent() noexcept;
    /// Whether the event's disposal waits for the call under way to return: made inside an
    /// engine call, by the host's entry, its last reference given back or the module, and
    /// held back; or made during the Completed raise.
    [[nodiscard]] bool DisposalWaits() const;
    /// How the holder stands, for the refusal of another event's creation.
    [[nodiscard]] const char* HoldingState() const;
    /// The construction steps, in order, from handing the event to its engine-side event
    /// (already the event's) to subscribing to the flow's completion.
    void Construct(int64_t sessionId, const std::shared_ptr<Manager>& world, std::shared_ptr<Data::Collection> record,
                   ConnectionSupport connection, Parts parts);
    void OnFlowCompleted(const std::shared_ptr<Workflow::WorkflowInstance>& instance);
    /// The flow failed: the event ends as if its flow had completed (its flow stopped first).
    void OnFlowFaulted(const std::shared_ptr<Workflow::WorkflowInstance>& instance);
    /// Takes the flow's instance and its handlers off the event; the instance, or null.
    std::shared_ptr<Workflow::WorkflowInstance> DetachFlow();
    void RaiseCompleted();
    /// The work of Dispose, once; also that of the destructor (`whole` false), where the
    /// flow's tear-down and the Completed raise, which need the event whole, are left out.
    void Release(bool whole);
    /// The event's id for a trace line, or 0 when its record cannot be read.
    uint32_t TracedEventId() noexcept;
    /// One step of the event's disposal: a failure is traced ("CS: Event <id>: <what>:
    /// <error>") and the disposal goes on.
    template <typename F>
    void DisposalStep(const char* what, F&& step) noexcept;
    /// Ends the Completed raise and carries out a Dispose asked for during it.
    void EndCompletedRaise();
    /// The scoring method; null, with a trace naming the operation, once disposed. The
    /// caller holds it for the length of its call: an engine call inside it may have the
    /// host dispose the event, which lets go of the method.
    std::shared_ptr<IScoringMethod> ScoringFor(const char* operation);
    /// A rule query of the scoring method for the local player's entrant (null while the
    /// event has none: the method's rules answer for that case); false, with a trace, once
    /// disposed.
    bool AskForLocalPlayer(const char* operation,
                           bool (*ask)(IScoringMethod&, const std::shared_ptr<EntrantInfo>&, const std::shared_ptr<Event>&, int32_t),
                           int32_t value);
    [[nodiscard]] uint32_t ReadUInt32(uint32_t key) const;
    /// True, with a trace naming the operation, once the event is disposed.
    [[nodiscard]] bool IgnoredOnceDisposed(const char* operation) const;
    /// Sorts the entrants with the scoring method and numbers their ranks from 1, stopping at
    /// the first entrant without a scoring state; `each` follows every numbered entrant. A
    /// ranking made while another is under way (from inside one of its engine calls) does
    /// not sort: it numbers the entrants in the order the one under way is walking.
    template <typename Each>
    size_t RankWith(IScoringMethod& method, Each each);
    /// The steps of a standings request on the packet.
    template <typename Packet>
    void SendStandings(const char* operation, const std::shared_ptr<Packet>& packet, bool& filling,
                       const std::shared_ptr<Interop::ICallback>& callback);

    int64_t eventSessionId = 0;
    std::weak_ptr<Manager> manager;                    // the engine's
    std::shared_ptr<Data::Collection> attributes;      // the event's record
    std::shared_ptr<Data::Collection> layoutCollection;
    ConnectionSupport connectionSupport = ConnectionSupport::kConnectionNone;
    std::shared_ptr<TrackLayout> trackLayout;
    std::shared_ptr<ObjectiveMonitor> objectiveMonitor;
    std::shared_ptr<IRoutingMethod> routingMethod;
    std::shared_ptr<IScoringMethod> scoringMethod;
    std::shared_ptr<ISpectateMethod> spectateMethod;
    std::shared_ptr<Workflow::WorkflowInstance> flowInstance;  // holds the flow; null once it completed
    EntrantList entrants;
    std::shared_ptr<gamecore::Ledger> ledger = std::make_shared<gamecore::Ledger>();  // see get_Ledger
    std::vector<std::shared_ptr<PointOfInterest>> pointsOfInterest;  // the points-of-interest manager's
    std::vector<std::shared_ptr<RoutePoint>> route;
    int32_t maxEntrants = kMaxEntrants;
    int32_t addedLaps = 0;
    int32_t strikeAdjustment = 0;
    bool suddenDeath = false;
    int64_t timeOutLength = 0;  // milliseconds of the server's time-out; 0: none
    int64_t timeOutStart = 0;   // simulation tick of its notice
    std::shared_ptr<Interop::LivePacket> livePacket;
    std::shared_ptr<Interop::ArbitratedPacket> arbitratedPacket;
    bool fillingLive = false;        // the live packet is being filled or handed over
    bool fillingArbitrated = false;  // the same for the final results packet
    uint32_t rankings = 0;           // rankings under way
    std::shared_ptr<Interop::Accolades> accolades;
    std::shared_ptr<InternalEvent> internalEvent;  // the engine's; never released
    std::shared_ptr<Interop::ICallback> pendingAccoladesCallback;
    bool disposed = false;
    bool raisingCompleted = false;   // inside the Completed raise
    bool disposeAfterRaise = false;  // Dispose was asked for during it
    PausedHandlers Paused;
    CompletedHandlers Completed;
};

}  // namespace GameCore
