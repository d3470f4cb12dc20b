#pragma once
// The engine's gameplay objects: the gameplay manager with its opponent manager, streaming
// monitor and icon manager; the engine side of each event; event definitions and their
// repository; the drivers (local player, local artificial drivers, other players) and the
// objective monitor. Each keeps what the module told it so that tests can read it back.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/Instances.h"
#include "world/Objects.h"
#include "world/PacketStore.h"
#include "world/Vectors.h"

namespace gchost {

/// The engine side of one event: made when the module asks the manager for it, told that
/// the event exists (Ready) and kept until Dispose.
struct HostInternalEvent final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalEvent")
    void* event = nullptr;                 // the module's event (borrowed handle), Ready to Dispose
    void* readiedWith = nullptr;           // the last handle Ready gave, kept for the record
    std::vector<std::string> listeners;    // registered arbitration listener names
    std::vector<std::string> registrations;    // every registration, in order
    std::vector<std::string> unregistrations;  // every unregistration, in order
    std::vector<int64_t> launches;         // session ids of Launched
    int cleanups = 0;
    bool disposed = false;
    bool livePacket = false;               // the module made the live standings packet of the event readied with it, building that event
    int arbitrations = 0;
    int64_t lastArbitrationSession = 0;    // the last arbitration record's session id and a copy of
    std::optional<RecordData> lastArbitrationRecord;  // its content (nullopt for a null or unknown one)
};

/// Event data of a placed instance of type Event.
struct EventDefinitionData {
    uint32_t eventId = 0;
    int32_t eventType = 0;
    int32_t localization = 0;
    int32_t modeLocalization = 0;
    int32_t minTier = 0;
    int32_t maxTier = 0;
    int32_t effectHash = 0;
    HostVector3* position = nullptr;       // permanent; null when the data gives none
    float rotation = 0.0f;
    float radius = 0.0f;
};

struct HostEventRepository final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalEventRepository")
    int32_t count = 0;      // answered by Count as long as no definition is filed
    int refreshes = 0;
    std::vector<HostInstance*> entered;  // definitions handed to the module's catalogue, in order
};

struct HostEventDefinitionIterator final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalEventDefinitionIterator")
    std::vector<HostInstance*> items;
    size_t position = 0;
};

/// The engine's record of one driver skill of the local player.
struct HostDriverSkillSlot final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.DriverSkillSlot")
    float value1 = 0.0f, value2 = 0.0f;
    int32_t rank = 0;
};

/// A car of an opponent, when the world has no vehicle of its own to give it.
struct HostStandInVehicle final : HostObject {
    GCHOST_OBJECT_KIND("StandInVehicle")
    std::string name;
};

enum class OpponentKind { LocalHuman, LocalArtificial, RemoteHuman };

struct HostOpponent final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalOpponent")
    OpponentKind kind = OpponentKind::RemoteHuman;
    uint32_t id = 0;
    int64_t personaId = 0;
    std::string name, motto;
    uint32_t level = 0;
    uint32_t iconIndex = 0;
    float heat = 0.0f;
    int32_t gridIndex = -1;
    uint32_t rank = 0;
    int32_t finishReason = 0;
    uint32_t status = 0;
    float baseSkill = 0.0f, shortcutChance = 0.0f, rankingBias = 0.0f;
    int32_t shortcutsTaken = 0;
    bool collisions = true;
    int32_t collided = 0;
    float fraction = 0.0f;
    std::map<uint32_t, uint32_t> behaviors;             // channel hash -> behaviour hash
    std::vector<std::pair<uint32_t, uint32_t>> loads;   // every LoadBehavior, in order
    std::vector<uint32_t> releases;                     // every ReleaseBehavior, in order
    std::vector<std::array<float, 6>> pathPoints;       // SetNextPathPoint: position, direction
    std::vector<std::array<float, 6>> teleports;        // TeleportTo: position, direction
    int32_t featureType = 0, featureId = 0;
    int prepares = 0, cleanups = 0, disconnects = 0;
    void* vehicle = nullptr;  // a stand-in car of its own
    int32_t car = 0;          // the world id of the moving world's car it drives instead; 0 for none
    std::string vehicleName;
    // The local player's own.
    int32_t driverLevel = 0;
    float localHeat = 0.0f;
    uint32_t escalation = 0;
    std::map<int32_t, HostDriverSkillSlot*> skills;
    std::set<int32_t> activeSkills;
    bool joined = false;  // handed to the module's opponent registry
};

