// The tables that a scenario and a host are written from, checked against the code:
// docs/scenarios.md's attribute keys (against the keys the module asks the attribute
// database for while it plays the shipped scenarios, and the keys the sources hold), its
// classes made by name (against the module's activator) and its example race (run as it
// stands); docs/abi.md's kinds of object answers (against the engine-function list and the
// releases a run of the sprint makes) and the functions a race needs (against the calls the
// sprint makes).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "activities/components/ScriptActions.h"
#include "bus/Activator.h"
#include "core/Hash.h"
#include "core/LayerState.h"
#include "gameplay/IScoringMethod.h"
#include "runtime/HostApp.h"
#include "runtime/RunAccount.h"
#include "scenario/ScenarioAttributes.h"
#include "scenario/ScenarioReferences.h"
#include "support/ModuleFixture.h"
#include "workflow/WorkflowElement.h"

namespace gamecore {
namespace {

using Row = std::vector<std::string>;

/// The rows of the table that follows the line "<!-- checked table: NAME -->" in a file of
/// docs/, each row as its trimmed cells, without the header and the separator.
std::vector<Row> MarkedTable(const std::string& document, const std::string& name) {
    // A file that can't be opened yields no lines, so it ends in the same "has no line" failure
    // below as a missing marker. No separate open check is needed.
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/docs/" + document);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    // The marker has to be a whole line exactly as spelt here. An indent or a trailing blank in
    // the document would stop it from matching.
    const std::string marker = "<!-- checked table: " + name + " -->";
    size_t at = 0;
    while (at < lines.size() && lines[at] != marker) ++at;
    if (at == lines.size()) {
        // ADD_FAILURE marks the test failed but doesn't stop it, so the caller goes on with an
        // empty table. Callers must therefore cope with no rows.
        ADD_FAILURE() << document << " has no line " << marker;
        return {};
    }
    // This may step past the end of the file when the marker is near its last line; the bound
    // check in the loop below then leaves the rows empty.
    at += 3;  // the marker, the header, the separator
    std::vector<Row> rows;
    // The table ends at the first line that doesn't begin with a bar, so a blank line or plain
    // text closes it. An indented row would close it too.
    for (; at < lines.size() && lines[at].rfind('|', 0) == 0; ++at) {
        Row cells;
        std::string cell;
        // Starts after the leading bar, and a cell is stored only when its closing bar is met: "|
        // a | b |" gives the two cells "a" and "b", while text after the last bar is dropped. A
        // bar inside a cell splits it, even between backticks, so the tables must not hold one
        // there.
        for (size_t i = 1; i < lines[at].size(); ++i) {
            if (lines[at][i] != '|') {
                cell += lines[at][i];
                continue;
            }
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            // A cell of blanks only has no first character to keep and becomes "", which keeps the
            // later cells at their own column numbers.
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        }
        rows.push_back(cells);
    }
    // An empty table would let the loops over its rows pass without checking anything, so it
    // counts as a failure here for every caller.
    EXPECT_FALSE(rows.empty()) << "the table after " << marker << " has no rows";
    return rows;
}

/// Every text between backticks in a cell, in order.
std::vector<std::string> Quoted(const std::string& cell) {
    std::vector<std::string> out;
    // Backticks are taken in pairs. In "`a` or `b`" the first pair is at 0 and 2; setting `open`
    // to 2 makes the loop's own step search from 3, so the closing backtick isn't taken for the
    // next opening one. An unpaired last backtick is ignored.
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        out.push_back(cell.substr(open + 1, close - open - 1));
        open = close;
    }
    return out;
}

/// The first quoted text of a row's first cell ("" for none).
std::string FirstQuoted(const Row& row) {
    // Handles a row without cells as well, so that a caller can test the text it gets instead of
    // the row's size.
    std::vector<std::string> quoted = row.empty() ? std::vector<std::string>{} : Quoted(row[0]);
    return quoted.empty() ? "" : quoted[0];
}

/// The attribute keys of the docs/scenarios.md table.
std::set<uint32_t> DocumentedKeys() {
    std::set<uint32_t> keys;
    for (const Row& row : MarkedTable("scenarios.md", "attribute keys")) {
        const std::string key = FirstQuoted(row);
        EXPECT_EQ(key.rfind("0x", 0), 0u) << "a row without a hexadecimal key: " << (row.empty() ? "" : row[0]);
        // The expectation above only records the failure. Without this skip, std::stoul would
        // throw on a text that isn't a number and end the test before the other rows are looked
        // at.
        if (key.rfind("0x", 0) != 0) continue;
        // Base 16 accepts the "0x" prefix. The set's insert tells whether the key was new, so two
        // spellings of one number, such as upper and lower case digits, also count as a duplicate.
        EXPECT_TRUE(keys.insert(static_cast<uint32_t>(std::stoul(key, nullptr, 16))).second) << key << " is listed twice";
    }
    return keys;
}

/// The last part of a class path or binding-name prefix: what follows its last "__".
std::string LastPart(const std::string& path) {
    // Searching from the end matters for three underscores in a row: in "Race___Race" the last
    // "__" starts at the second underscore, so the answer is "Race" and not "_Race".
    const size_t at = path.rfind("__");
    return at == std::string::npos ? path : path.substr(at + 2);
}

/// The engine-function list: binding name (without the prefix) to its return type, and the
/// release functions (the GC_ENGINE_RELEASE rows and the members named "_Class").
struct FunctionList {
    // Both members are keyed by the full binding name, class path, member and number joined by
    // "__", which is the form the journal's entry names take. A release function is in both of
    // them.
    std::map<std::string, std::string> returns;
    std::set<std::string> releases;
};

// Reads the .def file as text, one row to a line, instead of including it with macros. A row is
// recognised only when its macro name starts the line and its first fields stand on that same
// line.
FunctionList ReadFunctionList() {
    FunctionList list;
    std::ifstream file(GAMECORE_SOURCE_DIR "/include/gamecore/engine_functions.def");
    for (std::string line; std::getline(file, line);) {
        const bool release = line.rfind("GC_ENGINE_RELEASE(", 0) == 0;
        if (!release && line.rfind("GC_ENGINE_FUNCTION(", 0) != 0) continue;
        std::vector<std::string> fields;
        std::stringstream rest(line.substr(line.find('(') + 1));
        // Stops at four fields because what follows may hold commas of its own and isn't needed
        // here. The size is tested before std::getline, so no fifth field is read. Blanks are cut
        // only at the front of a field.
        for (std::string field; fields.size() < 4 && std::getline(rest, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (release) {
            // A release row has just a number and a class path, so the second field still carries
            // the closing bracket, which is cut off here. The name then has no member part: class
            // path, "__", number.
            const std::string name = fields[1].substr(0, fields[1].find(')')) + "__" + fields[0];
            list.returns[name] = "void";
            list.releases.insert(name);
            continue;
        }
        // The number comes first in the row but last in the name: the fields 332,
        // GameCore__Simulation and GetTick make GameCore__Simulation__GetTick__332.
        const std::string name = fields[1] + "__" + fields[2] + "__" + fields[0];
        list.returns[name] = fields[3];
        // A member counts as a release when it is an underscore and the last part of its own class
        // path: for a class path ending in "__Race", only the member "_Race" does.
        if (fields[2] == "_" + LastPart(fields[1])) list.releases.insert(name);
    }
    // Guards the tests that loop over this list: if the file were missing or its macros were
    // renamed, nothing would be read and those loops would pass without a single check.
    EXPECT_GT(list.returns.size(), 900u);
    return list;
}

/// Runs a shipped scenario in this process with the journal on and answers the journal.
std::vector<gchost::JournalEntry> RunJournaled(const std::string& scenario) {
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    // The module is linked into this test program, so the hook ignores the path it is given and
    // hands over the entry point directly. The "(this process)" passed as --module is only a label
    // for that reason.
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    gchost::ResetWorld();
    gchost::TheJournal().Clear();
    const std::vector<std::string> arguments{"--module", "(this process)", "--scenario",
                                             std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenario + ".json", "--journal"};
    std::ostringstream out, err;
    EXPECT_EQ(gchost::RunHost(arguments, out, err, hooks), gchost::kExitOk) << err.str();
    // The entries are moved out before the module's state is destroyed, so engine calls made
    // during that teardown can't get into the answer. The journal is cleared afterwards because a
    // moved-from vector has no promised content, and the next run must start from an empty one.
    std::vector<gchost::JournalEntry> entries = std::move(gchost::TheJournal().entries);
    gchost::TheJournal().Clear();
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    return entries;
}

// ---- docs/scenarios.md ----

/// The scenarios that between them make the module read every kind of record: a race with
/// artificial drivers, a meeting place, a team escape, and flashers of the script.
class ScenarioDocumentRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ScenarioDocumentRun, TheKeyTableListsEveryAttributeTheModuleAsksFor) {
    const std::set<uint32_t> documented = DocumentedKeys();
    std::set<uint32_t> asked;
    for (const gchost::JournalEntry& entry : RunJournaled(GetParam())) {
        // Comparing the position with 0 asks for a prefix, not just an occurrence. Only calls on
        // this class matter, and of those only the three below that take an attribute key.
        if (entry.name.find("GameCore__InternalCollection__") != 0) continue;
        const bool byKey = entry.name.find("__Get__121") != std::string::npos || entry.name.find("__Contains__122") != std::string::npos ||
                           entry.name.find("__GetAttributePointer__130") != std::string::npos;
        if (!byKey) continue;
        // The journal writes the arguments separated by ", " with the object itself first, so the
        // key follows the first comma. It is read as a decimal number, and std::stoul stops at
        // whatever comes after the digits.
        const size_t comma = entry.arguments.find(", ");
        ASSERT_NE(comma, std::string::npos) << entry.name << "(" << entry.arguments << ")";
        asked.insert(static_cast<uint32_t>(std::stoul(entry.arguments.substr(comma + 2))));
    }
    // If the names filtered for above ever changed, nothing would be collected and the loop below
    // would pass without a check.
    ASSERT_FALSE(asked.empty());
    for (uint32_t key : asked) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", key);
        EXPECT_TRUE(documented.count(key)) << GetParam() << ": the module asks for attribute " << hex
                                           << ", which docs/scenarios.md does not list";
    }
}

// Each value is the name of a file in scenarios/ without its extension, as RunJournaled expects. A
// scenario that makes the module read a new kind of record belongs in this list, or its keys go
// unchecked against the table.
INSTANTIATE_TEST_SUITE_P(Shipped, ScenarioDocumentRun, ::testing::Values("sprint", "meeting", "teamescape", "checkpoint_triggers"));

// The other direction of the check above: a key that has left the code must leave the table too.
// The sources are searched as plain text, so a hexadecimal number in a comment counts as held just
// like one in code.
TEST(ScenarioDocumentKeys, EveryKeyTheTableListsIsOneTheCodeHolds) {
    std::set<uint32_t> held;
    for (const char* tree : {"/src", "/host"}) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(std::string(GAMECORE_SOURCE_DIR) + tree)) {
            const std::string extension = file.path().extension().string();
            if (extension != ".h" && extension != ".cpp") continue;
            // The loader's copy of the table holds every key; the test below holds it to the table.
            if (file.path().filename() == "ScenarioAttributes.cpp") continue;
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (size_t at = source.find("0x"); at != std::string::npos; at = source.find("0x", at + 2)) {
                // Takes at most eight digits after "0x" (`end - at` stops at 10), so the number
                // always fits 32 bits: 0x0ebdc165 is read whole, and of a 64-bit literal only the
                // first eight digits are kept. "0x" with no digit after it is passed over, since
                // std::stoul would throw on an empty text.
                size_t end = at + 2;
                while (end < source.size() && end - at < 10 && std::isxdigit(static_cast<unsigned char>(source[end]))) ++end;
                if (end > at + 2) held.insert(static_cast<uint32_t>(std::stoul(source.substr(at + 2, end - at - 2), nullptr, 16)));
            }
        }
    }
    for (uint32_t key : DocumentedKeys()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", key);
        EXPECT_TRUE(held.count(key)) << "docs/scenarios.md lists attribute " << hex << ", which no source of src/ or host/ holds";
    }
}

