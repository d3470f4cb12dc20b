// Drivers joining and leaving a gamecore-host run through the module's opponent registry;
// two events in a row, each with its own artificial drivers; and two linked hosts: records
// about a player simulated on the receiving machine never act for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "runtime/PrintableText.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;

TEST(OpponentsRun, DriversJoinAndLeaveFromTheScenarioScript) {
    ProcessResult run = RunHost({"--module", kModule, "--scenario", std::string(GAMECORE_SOURCE_DIR) + "/scenarios/opponents.json",
                                 "--frames", "12", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto document = nlohmann::json::parse(run.out);
    std::vector<std::string> roster;
    for (const auto& notice : document["opponents"])
        roster.push_back(notice["event"].get<std::string>() + " " + notice["kind"].get<std::string>() + " " + notice["name"].get<std::string>());
    EXPECT_EQ(roster, (std::vector<std::string>{"joined localHuman Player", "joined remoteHuman Rival", "joined ai Razor",
                                                "joined remoteHuman Drifter", "left remoteHuman Rival"}));
    EXPECT_EQ(document["opponents"][0]["personaId"], 4294967301LL);
    EXPECT_EQ(document["script"]["actionsRun"], 6);
}

// The host notes which event ran when a driver joined from what it already knows: the join
// makes the module read nothing more (the event's id, 0xcda0569d, read from its record).
TEST(OpponentsRun, ADriverJoiningWhileAnEventRunsCostsTheModuleNoEngineCall) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
    scenario["script"][3]["frame"] = 12;  // Viper joins after the enter-event message of frame 10
    const std::string path = TempFile("late_viper.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--frames", "14", "--json", "--journal"});
    std::remove(path.c_str());
    EXPECT_EQ(run.exitCode, 1) << "Viper raced in no event";
    const nlohmann::json journal = nlohmann::json::parse(run.out)["journal"];
    // From Viper's creation to the module's next frame (its clock read), the calls of the join.
    size_t created = journal.size();
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i]["name"] == "GameCore__InternalOpponentManager__CreateLocalAI__237") created = i;
    ASSERT_LT(created, journal.size());
    std::vector<std::string> join;
    for (size_t i = created; i < journal.size() && journal[i]["name"] != "GameCore__Simulation__GetTime__331"; ++i)
        join.push_back(journal[i]["name"].get<std::string>() + "(" + journal[i]["arguments"].get<std::string>() + ")");
    for (const std::string& call : join) EXPECT_EQ(call.find(std::to_string(0xcda0569du)), std::string::npos) << call;
    EXPECT_EQ(nlohmann::json::parse(run.out)["account"]["notRaced"][0]["eventId"], 1001);
}

TEST(OpponentsRun, ARefusedArtificialDriverIsListedByNameWithWhy) {
    const struct {
        const char* name;
        const char* change;  // merged into scenarios/opponents.json
        const char* reason;
    } cases[] = {
        {"the engine refuses artificial drivers", R"({"session": {"refuseArtificialDrivers": true}})",
         "the engine refuses artificial drivers: session.refuseArtificialDrivers"},
        {"the record has no such vehicle", R"({"records": [{"key": "drivers.razor", "attributes": [
             {"key": "0x25afe084", "type": "uint32", "value": "0x1a2b3c4d"}, {"key": "0x8a7650f8", "type": "text", "values": ["car_alpha"]}]}]})",
         "System.NullReferenceException: text attribute 0x8a7650f8[1] is absent"},
    };
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/opponents.json");
    const nlohmann::json shipped = nlohmann::json::parse(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scenario = shipped;
        scenario.merge_patch(nlohmann::json::parse(c.change));
        const std::string path = TempFile("refused.json", scenario.dump());
        const ProcessResult json = RunHost({"--module", kModule, "--scenario", path, "--frames", "12", "--json"});
        const ProcessResult plain = RunHost({"--module", kModule, "--scenario", path, "--frames", "12"});
        std::remove(path.c_str());
        // The join took no effect: the run fails, naming it.
        ASSERT_EQ(json.exitCode, 1) << json.err;
        EXPECT_EQ(json.err, "gamecore-host: Razor (ai) raced in no event: the registry refused it as it joined at 0.050 s: " + std::string(c.reason) + "\n");
        const nlohmann::json refused = nlohmann::json::parse(json.out)["opponents"][2];
        EXPECT_EQ(refused["event"], "refused");
        EXPECT_EQ(refused["kind"], "ai");
        EXPECT_EQ(refused["name"], "Razor") << "named as the engine would have named it";
        EXPECT_EQ(refused.value("reason", ""), c.reason);
        EXPECT_NE(plain.out.find("\nDrivers: Player (local) joined, Rival joined, Razor (ai) refused (" + std::string(c.reason) +
                                 "), Drifter joined, Rival left\n"),
                  std::string::npos)
            << plain.out.substr(plain.out.rfind("\nRun:"));
    }
}

