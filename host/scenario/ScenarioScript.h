#pragma once
// A scenario's timed script of host actions: on a given frame, before the engine object's
// update, the host builds a gameplay message through the module's exposed types and posts it
// on this machine or synchronises it to the other players, has a driver join or leave
// (scenario/ScenarioOpponents.h), or makes one of the engine's calls into the module: on the
// running event, the event catalogue or the objective monitor.
//
//   "script": [
//     { "frame": 30, "post": "GameCore.Messages.OnEnterWorld" },
//     { "frame": 40, "synchronize": "GameCore.Messages.OnPursuitBusted", "persona": 7 },
//     { "frame": 50, "synchronize": "GameCore.Messages.OnRespawn", "persona": 7, "respawnPoint": 9, "port": 1 },
//     { "frame": 2, "event": "create", "eventKey": "events.meeting", "eventSessionId": 77, "connection": 1 },
//     { "frame": 3, "event": "run" },
//     { "frame": 90, "event": "dispose" },
//     { "frame": 1, "catalogue": "refresh" },
//     { "frame": 4, "objective": "announce", "persona": 7, "announcementId": "announcements.laps", "amount": 1 }
//   ]
//
// A message is made with ".ctor()", ".ctor(Int64)" (persona) or ".ctor(Int64,Int64)" (persona
// and respawn point); the port defaults to the gameplay port. docs/scenarios.md lists every
// verb and its values.

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "runtime/HostApp.h"

namespace gchost {

/// The driver that runs the scenario's script, or null when it has none. A malformed script
/// is a ScenarioError naming the action.
std::unique_ptr<FrameDriver> MakeScriptDriver(const nlohmann::json& scenario);

}  // namespace gchost
