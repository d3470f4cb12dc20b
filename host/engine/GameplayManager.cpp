// The gameplay manager, the engine side of each event, event definitions and their
// repository.

#include <algorithm>
#include <string_view>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
// Runs the engine side of gameplay events and serves event definitions, their repository and the
// manager's helpers. The manager hands out one current event, which the module readies, uses for
// arbitration and then disposes; the next request makes a new one. Definitions are shared gameplay
// state that the repository searches and offers to the module's catalogue. Optional hooks in the
// gameplay state tell the rest of the host when an event is asked for, readied or disposed.
HostInternalManager* FindManager(void* self) { return TheWorld().objects.Get<HostInternalManager>(self); }
HostInternalEvent* FindEvent(void* self) { return TheWorld().objects.Get<HostInternalEvent>(self); }
HostEventRepository* FindRepository(void* self) { return TheWorld().objects.Get<HostEventRepository>(self); }
GameplayState& Gameplay() { return TheWorld().gameplay; }

/// The engine's own side of the earlier events goes as it makes a new one: each engine-side
/// event disposed since (what the host kept of those events goes when the next event begins,
/// ForgetEarlierEvents).
void ReleaseDisposedEvents() {
    World& world = TheWorld();
    GameplayState& gameplay = world.gameplay;
    std::vector<HostInternalEvent*> kept;
    for (HostInternalEvent* event : gameplay.events) {
        // A disposed event stays allocated until the next one is made, so its handle still
        // resolves in the meantime. The current event is spared even if it is marked disposed.
        if (event->disposed && event != gameplay.currentEvent) world.objects.Release<HostInternalEvent>(event);
        else kept.push_back(event);
    }
    gameplay.events = std::move(kept);
}

HostInternalEvent* NewEvent() {
    // The sweep comes before the new event joins the list, so it only looks at earlier events.
    ReleaseDisposedEvents();
    auto* event = TheWorld().objects.Make<HostInternalEvent>();
    Gameplay().events.push_back(event);
    return event;
}
const EventDefinitionData* Data(void* self) { return Gameplay().DataOf(self); }
// Uses count rather than the index operator, because indexing would add an empty entry for an
// instance that is not an event definition.
HostInstance* Definition(HostInstance* instance) { return Gameplay().eventData.count(instance) ? instance : nullptr; }
}  // namespace

// ---- engine-side event ----
void* GameCore__InternalEvent__InternalEvent__135() { return NewEvent(); }
void GameCore__InternalEvent___InternalEvent__136(void* self) {
    if (FindEvent(self) == nullptr) return;
    auto& events = Gameplay().events;
    // Every place in the gameplay state that may point at this event (the list, the current event
    // and the one being built) is cleared before the release, or a later request could return a
    // dead pointer.
    events.erase(std::remove(events.begin(), events.end(), self), events.end());
    if (Gameplay().currentEvent == self) Gameplay().currentEvent = nullptr;
    if (Gameplay().building == self) Gameplay().building = nullptr;
    TheWorld().objects.Release<HostInternalEvent>(self);
}
void GameCore__InternalEvent__Ready__137(void* self, void* event) {
    auto* e = FindEvent(self);
    if (e == nullptr) return;
    // Both fields get the module's event, but Dispose clears only the first, so readiedWith still
    // tells which event it was.
    e->event = e->readiedWith = event;
    e->livePacket = false;  // the module builds the event readied with it now
    // Readying with null ends the building phase and does not call the hook.
    Gameplay().building = event != nullptr ? e : nullptr;
    if (event != nullptr && Gameplay().eventReadied) Gameplay().eventReadied(*e, event);
}
void GameCore__InternalEvent__RegisterArbitrationListener__138(void* self, const char* name) {
    auto* e = FindEvent(self);
    if (e == nullptr || name == nullptr) return;
    // Registrations is a running log, while listeners is the current list. Neither filters
    // duplicates, so a name registered twice is listed twice.
    e->registrations.emplace_back(name);
    e->listeners.emplace_back(name);
}
void GameCore__InternalEvent__UnRegisterArbitrationListener__139(void* self, const char* name) {
    auto* e = FindEvent(self);
    if (e == nullptr || name == nullptr) return;
    e->unregistrations.emplace_back(name);
    auto it = std::find(e->listeners.begin(), e->listeners.end(), name);
    // Only the first match goes: a name registered twice and unregistered once is still listening.
    // An unknown name is logged but changes nothing else.
    if (it != e->listeners.end()) e->listeners.erase(it);
}
void GameCore__InternalEvent__Dispose__140(void* self) {
    auto* e = FindEvent(self);
    if (e == nullptr) return;
    // Disposing only marks the event; the memory goes later, when a new event is made or the
    // module destroys this one.
    e->disposed = true;
    e->event = nullptr;  // the module's event is no longer the engine's to call
    e->lastArbitrationRecord.reset();  // handed to the game server already
    if (Gameplay().currentEvent == e) Gameplay().currentEvent = nullptr;
    if (Gameplay().building == e) Gameplay().building = nullptr;
    EndStaging();  // the cars staged for the event and never taken over by the module are free again
    // The hook runs last, when the event is already detached and is neither current nor being
    // built, so a request for an event made from inside it gets a new one.
    if (Gameplay().eventDisposed) Gameplay().eventDisposed(*e);
}
void GameCore__InternalEvent__Launched__141(void* self, int64_t eventSessionId) {
    if (auto* e = FindEvent(self)) e->launches.push_back(eventSessionId);
}
void GameCore__InternalEvent__Cleanup__142(void* self) {
    if (auto* e = FindEvent(self)) ++e->cleanups;
}
// Returns 1 only if the game server accepts the record. The attempt, its session and the copied
// record are stored first, so a refused call still shows up in the event's state.
uint8_t GameCore__InternalEvent__Arbitrate__143(void* self, int64_t eventSessionId, void* packet) {
    auto* e = FindEvent(self);
    if (e == nullptr) return 0;
    ++e->arbitrations;
    e->lastArbitrationSession = eventSessionId;
    // The module releases its record right after the call: the content is copied now, and
    // the game server is handed the copy.
    e->lastArbitrationRecord = CopyPacket(packet);
    // Accepted for the server when the record is an arbitration record and the event is still the engine's.
    if (!e->lastArbitrationRecord || e->event == nullptr || e->disposed) return 0;
    // The server is not called at all when the record could not be copied, or when the event has
    // been disposed or has no module event.
    return TheWorld().server.Receive(eventSessionId, *e->lastArbitrationRecord) ? 1 : 0;
}