/// Notes, whenever they change, the drivers in the module's opponent registry and in the
/// engine's list, as "registry | engine" with the names in order.
class DriverWatch final : public gchost::FrameDriver {
public:
    explicit DriverWatch(std::vector<std::string>& seen) : seen_(seen) {}
    void Frame(gchost::HostContext&, int64_t, double) override {
        const gchost::GameplayState& gameplay = gchost::TheWorld().gameplay;
        std::string now;
        if (gameplay.opponentManager != nullptr && gameplay.opponentManager->registry != nullptr)
            for (const auto& opponent :
                 gamecore::State().handles.GetAs<GameCore::OpponentManager>(gameplay.opponentManager->registry)->Snapshot())
                now += (now.empty() ? "" : ",") + opponent->get_OpponentName().value_or("?");
        now += " |";
        for (const gchost::HostOpponent* driver : gameplay.opponents) now += " " + driver->name;
        if (seen_.empty() || seen_.back() != now) seen_.push_back(now);
    }

private:
    std::vector<std::string>& seen_;
};

// scenarios/two_races.json: the player races a sprint against Razor and Viper, back in free
// roam Blade joins, and the player races the sprint again. An artificial driver serves one
// event: the engine removes it with the opponents flagged for removal at the event's end and
// takes it out of the module's registry, so the second event's entrants are the player and
// Blade only, and nothing of the first event's drivers is left in the registry or the engine.
// The module's text holds one byte a character (U+0000 to U+00FF), the scenario file is UTF-8:
// a name of those characters comes back exactly as the file writes it, in the account, the
// JSON document and the error line; a character the module's text cannot hold, or the
// account cannot carry, is refused as the file is read, naming the file and the field.
TEST(OpponentsRun, NamesComeBackAsTheFileWritesThem) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
    ASSERT_EQ(scenario["entrants"][0]["name"], "Player");
    scenario["entrants"][0]["name"] = "Jöhn";
    scenario["localization"]["hashes"]["0x1a2b3c4d"] = "Rázor";  // an artificial driver's name
    const std::string path = TempFile("names.json", scenario.dump());
    const ProcessResult json = RunHost({"--module", kModule, "--scenario", path, "--json"});
    const ProcessResult plain = RunHost({"--module", kModule, "--scenario", path, "--journal"});  // with the trace and the packets
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    const nlohmann::json& account = document["account"];
    EXPECT_EQ(account["results"]["entrants"][0]["name"], "Jöhn");
    EXPECT_EQ(account["results"]["entrants"][1]["name"], "Rázor");
    EXPECT_EQ(account["verdicts"][0]["entrants"][0]["name"], "Jöhn");
    EXPECT_EQ(document["opponents"][0]["name"], "Jöhn");
    EXPECT_EQ(document["opponents"][2]["name"], "Rázor");
    EXPECT_EQ(document["movingWorld"]["placements"][0]["driver"], "Jöhn");
    EXPECT_EQ(json.out.find("\xC3\x83"), std::string::npos) << "a name encoded twice";  // "Ã", the first byte of "ö" read as a character
    EXPECT_EQ(json.out.find("\xEF\xBF\xBD"), std::string::npos) << "a name's byte replaced";
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("\xC3\x83"), std::string::npos) << "a name encoded twice";
    EXPECT_EQ(plain.out.find_first_of("\xF6\xE1"), std::string::npos) << "a name's character written as its one byte";
    EXPECT_NE(plain.out.find("CS: Adding opponent Jöhn to event\n"), std::string::npos) << "the module's trace";
    EXPECT_NE(plain.out.find("PersonaName = \"Jöhn\""), std::string::npos) << "a packet handed over";
    for (const char* line : {"\n  1 Jöhn (local): kReason_CrossedFinish", "\n  2 Rázor: kReason_CrossedFinish", "\n  1 Jöhn: kReason_CrossedFinish",
                             "Drivers: Jöhn (local) joined, Rival joined, Rázor (ai) joined", "entered 3 times (Rázor 1, Viper 1, Jöhn 1)"})
        EXPECT_NE(plain.out.find(line), std::string::npos) << line << "\n" << plain.out;

    // The error line and the document's error say the name as written too.
    scenario["entrants"][0]["status"] = 4;  // not queued: the player races in no event
    const std::string notQueued = TempFile("names_not_queued.json", scenario.dump());
    const ProcessResult failed = RunHost({"--module", kModule, "--scenario", notQueued, "--json"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("gamecore-host: Jöhn (local) raced in no event"), std::string::npos) << failed.err;
    EXPECT_EQ(nlohmann::json::parse(failed.out)["error"].get<std::string>().rfind("Jöhn (local) raced in no event", 0), 0u) << failed.out;

    // A name the module's text cannot hold, wherever the file gives the module a text.
    const struct {
        const char* field;
        nlohmann::json change;
    } refused[] = {
        {"entrants[0].name", {{"entrants", {{{"kind", "localHuman"}, {"personaId", 4294967301LL}, {"name", "Дмитрий"}}}}}},
        {"localization.hashes.0x1a2b3c4d", {{"localization", {{"hashes", {{"0x1a2b3c4d", "Дмитрий"}}}}}}},
        {"script[0].name", {{"script", {{{"frame", 1}, {"join", "remoteHuman"}, {"personaId", 4294967302LL}, {"name", "Дмитрий"}}}}}},
        {"records[0].attributes[0].value", {{"records", {{{"key", "drivers.d"}, {"attributes", {{{"key", "0x8a7650f8"}, {"type", "text"}, {"value", "Дмитрий"}}}}}}}}},
    };
    for (const auto& c : refused) {
        const std::string one = TempFile("names_refused.json", c.change.dump());
        const ProcessResult run = RunHost({"--module", kModule, "--scenario", one});
        EXPECT_EQ(run.exitCode, 1) << c.field;
        EXPECT_EQ(run.err, "gamecore-host: " + one + ": " + c.field +
                               ": \"Дмитрий\" holds the character U+0414, which the module's text cannot hold (one byte a character: U+0000 to U+00FF)\n");
        std::remove(one.c_str());
    }
    // A character the account cannot carry, wherever the file gives the module a text: U+0000,
    // where the module's text ends, and a line break, since each trace line and each line of the
    // account is one line.
    const std::string nul("Jo\0e", 4);
    const struct {
        const char* field;
        nlohmann::json change;
        std::string why;
    } uncarried[] = {
        {"entrants[0].name", {{"entrants", {{{"kind", "localHuman"}, {"personaId", 4294967301LL}, {"name", "Two\nLines"}}}}},
         "\"Two\\nLines\" holds a line break (U+000A), which the module's trace and the host's account cannot carry (a line each)"},
        {"entrants[0].name", {{"entrants", {{{"kind", "localHuman"}, {"personaId", 4294967301LL}, {"name", nul}}}}},
         "\"Jo\\u0000e\" holds the character U+0000, which the module's text cannot hold (it ends at its first U+0000)"},
        {"localization.hashes.0x1a2b3c4d", {{"localization", {{"hashes", {{"0x1a2b3c4d", "Ra\rzor"}}}}}},
         "\"Ra\\rzor\" holds a line break (U+000D), which the module's trace and the host's account cannot carry (a line each)"},
        {"script[0].name", {{"script", {{{"frame", 1}, {"join", "remoteHuman"}, {"personaId", 4294967302LL}, {"name", "Two\nLines"}}}}},
         "\"Two\\nLines\" holds a line break (U+000A), which the module's trace and the host's account cannot carry (a line each)"},
    };
    for (const auto& c : uncarried) {
        SCOPED_TRACE(c.why);
        const std::string one = TempFile("names_uncarried.json", c.change.dump());
        const ProcessResult run = RunHost({"--module", kModule, "--scenario", one});
        EXPECT_EQ(run.exitCode, 1) << c.field;
        EXPECT_EQ(run.err, "gamecore-host: " + one + ": " + c.field + ": " + c.why + "\n");
        std::remove(one.c_str());
    }
    std::remove(path.c_str());
    std::remove(notQueued.c_str());
}

