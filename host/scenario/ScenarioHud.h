#pragma once
// HUD actions of a scenario's script: a flasher made through the module's flasher classes
// and put into its flasher queue, as the engine puts its own flashers there, and a driver's
// car followed, or no longer followed, by a tracker marker of the module's tracker manager.
//
//   { "frame": 5,  "flasher": "GameCore.FlasherBase", "record": "flashers.countdown" }
//   { "frame": 6,  "flasher": "GameCore.HeatLevelFlasher", "heatLevel": 2 }
//   { "frame": 7,  "flasher": "GameCore.MilestoneFlasher", "name": "Jump", "value": 3 }
//   { "frame": 8,  "flasher": "GameCore.TimeFlasher", "record": "flashers.lap", "seconds": 83.456 }
//   { "frame": 9,  "flasher": "GameCore.RespawnFlasher", "timer": 3000 }
//   { "frame": 10, "flasher": "GameCore.TeamEscapeBustedFlasher" }
//   { "frame": 11, "track": 4294967302 }
//   { "frame": 90, "untrack": 4294967302 }
//
// A tracked driver is named by persona id and found in the module's opponent registry.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gchost {

class Module;

struct HudAction {
    std::string flasher;  // the flasher class, or empty for tracking
    uint32_t record = 0;
    int32_t heatLevel = 0;
    std::string name;
    uint32_t value = 0;
    float seconds = 0.0f;  // a lap time, or a respawn timer in milliseconds
    bool track = false, untrack = false;
    int64_t personaId = 0;
};

/// Whether a script action is a HUD action.
bool IsHudAction(const nlohmann::json& item);
/// Every key a HUD action of any kind takes.
std::vector<std::string_view> HudActionKeys();
/// Reads one; a malformed one is a ScenarioError naming `where`.
HudAction ReadHudAction(const nlohmann::json& item, const std::string& where);

/// Carries HUD actions out and keeps the markers the script made.
class HudScript {
public:
    /// A tracked persona that is not in the registry, a second track of one persona and an
    /// untrack of one not tracked end the run with an error.
    void Run(const Module& module, const HudAction& action);
    /// Gives back the host's references to the markers still shown.
    void End(const Module& module);

private:
    std::map<int64_t, void*> tracked_;  // persona id -> the module's tracker entity
};

}  // namespace gchost