struct ScenarioDocument : testing::ModuleTest {};

TEST_F(ScenarioDocument, TheClassTableIsEveryClassTheModuleMakesByName) {
    using GameCore::Activator;
    // The kinds a record or a host names a class for, most specific first (a flow is a
    // workflow element too).
    const std::vector<std::pair<std::string, Activator::KindTag>> kinds{
        {"flow", Activator::KindOf<GameCore::Workflow::Mode>()},
        {"scoring method", Activator::KindOf<GameCore::IScoringMethod>()},
        {"routing method", Activator::KindOf<GameCore::IRoutingMethod>()},
        {"spectate method", Activator::KindOf<GameCore::ISpectateMethod>()},
        {"event script action", Activator::KindOf<GameCore::ScriptAction::Event::IScriptAction>()},
        {"entrant script action", Activator::KindOf<GameCore::ScriptAction::Entrant::IScriptAction>()},
        {"workflow element", Activator::KindOf<GameCore::Workflow::WorkflowElement>()},
    };
    // Class id to kind. The first matching kind wins, which is why the order of `kinds` matters:
    // with "workflow element" ahead of "flow", every flow would be filed under the wider kind. A
    // registered class that matches none of the kinds is left out, so the document need not list
    // it.
    std::map<uint32_t, std::string> registered;
    for (const auto& [id, entry] : gamecore::CurrentState<GameCore::ActivatorState>().registry) {
        for (const auto& [kind, tag] : kinds) {
            if (!entry.Is(tag)) continue;
            registered[id] = kind;
            break;
        }
    }
    std::map<uint32_t, std::string> documented;
    std::map<uint32_t, std::string> names;
    for (const Row& row : MarkedTable("scenarios.md", "activatable classes")) {
        ASSERT_GE(row.size(), 2u);
        const std::string name = FirstQuoted(row);
        // The registry is keyed by the hash of a class name and not by the name, so the documented
        // names are hashed to be compared. `names` keeps the readable form for the messages.
        const uint32_t id = GameCore::Hash::Hash32Of(name.c_str());
        EXPECT_TRUE(documented.emplace(id, row[1]).second) << name << " is listed twice";
        names[id] = name;
    }
    // Listed classes must be registered under the same kind, and then registered ones must be
    // listed. `count` is asked before `registered[id]` because the subscript would insert an empty
    // entry for an unknown id, and the second loop would then report it as a class the module
    // makes.
    for (const auto& [id, kind] : documented)
        EXPECT_EQ(registered.count(id) ? registered[id] : "not registered", kind) << names[id];
    for (const auto& [id, kind] : registered)
        EXPECT_TRUE(documented.count(id)) << "the module makes a " << kind << " by name (id " << id << ") that docs/scenarios.md does not list";
}

