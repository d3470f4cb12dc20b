#include "gameplay/Event.h"

#include <type_traits>

#include "bus/Activator.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "core/Errors.h"
#include "core/CoreState.h"
#include "core/HostEntries.h"
#include "core/Runtime.h"
#include "core/Trace.h"
#include "core/Wrapping.h"
#include "engine/events/Hud.h"
#include "engine/events/InternalEvent.h"
#include "engine/events/InternalManager.h"
#include "engine/events/InternalOpponent.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Conversions.h"
#include "engine/world/Gameplay.h"
#include "engine/world/Simulation.h"
#include "engine/world/TrackLayout.h"
#include "engine/world/Vehicle.h"
#include "gameplay/Engine.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/GameplayState.h"
#include "gameplay/Manager.h"
#include "gameplay/ObjectiveMonitor.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/RoutePoint.h"
#include "gameplay/RoutingState.h"
#include "gameplay/ScoringState.h"
#include "gameplay/TimeSpan.h"
#include "net/Accolades.h"
#include "net/ArbitratedPacket.h"
#include "net/Arbitration.h"
#include "net/Callbacks.h"
#include "net/LivePacket.h"
#include "net/Documents.h"
#include "net/TimingOutPacket.h"
#include "types/CoordSys.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"

namespace GameCore {

namespace {
constexpr const char kCountdownGadget[] = "RaceCountdownTimer";

bool Named(const gamecore::NullableString& name) { return name && !name->empty(); }
}  // namespace

// ---- construction and lifetime ----

std::shared_ptr<Event> Event::Create(const std::shared_ptr<Manager>& manager, int64_t eventSessionId, uint32_t eventKey,
                                     ConnectionSupport connection) {
    Manager& world = gamecore::Deref(manager.get(), "GameCore.Event.Create: world manager");
    // The engine hands out its one current event, with its one objective monitor, which
    // another of the module's events may still hold (it runs, or its disposal is under way
    // or waits): the refusal is decided from the module's own holder before any engine call,
    // so that the engine is asked for nothing and left as it was. The new event claims them
    // at once, so that a creation the host makes from inside one of its engine calls is
    // refused too; a creation that fails gives the claim up with the event.
    auto event = std::make_shared<Event>();
    event->ClaimEngineEvent(eventKey, eventSessionId);
    // The new event takes the engine's event, its objective monitor and the course of the
    // world: what an earlier event still waits to give back of them is made first.
    for (const gamecore::Taken taken : {gamecore::Taken::EngineEvent, gamecore::Taken::ObjectiveMonitor, gamecore::Taken::Course})
        gamecore::MakeWaitingFirst(gamecore::EngineThing{taken}, "a new event takes the engine's event and the course");
    auto record = std::make_shared<Data::Collection>(eventKey);
    InternalCollection& collection = gamecore::attrib::RecordOf(record->GetInternalCollection());
    if (!collection.IsValid()) collection.LoadSync();
    std::shared_ptr<InternalEvent> engineEvent = gamecore::Deref(world.get_InternalManager().get(), "engine-side manager").GetInternalEvent();
    if (engineEvent == nullptr)
        gamecore::Throw<gamecore::InvalidOperationError>("Event 0x{0:x8}: the engine gives no engine-side event", eventKey);
    // Handed over, the engine-side event is the new event's to give back: a creation that
    // fails from here on disposes it as the event goes, readied or not.
    event->internalEvent = engineEvent;
    Parts parts = ResolveParts(*record, eventKey);
    event->Construct(eventSessionId, manager, std::move(record), connection, std::move(parts));
    return event;
}

std::shared_ptr<Event> Event::CreateForEngine(int64_t eventSessionId, uint32_t eventKey, ConnectionSupport connection) {
    std::shared_ptr<Engine> engine = Engine::get_Instance();
    if (engine == nullptr) gamecore::Throw<gamecore::InvalidOperationError>("Event 0x{0:x8}: there is no engine object", eventKey);
    return Create(engine->get_Manager(), eventSessionId, eventKey, connection);
}

void Event::ClaimEngineEvent(uint32_t eventKey, int64_t sessionId) {
    // Refused while another event holds them, until its disposal has given the engine's
    // objective monitor back too: the engine's next event would come with a monitor that is
    // still being cleaned up.
    gamecore::GameplayState::EngineEventHolder& holder = gamecore::Gameplay().engineEventHolder;
    if (holder.event != nullptr)
        gamecore::Throw<gamecore::InvalidOperationError>(
            "Event 0x{0:x8}: event 0x{1:x8} of session {2} still holds the engine's event and objective monitor: it {3}; an "
            "event is created once the one before it has been disposed",
            eventKey, holder.eventKey, holder.sessionId, holder.event->HoldingState());
    holder = {this, eventKey, sessionId};
    ++gamecore::Gameplay().engineEventTurns;
}

void Event::GiveUpEngineEvent() noexcept {
    gamecore::GameplayState* state = gamecore::LayerState<gamecore::GameplayState>::current;
    if (state != nullptr && state->engineEventHolder.event == this) {
        state->engineEventHolder = {};
        ++state->engineEventTurns;
    }
}

bool Event::DisposalWaits() const { return disposeAfterRaise || gamecore::DisposalHeldBack(this); }

const char* Event::HoldingState() const {
    if (disposed) return "is being disposed";
    if (DisposalWaits()) return "is to be disposed once the call under way returns";
    return "has not been disposed";
}

bool Event::EngineEventBeingGivenBack() {
    const Event* holder = gamecore::Gameplay().engineEventHolder.event;
    return holder != nullptr && (holder->disposed || holder->DisposalWaits());
}

std::shared_ptr<Event> Event::InProgress() {
    const gamecore::GameplayState* state = gamecore::LayerState<gamecore::GameplayState>::current;
    const Event* holder = state != nullptr ? state->engineEventHolder.event : nullptr;
    if (holder == nullptr) return nullptr;
    // Null while the holder is being destroyed (it gives the claim up last).
    return std::static_pointer_cast<Event>(std::const_pointer_cast<gamecore::Object>(holder->weak_from_this().lock()));
}

std::shared_ptr<Opponent> Event::FindDriver(int64_t personaId) {
    if (const std::shared_ptr<Event> event = InProgress())
        if (const std::shared_ptr<EntrantInfo> entrant = event->FindEntrantByPersonaId(personaId)) return entrant->get_Opponent();
    const std::shared_ptr<Engine> engine = Engine::get_Instance();
    const std::shared_ptr<OpponentManager> registry = engine ? engine->get_OpponentManager() : nullptr;
    return registry ? registry->FindByPersonaId(personaId) : nullptr;
}

Event::Parts Event::ResolveParts(Data::Collection& record, uint32_t eventKey) {
    auto require = [&](uint32_t attribute, const char* what) {
        if (!record.Has(attribute))
            gamecore::Throw<gamecore::InvalidOperationError>("Event 0x{0:x8}: the record names no {1} (attribute 0x{2:x8})", eventKey, what,
                                                             attribute);
    };
    require(Attrib::Gen::gameplay::kMode, "flow class");
    require(Attrib::Gen::gameplay::kScoringMethod, "scoring method");
    require(Attrib::Gen::gameplay::kLayout, "layout record");
    Parts parts;
    const uint32_t flowKey = record.get_Mode()->GetKey();
    parts.flow = Activator::CreateInstance<Workflow::Mode>(flowKey);
    if (parts.flow == nullptr)
        gamecore::Throw<gamecore::InvalidOperationError>("Event 0x{0:x8}: no flow class is registered as 0x{1:x8}", eventKey, flowKey);
    const uint32_t scoringKey = record.get_ScoringMethod()->GetKey();
    parts.scoringMethod = Activator::CreateInstance<IScoringMethod>(scoringKey);
    if (parts.scoringMethod == nullptr)
        gamecore::Throw<gamecore::InvalidOperationError>("Event 0x{0:x8}: no scoring method is registered as 0x{1:x8}", eventKey,
                                                         scoringKey);
    return parts;
}

void Event::Construct(int64_t sessionId, const std::shared_ptr<Manager>& world, std::shared_ptr<Data::Collection> record,
                      ConnectionSupport connection, Parts parts) {
    auto self = SharedAs<Event>();
    internalEvent->Ready(self);
    eventSessionId = sessionId;
    manager = world;
    attributes = std::move(record);
    layoutCollection = std::make_shared<Data::Collection>(attributes->get_Layout());
    connectionSupport = connection;
    trackLayout = std::make_shared<TrackLayout>();
    objectiveMonitor = ObjectiveMonitor::Create(self);
    parts.flow->set_Event(self);
    scoringMethod = std::move(parts.scoringMethod);
    gamecore::NullableString packetName = scoringMethod->get_ArbitratedPacketName();
    if (Named(packetName)) internalEvent->RegisterArbitrationListener(packetName);
    if (attributes->Has(Attrib::Gen::gameplay::kSpectateMethod))
        spectateMethod = Activator::CreateInstance<ISpectateMethod>(attributes->get_SpectateMethod()->GetKey());
    livePacket = scoringMethod->CreateLivePacket();
    routingMethod = Activator::CreateInstance<IRoutingMethod>(attributes->get_RoutingMethod()->GetKey());
    flowInstance = Workflow::WorkflowInstance::Create(parts.flow);
    flowInstance->Completed.AddUnowned<&Event::OnFlowCompleted>(this);
    flowInstance->Faulted.AddUnowned<&Event::OnFlowFaulted>(this);
}

Event::~Event() {
    // The last owner let go of an event that was never disposed: it is disposed here, while
    // the module and its host are there to hear of it. During the module's own teardown the
    // host may be gone, and the event goes without a word to it.
    if (!disposed && internalEvent != nullptr && gamecore::HasModuleState() && !gamecore::HostGone()) {
        try {
            Release(false);
        } catch (const std::exception& error) {
            gamecore::Trace("CS: An event dropped without Dispose could not be disposed whole: {0}", gamecore::DescribeError(error));
        } catch (...) {
            gamecore::Trace("CS: An event dropped without Dispose could not be disposed whole: an unknown error");
        }
    }
    GiveUpEngineEvent();
    DetachFlow();
}

std::shared_ptr<Workflow::WorkflowInstance> Event::DetachFlow() {
    std::shared_ptr<Workflow::WorkflowInstance> instance = std::move(flowInstance);
    flowInstance = nullptr;
    if (instance != nullptr) {
        instance->Completed.Remove<&Event::OnFlowCompleted>(this);
        instance->Faulted.Remove<&Event::OnFlowFaulted>(this);
    }
    return instance;
}

void Event::Run() {
    if (flowInstance == nullptr) {
        gamecore::Trace("GameCore.Event.Run: the event has no flow to run (completed or disposed)");
        return;
    }
    flowInstance->Start();
}

void Event::OnFlowCompleted(const std::shared_ptr<Workflow::WorkflowInstance>& instance) {
    auto self = SharedAs<Event>();  // the Completed handler disposes the event and may drop its last owner
    if (instance != flowInstance) return;
    DetachFlow();
    RaiseCompleted();
}

void Event::OnFlowFaulted(const std::shared_ptr<Workflow::WorkflowInstance>& instance) {
    auto self = SharedAs<Event>();
    if (instance != flowInstance) return;
    // The id is read from the engine's records, which may fail as the flow's step did: the
    // event ends all the same.
    gamecore::Trace("CS: Event {0} ends: its flow faulted", TracedEventId());
    std::shared_ptr<Workflow::WorkflowInstance> flow = DetachFlow();
    try {
        flow->Stop();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Event {0}: its flow could not be stopped whole: {1}", TracedEventId(), gamecore::DescribeError(error));
    }
    RaiseCompleted();
}

void Event::RaiseCompleted() {
    if (Completed.Empty()) return;
    auto self = SharedAs<Event>();
    raisingCompleted = true;
    try {
        Completed.Raise(self, std::make_shared<EventCompletedArgs>(self));
    } catch (...) {
        EndCompletedRaise();
        throw;
    }
    EndCompletedRaise();
}

void Event::EndCompletedRaise() {
    raisingCompleted = false;
    if (!disposeAfterRaise) return;
    disposeAfterRaise = false;
    Dispose();
}

void Event::Launched() { internalEvent->Launched(eventSessionId); }

bool Event::Arbitrate(const std::shared_ptr<Arbitration::Packet>& packet) { return internalEvent->Arbitrate(eventSessionId, packet); }

void Event::CreateArbitratedPacket() {
    if (std::shared_ptr<IScoringMethod> method = ScoringFor("CreateArbitratedPacket")) arbitratedPacket = method->CreateArbitratedPacket();
}

void Event::Cleanup() { internalEvent->Cleanup(); }

const void* Event::get_EngineEventHandle() const { return internalEvent != nullptr ? internalEvent->Pointer() : nullptr; }

void Event::Dispose() {
    if (disposed) return;
    // Made from inside an engine call (by the host, or by the game flow in a frame the host
    // runs there), it waits for the host's outermost call to return: the work under way (a
    // loop over the route, a fault's climb, a graph's release) ends on an event whole.
    if (gamecore::InNestedHostEntry()) {
        gamecore::HoldBackUntilOutermostReturn([self = SharedAs<Event>()] { self->Dispose(); }, this);
        return;
    }
    if (raisingCompleted) {
        disposeAfterRaise = true;
        return;
    }
    auto self = SharedAs<Event>();  // the host may let go of the event from inside an engine call below
    Release(true);
}

uint32_t Event::TracedEventId() noexcept {
    try {
        return get_EventId();
    } catch (...) {
        return 0;  // the record cannot be read: the line goes out all the same
    }
}

template <typename F>
void Event::DisposalStep(const char* what, F&& step) noexcept {
    gamecore::EnterProtectedRegion();
    try {
        step();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Event {0}: {1}: {2}", TracedEventId(), what, gamecore::DescribeError(error));
    } catch (...) {
        gamecore::Trace("CS: Event {0}: {1}: an unknown error", TracedEventId(), what);
    }
}

void Event::Release(bool whole) {
    disposed = true;
    if (gamecore::GameplayState* state = gamecore::LayerState<gamecore::GameplayState>::current) state->trimPools = true;
    // Disposed before its flow completed: the flow stops first (its runner releases the
    // entrants), then takes down what its set-up left up, so that the engine-side event is
    // cleaned up before it is disposed; the flow's own completion never comes.
    const std::shared_ptr<Workflow::WorkflowInstance> instance = DetachFlow();
    const bool running = instance != nullptr && instance->get_IsRunning();  // not for a flow never run
    if (running) {
        gamecore::Trace("CS: Event {0} ends: it was disposed", TracedEventId());
        DisposalStep("its flow could not be stopped whole", [&] { instance->Stop(); });
        if (whole)
            if (const std::shared_ptr<Workflow::Mode> flow = gamecore::As<Workflow::Mode>(instance->get_Root()))
                DisposalStep("its flow's set-up could not be taken down", [&] { flow->Stopped(); });
    }
    // Each step of the event's own disposal is made whatever became of the others: a failure
    // is traced, the engine-side event is disposed and Completed raised all the same. A
    // construction that failed part-way leaves some of these null.
    DisposalStep("its arbitration listener could not be unregistered", [&] {
        gamecore::NullableString packetName = scoringMethod ? scoringMethod->get_ArbitratedPacketName() : gamecore::NullableString();
        if (Named(packetName)) internalEvent->UnRegisterArbitrationListener(packetName);
    });
    // A dispose that fails is tried again at each frame's end (an unregistration that failed is
    // not: the dispose ends whatever the engine-side event still had). What still waits to give
    // back to the engine-side event (its clean-up) is made before it, never after.
    DisposalStep("the engine-side event could not be disposed", [&] {
        if (internalEvent == nullptr) return;
        const gamecore::EngineThing engineEvent{gamecore::Taken::EngineEvent, internalEvent->Pointer()};
        gamecore::MakeWaitingFirst(engineEvent, "the engine-side event is disposed");
        try {
            internalEvent->Dispose();
        } catch (...) {
            gamecore::GiveBackLater(std::make_shared<gamecore::UndoCall>([held = internalEvent] { held->Dispose(); }, engineEvent), {},
                                    gamecore::Format("Event {0}: the engine-side event's dispose", TracedEventId()));
            throw;
        }
    });
    livePacket = nullptr;
    scoringMethod = nullptr;
    spectateMethod = nullptr;
    routingMethod = nullptr;
    if (std::shared_ptr<ObjectiveMonitor> monitor = std::move(objectiveMonitor))
        DisposalStep("its objective monitor could not be disposed", [&] { monitor->Dispose(); });
    objectiveMonitor = nullptr;
    // The engine's event and monitor are given back: a new event may take them.
    GiveUpEngineEvent();
    // What the entrants' scoring states still hold (a team-mate marker on the screen) goes
    // with the event; after the entrants' own clean-up there is nothing left to dispose.
    const EntrantList records = std::move(entrants);
    entrants.clear();
    for (const auto& entrant : records)
        if (const std::shared_ptr<ScoringState>& state = entrant->get_ScoringState())
            DisposalStep("an entrant's scoring state could not be disposed", [&] { state->Dispose(); });
    // The event has ended as a completed one ends: whoever runs it goes on.
    if (running && whole) DisposalStep("a handler of its completion failed", [&] { RaiseCompleted(); });
}

std::shared_ptr<IScoringMethod> Event::ScoringFor(const char* operation) {
    if (scoringMethod == nullptr) gamecore::Trace("GameCore.Event.{0}: the event has been disposed", operation);
    return scoringMethod;
}

// ---- state, queries and adjustments ----

uint32_t Event::ReadUInt32(uint32_t key) const { return gamecore::attrib::ReadUInt32(attributes->GetInternalCollection(), key); }

uint32_t Event::get_MinTier() { return attributes->get_MinTier(); }
uint32_t Event::get_MaxTier() { return attributes->get_MaxTier(); }
int32_t Event::get_LapCount() { return gamecore::WrapAdd(attributes->GetLapCountAttribute(), addedLaps); }
int32_t Event::get_StrikeLimit() { return gamecore::WrapAdd(attributes->get_StrikeLimit(), strikeAdjustment); }
void Event::AddLaps(int32_t laps) {
    // The lap count is what the results give, so laps are added only as the race can run them:
    // once an entrant has finished the race its laps are raced (laps added then would count in
    // the results, never on the track), and an entrant races at least the laps it has begun (a
    // count below them would end its race after more laps than the results give).
    std::shared_ptr<EntrantInfo> finished, furthest;
    int32_t begun = 0;
    for (size_t i = 0; i < entrants.size() && finished == nullptr; ++i) {
        const std::shared_ptr<RoutingState>& routing = entrants[i] ? entrants[i]->get_RoutingState() : nullptr;
        if (routing == nullptr) continue;
        if (routing->get_IsRoutingFinished()) {
            finished = entrants[i];
        } else if (routing->get_LapsBegun() > begun) {
            begun = routing->get_LapsBegun();
            furthest = entrants[i];
        }
    }
    const std::shared_ptr<Event> self = SharedAs<Event>();  // the engine may dispose the event from inside a call
    if (finished != nullptr) {
        const std::string name = finished->ToString();
        gamecore::Trace("GameCore.Event.AddLaps: {0} finished the race at {1} laps, the laps its results give; no lap is added once an entrant has finished",
                        name, get_LapCount());
        return;
    }
    const int32_t count = furthest != nullptr ? gamecore::WrapAdd(get_LapCount(), laps) : 0;
    if (furthest == nullptr || count >= begun) {
        addedLaps = gamecore::WrapAdd(addedLaps, laps);
        return;
    }
    const std::string name = furthest->ToString();
    gamecore::Trace("GameCore.Event.AddLaps: {0} is on lap {1}: {2} laps added would leave {3}, which its results would give while it races {1}; no lap is added",
                    name, begun, laps, count);
}
void Event::ResetStrikeLimit() { strikeAdjustment = gamecore::WrapNegate(attributes->get_StrikeLimit()); }

void Event::AddEntrant(const std::shared_ptr<Opponent>& opponent) {
    if (opponent == nullptr) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.Event.AddEntrant: the opponent is null");
    // The driver is the engine's: two opponents over one engine driver (a registry that took
    // it twice, or two registries) are one driver, which one entrant's graph takes and gives back.
    const void* driver = opponent->get_InternalOpponent()->Pointer();
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) {
        if (entrant->get_Opponent()->get_InternalOpponent()->Pointer() != driver) continue;
        const std::string name = opponent->ToString();
        gamecore::Trace("GameCore.Event.AddEntrant: {0} is an entrant of the event already; a driver is entered once", name);
        return;
    }
    entrants.push_back(std::make_shared<EntrantInfo>(opponent));
}