// The JSON document writes each character that the plain output escapes (DEL and the C1
// controls, U+0085 among them, which some tools split lines at) as its JSON escape: the
// document is printable text by the plain output's own rule, and JSON readers read the names
// back exactly.
TEST(OpponentsRun, NamesWithControlsComeBackThroughJsonAsEscapes) {
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    const std::string player = "Ne\u0085xt\x7F", razor = "R\u0080a\u009Fzor";
    scenario["entrants"][0]["name"] = player;
    scenario["localization"]["hashes"]["0x1a2b3c4d"] = razor;
    const std::string path = TempFile("names_controls.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* raw : {"\x7F", "\xC2\x80", "\xC2\x85", "\xC2\x9F"}) EXPECT_EQ(run.out.find(raw), std::string::npos) << "raw";
    std::istringstream lines(run.out);
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) ASSERT_EQ(gchost::Printable(line), line) << "line " << count + 1;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["account"]["results"]["entrants"][0]["name"], player);
    EXPECT_EQ(document["account"]["results"]["entrants"][1]["name"], razor);
    EXPECT_EQ(document["opponents"][0]["name"], player);
    EXPECT_NE(run.out.find("\"Ne\\u0085xt\\u007f\""), std::string::npos) << "as its JSON escape";
    // Python's reader, printing the names as ASCII with its own escapes.
    const std::string out = TempFile("names_controls.out.json", run.out);
    const ProcessResult python = Process({"/usr/bin/python3", "-c",
                                          "import json, sys\n"
                                          "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                          "print(json.dumps([e['name'] for e in d['account']['results']['entrants'][:2]]))",
                                          out})
                                      .Wait();
    EXPECT_EQ(python.out, "[\"Ne\\u0085xt\\u007f\", \"R\\u0080a\\u009fzor\"]\n") << python.err;
    std::remove(path.c_str());
    std::remove(out.c_str());
}

