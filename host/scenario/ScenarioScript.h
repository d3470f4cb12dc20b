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

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "runtime/HostApp.h"

namespace gchost {

/// The driver that runs the scenario's script, or null when it has none. A malformed script
/// is a ScenarioError naming the action.
std::unique_ptr<FrameDriver> MakeScriptDriver(const nlohmann::json& scenario);

}  // namespace gchost