void Event::AddRoutePoint(const std::shared_ptr<RoutePoint>& point) {
    if (point == nullptr) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.Event.AddRoutePoint: the point is null");
    route.push_back(point);
}

template <typename Each>
size_t Event::RankWith(IScoringMethod& method, Each each) {
    // A fill reaches the engine, where the host may ask for standings again or run a frame
    // that ranks: only the outermost ranking sorts, so the list keeps the order it walks.
    struct UnderWay {
        uint32_t& rankings;
        ~UnderWay() { --rankings; }
    } underWay{++rankings};
    if (rankings == 1) method.Sort(entrants);
    const size_t count = entrants.size();
    size_t ranked = 0;
    // The list is read again at every step: a fill that reaches the engine cannot shrink it under us.
    for (; ranked < count && ranked < entrants.size(); ++ranked) {
        std::shared_ptr<EntrantInfo> entrant = entrants[ranked];
        const std::shared_ptr<ScoringState>& state = entrant->get_ScoringState();
        if (state == nullptr) break;
        state->set_Rank(static_cast<uint32_t>(ranked + 1));
        each(entrant);
    }
    return ranked;
}

size_t Event::RankEntrants() {
    const std::shared_ptr<IScoringMethod> method = ScoringFor("RankEntrants");
    if (method == nullptr) return 0;
    return RankWith(*method, [](const std::shared_ptr<EntrantInfo>&) {});
}

