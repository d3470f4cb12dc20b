#pragma once
// The session parts of a scenario: the entrants (the local player, artificial drivers and
// other players), the localisation texts, the event definitions of the repository and the
// session settings (units, learned skills, grid preference, loading and flasher times).
// docs/scenarios.md describes the sections.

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
