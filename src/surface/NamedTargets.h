#pragma once
// The host entries that name an object by an id rather than by a handle, and what each id
// resolves to: the entry's targets (surface/Surface.h, HostEntry), so that it keeps the
// host's order behind a call held back inside an engine call as it does with the objects
// handed to it. One specialisation per method, here only.
//
// The other entries that take an id name no object a held call could end apart from their
// own: a finish reason by persona names an entrant of the event it is made on, an increment
// the monitor's objectives, a catalogue look-up a definition (which only the engine's
// clean-up, waiting with every object, ends); a message's ids, a collection key and an
// engine address are values or engine records.

#include <cstdint>

#include "core/HostEntries.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/Event.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"
#include "surface/Surface.h"

namespace gamecore::surface {

/// The volume's trigger and the objects its handlers belong to (a trigger built on it),
/// which the stimulus reaches; the drivers with the persona, whom those look up.
void AddVolumeTargets(HeldTargets& targets, uint32_t volumeId, int64_t personaId);
/// The driver the id names as the host's order has it (the first not taken by an earlier
/// held removal), taken by the removal; when the id names none, the registry itself, so
/// that a driver with the id added meanwhile cannot be taken in its place.
void AddRemovedDriver(HeldTargets& targets, void* registry, uint32_t id);
/// Every point the manager lists: which are of a kind only the engine can tell.
void AddPointsOfKind(HeldTargets& targets, void* manager);

template <>
struct NamedTargets<&::GameCore::Collision::Trigger::DispatchStimulus> {
    static constexpr bool kNames = true;
    static constexpr bool kHandles = true;
    template <typename Stimulus>
    static void Add(HeldTargets& targets, uint32_t volumeId, int64_t objectId, Stimulus) {
        AddVolumeTargets(targets, volumeId, objectId);
    }
};

/// A removal by id waits with the driver it takes, not with the registry: a later join or
/// look-up in the registry acts at once, a look-up passing over that driver
/// (OpponentManager::FindByPersonaIdInHostOrder).
template <>
struct NamedTargets<&::GameCore::OpponentManager::RemoveById> {
    static constexpr bool kNames = true;
    static constexpr bool kHandles = false;
    static void Add(HeldTargets& targets, void* self, uint32_t id) { AddRemovedDriver(targets, self, id); }
};

/// A look-up by persona answers as the host's order has it: it passes over a driver a held
/// removal takes (OpponentManager::FindByPersonaIdInHostOrder), and it is refused while an
/// event's end waits, whose tear-down has the engine take out drivers only it knows.
template <>
struct NamedTargets<&::GameCore::OpponentManager::FindByPersonaIdInHostOrder> {
    static constexpr bool kNames = true;
    static constexpr bool kHandles = true;
    static void Add(HeldTargets& targets, void*, int64_t) { targets.readsRegistry = true; }
};

/// An event's disposal ends its flow, whose tear-down takes drivers out of the registry;
/// held back, it is the event's disposal under way.
template <>
struct NamedTargets<&::GameCore::Event::Dispose> {
    static constexpr bool kNames = true;
    static constexpr bool kHandles = true;
    static void Add(HeldTargets& targets, void* self) { targets.endsEvent = State().handles.Get(self).get(); }
};

/// The walks of the point manager over the points of a kind.
struct PointsOfKind {
    static constexpr bool kNames = true;
    static constexpr bool kHandles = true;
    template <typename... Rest>
    static void Add(HeldTargets& targets, void* self, Rest...) {
        AddPointsOfKind(targets, self);
    }
};
template <>
struct NamedTargets<&::GameCore::PoiManager::RemoveAll> : PointsOfKind {};
template <>
struct NamedTargets<&::GameCore::PoiManager::EnableAll> : PointsOfKind {};
template <>
struct NamedTargets<&::GameCore::PoiManager::DisableAll> : PointsOfKind {};
template <>
struct NamedTargets<&::GameCore::PoiManager::ShowAll> : PointsOfKind {};
template <>
struct NamedTargets<&::GameCore::PoiManager::HideAllNear> : PointsOfKind {};

}  // namespace gamecore::surface
