#pragma once
// The simulated world behind the engine functions. One per host process; tests reset it
// between cases.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/PrintableText.h"
#include "world/Clock.h"
#include "world/AttributeDatabase.h"
#include "world/Gameplay.h"
#include "world/Instances.h"
#include "world/MovingWorld.h"
#include "world/Objects.h"
#include "world/PacketStore.h"
#include "world/Services.h"
#include "world/Session.h"
#include "server/GameServer.h"

namespace gchost {

/// A linked peer given up mid-run, why, and the players of it that left the session.
struct LostPeer {
    uint16_t port = 0;
    int64_t afterFrame = 0;  // frames this host had run when the peer was given up
    int64_t tick = 0;        // the simulation clock's milliseconds then
    std::vector<std::string> players;
    // "silent" (no progress for the peer timeout), "left" (done before its player's event
    // ended), "restarted" (a new run on its port), "gaveUp" (it gave this host up) or
    // "thisHostLeft" (this host was done first, and the peer plays on without it).
    std::string reason;
};

/// Gameplay records between this machine and the others.
struct NetState {
    std::vector<std::vector<uint8_t>> sent;       // the records the module sent since the current event began, in order
    uint64_t sentTotal = 0;                       // every record the module sent in the run
    std::deque<std::vector<uint8_t>> incoming;    // records waiting for the module's fetch
    std::function<void(const std::vector<uint8_t>&)> onSend;  // the peer link, when there is one
    int roamingConnects = 0;
    int roamingDisconnects = 0;
    int crossedFinish = 0;
    int32_t lastFetchCapacity = 0;
    int droppedOnFetch = 0;  // records that did not fit the module's buffer, or were empty
    int refusedSends = 0;    // sends without a record, or of a negative length or one above 1024
    std::vector<LostPeer> lostPeers;  // in the order they were lost
    /// Takes an arbitration record a peer relayed (the peer's port and the body) as it
    /// arrives: the game server stand-in, when the run has one.
    std::function<void(uint16_t peer, std::span<const uint8_t> body)> onRelayed;
    /// Takes the verdict a peer told it holds (the peer's port and the body) as it arrives.
    std::function<void(uint16_t peer, std::span<const uint8_t> body)> onVerdict;
    /// Takes the sessions a peer told its run plays (the peer's port and the body) as they arrive.
    std::function<void(uint16_t peer, std::span<const uint8_t> body)> onSessions;
};

struct World {
    Objects objects;
    uint32_t gameplayPort = 0x47504C59;  // "GPLY"; the same on every machine
    NetState net;
    ClockState clock;
    void* zeroVector3 = nullptr;  // the engine's zero constants, made on first use
    void* zeroVector2 = nullptr;
    // The attribute database, the placed instances and the engine services.
    AttributeDatabase attributes;
    InstanceState instances;
    ServicesState services;
    PacketState packets;  // the packet store's counts and the answers handed over
    GameServer server;    // the game-server stand-in
    std::vector<void*> pendingLoads;                                // collections loading asynchronously
    std::vector<std::unique_ptr<HostAttribute>> attributeGraveyard;  // removed attributes' storage
    // Events, definitions, opponents and objectives; the session services.
    GameplayState gameplay;
    SessionState session;
    MovingWorld moving;  // vehicles, layouts, streaming, trigger volumes, traffic, props, trackers
    // The texts the module has the engine hash while `recordHashes` is set: from the load of a
    // scenario to its check of the class names it gives, before the first frame. The module
    // registers each class it makes by name under the hash of its full name.
    bool recordHashes = false;
    std::set<std::string, std::less<>> hashedTexts;
    // The names the scenario wrote for keys (a key written as a name stands for its Hash32),
    // so that what the host prints can name what the scenario named.
    std::map<uint32_t, std::string> keyNames;
};

namespace detail {
World& MakeWorld();
extern World* g_world;
}  // namespace detail
/// The world, made on first use (asked on most engine calls, so the test is inline).
inline World& TheWorld() { return detail::g_world != nullptr ? *detail::g_world : detail::MakeWorld(); }
/// A fresh world, an empty journal and console, and zeroed notices.
void ResetWorld();
/// An event begins (GameplayState::EventBegins): what the host kept of the earlier events
/// goes, but for what the run's account reads of them (the last final results, the latest
/// verdicts and notices) and running counts. The beginning event's own records stay until
/// the next event begins, so a run of one event keeps all of it; an event created and never
/// run, or one the module refused, begins nothing and lets go of nothing.
void ForgetEarlierEvents();

/// A key in hexadecimal: "0x794c61ee".
std::string HexKey(uint32_t key);
/// A key as the host prints it: "cp.b (0x794c61ee)" when the scenario named it, else "0x794c61ee";
/// the name shown, or whole (NameForm).
std::string KeyText(uint32_t key, NameForm form = NameForm::Shown);
/// The text with the name the scenario gave beside each key in it ("0x" and eight hexadecimal
/// digits) that the scenario named: "Event 0x784c605b (events.mini): ...". The text is UTF-8,
/// as the names are; each name shown, or whole (NameForm).
std::string NameKeys(std::string_view text, NameForm form = NameForm::Shown);
/// The module's text (one byte a character, as its trace and its answers give it, or a text of
/// the host's made with it) as the host tells it: UTF-8, with the scenario's name beside each
/// key in it. The one conversion of such a text, made where it is told, in this order: a name
/// the scenario gave (UTF-8) is never taken for the module's characters.
std::string ModuleWords(std::string_view text, NameForm form = NameForm::Shown);

}  // namespace gchost
