#pragma once
// A scenario's timed script of host actions: on a given frame, before the engine object's
// update, the host builds a gameplay message through the module's exposed types and posts it
// on this machine or synchronises it to the other players, or has a driver join or leave.
//
//   "script": [
//     { "frame": 30, "post": "GameCore.Messages.OnEnterWorld" },
//     { "frame": 40, "synchronize": "GameCore.Messages.OnPursuitBusted", "persona": 7 },
//     { "frame": 50, "synchronize": "GameCore.Messages.OnRespawn", "persona": 7, "respawnPoint": 9, "port": 1 }
//   ]
//
// A message is made with ".ctor()", ".ctor(Int64)" (persona) or ".ctor(Int64,Int64)" (persona
// and respawn point); the port defaults to the gameplay port. An action may instead have a
// driver join or leave the session (scenario/ScenarioOpponents.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/HostApp.h"
#include "scenario/ScenarioOpponents.h"

namespace gchost {

struct ScriptAction {
    int64_t frame = 0;
    std::optional<OpponentAction> opponent;  // a driver joins or leaves; else a message
    bool synchronize = false;  // else posted on this machine
    std::string message;       // the message class's full name
    std::vector<int64_t> arguments;
    std::optional<uint32_t> port;
};

/// Reads the "script" section; a malformed action is a ScenarioError naming its place.
std::vector<ScriptAction> ReadScript(const nlohmann::json& section);
/// The driver that runs the actions on their frames.
std::unique_ptr<FrameDriver> MakeScriptDriver(std::vector<ScriptAction> actions);

}  // namespace gchost