std::shared_ptr<EntrantInfo> Event::FindEntrantByPersonaId(int64_t personaId) {
    // Each entrant held, and the list read again at every step: the persona read reaches the
    // engine, where a host may dispose the event, which empties the list.
    for (size_t i = 0; i < entrants.size(); ++i) {
        std::shared_ptr<EntrantInfo> entrant = entrants[i];
        if (entrant->get_PersonaId() == personaId) return entrant;
    }
    return nullptr;
}

float Event::GetDistanceFromStart(const std::shared_ptr<Vehicle>& vehicle) {
    // Every scoring update comes here: the key, the start record and both positions are
    // facades in this frame, made and released in the order of their engine calls.
    const uint32_t startKey = layoutCollection->get_StartLocationLocal().GetCollectionKey();
    InternalCollection start = Data::Collection::FindOrMakeLocal(startKey);
    if (start.Owned()) start.Load();
    const Math::Vector3 s = Math::CoordSys::RenderToSimLocal(
        gamecore::attrib::ReadRecordLocal<Math::Vector3>(start, Attrib::Gen::gameplay::kPosition).Pointer());
    const UMath::Vector3 v = gamecore::Deref(vehicle.get(), "vehicle").GetPositionLocal();
    const float dz = s.get_z() - v.get_z();
    const float dx = s.get_x() - v.get_x();
    return dz * dz + dx * dx;
}

