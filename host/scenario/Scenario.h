#pragma once
// Scenario files (scenarios/*.json): the attribute database (classes and records with
// typed attributes), the world instances and their connections, and through their own
// readers the session, the moving world, the game-server stand-in and the timed script.
// docs/scenarios.md describes the format; a key no reader knows, at any level, is an error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/PrintableText.h"
#include "scenario/ScenarioReferences.h"
#include "scenario/ScenarioScript.h"
#include "scenario/ScenarioSession.h"

namespace gchost {

/// A scenario that cannot be loaded: the message names the file, the place and the fault. It
/// is kept as printable text (runtime/PrintableText.h): the keys and literals of the file it
/// quotes can neither break its line nor end it early at a U+0000.
class ScenarioError : public std::runtime_error {
public:
    explicit ScenarioError(const std::string& message) : std::runtime_error(Printable(message)) {}
};

/// Frames a run of a scenario lasts when neither the command line nor the scenario says.
inline constexpr int64_t kDefaultScenarioFrames = 600;

/// The most bytes a scenario file may hold, and the deepest its values may nest (an object or
/// a list is one level): far above any scenario written for the host (the shipped ones hold
/// at most 10 KB, 7 levels deep), so that what is refused is no scenario, in bounded time and
/// memory, before it is parsed.
inline constexpr size_t kMostScenarioBytes = size_t{4} << 20;
inline constexpr size_t kDeepestScenarioNesting = 64;

struct ScenarioSummary {
    std::string name;
    size_t classes = 0;      // declared by the scenario
    size_t records = 0;
    size_t attributes = 0;
    size_t instances = 0;
    size_t connections = 0;  // resolved connections between instances
    SessionSummary session;  // entrants, texts and event definitions
    size_t vehicles = 0;     // cars of the moving world
    std::optional<int64_t> frames;  // the run length the scenario sets
    int64_t lastTimedFrame = -1;    // the last frame of a scripted action or server notice
    std::optional<std::vector<ScriptAction>> script;  // the timed script of host actions
    std::vector<NamedClass> classNames;  // the classes the records name, checked against the module
    bool runsLinked = false;  // one machine of a linked pair: alone, its story does not play out
    /// The frames a run of the scenario lasts: its own count; else up to the frame after its
    /// last timed action, and at least kDefaultScenarioFrames.
    [[nodiscard]] int64_t RunFrames() const;
    /// One line for a person: "Scenario default: 2 classes, 5 records, ...".
    [[nodiscard]] std::string Text() const;
};

/// Loads a scenario document into TheWorld(); errors start with the name.
ScenarioSummary LoadScenario(const nlohmann::json& document, const std::string& name = "scenario");
/// Parses and loads a scenario text: as LoadScenario, and a key given twice in one object or
/// values nested more than kDeepestScenarioNesting deep are errors as well.
ScenarioSummary LoadScenarioText(const std::string& text, const std::string& name = "scenario");
/// Reads and loads a scenario file as a text; a file that cannot be read (with the system's
/// reason), a directory, more than kMostScenarioBytes or bad content is a ScenarioError.
ScenarioSummary LoadScenarioFile(const std::string& path);

}  // namespace gchost
