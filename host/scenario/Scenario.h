#pragma once
// Scenario files (scenarios/*.json): the attribute database (classes and records with
// typed attributes), the world instances and their connections. docs/scenarios.md
// describes the format. Sections this loader does not know are left to their own readers.

#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "scenario/ScenarioSession.h"

namespace gchost {

/// A scenario that cannot be loaded: the message names the file, the place and the fault.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScenarioSummary {
    std::string name;
    size_t classes = 0;      // declared by the scenario
    size_t records = 0;
    size_t attributes = 0;
    size_t instances = 0;
    size_t connections = 0;  // resolved connections between instances
    SessionSummary session;  // entrants, texts and event definitions
    size_t vehicles = 0;     // cars of the moving world
    /// One line for a person: "Scenario default: 2 classes, 5 records, ...".
    [[nodiscard]] std::string Text() const;
};

/// A 32-bit key as scenarios write it: a number, a numeric text ("0x5cea9d46", "42"), or a
/// name, hashed with Hash32. Anything else is a ScenarioError naming `where`.
uint32_t ScenarioKey(const nlohmann::json& value, const std::string& where);

/// Loads the world part of a scenario document into TheWorld().
ScenarioSummary LoadScenario(const nlohmann::json& document, const std::string& name = "scenario");
/// Reads and loads a scenario file; a missing file or bad content is a ScenarioError.
ScenarioSummary LoadScenarioFile(const std::string& path);

}  // namespace gchost