// ---- host notices and rule queries ----

std::shared_ptr<EntrantInfo> Event::LocalEntrant() {
    for (size_t i = 0; i < entrants.size(); ++i)  // no engine call: the list stays as it is
        if (gamecore::As<Opponents::LocalHumanOpponent>(entrants[i]->get_Opponent())) return entrants[i];
    return nullptr;
}

std::shared_ptr<EntrantInfo> Event::FindEntrantByOpponent(const std::shared_ptr<Opponent>& opponent) {
    if (opponent == nullptr) return nullptr;
    return FindEntrantByPersonaId(opponent->get_PersonaId());
}

bool Event::IgnoredOnceDisposed(const char* operation) const {
    if (!disposed) return false;
    gamecore::Trace("GameCore.Event.{0}: the event has been disposed; the notice is ignored", operation);
    return true;
}

void Event::OnEventTimingOut(const std::shared_ptr<XmlString>& notice) {
    if (IgnoredOnceDisposed("OnEventTimingOut")) return;
    std::shared_ptr<xsd2cpp::XSD2CPP::EventTimingOut> document;
    if (!xsd2cpp::XSD2CPP::ReadEventTimingOut(notice, document) || document->EventSessionId != eventSessionId) return;
    timeOutStart = Simulation::GetTick();
    timeOutLength = document->TimeInMilliseconds;
    std::shared_ptr<EntrantInfo> entrant = LocalEntrant();
    if (entrant == nullptr || entrant->get_ScoringState() == nullptr || entrant->get_ScoringState()->get_HasFinishReason()) return;
    auto local = gamecore::As<Opponents::LocalHumanOpponent>(entrant->get_Opponent());
    local->get_Hud()->EnableGadget(gamecore::NullableString(kCountdownGadget), true);
}

