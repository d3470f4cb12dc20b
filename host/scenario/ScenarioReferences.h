#pragma once
// What a scenario names must be what it defines, once: checked after the sections have
// loaded, so that a mistake is refused at load rather than played as a run that means
// something else.
//
// Given twice: two entrants with one persona id, two triggers with one key, two event
// definitions with one key.
// Named but not defined: an entrant's or a joining driver's "car" (a world id of the
// "vehicles"), a trigger's record, an artificial driver's record ("driver"), an event's
// record (an event definition's key, the "eventKey" of a script action). Each error names
// the place of the reference and the nearest name the scenario defines.

#include <nlohmann/json_fwd.hpp>

namespace gchost {

/// Throws the ScenarioError naming the first duplicate or dangling reference of a loaded
/// scenario document.
void CheckScenarioReferences(const nlohmann::json& document);

}  // namespace gchost
