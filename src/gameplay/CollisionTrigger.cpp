/*
 * Keeps the script-side state of collision volumes and turns raw stimuli into events. The factory
 * functions register a new trigger first and then shape its engine volume, because the volume is
 * configured with the id that registration hands out. A stimulus arrives with only that id, is
 * resolved through the shared registry, and updates the list of objects inside while the matching
 * handlers run. Disposal takes the trigger out of the registry, after which its id resolves to
 * nothing.
 */
#include "gameplay/CollisionTrigger.h"

#include <algorithm>

#include "engine/world/InternalTrigger.h"
#include "gameplay/GameplayState.h"
#include "types/Vector3.h"

namespace GameCore::Collision {

Trigger::Trigger() : internalTrigger(std::make_shared<InternalTrigger>()) {}

Trigger::~Trigger() = default;

void Trigger::Register() {
    gamecore::TriggerRegistry& registry = gamecore::Gameplay().triggers;
    // Incremented before use, so the first trigger gets 1 and 0 stays the value of an unregistered
    // one.
    id = ++registry.lastId;
    // Needs an existing shared owner, so this cannot run from the constructor.
    registry.triggers[id] = SharedAs<Trigger>();
}

namespace {
/// A registered trigger whose engine volume `shape` configures with the trigger's id; a
/// trigger whose shaping fails leaves the registry again.
template <typename Shape>
std::shared_ptr<Trigger> Registered(Shape&& shape) {
    auto trigger = std::make_shared<Trigger>();
    trigger->Register();
    try {
        shape(*trigger);
    } catch (...) {
        // The registry holds a strong reference, so without this erase a half-made trigger would
        // outlive the failed call.
        gamecore::Gameplay().triggers.triggers.erase(trigger->get_Id());
        throw;
    }
    return trigger;
}
}  // namespace

std::shared_ptr<Trigger> Trigger::Create(TriggerType type, const std::shared_ptr<UMath::Vector3>& position, float extent,
                                         float parameter) {
    return Registered([&](Trigger& trigger) {
        const auto engineId = static_cast<int32_t>(trigger.id);
        if (type == TriggerType::Cylinder) trigger.internalTrigger->ConfigureCylinder(engineId, position, extent, parameter);
        else if (type == TriggerType::Plane) trigger.internalTrigger->ConfigurePlane(engineId, position, extent, parameter);
    });
}

std::shared_ptr<Trigger> Trigger::CreateBox(TriggerType, const std::shared_ptr<UMath::Vector3>& position,
                                            const std::shared_ptr<UMath::Vector3>& size, float parameter) {
    return Registered([&](Trigger& trigger) {
        trigger.internalTrigger->ConfigureBox(static_cast<int32_t>(trigger.id), position, size, parameter);
    });
}

void Trigger::Enable() {
    if (disposed) return;
    // Cleared without raising Exited; an object still in the volume counts as new at its next
    // entry stimulus and raises Entered again.
    inside.clear();
    internalTrigger->Enable();
}

void Trigger::Disable() {
    if (disposed) return;
    inside.clear();
    internalTrigger->Disable();
}

void Trigger::DispatchStimulus(uint32_t id, int64_t objectId, TriggerStimulus stimulus) {
    auto& triggers = gamecore::Gameplay().triggers.triggers;
    auto it = triggers.find(id);
    if (it == triggers.end()) return;
    std::shared_ptr<Trigger> trigger = it->second;  // a handler may dispose it
    trigger->ProcessStimulus(objectId, stimulus);
}

std::vector<gamecore::ObjectPtr> Trigger::Subscribers() const {
    std::vector<gamecore::ObjectPtr> subscribers;
    // An object subscribed to several events, or several times to one, is listed once per entry; a
    // target that has already expired is skipped.
    for (const TriggerHandlers* handlers : {&Entered, &Inside, &Exited})
        for (const auto& entry : handlers->Entries())
            if (gamecore::ObjectPtr subscriber = entry.keep ? entry.keep : entry.target ? entry.target->weak_from_this().lock() : nullptr)
                subscribers.push_back(std::move(subscriber));
    return subscribers;
}

bool Trigger::IsInside(int64_t objectId) const { return std::find(inside.begin(), inside.end(), objectId) != inside.end(); }

// For object 7, entry, entry, exit raises Inside and Entered, then Inside alone, then Exited. A
// further exit raises Exited again, as that event does not depend on the list.
void Trigger::ProcessStimulus(int64_t objectId, TriggerStimulus stimulus) {
    // Read before any handler runs, so a handler's changes to the list do not decide whether this
    // entry is a first one.
    const bool wasInside = IsInside(objectId);
    if (stimulus == TriggerStimulus::kExit) {
        if (wasInside) inside.erase(std::find(inside.begin(), inside.end(), objectId));
        OnExited(std::make_shared<TriggerEventArgs>(objectId));
    } else if (stimulus == TriggerStimulus::kEntry) {
        OnInside(std::make_shared<TriggerEventArgs>(objectId));
        if (wasInside) return;
        // An Inside handler may have disabled the trigger or let the object in meanwhile.
        if (!IsInside(objectId)) inside.push_back(objectId);
        OnEntered(std::make_shared<TriggerEventArgs>(objectId));
    }
}

void Trigger::Raise(TriggerHandlers& handlers, const std::shared_ptr<TriggerEventArgs>& args) {
    if (handlers.Empty()) return;
    handlers.Raise(SharedAs<Trigger>(), args);
}

void Trigger::OnEntered(const std::shared_ptr<TriggerEventArgs>& args) { Raise(Entered, args); }
void Trigger::OnInside(const std::shared_ptr<TriggerEventArgs>& args) { Raise(Inside, args); }
void Trigger::OnExited(const std::shared_ptr<TriggerEventArgs>& args) { Raise(Exited, args); }

void Trigger::DropHandlers() {
    Entered.Clear();
    Inside.Clear();
    Exited.Clear();
}

void Trigger::Dispose(bool) {
    if (disposed) return;
    std::shared_ptr<Trigger> self = SharedAs<Trigger>();  // the registry may hold the last reference
    DropHandlers();
    // Must come before the flag is set, since Disable returns early on a disposed trigger and the
    // engine volume would stay on. With the handlers already dropped, a stimulus arriving during
    // the call reaches no subscriber.
    Disable();
    gamecore::Gameplay().triggers.triggers.erase(id);
    disposed = true;
}

}  // namespace GameCore::Collision