// No fact of the run's account rests on trace text a driver's name shapes: a player, or an
// artificial driver named so in the localisation table, whose name reads as the module's lines
// of an event's start, fault or end, or of the game flow's states, races the sprint as any
// driver does; the account tells the one event the game flow ran, completed, and the states
// it passed, and the name comes back as the file writes it.
TEST(OpponentsRun, NoNameShapesTheAccount) {
    const nlohmann::json sprint = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    const nlohmann::json states = nlohmann::json::parse(R"(["initial", "safehouse", "freeroam", "event", "freeroam"])");
    const char* names[] = {
        "Event 1001 could not be started: boom",
        "Event 1001 could not be started: System.InvalidOperationException: boom",
        "Event 1001 could not be created: System.InvalidOperationException: boom",
        "Event 1001 ends: its flow faulted",
        "Event 1001 ends: it was disposed",
        "Running Event Id : 77",
        "Stategraph Gameflow.StateGraph is transitioning from event to freeroam",
        "Stategraph Gameflow.StateGraph is transitioning from freeroam to",
        "Faulted activity GameCore.Activities.Event.Modes.BasicEventFlow: boom",
    };
    for (const char* name : names) {
        for (const bool artificial : {false, true}) {
            SCOPED_TRACE(std::string(artificial ? "an artificial driver" : "the player") + " named " + name);
            nlohmann::json scenario = sprint;
            if (artificial) scenario["localization"]["hashes"]["0x1a2b3c4d"] = name;  // Razor's
            else scenario["entrants"][0]["name"] = name;
            const std::string path = TempFile("shaping_name.json", scenario.dump());
            const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--json"});
            std::remove(path.c_str());
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
            EXPECT_EQ(account["gameflowStates"], states);
            ASSERT_EQ(account["events"].size(), 1u) << account["events"];
            EXPECT_EQ(account["events"][0]["eventId"], 1001);
            EXPECT_EQ(account["events"][0]["outcome"], "completed");
            EXPECT_EQ(account["events"][0]["flow"], "GameCore.Activities.Event.Modes.BasicEventFlow");
            EXPECT_EQ(account["actionsWithoutEffect"], nlohmann::json::array());
            EXPECT_EQ(account["results"]["entrants"][artificial ? 1 : 0]["name"], name);
        }
    }
}

