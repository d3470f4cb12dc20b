#pragma once
// A scenario's timed script of host actions: on a given frame, before the engine object's
// update, the host builds a gameplay message through the module's exposed types and posts it
// on this machine or synchronises it to the other players, has a driver join or leave
// (scenario/ScenarioOpponents.h), shows a flasher or tracks a car (scenario/ScenarioHud.h),
// or makes one of the engine's calls into the module: on the running event, the event
// catalogue or the objective monitor; or has the police change the pursuit of the local
// player's car, which the engine reports with the pursuit message of that change.
//
//   "script": [
//     { "frame": 30, "post": "GameCore.Messages.OnEnterWorld" },
//     { "frame": 40, "synchronize": "GameCore.Messages.OnPursuitBusted", "persona": 7 },
//     { "frame": 50, "synchronize": "GameCore.Messages.OnRespawn", "persona": 7, "respawnPoint": 9, "port": 1 },
//     { "frame": 2, "event": "create", "eventKey": "events.meeting", "eventSessionId": 77, "connection": 1 },
//     { "frame": 3, "event": "run" },
//     { "frame": 90, "event": "dispose" },
//     { "frame": 1, "catalogue": "refresh" },
//     { "frame": 4, "objective": "announce", "persona": 7, "announcementId": "announcements.laps", "amount": 1 },
//     { "frame": 60, "pursuit": "heat", "heat": 3.5 },
//     { "frame": 90, "pursuit": "cooldown" }
//   ]
//
// A message is made with ".ctor()", ".ctor(Int64)" (persona), ".ctor(Int64,Int64)" (persona
// and respawn point) or ".ctor(PursuitInstigator)" (instigator); the port defaults to the
// gameplay port. docs/scenarios.md lists every verb and its values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/HostApp.h"
#include "scenario/ScenarioHud.h"
#include "scenario/ScenarioOpponents.h"

namespace gchost {

/// What an action does: build and send a gameplay message, make one of the engine's calls
/// into the module (on the running event, the event catalogue or the objective monitor),
/// or change the police's pursuit of the local player's car.
enum class ActionKind { Message, Event, Catalogue, Objective, Pursuit };

struct ScriptAction {
    int64_t frame = 0;
    std::string does;  // the action as the script writes it ("pursuit evade"), for the account
    std::optional<OpponentAction> opponent;  // a driver joins or leaves; else the kind says
    std::optional<HudAction> hud;            // a flasher is queued or a car tracked
    ActionKind kind = ActionKind::Message;
    // A message.
    bool synchronize = false;  // else posted on this machine
    std::string message;       // the message class's full name
    std::vector<int64_t> arguments;
    bool enterEvent = false;  // made with (session id, event key, connection): eventSessionId, key, connection
    std::optional<int32_t> instigator;  // a pursuit request, made with its PursuitInstigator bits
    std::optional<uint32_t> port;
    // An engine call: the verb and its values.
    std::string verb;
    uint32_t key = 0;  // event key, event id or announcement id
    int64_t eventSessionId = 0;
    int32_t connection = 0;
    int64_t persona = 0;
    int32_t amount = 0;  // laps, finish reason or increment
    float heat = 0.0f;   // the pursuit's heat
};

/// The signature of the constructor a message action makes its message with (".ctor()",
/// ".ctor(Int64)", ...).
std::string MessageConstructor(const ScriptAction& action);

/// Reads the "script" section; a malformed action is a ScenarioError naming its place.
std::vector<ScriptAction> ReadScript(const nlohmann::json& section);
/// The sessions a run of `frames` frames enters by the script: those of its enter-event messages
/// and `create` actions on the frames it runs (0 to frames - 1; an action of the last runs, and
/// that frame's engine update handles its message), in the script's order. An action on a later
/// frame never runs: the run plays no event under its session.
std::vector<int64_t> SessionsEntered(const std::vector<ScriptAction>& script, int64_t frames);
/// The driver that runs the actions on their frames.
std::unique_ptr<FrameDriver> MakeScriptDriver(std::vector<ScriptAction> actions);

}  // namespace gchost
