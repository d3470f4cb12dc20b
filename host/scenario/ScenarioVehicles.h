#pragma once
// The moving-world part of a scenario: kinds of vehicle by name, the cars with their
// driving scripts, and the gameplay triggers the host makes through the module at the start.
//
//   "vehicleKinds": [ { "name": "car_alpha", "tier": 2, "rating": 0.62, "manufacturer": "Ardent",
//                       "model": "Alpha", "topSpeed": 70, "acceleration": 60, "handling": 55,
//                       "durability": 100 } ],
//   "vehicles": [ { "name": "car_alpha", "position": [x, y, z], "direction": [x, y, z],
//                   "speed": 0, "loadingFrames": 3, "pinned": false,
//                   "drive": { "waypoints": [[x, y, z], ...]      (or "layout": "<record key>")
//                              "speed": 20                        (or [[distance, speed], ...])
//                              "loop": false, "jumps": [[from, to], ...] } } ],
//   "triggers": [ { "key": "triggers.cp1", "type": "cylinder", "position": [x, y, z],
//                   "size": [x, y, z], "parameter": 0, "enabled": true } ]
//
// Positions, directions and waypoints are in simulation coordinates (y up). A "layout"
// drive follows a layout record's start location, its checkpoints in order and its finish,
// converted from the record's render coordinates; it loops when the record has laps.

#include <cstddef>

#include <nlohmann/json_fwd.hpp>

namespace gchost {

/// Reads "vehicleKinds", "vehicles" and "triggers" into TheWorld().moving; returns the
/// number of cars.
/// Bad content is a ScenarioError naming the place.
size_t LoadScenarioVehicles(const nlohmann::json& document);

}  // namespace gchost