void Event::OnEventTimedOut(const std::shared_ptr<XmlString>& notice) {
    if (IgnoredOnceDisposed("OnEventTimedOut")) return;
    std::shared_ptr<xsd2cpp::XSD2CPP::EventTimedOut> document;
    if (!xsd2cpp::XSD2CPP::ReadEventTimedOut(notice, document) || document->EventSessionId != eventSessionId) return;
    std::make_shared<Messages::OnInterupt>()->Post(Ports::get_Gameplay());
}

void Event::OnPaused() {
    if (Paused.Empty()) return;
    Paused.Raise(SharedAs<Event>(), gamecore::EventArgs::Empty());
}

void Event::SetFinishReason(int64_t personaId, FinishReason reason) {
    std::shared_ptr<EntrantInfo> entrant = FindEntrantByPersonaId(personaId);
    if (entrant == nullptr || entrant->get_ScoringState() == nullptr) {
        gamecore::Trace("GameCore.Event.SetFinishReason: persona {0} is no prepared entrant of the event", personaId);
        return;
    }
    entrant->get_ScoringState()->set_FinishReason(reason);
}

bool Event::AskForLocalPlayer(const char* operation, bool (*ask)(IScoringMethod&, const std::shared_ptr<EntrantInfo>&,
                                                                 const std::shared_ptr<Event>&, int32_t), int32_t value) {
    const std::shared_ptr<IScoringMethod> method = ScoringFor(operation);
    if (method == nullptr) return false;
    // Without a local entrant the method is asked all the same: its rules answer for none.
    return ask(*method, LocalEntrant(), SharedAs<Event>(), value);
}