/// The example a new scenario starts from: the JSON block after its marker in docs/scenarios.md.
nlohmann::json ExampleRace() {
    std::ifstream file(GAMECORE_SOURCE_DIR "/docs/scenarios.md");
    std::string line, example;
    // The loop has no body; it only moves the stream to just after the marker. At the end of the
    // file the next std::getline fails as well, so a missing marker and a missing code fence lead
    // to the same failure.
    while (std::getline(file, line) && line != "<!-- checked example: a whole race -->") {}
    if (!std::getline(file, line) || line != "```json") {
        ADD_FAILURE() << "docs/scenarios.md has no example after its marker";
        return {};
    }
    while (std::getline(file, line) && line != "```") example += line + "\n";
    // With exceptions turned off, broken JSON gives a discarded value instead of a throw, so the
    // failure shows up in the test that uses the example.
    return nlohmann::json::parse(example, nullptr, false);
}

/// The indented block (without its indent) that follows the first line ending with "account
/// ends with" after `anchor` in docs/scenarios.md.
std::string AccountBlockAfter(const std::string& anchor) {
    std::ifstream file(GAMECORE_SOURCE_DIR "/docs/scenarios.md");
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    size_t at = text.find(anchor);
    // Problems are answered as text instead of being reported here. Neither text contains "Game
    // flow: ", so the caller's assertion on that phrase fails and prints the reason.
    if (at == std::string::npos) return "no text " + anchor;
    // Searches on from the anchor, so each anchor finds the first account after it, although the
    // guide shows several.
    at = text.find("account ends with\n\n", at);
    if (at == std::string::npos) return "no account after " + anchor;
    std::istringstream lines(text.substr(at + std::string("account ends with\n\n").size()));
    std::string block;
    // Stops at the first line without the four blanks, which includes an empty line. Each line
    // gets its newline back so that the block can be searched for in the host's output as it
    // stands.
    for (std::string line; std::getline(lines, line) && line.rfind("    ", 0) == 0;) block += line.substr(4) + "\n";
    return block;
}

