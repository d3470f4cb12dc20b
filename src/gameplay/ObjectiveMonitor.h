#pragma once
// Objectives of the event in progress and the monitor that feeds them increments.
//
// The event's monitor hands itself to the engine's one objective monitor when it is made;
// the engine then calls its AnnounceIncrement (an increment counted on this machine) and
// OnAnnounceIncrement (the game server's confirmation of an increment that goes through
// it). An announcement goes through the server when its record (found by the announcement
// id) says so; any other increment is passed to the objectives at once. A confirmation
// counts only for the monitor's own event session.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/EventArgs.h"
#include "core/Object.h"
#include "engine/events/InternalObjectiveMonitor.h"
#include "engine/events/XmlString.h"
#include "engine/world/Gameplay.h"
#include "core/Delegate.h"

namespace GameCore {

class Event;
class Objective;

class ObjectiveEventArgs : public gamecore::EventArgs {
public:
    GC_CLASS_NAME("GameCore.ObjectiveEventArgs")
    explicit ObjectiveEventArgs(std::shared_ptr<GameCore::Objective> objective) : Objective(std::move(objective)) {}
    std::shared_ptr<GameCore::Objective> Objective;
};

/// An objective, watching the announcement whose id is its record's collection key.
class Objective : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Objective")
    using CompletedHandlers =
        gamecore::Handlers<const std::shared_ptr<Objective>&, const std::shared_ptr<ObjectiveEventArgs>&>;

    explicit Objective(std::shared_ptr<Data::Collection> definition) : definition(std::move(definition)) {}

    /// The collection key of the objective's record.
    [[nodiscard]] uint32_t get_Key() const;
    [[nodiscard]] const std::shared_ptr<Data::Collection>& get_Definition() const { return definition; }

    CompletedHandlers Completed;

private:
    std::shared_ptr<Data::Collection> definition;
};

namespace Objectives {

class IncrementObjective;

class IncrementObjectiveEventArgs : public ObjectiveEventArgs {
public:
    GC_CLASS_NAME("GameCore.Objectives.IncrementObjectiveEventArgs")
    IncrementObjectiveEventArgs(std::shared_ptr<GameCore::Objective> objective, int32_t amount, int32_t count, int32_t target,
                                int64_t personaId)
        : ObjectiveEventArgs(std::move(objective)), Amount(amount), Count(count), Target(target), PersonaId(personaId) {}
    int32_t Amount;  // the increment just applied
    int32_t Count;   // the count after it
    int32_t Target;
    int64_t PersonaId;
};

/// An objective completed by counting up to a target.
class IncrementObjective final : public Objective {
public:
    GC_CLASS_NAME("GameCore.Objectives.IncrementObjective")
    using IncrementedHandlers =
        gamecore::Handlers<const std::shared_ptr<IncrementObjective>&, const std::shared_ptr<IncrementObjectiveEventArgs>&>;

    IncrementObjective(std::shared_ptr<Data::Collection> definition, int32_t target, int32_t count = 0)
        : Objective(std::move(definition)), target(target), count(count) {}

    /// Adds the amount to the count (wrapping in 32 bits; a negative amount lowers it),
    /// raises Incremented, then Completed whenever the count is at or above the target.
    void Increment(int32_t amount, int64_t personaId);

    [[nodiscard]] int32_t get_Target() const { return target; }
    [[nodiscard]] int32_t get_Count() const { return count; }

    IncrementedHandlers Incremented;

private:
    int32_t target;
    int32_t count;
};

}  // namespace Objectives

class ObjectiveMonitor : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.ObjectiveMonitor")

    /// Makes the monitor of the event and hands it to the engine's monitor (Ready).
    static std::shared_ptr<ObjectiveMonitor> Create(const std::shared_ptr<Event>& owner);
    /// Use Create: the monitor must exist as a shared object before it is handed over.
    explicit ObjectiveMonitor(const std::shared_ptr<Event>& owner);
    /// An undisposed monitor that is still the one the engine's monitor holds tells the
    /// engine to clean up, so the engine never keeps calling a monitor that is gone.
    ~ObjectiveMonitor() override;

    /// The server's announcements go to the engine for the server; the others are
    /// notified at once.
    void AnnounceIncrement(int64_t personaId, uint32_t announcementId, int32_t amount);
    /// The server's confirmation of an increment: notified when it reads and belongs to
    /// the event's session.
    void OnAnnounceIncrement(const std::shared_ptr<XmlString>& text);
    void Dispose() { Dispose(true); }
    /// Once: the engine's monitor is told to clean up when disposing, while it holds this
    /// monitor (another readied since is left to the engine).
    virtual void Dispose(bool disposing);

    [[nodiscard]] std::shared_ptr<Event> get_Event() const { return event.lock(); }
    /// Whether the announcement's record exists, is loaded and has its server flag set.
    bool IsAnnouncedByServer(uint32_t announcementId);
    /// Increments every increment objective with that key, walking a copy of the list.
    void NotifyIncrement(int64_t personaId, uint32_t announcementId, int32_t amount);

    /// Registers an objective (objectives are made by the event's components).
    void AddObjective(const std::shared_ptr<Objective>& objective) { objectives.push_back(objective); }
    [[nodiscard]] const std::vector<std::shared_ptr<Objective>>& get_Objectives() const { return objectives; }
    [[nodiscard]] bool get_IsDisposed() const { return disposed; }

    /// Attribute of an announcement's record: the increment goes through the server.
    static constexpr uint32_t kAnnouncedByServer = 0xb1699bc3;

private:
    /// The owner's session id; false, with a trace, when the owner is gone.
    bool OwnerSession(const char* operation, int64_t& sessionId) const;

    bool disposed = false;
    std::shared_ptr<InternalObjectiveMonitor> internalMonitor;  // the engine's; never released
    std::weak_ptr<Event> event;                                  // the owner
    std::vector<std::shared_ptr<Objective>> objectives;
};

}  // namespace GameCore