// ---- event definitions ----
void GameCore__InternalEventDefinition__144(void*) {}  // definitions stay the engine's
// This and the getters below read the definition's data entry and answer 0 or null when there is
// none, so a 0 may also be a real value.
uint32_t GameCore__InternalEventDefinition__GetEventId__145(void* self) {
    const auto* d = Data(self);
    return d ? d->eventId : 0;
}
int32_t GameCore__InternalEventDefinition__GetEventType__146(void* self) {
    const auto* d = Data(self);
    return d ? d->eventType : 0;
}
int32_t GameCore__InternalEventDefinition__EventLocalization__147(void* self) {
    const auto* d = Data(self);
    return d ? d->localization : 0;
}
int32_t GameCore__InternalEventDefinition__EventModeLocalization__148(void* self) {
    const auto* d = Data(self);
    return d ? d->modeLocalization : 0;
}
int32_t GameCore__InternalEventDefinition__GetMinTier__149(void* self) {
    const auto* d = Data(self);
    return d ? d->minTier : 0;
}
int32_t GameCore__InternalEventDefinition__GetMaxTier__150(void* self) {
    const auto* d = Data(self);
    return d ? d->maxTier : 0;
}
int32_t GameCore__InternalEventDefinition__GetEffectHash__151(void* self) {
    const auto* d = Data(self);
    return d ? d->effectHash : 0;
}
// Hands out the pointer held in the data, not a new copy as the slot getters do.
void* GameCore__InternalEventDefinition__GetPosition__152(void* self) {
    const auto* d = Data(self);
    return d ? d->position : nullptr;
}
float GameCore__InternalEventDefinition__GetRotation__153(void* self) {
    const auto* d = Data(self);
    return d ? d->rotation : 0.0f;
}
float GameCore__InternalEventDefinition__GetRadius__154(void* self) {
    const auto* d = Data(self);
    return d ? d->radius : 0.0f;
}
void* GameCore__InternalEventDefinition__BehaviorOwner__155(void* self) {
    if (Data(self) == nullptr) return nullptr;
    // The lookup result is used without its own check; it relies on the data test above having
    // shown that the handle is a definition.
    return TheWorld().objects.Get<HostInstance>(self)->owner;
}

void GameCore__InternalEventDefinitionIterator__156(void* self) { TheWorld().objects.Release<HostEventDefinitionIterator>(self); }
void GameCore__InternalEventDefinitionIterator__Advance__157(void* self) {
    auto* it = TheWorld().objects.Get<HostEventDefinitionIterator>(self);
    // The position stops one past the last item. With 2 items it goes 0, 1, 2 and then stays at 2,
    // where IsValid answers 0 and GetEvent null.
    if (it != nullptr && it->position < it->items.size()) ++it->position;
}
uint8_t GameCore__InternalEventDefinitionIterator__IsValid__158(void* self) {
    auto* it = TheWorld().objects.Get<HostEventDefinitionIterator>(self);
    return it != nullptr && it->position < it->items.size();
}
void* GameCore__InternalEventDefinitionIterator__GetEvent__159(void* self) {
    auto* it = TheWorld().objects.Get<HostEventDefinitionIterator>(self);
    if (it == nullptr || it->position >= it->items.size()) return nullptr;
    // An item without event data also yields null, so a null here does not by itself mean the end;
    // IsValid decides that.
    return Definition(it->items[it->position]);
}