// `path` is kept because the host's messages name the scenario file, and a test that compares a
// whole message has to build the same text. For a document written by RunScenario, the file itself
// is already gone by then.
struct HostRun {
    int exitCode;
    std::string out, err, path;
};

/// Runs the host in this process on a scenario (a document, written to a file of its own, or
/// a file of the source tree) with more arguments.
HostRun RunScenario(const nlohmann::json& scenario, const std::string& file, std::vector<std::string> more = {}) {
    // Together with the process id this gives each run a file name of its own: the counter
    // separates the runs within one process, the id separates test processes running at the same
    // time.
    static int written = 0;
    // A non-empty `file` is relative to the source tree and takes precedence; `scenario` is then
    // not looked at, so callers pass an empty one.
    std::string path = file.empty() ? std::string() : std::string(GAMECORE_SOURCE_DIR) + "/" + file;
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() / ("gamecore-docs-" + std::to_string(::getpid()) + "-" + std::to_string(written++) + ".json")).string();
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the host opens it.
        std::ofstream(path) << scenario.dump(2);
    }
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    gchost::ResetWorld();
    std::ostringstream out, err;
    std::vector<std::string> arguments{"--module", "(this process)", "--scenario", path};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    // Only the file written above is removed. The condition must stay, since `path` otherwise
    // names a scenario of the source tree.
    if (file.empty()) std::filesystem::remove(path);
    return {exitCode, out.str(), err.str(), path};
}

TEST(ScenarioDocumentExample, TheWholeRaceItShowsRunsToTheFinish) {
    const HostRun run = RunScenario(ExampleRace(), "", {"--json"});
    ASSERT_EQ(run.exitCode, gchost::kExitOk) << run.err << run.out;
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object());
    const nlohmann::json& results = document["account"]["results"];
    ASSERT_TRUE(results.is_object()) << "no final results";
    ASSERT_EQ(results["entrants"].size(), 1u);
    EXPECT_EQ(results["entrants"][0]["finishReason"], "kReason_CrossedFinish");
    EXPECT_EQ(document["account"]["gameflowStates"].back(), "freeroam");
    // The module traces this phrase when it falls back to zero for a value it didn't find. Such a
    // race may still finish, so the result checks above wouldn't notice that the example lacks
    // something.
    for (const auto& trace : document["console"])
        EXPECT_EQ(trace.get<std::string>().find("zero is used"), std::string::npos) << "a value the example lacks: " << trace;
}