// No name hides a fault: an event that could not be created (its record names a class no
// flow is registered as), a flow that faulted (the event names no routing method), a create
// of the script that the module refused and the game flow's event refused beside an event the
// script created end the run as they do with plain names, told with the
// module's words, whatever the player, the other player or an artificial driver is named, also
// with a name that runs from the words of the module's line into its free text (" S" into ":
// System…", "activity GameCore" into "CS: Faulted activity GameCore…").
TEST(OpponentsRun, NoNameHidesAFault) {
    nlohmann::json uncreated = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    ASSERT_EQ(uncreated["script"][4]["post"], "GameCore.Messages.OnEnterEvent");
    nlohmann::json faulted = uncreated;
    while (uncreated["script"].size() > 5) uncreated["script"].erase(5);  // cut after the enter-event message
    faulted["script"] = uncreated["script"];
    uncreated["records"][0]["attributes"][0]["value"] = "GameCore.Activities.ResetToPoint";  // the flow: a class the module has, of no kind
    ASSERT_EQ(uncreated["records"][0]["attributes"][0]["key"], "0x8b0aa26b");
    for (auto& record : faulted["records"])  // no routing method: the race faults as routing starts
        record["attributes"].erase(std::remove_if(record["attributes"].begin(), record["attributes"].end(),
                                                  [](const nlohmann::json& attribute) { return attribute["key"] == "0x1de898a0"; }),
                                   record["attributes"].end());
    nlohmann::json refused = uncreated;
    refused["script"][4] = {{"frame", 10}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 900}, {"connection", 2}};
    nlohmann::json refusedBeside = uncreated;
    refusedBeside["records"][0]["attributes"][0]["value"] = "GameCore.Activities.Event.Modes.BasicEventFlow";  // the sprint's own
    refusedBeside["script"].insert(refusedBeside["script"].begin() + 4, refused["script"][4]);
    refusedBeside["script"][4]["frame"] = 8;
    refusedBeside["script"][4]["eventSessionId"] = 800;
    const struct {
        const char* name;
        const nlohmann::json* scenario;
        int exitCode;
        const char* error;  // the start of the error line with plain names
    } scenarios[] = {
        {"could not be created", &uncreated, 3, "event events.sprint (0xda25ae8e) ended by a fault: could not be created: System.InvalidOperationException: "},
        {"its flow faulted", &faulted, 3, "event 1001 ended by a fault: GameCore.Activities.Entrant.Components.RoutingTriggered: System.NullReferenceException: "},
        {"the create refused", &refused, 3, "event events.sprint (0xda25ae8e) ended by a fault: could not be created: System.InvalidOperationException: "},
        {"the game flow's event refused beside the script's", &refusedBeside, 3,
         "event events.sprint (0xda25ae8e) ended by a fault: could not be created: System.InvalidOperationException: Event 0xda25ae8e "
         "(events.sprint): event 0xda25ae8e (events.sprint) of session 800 still holds the engine's event"},
    };
    auto play = [](const nlohmann::json& scenario) {
        const std::string path = TempFile("hiding_name.json", scenario.dump());
        const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--json"});
        std::remove(path.c_str());
        return run;
    };
    for (const auto& c : scenarios) {
        const ProcessResult plain = play(*c.scenario);
        const nlohmann::json expected = nlohmann::json::parse(plain.out);
        {
            SCOPED_TRACE(std::string(c.name) + ", plain names");
            EXPECT_EQ(plain.exitCode, c.exitCode) << plain.err;
            EXPECT_EQ(expected["error"].get<std::string>().rfind(c.error, 0), 0u) << expected["error"];
        }
        for (const char* name : {" S", "ed: System", " Sys", "activity GameCore"}) {
            for (const char* who : {"the player", "the other player", "an artificial driver"}) {
                SCOPED_TRACE(std::string(c.name) + ", " + who + " named \"" + name + "\"");
                nlohmann::json scenario = *c.scenario;
                if (who == std::string("the player")) scenario["entrants"][0]["name"] = name;
                else if (who == std::string("the other player")) scenario["entrants"][1]["name"] = name;
                else scenario["localization"]["hashes"]["0x1a2b3c4d"] = name;  // Razor's
                const ProcessResult run = play(scenario);
                EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
                const nlohmann::json document = nlohmann::json::parse(run.out);
                EXPECT_EQ(document["error"], expected["error"]);
                EXPECT_EQ(document["account"]["events"], expected["account"]["events"]);
                EXPECT_EQ(document["account"]["actionsWithoutEffect"], expected["account"]["actionsWithoutEffect"]);
            }
        }
    }
}