/// The engine's opponent manager.
struct HostOpponentManager final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalOpponentManager")
    explicit HostOpponentManager(int32_t value = 0) : value(value) {}
    int32_t value;
    void* registry = nullptr;     // the module's opponent registry (borrowed handle)
    int registryResets = 0;       // Reset with the registry
    int resets = 0;               // Reset without argument
    int flaggedRemovals = 0, allRemovals = 0;
    std::vector<void*> removed;   // Remove, as given
    uint32_t nextOfflineId = 1;
    int offlineIdResets = 0;
    std::vector<std::pair<uint32_t, std::string>> aiRequests;  // CreateLocalAI: name hash, vehicle
};

struct HostIconManager final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.IconManager")
};

struct HostInternalManager final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalManager")
    explicit HostInternalManager(int32_t value = 0) : value(value) {}
    int32_t value;
    int readyCalls = 0;
    int cleanupCalls = 0;
    int eventRequests = 0;
};

/// The engine's objective monitor (one for the run).
struct HostObjectiveMonitor final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalObjectiveMonitor")
    void* monitor = nullptr;   // the module's monitor (borrowed handle), Ready to Cleanup
    int readies = 0, cleanups = 0;
    struct Increment {
        int64_t personaId, eventSessionId;
        int32_t announcementId, increment;
    };
    std::vector<Increment> forwarded;   // InternalAnnounceIncrement
    std::vector<Increment> announced;   // AnnounceIncrement (no session id)
};

struct HostObjectiveSlot final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.ObjectiveSlot")
    uint32_t announcementKey = 0;
    int32_t count = 0;
};

/// One change of the session's drivers: what the --json summary lists under "opponents".
struct RosterNotice {
    enum class What { Joined, Refused, Left };
    What what = What::Joined;
    OpponentKind kind = OpponentKind::RemoteHuman;
    int64_t personaId = 0;
    uint32_t id = 0;
    std::string name;
    int64_t tick = 0;  // the simulation clock's milliseconds
    std::string reason;  // of a refusal, when it is known: the module's words as it wrote them (told by ModuleWords)
    uint32_t status = 0;  // of a joining driver: its status then (0x8: queued for the coming event)
    std::optional<int64_t> duringEvent;  // of a joining driver: the id of the event running then, if any
    // Of a joining driver, by its identity (the engine's opponent id), from the module's trace:
    std::optional<int64_t> eventAfter;  // the first event begun after it joined, while it was in the session
    bool raced = false;                 // an event begun after it joined took it as an entrant
    bool left = false;                  // it left the registry since
    bool leftSession = false;           // it left the session (made to leave), not only removed by the engine
};

/// An entrant of the event begun last, known by its driver: the module added that driver to the
/// event ("CS: Adding opponent <name> to event", traced right after it asked that driver's
/// name), or made it for the event itself (an artificial driver filling the grid).
struct EventEntrant {
    const HostOpponent* driver = nullptr;  // the engine keeps every driver for the run
    std::string name;                      // its name as the event took it: what its graphs trace
    bool loaded = false;                   // traced as loaded ("Entrant <name> is loaded.", right after its name was asked)
    int cleanupsBefore = 0;                // the driver's clean-ups when the event took it
    std::optional<int> cleanupsAtEnd;      // and after the run's last frame, once it has run
    /// How often the graphs of the entrant have entered each state, from the trace lines tied to it.
    std::map<std::string, int64_t, std::less<>> entries;
    /// Whether the module has cleaned the driver up since the event took it (by the run's last
    /// frame, once it has run): its graph has reached its end, or the event has ended.
    [[nodiscard]] bool CleanedUp() const { return cleanupsAtEnd.value_or(driver->cleanups) > cleanupsBefore; }
};