TEST(ScenarioDocumentExample, TheAccountsTheGuideShowsAreTheEndsOfTheRunsAccounts) {
    const struct {
        const char* anchor;  // the text before the account in the guide
        nlohmann::json scenario;
        const char* file;
    } cases[] = {
        {"<!-- checked example: a whole race -->", ExampleRace(), ""},
        {"`tests/e2e/fixtures/from_docs_circuit.json`", {}, "tests/e2e/fixtures/from_docs_circuit.json"},
        {"`scripts/run --scenario scenarios/teamescape.json` plays it", {}, "scenarios/teamescape.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        const std::string block = AccountBlockAfter(c.anchor);
        ASSERT_NE(block.find("Game flow: "), std::string::npos) << block;
        const HostRun run = RunScenario(c.scenario, c.file);
        ASSERT_EQ(run.exitCode, gchost::kExitOk) << run.err;
        // The leading newline makes the block match from the start of a line. On a mismatch only
        // the last account is printed, from its "Game flow:" line on, to be held against the
        // guide's.
        EXPECT_NE(run.out.find("\n" + block), std::string::npos) << "the guide shows\n" << block << "the run printed\n" << run.out.substr(run.out.rfind("\nGame flow:"));
    }
}

// Each made from the guide's example by one change that would otherwise run wrong without a
// word (the event never ends, the wrong driver wins, a class is missed only at run time): the
// host refuses it before the first frame, with the file, the field and what to write instead.
TEST(ScenarioDocumentExample, OneChangeThatWouldRunWrongIsRefusedBeforeTheRun) {
    using Json = nlohmann::json;
    using Change = void (*)(Json&);
    const struct {
        const char* name;
        Change change;
        std::string message;  // after "gamecore-host: <file>: "
    } cases[] = {
        {"a human with the persona id of the first artificial driver",
         [](Json& s) {
             s["entrants"][0]["personaId"] = 1;
             s["records"].push_back({{"key", "drivers.razor"}});
             // Gives the artificial driver a car 2 to drive. Without it, the scenario would have a
             // second mistake and the message might be about the car instead of the persona id.
             s["vehicles"].push_back(s["vehicles"][0]);
             s["script"].push_back({{"frame", 6}, {"join", "ai"}, {"driver", "drivers.razor"}, {"car", 2}});
         },
         "entrants[0].personaId: 1 is a persona id the engine gives an artificial driver (the scenario's artificial drivers take 1); "
         "give a human an id none takes, such as 4294967301"},
        {"a joining human with the persona id of the second",
         [](Json& s) {
             // With the entrants emptied, the only human is the one who joins by script. The
             // example has five actions, so the two artificial drivers become script[5] and
             // script[6] and the human script[7]. Two such drivers take the ids 1 and 2, so "2"
             // clashes although it is written as text and joins at an earlier frame than they do.
             s["entrants"] = Json::array();
             s["records"].push_back({{"key", "drivers.razor"}});
             for (int i = 0; i < 2; ++i) s["script"].push_back({{"frame", 6}, {"join", "ai"}, {"driver", "drivers.razor"}});
             s["script"].push_back({{"frame", 1}, {"join", "localHuman"}, {"personaId", "2"}, {"name", "Solo"}});
         },
         "script[7].personaId: \"2\" is a persona id the engine gives an artificial driver (the scenario's artificial drivers take 1 to 2); "
         "give a human an id none takes, such as 4294967301"},
        {"the event's layout misspelt",
         [](Json& s) { s["records"][0]["attributes"][3]["value"] = "layouts.mni"; },
         "records[0].attributes[3].value: no record \"layouts.mni\" in \"records\"; the nearest defined is \"layouts.mini\""},
        {"a checkpoint of the layout misspelt",
         [](Json& s) { s["records"][1]["attributes"][1]["values"][0] = "cp.b"; },
         "records[1].attributes[1].values[0]: no record \"cp.b\" in \"records\"; the nearest defined is \"cp.a\""},
        {"the car's drive.layout misspelt",
         [](Json& s) { s["vehicles"][0]["drive"]["layout"] = "layouts.mni"; },
         "vehicles[0].drive.layout: no record \"layouts.mni\" in \"records\"; the nearest defined is \"layouts.mini\""},
        {"a negative drive speed",
         [](Json& s) { s["vehicles"][0]["drive"]["speed"] = -40; },
         "vehicles[0].drive.speed: -40 is a negative speed (a car drives its route forwards; to drive it the other way, list its "
         "points in the other order)"},
        {"a negative speed in a speed profile",
         [](Json& s) { s["vehicles"][0]["drive"]["speed"] = Json::parse("[[0, 40], [50, -1]]"); },
         "vehicles[0].drive.speed[1][1]: -1 is a negative speed (a car drives its route forwards; to drive it the other way, list its "
         "points in the other order)"},
        {"the flow misspelt",
         [](Json& s) { s["records"][0]["attributes"][0]["value"] = "GameCore.Activities.Event.Modes.BasicEventFlw"; },
         "records[0].attributes[0].value: the module has no class \"GameCore.Activities.Event.Modes.BasicEventFlw\"; the nearest flow it "
         "has is \"GameCore.Activities.Event.Modes.BasicEventFlow\""},
        {"the flow named without its namespace: the nearest of the field's kind, not of another",
         [](Json& s) { s["records"][0]["attributes"][0]["value"] = "BasicEventFlow"; },
         "records[0].attributes[0].value: the module has no class \"BasicEventFlow\"; the nearest flow it has is "
         "\"GameCore.Activities.Event.Modes.BasicEventFlow\""},
        {"the scoring method misspelt",
         [](Json& s) { s["records"][0]["attributes"][1]["value"] = "GameCore.Scoring.RouteScoring"; },
         "records[0].attributes[1].value: the module has no class \"GameCore.Scoring.RouteScoring\"; the nearest scoring method it has is "
         "\"GameCore.Scoring.RouteScoringMethod\""},
        {"the routing method misspelt",
         [](Json& s) { s["records"][0]["attributes"][2]["value"] = "GameCore.Routing.P2PRouting"; },
         "records[0].attributes[2].value: the module has no class \"GameCore.Routing.P2PRouting\"; the nearest routing method it has is "
         "\"GameCore.Routing.P2PRoutingMethod\""},
        {"a posted message misspelt",
         [](Json& s) { s["script"][1]["post"] = "GameCore.Messages.OnEnterWrld"; },
         "script[1].post: the module has no message class \"GameCore.Messages.OnEnterWrld\"; the nearest message class it has is "
         "\"GameCore.Messages.OnEnterWorld\""},
        {"a posted message that takes no persona",
         [](Json& s) { s["script"][1]["persona"] = 7; },
         "script[1].post: GameCore.Messages.OnEnterWorld has no constructor .ctor(Int64) for the values the action gives"},
        {"frames of the wrong type", [](Json& s) { s["frames"] = "many"; },
         "frames: expected a whole number from 0 to 5184000 (a number or a numeric text), not \"many\""},
        {"a script frame of the wrong type", [](Json& s) { s["script"][0]["frame"] = true; },
         "script[0].frame: expected a whole number from 0 to 5184000 (a number or a numeric text), not true"},
        // Parts that disagree: each run would end as if it went as written.
        {"laps on the point-to-point event",
         [](Json& s) { s["records"][0]["attributes"].push_back({{"key", "0x0ebdc165"}, {"type", "int32"}, {"value", 2}}); },
         "records[0].attributes[5]: the event \"events.mini\" (records[0]) has laps (0x0ebdc165) but is routed point to point "
         "(GameCore.Routing.P2PRoutingMethod), which runs its route once; to run laps, route it as a circuit (0x1de898a0: "
         "\"GameCore.Routing.CircuitRoutingMethod\"), else leave the laps out"},
        {"a circuit with laps on its layout only",
         [](Json& s) {
             // Two edits make one contradiction: the event must be a circuit first, since laps on
             // a point-to-point event are a different refusal, tested above. The lap count is then
             // put on the layout (records[1]) and not on the event (records[0]).
             s["records"][0]["attributes"][2]["value"] = "GameCore.Routing.CircuitRoutingMethod";
             s["records"][1]["attributes"].push_back({{"key", "0x0ebdc165"}, {"type", "int32"}, {"value", 2}});
         },
         "records[1].attributes[3]: the layout \"layouts.mini\" (records[1]) has laps (0x0ebdc165) but its event \"events.mini\" "
         "(records[0]) has none: the layout's laps close the host's route, so the cars drive on around it, while the module counts the "
         "event's laps and ends the race after one; give the event the lap count too, or leave the layout's out"},
        {"the player's car given to a driver who joins",
         [](Json& s) { s["script"].push_back({{"frame", 6}, {"join", "remoteHuman"}, {"personaId", 4294967302}, {"name", "Rival"}, {"car", 1}}); },
         "script[5].car: car 1 is also the car of entrants[0], still in the session then; a car has one driver at a time (the host "
         "tells its crossings to one of them, so the other would never finish): give each driver a car of its own"},
        {"a finish reason outside the table",
         [](Json& s) { s["script"].push_back({{"frame", 200}, {"event", "setFinishReason"}, {"persona", 4294967301}, {"reason", 5}}); },
         "script[5].reason: 5 is no finish reason the module names; write one of 0, 2, 6, 10, 26, 42, 74, 138, 258, 514, 1034, 2058, "
         "4106, 8202, 16386, 32778 (docs/scenarios.md names them)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, because the changes address records, attributes and
        // script actions by index. An addition to the example in docs/scenarios.md can shift those
        // indexes and the ones in the expected messages.
        Json scenario = ExampleRace();
        c.change(scenario);
        const HostRun run = RunScenario(scenario, "");
        EXPECT_EQ(run.exitCode, gchost::kExitFailure) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
        // Compares the whole error output, so a second complaint, or a run that began and then
        // failed, doesn't pass. The path is the temporary file's, different in each run, and is
        // therefore taken from the result.
        EXPECT_EQ(run.err, "gamecore-host: " + run.path + ": " + c.message + "\n");
    }
}

// The local player not queued: the event runs without it, which the scenario cannot have
// meant; the run fails naming the player, then the script's actions left with nothing to act
// on, and the account says the event had no entrant.
TEST(ScenarioDocumentExample, AnEventWithoutAQueuedEntrantSaysSoInTheAccount) {
    nlohmann::json scenario = ExampleRace();
    // Without the field the status is 0x0, so the 0x8 bit that marks a driver as queued is
    // missing, and the event starts with nobody in it.
    scenario["entrants"][0].erase("status");
    const HostRun run = RunScenario(scenario, "");
    const std::string notQueued = "Solo (local) raced in no event: its status 0x0 lacks 0x8 (queued), and an event takes only the drivers queued";
    ASSERT_EQ(run.exitCode, gchost::kExitFailure) << run.err;
    // The order is part of what is checked: the player first, as the cause, then the script
    // actions by index. script[3] and script[4] are the last two of the example's five, and both
    // depend on an event that has an entrant.
    EXPECT_EQ(run.err, "gamecore-host: " + notQueued +
                           "; script[3] at frame 700 (event results): found no event running; script[4] at frame 750 (post "
                           "GameCore.Messages.OnResumePostrace): found no post-race screen: the game flow was in freeroam\n");
    EXPECT_NE(run.out.find("\nEvent 4001 (GameCore.Activities.Event.Modes.BasicEventFlow): completed, with no entrant (an event takes "
                           "only the drivers queued, status 0x8)\n" + notQueued + "\n"),
              std::string::npos)
        << run.out.substr(run.out.rfind("\nGame flow:"));
    const HostRun json = RunScenario(scenario, "", {"--json"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["account"]["events"][0]["entrantsRan"], false);
    // The unchanged example is run as the counterpart: it shows that `entrantsRan` follows the
    // entrants and isn't false for every event.
    const HostRun whole = RunScenario(ExampleRace(), "", {"--json"});
    EXPECT_EQ(nlohmann::json::parse(whole.out)["account"]["events"][0]["entrantsRan"], true);
}

// A rival machine's file run on its own: it plays its story to the end, or it says as it
// starts that it runs only linked (and then its event indeed does not end alone).
TEST(ScenarioDocumentExample, EveryRivalFileRunAloneEndsItsEventOrSaysItRunsOnlyLinked) {
    size_t rivals = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GAMECORE_SOURCE_DIR "/scenarios")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with("_rival.json")) continue;
        SCOPED_TRACE(name);
        ++rivals;
        // Parsed here only to learn what the file claims about itself, `runsLinked` and its
        // script; the host reads the file again on its own.
        const nlohmann::json scenario = nlohmann::json::parse(std::ifstream(entry.path()));
        const HostRun run = RunScenario({}, "scenarios/" + name, {"--json"});
        ASSERT_EQ(run.exitCode, gchost::kExitOk) << run.err;
        const nlohmann::json events = nlohmann::json::parse(run.out)["account"]["events"];
        ASSERT_FALSE(events.empty());
        const bool linkedOnly = scenario.value("runsLinked", false);
        // Compares two truth values, so it fails both when a linked-only file starts without the
        // notice and when a file that can run alone prints it.
        EXPECT_EQ(run.err.find("plays its part only linked with its peer (--listen, --peer); alone its event does not end") !=
                      std::string::npos,
                  linkedOnly)
            << run.err;
        // A file whose script aborts its event (a meeting's) tells it aborted.
        const auto& script = scenario["script"];
        const bool aborts = std::any_of(script.begin(), script.end(), [](const nlohmann::json& action) { return action.value("event", "") == "abort"; });
        // Being linked-only is decided first: such an event is still running at the end, even if
        // its script holds an abort. Otherwise an abort in the script means "aborted", and the
        // rest must be "completed".
        for (const auto& event : events) EXPECT_EQ(event["outcome"], linkedOnly ? "running" : aborts ? "aborted" : "completed");
    }
    // Pins the number of files so that a renamed one can't drop out of the test unnoticed. Adding
    // or removing a rival scenario means changing it.
    EXPECT_EQ(rivals, 4u);
}