/// Whether the text is whole lines of printable UTF-8: each ends with a line feed, and no line
/// holds another control, a line or paragraph separator, a bidirectional control or a byte
/// outside well-formed UTF-8.
::testing::AssertionResult PrintableLines(const std::string& text) {
    if (!text.empty() && text.back() != '\n') return ::testing::AssertionFailure() << "the last line has no end: " << text;
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
        const unsigned lead = byte(i);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return ::testing::AssertionFailure() << "not UTF-8 at byte " << i << ": " << text;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length == 0 || code < least[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            return ::testing::AssertionFailure() << "not UTF-8 at byte " << i << ": " << text;
        const bool control = (code < 0x20 && code != '\n') || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029 ||
                             code == 0x202E || code == 0x2066;
        if (control) return ::testing::AssertionFailure() << "U+" << std::hex << code << " raw at byte " << std::dec << i << ": " << text;
        i += length;
    }
    return ::testing::AssertionSuccess();
}

// Every line the host writes is one line of printable UTF-8, whatever the file or the module
// put in it: a character that is not printable text is written as "‹U+000B›", a byte that is
// not UTF-8 as "‹0xFF›", and the rest as it stands. A key of the file in a load error can
// neither split the error line, nor end it at its U+0000, nor reach the terminal as an escape
// sequence; a name of controls the module's text can hold comes back in every line escaped,
// and exactly as written in the JSON document.
TEST(OpponentsRun, EveryLineTheHostWritesIsOneLineOfPrintableText) {
    const struct {
        std::string file;
        std::string error;
    } refused[] = {
        {R"({"vehic\u0000les": []})", R"(vehic‹U+0000›les: unknown key; the nearest known is "vehicles")"},
        {R"({"vehic\nles": []})", R"(vehic‹U+000A›les: unknown key; the nearest known is "vehicles")"},
        {R"({"vehic\rles": []})", R"(vehic‹U+000D›les: unknown key; the nearest known is "vehicles")"},
        {R"({"vehic\u001b[2Jles": []})", R"(vehic‹U+001B›[2Jles: unknown key; the nearest known is "vehicles")"},
        {R"({"vehic\u0085les": []})", R"(vehic‹U+0085›les: unknown key; the nearest known is "vehicles")"},
        {R"({"vehic\u2028les": []})", R"(vehic‹U+2028›les: unknown key; the nearest known is "vehicles")"},
        {"{\"name\": \"ab\xFF\"}",
         R"(not valid JSON: parse error at line 1, column 13: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '"ab‹0xFF›')"},
        {R"({"name": "Jo\u0000e"})",
         R"(name: "Jo\u0000e" holds the character U+0000, which no text of the host or the module can hold (it ends at its first U+0000))"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        const std::string path = TempFile("unprintable.json", c.file);
        for (const bool json : {false, true}) {
            std::vector<std::string> arguments = {"--module", kModule, "--scenario", path};
            if (json) arguments.push_back("--json");
            const ProcessResult run = RunHost(arguments);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "gamecore-host: " + path + ": " + c.error + "\n");
            if (json) EXPECT_EQ(nlohmann::json::parse(run.out)["error"], path + ": " + c.error);
            else EXPECT_TRUE(PrintableLines(run.out));
        }
        std::remove(path.c_str());
    }

    // The controls a name of the module's text may hold, between characters that stand as they are.
    const std::string name = "Jo\x0B\x0C\x1C\x1D\x1E\xC2\x85\t\x7F\xC2\xA0\xC3\xA9\\\"e";
    const std::string shown = "Jo‹U+000B›‹U+000C›‹U+001C›‹U+001D›‹U+001E›‹U+0085›‹U+0009›‹U+007F›\xC2\xA0\xC3\xA9\\\"e";
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
    scenario["entrants"][0]["name"] = name;
    const std::string path = TempFile("unprintable_name.json", scenario.dump());
    const ProcessResult plain = RunHost({"--module", kModule, "--scenario", path, "--journal"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(PrintableLines(plain.out));
    for (const std::string& line : {"CS: Adding opponent " + shown + " to event\n", "PersonaName = \"" + shown + "\"\n",
                                   "\nDrivers: " + shown + " (local) joined, Rival joined", "\nPlaced: " + shown + " at (",
                                   "entered 3 times (Razor 1, Viper 1, " + shown + " 1)\n", "\n  1 " + shown + " (local): kReason_CrossedFinish"})
        EXPECT_NE(plain.out.find(line), std::string::npos) << line;
    const ProcessResult json = RunHost({"--module", kModule, "--scenario", path, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["opponents"][0]["name"], name);
    EXPECT_EQ(document["account"]["results"]["entrants"][0]["name"], name);
    EXPECT_EQ(document["movingWorld"]["placements"][0]["driver"], name);

    scenario["entrants"][0]["status"] = 4;  // not queued: the player races in no event, and the error line names it
    const std::string notQueued = TempFile("unprintable_not_queued.json", scenario.dump());
    const ProcessResult failed = RunHost({"--module", kModule, "--scenario", notQueued});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err.rfind("gamecore-host: " + shown + " (local) raced in no event", 0), 0u) << failed.err;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    EXPECT_TRUE(PrintableLines(failed.err));
    EXPECT_TRUE(PrintableLines(failed.out));
    std::remove(path.c_str());
    std::remove(notQueued.c_str());
}

// A script action the host cannot carry out ends the run with a line that says which action,
// on which frame, as the account tells an action without its effect; a trigger the module
// would not make is told by its place in "triggers", its key as the file writes it and why.
TEST(OpponentsRun, ARefusedActionOrTriggerIsToldWhereTheScenarioWritesIt) {
    const struct {
        const char* scenario;
        const char* line;
    } cases[] = {
        {R"({"script": [{"frame": 3, "leave": 12345}]})",
         "script[0] at frame 3 (leave 12345): no driver with persona 12345 is in the session to leave"},
        {R"({"script": [{"frame": 2, "track": 777}]})", "script[0] at frame 2 (track 777): persona 777 is not in the registry or is tracked already"},
        {R"({"script": [{"frame": 1, "post": "GameCore.Messages.OnEnterSafeHouse"}, {"frame": 2, "untrack": 4294967301}]})",
         "script[1] at frame 2 (untrack 4294967301): persona 4294967301 is not tracked"},
        {R"({"entrants": [{"kind": "localHuman", "personaId": 4294967301, "name": "P"}],
             "script": [{"frame": 3, "join": "localHuman", "personaId": 4294967305, "name": "Q"}]})",
         "script[0] at frame 3 (join localHuman): a second local player joins, while persona 4294967301 is the local player (a session has one)"},
        {R"({"records": [{"key": "triggers.gate"}], "triggers": [{"key": "triggers.gate", "type": 9, "size": [5, 0, 0]}]})",
         "triggers[0]: the module made no trigger of the key triggers.gate (0xc5bd3155), type 9: "
         "System.ArgumentException: a trigger is a cylinder, a box or a plane, not 9"},
    };
    for (const auto& c : cases) {
        const std::string path = TempFile("refused_action.json", c.scenario);
        const ProcessResult run = RunHost({"--module", kModule, "--scenario", path});
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, 1) << c.scenario;
        EXPECT_EQ(run.err, "gamecore-host: " + std::string(c.line) + "\n") << c.scenario;
    }
}

// A human who joins by the script races when its status says it is queued, as an entrant does:
// the sprint with its player joining at frame 1 rather than standing in "entrants".
TEST(OpponentsRun, AHumanWhoJoinsWithAStatusRacesAsAnEntrantDoes) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
    const nlohmann::json player = scenario["entrants"][0];
    ASSERT_EQ(player["name"], "Player");
    scenario["entrants"].erase(0);
    const nlohmann::json join = {{"frame", 1}, {"join", "localHuman"}, {"personaId", player["personaId"]},
                                 {"name", "Player"}, {"car", player["car"]}, {"status", 12}};
    scenario["script"].insert(scenario["script"].begin(), join);
    const std::string path = TempFile("joined_player.json", scenario.dump());
    const ProcessResult run = RunHost({"--module", kModule, "--scenario", path, "--json"});
    std::remove(path.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
    EXPECT_EQ(account["results"]["entrants"][0]["name"], "Player");
    EXPECT_EQ(account["results"]["entrants"][0]["finishReason"], "kReason_CrossedFinish");
    EXPECT_EQ(account["verdicts"][0]["entrants"][0]["name"], "Player");
}

TEST(OpponentsRun, TwoEventsInARowTakeOnlyTheirOwnArtificialDrivers) {
    std::vector<std::string> seen;
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto makeEngine = hooks.makeEngineDriver;
    hooks.makeEngineDriver = [makeEngine, &seen](gchost::HostContext& context) {
        context.AddDriver(std::make_unique<DriverWatch>(seen));  // before the engine's update of each frame
        return makeEngine(context);
    };
    gchost::ResetWorld();
    std::ostringstream out, err;
    const std::vector<std::string> arguments{"--module", "(this process)", "--scenario",
                                             std::string(GAMECORE_SOURCE_DIR) + "/scenarios/two_races.json", "--json"};
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    ASSERT_EQ(exitCode, gchost::kExitOk) << err.str();
    const nlohmann::json document = nlohmann::json::parse(out.str());

    EXPECT_EQ(seen, (std::vector<std::string>{"Player | Player", "Player,Razor,Viper | Player Razor Viper", "Player | Player",
                                              "Player,Blade | Player Blade", "Player | Player"}));
    const std::string entered = "CS: Stategraph Gameflow.StateGraph is transitioning from freeroam to event";
    EXPECT_EQ(ConsoleWith(document, {"CS: Adding opponent", entered.c_str()}),
              (std::vector<std::string>{entered, "CS: Adding opponent Player to event", "CS: Adding opponent Razor to event",
                                        "CS: Adding opponent Viper to event", entered, "CS: Adding opponent Player to event",
                                        "CS: Adding opponent Blade to event"}));
    EXPECT_EQ(ConsoleWith(document, "has finished routing."),
              (std::vector<std::string>{"CS: Player has finished routing.", "CS: Razor has finished routing.", "CS: Viper has finished routing.",
                                        "CS: Player has finished routing.", "CS: Blade has finished routing."}));
    std::vector<std::string> roster;
    for (const auto& notice : document["opponents"]) roster.push_back(notice["event"].get<std::string>() + " " + notice["name"].get<std::string>());
    EXPECT_EQ(roster, (std::vector<std::string>{"joined Player", "joined Razor", "joined Viper", "left Razor", "left Viper", "joined Blade",
                                                "left Blade"}));
    EXPECT_EQ(document["account"]["gameflowStates"],
              nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam", "event", "freeroam"}));
    ASSERT_EQ(document["account"]["verdicts"].size(), 2u) << "the player's result of each event reached the server";
    EXPECT_EQ(document["account"]["verdicts"][0]["eventSessionId"], 900);
    EXPECT_EQ(document["account"]["verdicts"][1]["eventSessionId"], 901);
    EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed").size(), 2u);
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
}

// The receiver's local player is persona 7, its other player persona 8; the sender reports
// both busted, one record a frame. Each record about 7 is dropped on arrival with one line.
TEST(OpponentsRun, ARecordAboutALocalPlayerFromAnotherMachineIsDropped) {
    const std::vector<uint16_t> ports = FreePorts(2);
    std::string script = R"({ "script": [)";
    for (int frame = 40; frame <= 110; frame += 10)
        script += std::string(frame > 40 ? "," : "") + R"({ "frame": )" + std::to_string(frame) +
                  R"(, "synchronize": "GameCore.Messages.OnPursuitBusted", "persona": )" + (frame % 20 == 0 ? "7" : "8") + "}";
    script += "] }";
    const std::string sender = TempFile("busted_sender.json", script);
    const std::string receiver = TempFile("busted_receiver.json", R"({ "script": [
        { "frame": 0, "join": "localHuman", "personaId": 7, "name": "Me" },
        { "frame": 0, "join": "remoteHuman", "personaId": 8, "name": "Other" } ] })");
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i)
        hosts.push_back(std::make_unique<Process>(std::vector<std::string>{
            GAMECORE_HOST_PATH, "--module", kModule, "--scenario", i == 0 ? sender : receiver, "--json",
            "--journal", "--realtime", "--frames", "150", "--step", "0.01", "--listen", std::to_string(ports[i]), "--peer",
            std::to_string(ports[1 - i])}));
    std::vector<nlohmann::json> documents;
    for (auto& host : hosts) {
        ProcessResult run = host->Wait();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        documents.push_back(nlohmann::json::parse(run.out));
    }
    size_t fetched = 0;
    for (const auto& call : documents[1]["journal"])
        if (call["name"].get<std::string>().find("RecvGameplayMessage") != std::string::npos && call["result"] != "0") ++fetched;
    size_t droppedAbout7 = 0;
    for (const auto& line : documents[1]["console"]) {
        const std::string text = line.get<std::string>();
        if (text.find("dropped") == std::string::npos) continue;
        EXPECT_NE(text.find(": a GameCore.Messages.OnPursuitBusted about persona 7, who plays on this machine"), std::string::npos) << text;
        ++droppedAbout7;
    }
    // Records sent before the receiver listened are lost; of those that arrive, the ones
    // about persona 7 (every other record) are the dropped ones.
    EXPECT_GE(fetched, 4u);
    EXPECT_GE(droppedAbout7, 2u);
    EXPECT_LT(droppedAbout7, fetched) << "records about the other player are kept";
}

}  // namespace
}  // namespace gamecore::e2e