/// A graph of an entrant of the event begun last, from its trace lines ("CS: Stategraph
/// <graph>: <name> is transitioning from <state> to <state>", "... is complete"). A line is
/// tied to the one entrant whose name it carries; a name two entrants share ties it to neither.
struct EntrantGraph {
    std::string graph;                     // "OpponentNormal"
    std::string name;                      // the entrant's name, as the lines carry it
    const HostOpponent* driver = nullptr;  // its entrant's driver; null when two entrants carry the name
    std::string state;                     // the state entered last (empty for a shared name: untold)
    bool complete = false;
};

/// The scenario's word for a kind of driver: "localHuman", "ai" or "remoteHuman".
const char* KindName(OpponentKind kind);
/// The kind a scenario's word names; nothing for another word.
std::optional<OpponentKind> KindNamed(std::string_view word);

struct GameplayState {
    /// Enters a definition into the module's event catalogue; set while the engine object
    /// runs. A refresh of the repository enters every definition not entered before.
    std::function<void(HostInstance* definition)> enterIntoCatalogue;
    void* catalogue = nullptr;  // the module's event catalogue (a host reference) while the engine runs
    /// Takes a driver the engine removed out of the module's opponent registry; set while
    /// the engine object runs.
    std::function<void(const HostOpponent& driver)> leaveRegistry;
    /// Told of each event the module makes through the engine: the engine-side event handed
    /// out as the module asks for one (each creation of an event asks), that engine-side event
    /// readied with the module's event (its borrowed handle), and disposed (the end of the
    /// module's event that held it). Set by the run's record of events.
    std::function<void(const HostInternalEvent& engineEvent)> eventAsked;
    std::function<void(const HostInternalEvent& engineEvent, void* event)> eventReadied;
    std::function<void(const HostInternalEvent& engineEvent)> eventDisposed;

    HostOpponentManager* opponentManager = nullptr;  // made on first use, for the run
    HostIconManager* iconManager = nullptr;
    HostObjectiveMonitor* objectiveMonitor = nullptr;
    HostInternalEvent* currentEvent = nullptr;       // the event the manager hands out now
    /// The engine-side event readied last, while the module may still be building the event it
    /// was readied with: from Ready until an engine-side event is asked for again or this one
    /// is disposed.
    HostInternalEvent* building = nullptr;
    std::vector<HostInternalEvent*> events;          // every engine event, in order
    std::vector<HostInstance*> definitions;          // the repository's, in filing order
    std::map<HostInstance*, EventDefinitionData> eventData;
    std::vector<HostOpponent*> opponents;            // the engine's drivers, in joining order
    uint32_t nextOpponentId = 1;
    bool refuseArtificialDrivers = false;            // CreateLocalAI answers null
    int32_t nextArtificialCar = 0;                   // the world id of the car the next CreateLocalAI drives (0: its own)
    int32_t notInGrid = -1;
    std::vector<HostObjectiveSlot*> slots;
    std::vector<RosterNotice> roster;                // drivers joining and leaving the registry, in order
    // What the run reads from the module's trace as it comes (EventRuns), for the roster:
    std::optional<int64_t> runningEvent;             // the id of the event running now, if any
    std::optional<size_t> runningEventNumber;        // and its place among the run's events: ids repeat, places do not
    std::optional<int64_t> lastEventBegun;           // the id of the event begun last, if any
    const HostOpponent* lastNamed = nullptr;         // the driver whose name the module asked last
    std::string gameflowState = "initial";           // the state the module's game flow entered last
    int64_t eventStatesEntered = 0;                  // how often the game flow entered its event state
    int64_t gameflowEventsBegun = 0;                 // how often the game flow's step ran an event it made
    /// The engine's answers to the module's question whether a driver is queued for the coming
    /// event (IsStatus 0x8), which an event asks of each driver of the registry as it takes its
    /// entrants: how often it was asked, and how often the answer was yes.
    int64_t queuedAsked = 0, queuedAnswered = 0;
    /// The entrants of the event begun last, in the order it took them, and their graphs in the
    /// order first traced: what is told of an event's entrants is of that event alone.
    std::vector<EventEntrant> entrants;
    std::vector<EntrantGraph> graphs;
    /// The driver the host hands to the module's registry, during that call: a HUD the module
    /// makes meanwhile is that player's.
    const HostOpponent* joining = nullptr;
    /// Whether the host is having an artificial driver join the registry (the script's join):
    /// a driver the module makes at any other time, while an event runs, is one it makes for
    /// that event (the grid filled with artificial drivers).
    bool artificialJoining = false;
    /// An action of the script that did not take the effect it is there for: what it found
    /// instead, or that the run ended before it could (it never ran, or what it waited for
    /// was still to come).
    struct ScriptMiss {
        size_t action = 0;  // its index in the script
        int64_t frame = 0;
        std::string does;   // the action, as the script writes it ("post GameCore.Messages.OnEnterEvent")
        std::string found;  // what it found: the module's text, or the host's made with it (told by ModuleWords)
        bool cutShort = false;  // the run ended before it could take its effect
    };
    std::vector<ScriptMiss> scriptMisses;  // in the order they were settled