TEST(ScenarioDocumentTables, TheFinishReasonTableIsTheNamesTheHostPrints) {
    size_t rows = 0;
    for (const Row& row : MarkedTable("scenarios.md", "finish reasons")) {
        ASSERT_EQ(row.size(), 3u);
        SCOPED_TRACE(row[0]);
        // The cell holds the value twice, as in "0x1A (26)". Base 16 reading stops at the blank,
        // so only the first is read; the cell is then rebuilt from it, which catches a decimal
        // that disagrees, lower case digits or padding.
        const int64_t value = std::stoll(row[0], nullptr, 16);
        EXPECT_EQ(row[0], [&] {
            char text[32];
            std::snprintf(text, sizeof text, "0x%llX (%lld)", static_cast<unsigned long long>(value), static_cast<long long>(value));
            return std::string(text);
        }());
        EXPECT_EQ(Quoted(row[1]).at(0), gchost::FinishReasonName(value));
        // Bit 0x2 is set in every reason except 0: 6 is 4+2, 10 is 8+2 and 26 is 16+8+2. A value
        // such as 5 (4+1) lacks it and can't be a reason.
        EXPECT_EQ(value == 0, (value & 0x2) == 0) << "every reason but unknown has the finished bit";
        ++rows;
    }
    EXPECT_EQ(rows, 16u);
}

