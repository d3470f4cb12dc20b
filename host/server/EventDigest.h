#pragma once
// Digests of an event as the module reads it on this machine, which linked hosts compare
// (net/PeerLink.h, PlayedEvent): two files that write one event differently (a record that
// inherits what the other writes out, attributes in another order) digest alike, and two that
// differ in anything the race reads digest differently.
//
// Each record is the one the module reads under its key (world/Instances.h,
// RecordTheModuleReads), whatever records other classes hold under that key. A record is
// digested by resolved value: its class, and each attribute it has or inherits (from its
// parent, the parent's parent and so on, as the attribute database finds it), by key, with
// its type and every element. A record reached from another is one that an attribute
// of type key names (an event's layout, a layout's start, checkpoints and finish, a driver, a
// script trigger, a spawn point, ...): the walk follows every such key, each record once, in
// the order they are first named, and mixes the gameplay triggers of the records it reaches
// (a checkpoint is passed only through the trigger of its key).

#include <cstdint>
#include <vector>

namespace gchost {

struct ServerNotice;

struct EventDigests {
    uint64_t route = 0;    // the layout the event names and every record reached from it
    uint64_t records = 0;  // the event's own record, its laps aside, and every record reached from it
};

/// The digests of the event whose record has that key, as the world holds it now. The event's
/// laps (0x0ebdc165) are left out: linked hosts compare them as raced (the laps the scenario's
/// script adds count too).
EventDigests DigestEvent(uint32_t eventKey);

/// The digest of what the game-server stand-in is scripted to send for one session: each
/// time-out notice of that session, with its frame. An objective's announcement is about the
/// player it names, and stays that machine's own.
uint64_t DigestScript(const std::vector<ServerNotice>& script, int64_t eventSessionId);

}  // namespace gchost
