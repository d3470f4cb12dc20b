#pragma once
// The session parts of a scenario: the entrants (the local player, artificial drivers and
// other players), the localisation texts, the event definitions of the repository and the
// session settings (units, learned skills, grid preference, loading and flasher times).
//
//   "entrants": [ { "kind": "localHuman" | "ai" | "remoteHuman", "personaId", "name", "motto",
//                   "level", "icon", "heat", "gridIndex", "status", "collided", "vehicle",
//                   "driverLevel", "skills": [ { "skill", "value1", "value2", "rank", "active" } ] } ]
//   "localization": { "keys": { "KEY": "text" or null }, "hashes": { "0x1a2b3c4d" or "NAME": "text" or null } }
//   "eventDefinitions": [ { "key", "eventId", "eventType", "minTier", "maxTier", "position": [x, y, z],
//                           "rotation", "radius" } ]   (the key's instance is placed as an Event if absent)
//   "session": { "metricUnits", "learnedSkills": [ skill ], "gridPreference": [ personaId ],
//                "loadFrames", "blockFrames", "loadingAtStart", "flasherSeconds", "refuseArtificialDrivers" }
//
// Only the local player has driver skills, and there is at most one local player. Each
// definition has an event id of its own.

#include <cstddef>

#include <nlohmann/json_fwd.hpp>

namespace gchost {

struct SessionSummary {
    size_t entrants = 0;
    size_t texts = 0;
    size_t eventDefinitions = 0;
};

/// Loads the session sections of a scenario document into TheWorld(); a bad value is a
/// ScenarioError naming its place.
SessionSummary LoadScenarioSession(const nlohmann::json& document);

}  // namespace gchost
