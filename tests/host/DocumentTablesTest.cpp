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
#include "support/ModuleFixture.h"
#include "workflow/WorkflowElement.h"

namespace gamecore {
namespace {

using Row = std::vector<std::string>;

/// The rows of the table that follows the line "<!-- checked table: NAME -->" in a file of
/// docs/, each row as its trimmed cells, without the header and the separator.
std::vector<Row> MarkedTable(const std::string& document, const std::string& name) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/docs/" + document);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    const std::string marker = "<!-- checked table: " + name + " -->";
    size_t at = 0;
    while (at < lines.size() && lines[at] != marker) ++at;
    if (at == lines.size()) {
        ADD_FAILURE() << document << " has no line " << marker;
        return {};
    }
    at += 3;  // the marker, the header, the separator
    std::vector<Row> rows;
    for (; at < lines.size() && lines[at].rfind('|', 0) == 0; ++at) {
        Row cells;
        std::string cell;
        for (size_t i = 1; i < lines[at].size(); ++i) {
            if (lines[at][i] != '|') {
                cell += lines[at][i];
                continue;
            }
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        }
        rows.push_back(cells);
    }
    EXPECT_FALSE(rows.empty()) << "the table after " << marker << " has no rows";
    return rows;
}

/// Every text between backticks in a cell, in order.
std::vector<std::string> Quoted(const std::string& cell) {
    std::vector<std::string> out;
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
    std::vector<std::string> quoted = row.empty() ? std::vector<std::string>{} : Quoted(row[0]);
    return quoted.empty() ? "" : quoted[0];
}

/// The attribute keys of the docs/scenarios.md table.
std::set<uint32_t> DocumentedKeys() {
    std::set<uint32_t> keys;
    for (const Row& row : MarkedTable("scenarios.md", "attribute keys")) {
        const std::string key = FirstQuoted(row);
        EXPECT_EQ(key.rfind("0x", 0), 0u) << "a row without a hexadecimal key: " << (row.empty() ? "" : row[0]);
        if (key.rfind("0x", 0) != 0) continue;
        EXPECT_TRUE(keys.insert(static_cast<uint32_t>(std::stoul(key, nullptr, 16))).second) << key << " is listed twice";
    }
    return keys;
}

/// The last part of a class path or binding-name prefix: what follows its last "__".
std::string LastPart(const std::string& path) {
    const size_t at = path.rfind("__");
    return at == std::string::npos ? path : path.substr(at + 2);
}

/// The engine-function list: binding name (without the prefix) to its return type, and the
/// release functions (the GC_ENGINE_RELEASE rows and the members named "_Class").
struct FunctionList {
    std::map<std::string, std::string> returns;
    std::set<std::string> releases;
};

FunctionList ReadFunctionList() {
    FunctionList list;
    std::ifstream file(GAMECORE_SOURCE_DIR "/include/gamecore/engine_functions.def");
    for (std::string line; std::getline(file, line);) {
        const bool release = line.rfind("GC_ENGINE_RELEASE(", 0) == 0;
        if (!release && line.rfind("GC_ENGINE_FUNCTION(", 0) != 0) continue;
        std::vector<std::string> fields;
        std::stringstream rest(line.substr(line.find('(') + 1));
        for (std::string field; fields.size() < 4 && std::getline(rest, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (release) {
            const std::string name = fields[1].substr(0, fields[1].find(')')) + "__" + fields[0];
            list.returns[name] = "void";
            list.releases.insert(name);
            continue;
        }
        const std::string name = fields[1] + "__" + fields[2] + "__" + fields[0];
        list.returns[name] = fields[3];
        if (fields[2] == "_" + LastPart(fields[1])) list.releases.insert(name);
    }
    EXPECT_GT(list.returns.size(), 900u);
    return list;
}

/// Runs a shipped scenario in this process with the journal on and answers the journal.
std::vector<gchost::JournalEntry> RunJournaled(const std::string& scenario) {
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    gchost::ResetWorld();
    gchost::TheJournal().Clear();
    const std::vector<std::string> arguments{"--module", "(this process)", "--scenario",
                                             std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenario + ".json", "--journal"};
    std::ostringstream out, err;
    EXPECT_EQ(gchost::RunHost(arguments, out, err, hooks), gchost::kExitOk) << err.str();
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
        if (entry.name.find("GameCore__InternalCollection__") != 0) continue;
        const bool byKey = entry.name.find("__Get__121") != std::string::npos || entry.name.find("__Contains__122") != std::string::npos ||
                           entry.name.find("__GetAttributePointer__130") != std::string::npos;
        if (!byKey) continue;
        const size_t comma = entry.arguments.find(", ");
        ASSERT_NE(comma, std::string::npos) << entry.name << "(" << entry.arguments << ")";
        asked.insert(static_cast<uint32_t>(std::stoul(entry.arguments.substr(comma + 2))));
    }
    ASSERT_FALSE(asked.empty());
    for (uint32_t key : asked) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", key);
        EXPECT_TRUE(documented.count(key)) << GetParam() << ": the module asks for attribute " << hex
                                           << ", which docs/scenarios.md does not list";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScenarioDocumentRun, ::testing::Values("sprint", "meeting", "teamescape", "checkpoint_triggers"));

TEST(ScenarioDocumentKeys, EveryKeyTheTableListsIsOneTheCodeHolds) {
    std::set<uint32_t> held;
    for (const char* tree : {"/src", "/host"}) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(std::string(GAMECORE_SOURCE_DIR) + tree)) {
            const std::string extension = file.path().extension().string();
            if (extension != ".h" && extension != ".cpp") continue;
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (size_t at = source.find("0x"); at != std::string::npos; at = source.find("0x", at + 2)) {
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
        const uint32_t id = GameCore::Hash::Hash32Of(name.c_str());
        EXPECT_TRUE(documented.emplace(id, row[1]).second) << name << " is listed twice";
        names[id] = name;
    }
    for (const auto& [id, kind] : documented)
        EXPECT_EQ(registered.count(id) ? registered[id] : "not registered", kind) << names[id];
    for (const auto& [id, kind] : registered)
        EXPECT_TRUE(documented.count(id)) << "the module makes a " << kind << " by name (id " << id << ") that docs/scenarios.md does not list";
}

TEST(ScenarioDocumentExample, TheWholeRaceItShowsRunsToTheFinish) {
    // The example a new scenario starts from: the JSON block after its marker, run as it stands.
    std::ifstream file(GAMECORE_SOURCE_DIR "/docs/scenarios.md");
    std::string line, example;
    while (std::getline(file, line) && line != "<!-- checked example: a whole race -->") {}
    ASSERT_TRUE(std::getline(file, line) && line == "```json") << "docs/scenarios.md has no example after its marker";
    while (std::getline(file, line) && line != "```") example += line + "\n";
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("gamecore-docs-race-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << example;

    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    gchost::ResetWorld();
    std::ostringstream out, err;
    const std::vector<std::string> arguments{"--module", "(this process)", "--scenario", path.string(), "--json"};
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    std::filesystem::remove(path);

    ASSERT_EQ(exitCode, gchost::kExitOk) << err.str() << out.str();
    const nlohmann::json document = nlohmann::json::parse(out.str(), nullptr, false);
    ASSERT_TRUE(document.is_object());
    const nlohmann::json& results = document["account"]["results"];
    ASSERT_TRUE(results.is_object()) << "no final results";
    ASSERT_EQ(results["entrants"].size(), 1u);
    EXPECT_EQ(results["entrants"][0]["finishReason"], "kReason_CrossedFinish");
    EXPECT_EQ(document["account"]["gameflowStates"].back(), "freeroam");
    for (const auto& trace : document["console"])
        EXPECT_EQ(trace.get<std::string>().find("zero is used"), std::string::npos) << "a value the example lacks: " << trace;
}

// ---- docs/abi.md ----

/// The journal of one run of the sprint, made once for the tests that read it.
const std::vector<gchost::JournalEntry>& SprintJournal() {
    static const std::vector<gchost::JournalEntry> journal = RunJournaled("sprint");
    return journal;
}

/// The object-answer table: function to its kind and the release it names ("" for none).
std::map<std::string, std::pair<std::string, std::string>> ObjectAnswers() {
    std::map<std::string, std::pair<std::string, std::string>> answers;
    for (const Row& row : MarkedTable("abi.md", "object answers")) {
        if (row.size() != 3) continue;
        const std::vector<std::string> release = Quoted(row[2]);
        answers[FirstQuoted(row)] = {row[1], release.empty() ? "" : release[0]};
    }
    return answers;
}

TEST(AbiDocumentTables, TheObjectAnswerTableGivesTheKindOfEveryObjectAnswer) {
    const FunctionList list = ReadFunctionList();
    std::set<std::string> answering;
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
            const std::string name = classPath + "__" + member;
            EXPECT_TRUE(list.returns.count(name)) << name << " is not an engine function";
            listed.insert(name);
        }
    }
    std::set<std::string> called;
    for (const gchost::JournalEntry& entry : SprintJournal()) called.insert(entry.name);
    ASSERT_GT(called.size(), 100u);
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
    std::map<std::string, Answer> live;  // by the address the journal shows
    std::set<std::string> faults;        // each once, however often it happens
    size_t followed = 0;
    for (const gchost::JournalEntry& entry : SprintJournal()) {
        const std::string self = entry.arguments.substr(0, entry.arguments.find(", "));
        if (list.releases.count(entry.name) && live.count(self)) {
            const Answer& answer = live[self];
            if (answer.release != entry.name)
                faults.insert("the answer of " + answer.function + " (" + answer.kind + ") is released by " + entry.name);
            live.erase(self);
        }
        auto it = answers.find(entry.name);
        if (it == answers.end() || entry.result == "null") continue;
        live[entry.result] = Answer{entry.name, it->second.first, it->second.second};
        ++followed;
    }
    ASSERT_GT(followed, 100u);
    for (const auto& [address, answer] : live)
        if (answer.kind == "new" || answer.kind == "copy") faults.insert("the answer of " + answer.function + " (" + answer.kind + ") is never released");
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace gamecore
