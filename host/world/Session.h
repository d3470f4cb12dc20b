#pragma once
// Engine services of the session: the session bridge (tutorials, learned skills, ghosting,
// keyboard, launch requests, grid ordering, units), power-ups, the loading monitor, the
// HUD and its flasher front end, map icons, the localisation table, the session log and
// XML texts and parsers. Each keeps what the module asked of it for tests to read back.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "world/Objects.h"

namespace gchost {

struct HostOpponent;

struct HostMarshal final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.Marshal")
};

struct SessionBridgeState {
    HostMarshal* bridge = nullptr;              // made on first use
    bool refuseBridge = false;                  // Get answers null
    std::vector<int32_t> tutorials;             // HandleTutorial, in order
    std::set<int32_t> learnedSkills;
    std::vector<int32_t> skillQueries;
    std::vector<std::string> firstClicks;
    std::vector<std::pair<bool, float>> ghosting;  // EnableGhosting, in order
    std::map<int32_t, float> buffs, debuffs;
    std::vector<bool> keyboard;                 // EnableKeyboard, in order
    std::vector<std::pair<uint32_t, uint32_t>> launches;
    bool metricUnits = true;
    int arbitratedNotices = 0;
    /// One grid order waiting for its answer: the entries as proposed, in order.
    struct GridOrder {
        std::vector<std::pair<int64_t, int32_t>> entries;
    };
    std::deque<GridOrder> pendingGridOrders;    // answered at the next session step
    std::vector<GridOrder> gridOrders;          // every request, as proposed
    std::vector<GridOrder> gridAnswers;         // every answer, as posted
    std::vector<int64_t> gridPreference;        // persona ids in the order the host wants
};

struct PowerupState {
    std::vector<int32_t> configurations;
    int recharges = 0;
    std::vector<void*> filledLines;
};

/// Loading for a while, then a block that the engine lifts by itself.
struct LoadingState {
    int loadFrames = 3;           // how long a load takes
    int blockFrames = 2;          // how long the block stands once hit
    int loadingLeft = 0;
    int blockLeft = 0;
    bool blocking = false;
    int hits = 0, resets = 0;
    std::vector<bool> screens;    // EnableLoadingScreen, in order
    bool screenShown = false;
    /// Starts a load of loadFrames frames.
    void StartLoading() { loadingLeft = loadFrames; }
};

struct HostHud final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.Hud")
    const HostOpponent* player = nullptr;       // the local player the module made it for, as the registry took that player
    std::map<std::string, bool> gadgets;        // shown or hidden, by name; disposed ones leave
    std::vector<std::string> disposed;
    std::vector<std::pair<std::string, bool>> gadgetCalls;
    std::vector<uint32_t> engageEnters, engageExits;
    std::vector<int32_t> perfectLaunches;
    bool standings = false;
};

struct HostIcon final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.Icon")
    float x = 0, y = 0, z = 0;
    uint32_t collectionKey = 0;
    bool enabled = false;
    int enables = 0, disables = 0;
};

struct HostFrontendFlasher final : HostObject {
    GCHOST_OBJECT_KIND("Interop.FrontendFlasher")
    int32_t id = 0, vAlign = 0, heatLevel = 0;
    float timer = 0.0f;
    std::string message, clip;
};

struct HostTrackerEntity final : HostObject {
    GCHOST_OBJECT_KIND("Interop.TrackerEntity")
    int32_t id = 0;
    float x = 0, y = 0, distance = 0;
    bool visible = false;
    std::string name, clip;
    const HostOpponent* driver = nullptr;  // the driver it is named after: the one whose name the module asked just before
};

struct HostMiniMapIconHash final : HostObject {
    GCHOST_OBJECT_KIND("Oxar.WorldMap.MiniMapIconHash")
    uint32_t hash = 0;
};

/// The front end's copy of a flasher it shows.
struct ShownFlasher {
    int32_t id = 0, vAlign = 0, heatLevel = 0;
    float timer = 0.0f;
    std::string message, clip;
    double remaining = 0.0;   // seconds left on screen
    int64_t shownAt = 0;      // simulation milliseconds when it went up
    int64_t endedAt = -1;     // and when it came down (-1 while up)
    std::string ended;        // "time", "cancel" or "replaced" (shown again under its id)
};

/// The flasher front end: copies each flasher it is given, shows it for its time and
/// reports shown, dismissed and finished back to the module's flasher manager by id.
struct FlasherFrontEnd {
    double displaySeconds = 2.0;         // display time of a flasher without a timer
    std::vector<ShownFlasher> showing;   // on screen
    std::vector<ShownFlasher> added;     // every flasher given, as copied
    std::vector<int32_t> cancels;        // every CancelFlasher, in order
    enum class Notice { Shown, Dismissed, Finished };
    std::deque<std::pair<Notice, int32_t>> pending;             // for the next step
    std::vector<std::pair<Notice, int32_t>> delivered;           // reported to the module
    std::vector<std::pair<Notice, int32_t>> undelivered;         // the module had no receiver

    /// Notes in `added` that the showing of the id came down, and how.
    void Ended(int32_t id, const char* how, int64_t tick);
};

/// The localisation table: texts by key and by hash. It answers from the first frame of the
/// process, before the module's static initialisation.
struct LocalizationTable {
    LocalizationTable();
    std::unordered_map<std::string, std::string> byKey;
    std::unordered_map<uint32_t, std::string> byHash;
    std::set<std::string> nullKeys;      // keys answered with a null text
    std::set<uint32_t> nullHashes;
    std::vector<std::string> keyRequests;
    std::vector<uint32_t> hashRequests;
    /// The answer for an unknown key or hash (the key itself, or "#" and the hash in hex),
    /// kept so the address stays valid.
    std::unordered_map<std::string, std::string> fallback;

    /// The name the engine gives an artificial driver whose record names it by that hash: the
    /// text of the hash, else "AI " and the hash in eight hexadecimal digits.
    [[nodiscard]] std::string ArtificialDriverName(uint32_t nameHash) const;
};

/// The session-state log behind GameCore.BrillGC.
struct SessionLog {
    int32_t forcedOpponentLevel = 0;
    bool postRace = false;
    std::vector<std::string> timedStates;   // "+name" for a push, "-name" for a pop
    std::vector<std::pair<int32_t, bool>> eventsEntered;
    std::string currentEventName = "FreeRoam";
};

struct HostXmlString final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.XmlString")
    std::string text;
    bool nullText = false;   // GetString answers null
};

/// One parsed document with a node cursor and an attribute cursor. The cursor stands on one
/// node of a level or on no node; `parents` holds the node whose children each level walks
/// (the document for the top level, a missing node below a failed step).
struct HostXmlParser final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.XmlParser")
    pugi::xml_document document;
    bool hasDocument = false;
    std::vector<pugi::xml_node> parents;
    pugi::xml_node current;
    pugi::xml_attribute attribute;
    std::string text;   // the last GetXml answer
};

struct SessionState {
    SessionBridgeState bridge;
    PowerupState powerups;
    LoadingState loading;
    FlasherFrontEnd flashers;
    LocalizationTable localization;
    SessionLog log;
    std::vector<HostHud*> huds;
    std::vector<HostIcon*> icons;   // icons the manager made and has not destroyed
    int iconsDestroyed = 0;
    std::vector<std::tuple<int32_t, int32_t, std::string>> printed;  // Screen.Print
    bool minimapTrackLayout = false;
    std::vector<bool> minimapCalls;
};

}  // namespace gchost
