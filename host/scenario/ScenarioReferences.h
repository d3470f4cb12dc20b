#pragma once
// What a scenario names must be what it defines, once: checked after the sections have
// loaded, so that a mistake is refused at load rather than played as a run that means
// something else.
//
// Given twice: two entrants with one persona id, two triggers with one key, two event
// definitions with one key.
// Named but not defined: an entrant's or a joining driver's "car" (a world id of the
// "vehicles"), a trigger's record, an artificial driver's record ("driver"), an event's
// record (an event definition's key, the "eventKey" of a script action), and every value of
// a record's attribute that the module reads as a record key (a layout, its locations, a
// checkpoint, a driver, a spawn point, ...) and a car's "drive.layout". Each error names the
// place of the reference and the nearest name the scenario defines. The "eventKey" of a script
// action names an event's record: one that names a flow class, a scoring method and a layout.
// Taken by an artificial driver: the engine numbers the artificial drivers it creates 1, 2,
// ... (those that join by the script, and those that pad an offline event's grid); a human
// with one of those persona ids would be taken for the driver.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gchost {

struct HostRecord;

/// What the record lacks, itself and through its parents, of the three parts the module
/// makes an event of: "no scoring method (0x42791b7f)", ...; empty for an event's record.
std::string MissingEventParts(HostRecord& record);

/// The attributes whose values the module reads as record keys (those of ModuleAttributes()
/// of type `key`).
std::span<const uint32_t> RecordKeyAttributes();

/// A class name a record gives: the place of its value, the name and the attribute that
/// gives it (one for which ClassNameAttributeOf answers).
struct NamedClass {
    std::string where;
    std::string name;
    uint32_t attribute = 0;
};

/// Throws the ScenarioError naming the first record key that names no record: among the
/// records' attributes of RecordKeyAttributes() and the cars' "drive.layout". Run before the
/// sections that follow the records are read. Returns the class names the records give.
std::vector<NamedClass> CheckRecordKeys(const nlohmann::json& document);

/// Throws the ScenarioError naming the first duplicate or dangling reference of a loaded
/// scenario document, or the first human persona id an artificial driver will take.
void CheckScenarioReferences(const nlohmann::json& document);

}  // namespace gchost