TEST(ScenarioDocumentTables, TheKeysTheLoaderChecksAreTheRecordKeysOfTheTable) {
    std::set<uint32_t> documented;
    for (const Row& row : MarkedTable("scenarios.md", "attribute keys")) {
        ASSERT_GE(row.size(), 3u);
        // Only attributes typed as a record key, alone or as an array, name another record.
        // Comparing the two sets as a whole finds a key that is missing on either side.
        if (row[2] == "`key`" || row[2] == "`key` array") documented.insert(static_cast<uint32_t>(std::stoul(FirstQuoted(row), nullptr, 16)));
    }
    const std::span<const uint32_t> checked = gchost::RecordKeyAttributes();
    EXPECT_EQ(std::set<uint32_t>(checked.begin(), checked.end()), documented);
}

TEST(ScenarioDocumentTables, TheTypesTheLoaderHoldsAttributesToAreTheTypesOfTheTable) {
    std::map<uint32_t, std::string> documented;
    for (const Row& row : MarkedTable("scenarios.md", "attribute keys")) {
        ASSERT_GE(row.size(), 3u);
        const std::vector<std::string> type = Quoted(row[2]);
        // An array is written with the word outside the backticks, "`key` array", so single values
        // and arrays give the same type name here. The array part is checked by the test after
        // next.
        ASSERT_EQ(type.size(), 1u) << row[2];
        documented[static_cast<uint32_t>(std::stoul(FirstQuoted(row), nullptr, 16))] = type[0];
    }
    std::map<uint32_t, std::string> held;
    // Building the map from the loader's list also shows up a key that is entered there twice,
    // which the comparison of the finished maps would hide.
    for (const gchost::ReadAttribute& attribute : gchost::ModuleAttributes())
        EXPECT_TRUE(held.emplace(attribute.key, gchost::AttributeTypeName(attribute.type)).second) << attribute.key << " is held twice";
    EXPECT_EQ(held, documented);
}

// The shipped scenarios are written as the table types each attribute: one "value" for a
// type, "values" for an array of it.
TEST(ScenarioDocumentTables, TheShippedScenariosWriteEachAttributeAsTheTableTypesIt) {
    std::map<uint32_t, bool> array;
    for (const Row& row : MarkedTable("scenarios.md", "attribute keys")) {
        ASSERT_GE(row.size(), 3u);
        array[static_cast<uint32_t>(std::stoul(FirstQuoted(row), nullptr, 16))] = row[2].ends_with(" array");
    }
    for (const auto& entry : std::filesystem::directory_iterator(GAMECORE_SOURCE_DIR "/scenarios")) {
        std::ifstream file(entry.path());
        const nlohmann::json scenario = nlohmann::json::parse(file);
        for (const auto& record : scenario.value("records", nlohmann::json::array()))
            for (const auto& attribute : record.value("attributes", nlohmann::json::array())) {
                const auto key = static_cast<uint32_t>(std::stoul(attribute["key"].get<std::string>(), nullptr, 16));
                // `at` throws for a key the table doesn't list, which fails the test, whereas a
                // subscript would quietly treat the attribute as a single value.
                EXPECT_EQ(attribute.contains("values"), array.at(key))
                    << entry.path().filename() << " " << record["key"] << " writes " << attribute["key"];
            }
    }
}

// ---- docs/abi.md ----

/// The journal of one run of the sprint, made once for the tests that read it.
const std::vector<gchost::JournalEntry>& SprintJournal() {
    // A static local is set up on the first call only, so the tests that read it share one run of
    // the sprint, in whatever order they are run. It is const because they share it.
    static const std::vector<gchost::JournalEntry> journal = RunJournaled("sprint");
    return journal;
}