    /// The entrant of the event begun last whose driver that is, or null.
    [[nodiscard]] const EventEntrant* EntrantOf(const HostOpponent& driver) const;
    /// Whether the trace lines of that entrant's graphs are tied to it: no other entrant of the
    /// event carries its name.
    [[nodiscard]] bool GraphsTold(const EventEntrant& entrant) const;
    /// The states the graphs of that entrant entered last, from the lines tied to it.
    [[nodiscard]] std::vector<std::string> GraphStates(const EventEntrant& entrant) const;
    /// Whether the module shows the post-race screen on the HUD it made for that player.
    [[nodiscard]] bool OnPostRaceScreen(const HostOpponent& player) const;
    [[nodiscard]] HostOpponent* FindOpponent(void* pointer) const;
    [[nodiscard]] HostOpponent* LocalHuman() const;
    /// The driver of the moving world's car with that world id, or null.
    [[nodiscard]] HostOpponent* DriverOf(int32_t carWorldId) const;
    /// A new driver of the kind with a car, filed with the engine's drivers.
    HostOpponent& AddOpponent(OpponentKind kind, int64_t personaId, const std::string& name);
    /// The grid index the engine gives a driver who joins the session: the lowest from 0 that
    /// no driver of its list holds, so that each has its own place (a meeting's locator).
    [[nodiscard]] int32_t FreeGridIndex() const;
    /// Notes a change of the driver on the roster, at the current simulation time, with the
    /// event running then for a join; `leftSession` for a driver who left the session rather
    /// than being removed by the engine.
    void Note(RosterNotice::What what, const HostOpponent& opponent, bool leftSession = false);
    /// An event begins: its flow starts, as the game flow's step runs the event it made
    /// (`byGameflow`) or the script runs the event it created. The host lets go of what it kept
    /// of the earlier events (ForgetEarlierEvents), every driver in the session has it as the
    /// first event after its join, and it has no entrant yet. A creation, refused or not,
    /// begins nothing.
    void EventBegins(int64_t eventId, bool byGameflow);
    /// The module added the driver of that name to the event beginning: the driver it asked
    /// the name of last (the name is the check), whose latest join then raced.
    void EnteredEvent(std::string_view name);
    /// The run's last frame has run: what is told of the entrants is as of then, not of the
    /// clean-up of an event the run ended in.
    void EntrantsAtEnd();
    /// The event begun last takes the driver as an entrant (once).
    void TakeEntrant(const HostOpponent& driver);
    /// The module traced the entrant of that name as loaded: the driver it asked the name of
    /// last (the name is the check).
    void EntrantLoaded(std::string_view name);
    /// A trace line of an entrant's graph, the text after "CS: Stategraph ": tied to the
    /// entrant of the event begun last whose name it carries; one of another graph is ignored.
    void NoteGraphLine(std::string_view line);
    /// Graph lines tied to an entrant so far (NoteGraphLine), also those of a shared name.
    int64_t graphLinesTied = 0;
    /// Files an instance of type Event as a definition with its data.
    void AddDefinition(HostInstance& instance, const EventDefinitionData& data);
    [[nodiscard]] const EventDefinitionData* DataOf(void* definition) const;
};

}  // namespace gchost