bool Event::IsDriverSkillActive(DriverSkill skill) {
    return AskForLocalPlayer(
        "IsDriverSkillActive",
        [](IScoringMethod& method, const std::shared_ptr<EntrantInfo>& local, const std::shared_ptr<Event>& self, int32_t value) {
            return method.IsDriverSkillActive(static_cast<DriverSkill>(value), local, self);
        },
        static_cast<int32_t>(skill));
}

bool Event::IsPowerupRestricted(PowerUps::Restriction restriction) {
    return AskForLocalPlayer(
        "IsPowerupRestricted",
        [](IScoringMethod& method, const std::shared_ptr<EntrantInfo>& local, const std::shared_ptr<Event>& self, int32_t value) {
            return method.IsPowerupRestricted(static_cast<PowerUps::Restriction>(value), local, self);
        },
        static_cast<int32_t>(restriction));
}

void Event::Abort() {
    const EntrantList snapshot = entrants;  // a finish handler may change the list
    for (const auto& entrant : snapshot) {
        const std::shared_ptr<ScoringState>& state = entrant->get_ScoringState();
        if (state != nullptr && !state->get_HasFinishReason()) state->set_FinishReason(FinishReason::kReason_Aborted);
    }
}

uint32_t Event::get_CollectionKey() { return attributes->GetCollection(); }
uint32_t Event::get_EventId() { return ReadUInt32(kEventId); }
uint32_t Event::GetAttribute0x4e93c4e8() { return ReadUInt32(kHostValue); }

