/*
 * Counts progress towards an event's objectives and passes increments between the game and the
 * engine's single monitor. An increment is either counted at once or, when its record says so,
 * sent to the engine and counted when the matching document comes back; both ways end in
 * NotifyIncrement. The gameplay state remembers which monitor the engine's one was readied for,
 * and only that monitor may clean it up.
 */
#include "gameplay/ObjectiveMonitor.h"

#include "core/Trace.h"
#include "core/Wrapping.h"
#include "engine/world/AttributeReader.h"
#include "gameplay/Event.h"
#include "gameplay/GameplayState.h"
#include "net/Documents.h"

namespace GameCore {

uint32_t Objective::get_Key() const { return gamecore::Deref(definition.get(), "objective record").GetCollection(); }

namespace Objectives {

// With count 4, target 5 and amount 3, count becomes 7 and Incremented is raised, then Completed.
// Completed is raised again by each later increment that leaves count at or above target. The self
// pointer keeps the objective alive while handlers run.
void IncrementObjective::Increment(int32_t amount, int64_t personaId) {
    count = gamecore::WrapAdd(count, amount);
    auto self = SharedAs<IncrementObjective>();
    if (!Incremented.Empty())
        Incremented.Raise(self, std::make_shared<IncrementObjectiveEventArgs>(self, amount, count, target, personaId));
    if (count >= target && !Completed.Empty()) {
        std::shared_ptr<Objective> objective = self;
        Completed.Raise(objective, std::make_shared<ObjectiveEventArgs>(objective));
    }
}

}  // namespace Objectives

std::shared_ptr<ObjectiveMonitor> ObjectiveMonitor::Create(const std::shared_ptr<Event>& owner) {
    auto monitor = std::make_shared<ObjectiveMonitor>(owner);
    // Ready takes a shared pointer to the monitor, which its constructor could not supply. The
    // monitor is recorded as the holder only after Ready returns, so if Ready throws, the
    // destructor leaves the engine's monitor alone.
    gamecore::Deref(monitor->internalMonitor.get(), "engine objective monitor").Ready(monitor);
    gamecore::Gameplay().readiedObjectiveMonitor = monitor.get();
    return monitor;
}

ObjectiveMonitor::ObjectiveMonitor(const std::shared_ptr<Event>& owner)
    : internalMonitor(InternalObjectiveMonitor::Get()), event(owner) {}

ObjectiveMonitor::~ObjectiveMonitor() {
    // Finalisation marks the monitor disposed. The engine's monitor is one object that each
    // new monitor readies again, so only the monitor it still holds has it clean up.
    if (disposed) return;
    disposed = true;
    // The pointer is read directly because a monitor can outlive the gameplay state; there is then
    // no holder to compare with.
    gamecore::GameplayState* state = gamecore::LayerState<gamecore::GameplayState>::current;
    if (state == nullptr || state->readiedObjectiveMonitor != this) return;
    state->readiedObjectiveMonitor = nullptr;
    // An exception leaving a destructor would end the program, so the failure is traced instead.
    try {
        if (internalMonitor) internalMonitor->Cleanup();
    } catch (const std::exception& error) {
        gamecore::Trace("GameCore.ObjectiveMonitor: clean-up failed: {0}", gamecore::DescribeError(error));
    }
}

// The event is held weakly and may already be gone. The session id is written only when the result
// is true.
bool ObjectiveMonitor::OwnerSession(const char* operation, int64_t& sessionId) const {
    std::shared_ptr<Event> owner = event.lock();
    if (owner == nullptr) {
        gamecore::Trace("GameCore.ObjectiveMonitor.{0}: the monitor's event is gone; ignored", operation);
        return false;
    }
    sessionId = owner->get_EventSessionId();
    return true;
}

void ObjectiveMonitor::AnnounceIncrement(int64_t personaId, uint32_t announcementId, int32_t amount) {
    if (!IsAnnouncedByServer(announcementId)) {
        NotifyIncrement(personaId, announcementId, amount);
        return;
    }
    int64_t sessionId = 0;
    if (!OwnerSession("AnnounceIncrement", sessionId)) return;
    // Nothing is counted here. The id crosses as a signed number with the same bits, so 0xFFFFFFFF
    // travels as -1 and OnAnnounceIncrement casts it back.
    gamecore::Deref(internalMonitor.get(), "engine objective monitor")
        .InternalAnnounceIncrement(personaId, sessionId, static_cast<int32_t>(announcementId), amount);
}

bool ObjectiveMonitor::IsAnnouncedByServer(uint32_t announcementId) {
    Data::Collection record(announcementId);
    // An id without a valid record counts as not announced by the server, so its increment is
    // applied locally.
    if (!gamecore::attrib::RecordOf(record.GetInternalCollection()).IsValid()) return false;
    return gamecore::attrib::ReadBoolean(record.GetInternalCollection(), kAnnouncedByServer);
}

void ObjectiveMonitor::OnAnnounceIncrement(const std::shared_ptr<XmlString>& text) {
    std::shared_ptr<xsd2cpp::XSD2CPP::AnnounceIncrement> document;
    if (!xsd2cpp::XSD2CPP::ReadAnnounceIncrement(text, document)) return;
    int64_t sessionId = 0;
    // A document from another session is dropped, so that a late one cannot add to this event's
    // objectives.
    if (!OwnerSession("OnAnnounceIncrement", sessionId) || document->EventSessionId != sessionId) return;
    NotifyIncrement(document->PersonaId, static_cast<uint32_t>(document->AnnouncementId), document->Increment);
}

void ObjectiveMonitor::NotifyIncrement(int64_t personaId, uint32_t announcementId, int32_t amount) {
    // An objective added by a handler misses this increment, while one removed by a handler still
    // receives it.
    const std::vector<std::shared_ptr<Objective>> snapshot = objectives;  // handlers may change the list
    for (const auto& objective : snapshot) {
        if (objective == nullptr || objective->get_Key() != announcementId) continue;
        // Every increment objective with the key is counted, not just the first; objectives of
        // other kinds are passed over.
        if (auto counted = gamecore::As<Objectives::IncrementObjective>(objective)) counted->Increment(amount, personaId);
    }
}

void ObjectiveMonitor::Dispose(bool disposing) {
    if (disposed) return;
    // The engine's monitor is one object that each new monitor readies again: only the
    // monitor it holds has it clean up, so that one disposed later does not clean up another
    // event's monitor.
    if (disposing) {
        gamecore::GameplayState& state = gamecore::Gameplay();
        if (state.readiedObjectiveMonitor == this) {
            // Given up before the engine call, so that a failed clean-up does not leave this
            // monitor recorded as the holder.
            state.readiedObjectiveMonitor = nullptr;
            std::shared_ptr<InternalObjectiveMonitor> engineMonitor = internalMonitor;  // held across the engine call
            try {
                gamecore::Deref(engineMonitor.get(), "engine objective monitor").Cleanup();
            } catch (...) {
                // Tried again at each frame's end, and made first (or let go of) when a newer
                // event takes the engine's monitor (see Event::Create).
                if (engineMonitor != nullptr)
                    gamecore::GiveBackLater(std::make_shared<gamecore::UndoCall>([engineMonitor] { engineMonitor->Cleanup(); },
                                                                                 gamecore::EngineThing{gamecore::Taken::ObjectiveMonitor, engineMonitor->Pointer()}),
                                            {}, "the objective monitor's clean-up");
                // Set before rethrowing, so that neither a second Dispose nor the destructor
                // repeats the clean-up already handed to GiveBackLater.
                disposed = true;
                throw;
            }
        }
    }
    disposed = true;
}

}  // namespace GameCore