/// The object-answer table: function to its kind and the release it names ("" for none).
std::map<std::string, std::pair<std::string, std::string>> ObjectAnswers() {
    std::map<std::string, std::pair<std::string, std::string>> answers;
    for (const Row& row : MarkedTable("abi.md", "object answers")) {
        // Rows of another width are skipped without a word, since the next test asserts the width
        // of each row. The check here only protects the access to the third cell.
        if (row.size() != 3) continue;
        const std::vector<std::string> release = Quoted(row[2]);
        answers[FirstQuoted(row)] = {row[1], release.empty() ? "" : release[0]};
    }
    return answers;
}

TEST(AbiDocumentTables, TheObjectAnswerTableGivesTheKindOfEveryObjectAnswer) {
    const FunctionList list = ReadFunctionList();
    std::set<std::string> answering;
    // A return type of "void*" is what marks a function as answering an engine object. The table
    // must list exactly these functions, and the two loops below check one direction each.
    for (const auto& [name, type] : list.returns)
        if (type == "void*") answering.insert(name);
    std::set<std::string> documented;
    for (const Row& row : MarkedTable("abi.md", "object answers")) {
        ASSERT_EQ(row.size(), 3u);
        const std::string name = FirstQuoted(row);
        EXPECT_TRUE(documented.insert(name).second) << name << " is listed twice";
        EXPECT_TRUE(answering.count(name)) << name << " is listed but answers no engine object";
        const std::string& kind = row[1];
        EXPECT_TRUE(kind == "new" || kind == "copy" || kind == "held" || kind == "engine" || kind == "storage") << name << ": " << kind;
        if (kind == "new" || kind == "copy") {
            const std::vector<std::string> release = Quoted(row[2]);
            EXPECT_TRUE(release.size() == 1 && list.releases.count(release[0])) << name << ": " << row[2] << " is no release function";
        }
        if (kind == "new") {
            // A new object must come from a constructor, a member named like its class.
            // "A__Race__Race__12" loses its number and becomes "A__Race__Race"; its last part is
            // "Race", and so is the last part of "A__Race", which is left once the member is cut
            // off.
            const std::string path = name.substr(0, name.rfind("__"));  // the class path and the member
            EXPECT_EQ(LastPart(path), LastPart(path.substr(0, path.rfind("__")))) << name << " is not a constructor";
        }
    }
    for (const std::string& name : answering) EXPECT_TRUE(documented.count(name)) << name << " answers an object that docs/abi.md does not list";
}

TEST(AbiDocumentTables, TheRaceTableNamesEveryFunctionTheSprintCalls) {
    const FunctionList list = ReadFunctionList();
    std::set<std::string> listed;
    for (const Row& row : MarkedTable("abi.md", "race functions")) {
        ASSERT_EQ(row.size(), 2u);
        const std::string classPath = FirstQuoted(row);
        for (const std::string& member : Quoted(row[1])) {
            // The names in the second column include their number, as in GetTick__332, because the
            // joined name has to equal a key of the function list.
            const std::string name = classPath + "__" + member;
            EXPECT_TRUE(list.returns.count(name)) << name << " is not an engine function";
            listed.insert(name);
        }
    }
    std::set<std::string> called;
    for (const gchost::JournalEntry& entry : SprintJournal()) called.insert(entry.name);
    ASSERT_GT(called.size(), 100u);
    // Checked in this direction only: the table may list functions the sprint doesn't call, but a
    // call it lacks is a failure.
    for (const std::string& name : called) EXPECT_TRUE(listed.count(name)) << "the sprint calls " << name << ", which docs/abi.md does not list";
}

TEST(AbiDocumentTables, TheSprintReleasesObjectAnswersAsTheTableSays) {
    // Follows each object the sprint is answered with: a new one or a copy must reach the
    // release the table names, one the engine keeps (or a held record, or storage) no
    // release at all while it is the latest answer at its address.
    const FunctionList list = ReadFunctionList();
    const auto answers = ObjectAnswers();
    struct Answer {
        std::string function, kind, release;
    };
    // Holds the latest answer at each address that hasn't been released yet. An address can be
    // used again after a release, so entries are removed as soon as a release is seen.
    std::map<std::string, Answer> live;  // by the address the journal shows
    std::set<std::string> faults;        // each once, however often it happens
    size_t followed = 0;
    for (const gchost::JournalEntry& entry : SprintJournal()) {
        // The first argument is the object a call works on. With a single argument there is no
        // comma, and the substring is then the whole text.
        const std::string self = entry.arguments.substr(0, entry.arguments.find(", "));
        if (list.releases.count(entry.name) && live.count(self)) {
            const Answer& answer = live[self];
            // Kinds without a release in the table carry "" here, which equals no function name,
            // so releasing one of them is a fault as well. For the others, the name must be the
            // very one the table gives.
            if (answer.release != entry.name)
                faults.insert("the answer of " + answer.function + " (" + answer.kind + ") is released by " + entry.name);
            live.erase(self);
        }
        // The release is handled before the answer, in journal order, so an entry for a new object
        // is made only after the old one at that address has gone. A null answer has nothing to
        // release and isn't followed.
        auto it = answers.find(entry.name);
        if (it == answers.end() || entry.result == "null") continue;
        live[entry.result] = Answer{entry.name, it->second.first, it->second.second};
        ++followed;
    }
    ASSERT_GT(followed, 100u);
    // What is left was still unreleased when the run's journal ended. That is right for objects
    // the engine keeps, but a new object or a copy should have reached its release by then.
    for (const auto& [address, answer] : live)
        if (answer.kind == "new" || answer.kind == "copy") faults.insert("the answer of " + answer.function + " (" + answer.kind + ") is never released");
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace gamecore