// ---- repository ----
void GameCore__InternalEventRepository__160(void*) {}  // the repository stays the engine's
void* GameCore__InternalEventRepository__FindByEventId__161(void* self, uint32_t eventId) {
    if (FindRepository(self) == nullptr) return nullptr;
    // A linear search in filing order, so if two definitions share an id the one filed first is
    // returned.
    for (HostInstance* definition : Gameplay().definitions)
        if (Gameplay().eventData[definition].eventId == eventId) return definition;
    return nullptr;
}
void* GameCore__InternalEventRepository__FindByEventKey__162(void* self, uint32_t key) {
    if (FindRepository(self) == nullptr) return nullptr;
    for (HostInstance* definition : Gameplay().definitions)
        if (definition->collectionKey == key) return definition;
    return nullptr;
}
// The index is the position in the filing order, starting at 0. Negative values are refused before
// the cast to an unsigned type, which would turn them into huge numbers.
void* GameCore__InternalEventRepository__FindByEventIndex__163(void* self, int32_t index) {
    if (FindRepository(self) == nullptr || index < 0) return nullptr;
    const auto& definitions = Gameplay().definitions;
    return static_cast<size_t>(index) < definitions.size() ? definitions[static_cast<size_t>(index)] : nullptr;
}
int32_t GameCore__InternalEventRepository__Count__164(void* self) {
    auto* repository = FindRepository(self);
    if (repository == nullptr) return 0;
    const auto& definitions = Gameplay().definitions;
    // The repository's own count is used only while no definitions are filed. In that state the
    // count may be above 0 although every lookup by index returns null.
    return definitions.empty() ? repository->count : static_cast<int32_t>(definitions.size());
}
// Offers each definition to the catalogue once per repository. With A and B filed and A already
// entered, a refresh passes on B alone, and the next one passes on nothing.
void GameCore__InternalEventRepository__RefreshEvents__165(void* self) {
    auto* repository = FindRepository(self);
    if (repository == nullptr) return;
    ++repository->refreshes;
    // The engine enters the definitions the module's catalogue has not seen, in filing order.
    GameplayState& gameplay = Gameplay();
    // Without the hook nothing is marked as entered, so a later refresh can still deliver these
    // definitions.
    if (!gameplay.enterIntoCatalogue) return;
    // The loop walks a copy, because the hook may lead to more definitions being filed, and
    // growing the original list would invalidate the iteration. Those added meanwhile wait for the
    // next refresh.
    const std::vector<HostInstance*> definitions = gameplay.definitions;
    for (HostInstance* definition : definitions) {
        auto& entered = repository->entered;
        if (std::find(entered.begin(), entered.end(), definition) != entered.end()) continue;
        // Marked before the hook is called, so a refresh triggered from inside the hook does not
        // enter the same definition again.
        entered.push_back(definition);
        gameplay.enterIntoCatalogue(definition);
    }
}

// ---- gameplay manager ----
void* GameCore__InternalManager__InternalManager__178(int32_t value) { return TheWorld().objects.Make<HostInternalManager>(value); }
void GameCore__InternalManager___InternalManager__179(void* self) { TheWorld().objects.Release<HostInternalManager>(self); }
void GameCore__InternalManager__Ready__180(void* self) {
    if (auto* manager = FindManager(self)) ++manager->readyCalls;
}
void GameCore__InternalManager__Cleanup__181(void* self) {
    if (auto* manager = FindManager(self)) ++manager->cleanupCalls;
}
// Repeated calls return the same event until it is disposed or destroyed, since both clear the
// current event.
void* GameCore__InternalManager__GetInternalEvent__182(void* self) {
    auto* manager = FindManager(self);
    if (manager == nullptr) return nullptr;
    ++manager->eventRequests;
    // The same engine event until it is disposed; then a new one for the next event.
    GameplayState& gameplay = Gameplay();
    gameplay.building = nullptr;  // another event is being made
    if (gameplay.currentEvent == nullptr) gameplay.currentEvent = NewEvent();
    // The hook runs on every request, not only when a new event was made, so it must cope with
    // seeing the same event again.
    if (gameplay.eventAsked) gameplay.eventAsked(*gameplay.currentEvent);
    return gameplay.currentEvent;
}
void* GameCore__InternalManager__InternalOpponentManager__183(void* self) {
    if (FindManager(self) == nullptr) return nullptr;
    GameplayState& gameplay = Gameplay();
    // Made on first request and kept in the gameplay state rather than in the manager, so it
    // outlives this manager and is shared with any other.
    if (gameplay.opponentManager == nullptr) gameplay.opponentManager = TheWorld().objects.MakePermanent<HostOpponentManager>();
    return gameplay.opponentManager;
}
void* GameCore__InternalManager__StreamingMonitor__184(void* self) {
    if (FindManager(self) == nullptr) return nullptr;
    // The moving world's monitor: tokens made through it stream in and out with the cars.
    return &TheWorld().moving.streaming.Monitor();
}
// Follows the same pattern as the opponent manager: the handle must be a live manager, but the
// object returned belongs to the gameplay state.
void* GameCore__InternalManager__IconManager__185(void* self) {
    if (FindManager(self) == nullptr) return nullptr;
    GameplayState& gameplay = Gameplay();
    if (gameplay.iconManager == nullptr) gameplay.iconManager = TheWorld().objects.MakePermanent<HostIconManager>();
    return gameplay.iconManager;
}

}  // namespace gchost::engine