// ---- standings, verdicts, accolades and the time-out ----

template <typename Packet>
void Event::SendStandings(const char* operation, const std::shared_ptr<Packet>& held, bool& filling,
                          const std::shared_ptr<Interop::ICallback>& callback) {
    const std::shared_ptr<IScoringMethod> method = ScoringFor(operation);
    if (method == nullptr) return;
    if (held == nullptr) {
        gamecore::Trace("GameCore.Event.{0}: the event has no packet to fill; no answer", operation);
        return;
    }
    if (callback == nullptr) {
        gamecore::Trace("GameCore.Event.{0}: no callback to answer", operation);
        return;
    }
    // The event's packet, kept for the request whatever the fills do. Every step reaches the
    // engine, where the host may ask again: a request made while the packet is being filled
    // or handed over gets a packet of its own, so neither answer holds the other's lines.
    std::shared_ptr<Packet> packet = held;
    const bool shared = !filling;
    if (!shared) {
        if constexpr (std::is_same_v<Packet, Interop::LivePacket>) packet = method->CreateLivePacket();
        else packet = method->CreateArbitratedPacket();
        if (packet == nullptr) return;
    }
    struct Filling {
        bool& filling;
        bool shared;
        ~Filling() {
            if (shared) filling = false;
        }
    } underWay{filling, shared};
    filling = true;
    const std::shared_ptr<Event> self = SharedAs<Event>();
    packet->Reset();
    method->Fill(packet, self);
    RankWith(*method, [&](const std::shared_ptr<EntrantInfo>& entrant) { method->Fill(packet, entrant); });
    callback->Respond(packet);
}

