#pragma once
// What the parts of a scenario say of one another must agree, or the run would play a story
// other than the one written, and end as if all went well. Checked once the whole document
// has loaded; each refusal names the field, what it disagrees with and the fix.
//
// - An event's laps (0x0ebdc165) are run by the circuit routing: an event routed point to
//   point runs its route once whatever laps it has.
// - The laps of a layout close the host's route, so the cars drive on around it; the module
//   counts the laps of the event's record. A layout with laps whose event has none would
//   loop the cars through a race of one lap.
// - A lap count is 1 or more, on the event and on its layout, and an event routed as a circuit
//   has one: the module races one lap for any count below one, while its results give the
//   count. The laps the script adds (addLaps, to the event it entered or created last) go to an
//   event routed as a circuit and leave it at least one lap.
// - A meeting place places each entrant at a locator of its layout (0x785796c1): a layout
//   without locators would place no one.
// - A car has one driver at a time: the host tells its crossings to one driver only, so a
//   second driver of the car would never finish. A driver holds its car from its join (an
//   entrant from the start) until it leaves by the script; an artificial driver until the
//   script enters the next event, the one it serves (it leaves as that event ends, and a
//   driver who joins while the event runs can race only in a later one).
// - A finish reason the script sets is one the module names.
// - An event takes as entrants the drivers queued when it begins. A single-player pursuit takes
//   the local player alone: the police's pursuit of the player's car ends only the player's
//   pursuit graph, so a second entrant's would never end, nor the event. A pursuit action's
//   effect is judged from the trace lines of the player's entrant, which carry its name: no
//   other entrant of the event has that name.
// - An artificial driver, which the engine names by its record's name hash, is not named "".

#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "scenario/ScenarioScript.h"

namespace gchost {

struct HostRecord;

/// Throws the ScenarioError naming the first disagreement of a loaded scenario document, whose
/// records loaded as `records` (in the document's order) and whose script reads as `script`.
void CheckScenarioConsistency(const nlohmann::json& document, std::span<HostRecord* const> records, std::span<const ScriptAction> script);

}  // namespace gchost