void Event::SendLivePacket(const std::shared_ptr<Interop::ICallback>& callback) {
    SendStandings("SendLivePacket", livePacket, fillingLive, callback);
}

void Event::SendArbitratedPacket(const std::shared_ptr<Interop::ICallback>& callback) {
    SendStandings("SendArbitratedPacket", arbitratedPacket, fillingArbitrated, callback);
}

void Event::OnArbitrated(const std::shared_ptr<XmlString>& verdict) {
    const std::shared_ptr<IScoringMethod> method = ScoringFor("OnArbitrated");
    if (method == nullptr) return;
    std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> contract =
        method->Arbitrated(SharedAs<Event>(), verdict);
    if (contract != nullptr) SetAccolades(*contract);
}

void Event::SetAccolades(const Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades& contract) {
    Interop::AccoladesValues values;
    if (contract.FinalRewards) values.finalRewards = Interop::AccoladesValues::Reward{contract.FinalRewards->Rep, contract.FinalRewards->Tokens};
    if (contract.OriginalRewards)
        values.originalRewards = Interop::AccoladesValues::Reward{contract.OriginalRewards->Rep, contract.OriginalRewards->Tokens};
    values.hasLeveledUp = contract.HasLeveledUp;
    if (contract.LuckyDrawDef)
        values.luckyDraw = Interop::AccoladesValues::LuckyDraw{contract.LuckyDrawDef->CardSet, contract.LuckyDrawDef->CardCount,
                                                               contract.LuckyDrawDef->DrawsAllowed};
    if (contract.RewardInfo)
        for (const auto& part : *contract.RewardInfo) {
            if (part == nullptr) continue;
            values.rewardInfo.push_back({gamecore::EnumToString(part->RewardType), gamecore::EnumToString(part->RewardCategory),
                                         part->RepPart, part->TokenPart});
        }
    accolades = std::make_shared<Interop::Accolades>();
    Interop::FillAccolades(*accolades, values);
}

void Event::MarkAllArbitrated() {
    for (const auto& entrant : entrants) {
        const std::shared_ptr<ScoringState>& state = entrant->get_ScoringState();
        if (state != nullptr && !state->get_HasArbitrated()) state->set_HasArbitrated(true);
    }
}

void Event::RequestAccolades(const std::shared_ptr<Interop::ICallback>& callback) {
    if (callback == nullptr) {
        gamecore::Trace("GameCore.Event.RequestAccolades: no callback to answer");
        return;
    }
    pendingAccoladesCallback = callback;
    RespondAccolades();
}

void Event::RespondAccolades() {
    if (pendingAccoladesCallback == nullptr) return;
    std::shared_ptr<Interop::ICallback> callback = std::move(pendingAccoladesCallback);
    pendingAccoladesCallback = nullptr;
    callback->Respond(accolades != nullptr ? accolades : std::make_shared<Interop::Accolades>());
}

void Event::SendTimingOut(const std::shared_ptr<Interop::ICallback>& callback) {
    if (timeOutLength <= 0) return;
    if (callback == nullptr) {
        gamecore::Trace("GameCore.Event.SendTimingOut: no callback to answer");
        return;
    }
    auto packet = std::make_shared<Interop::TimingOutPacket>();
    TimeSpan::CopyTo(GetTimeOutRemaining(), packet->GetTimeLeft());
    callback->Respond(packet);
}

gamecore::TimeSpan Event::GetTimeOutRemaining() {
    if (timeOutLength <= 0) return gamecore::TimeSpan(0);
    const int64_t elapsed = static_cast<int64_t>(Simulation::GetTickDifference(timeOutStart));
    const int64_t remaining = timeOutLength > elapsed ? timeOutLength - elapsed : 0;
    return Math::Conversions::ToTimeSpan(static_cast<double>(remaining));
}

}  // namespace GameCore
