// A host that changes the module's opponent registry while races run: it makes a registry
// over the engine's opponent manager (which then serves it), disposes it or lets go of it,
// or hands the older one back through the manager's own Reset row. Each race ends as it does
// when the host leaves the registries alone, its crossings, finishes and the removals at its
// end resolved against the drivers it took; the engine's event is given back, the game flow
// goes back to free roam and takes the next enter-event message, and a change of registry
// reaches the next race's set-up. The shipped scenarios are played by the host in this
// process, the registry acts made between frames through the module's surface.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bus/messages/PursuitMessages.h"
#include "core/BinaryWriter.h"
#include "e2e/InProcessHost.h"
#include "e2e/RunDocument.h"
#include "e2e/Process.h"
#include "support/EngineOverride.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

/// The host's registry acts, through the module's surface.
class Registries {
public:
    explicit Registries(const gchost::Module& module) : module_(module) {}

    /// A registry made over the engine's opponent manager, which is handed it; the host's handle.
    void* Make() const {
        void* engineManager = EngineManager();
        void* made = module_.Entry<void* (*)(void*)>("GameCore.OpponentManager", ".ctor(GameCore.InternalOpponentManager)")(engineManager);
        module_.Release(engineManager);
        EXPECT_NE(made, nullptr) << "the registry was made";
        return made;
    }
    void Dispose(void* registry) const { module_.Entry<void (*)(void*)>("GameCore.OpponentManager", "Dispose()")(registry); }
    void LetGo(void* registry) const { module_.Release(registry); }
    /// The manager's Reset row with the registry: the manager serves it from then on.
    void HandBack(void* registry) const {
        void* engineManager = EngineManager();
        module_.Entry<void (*)(void*, void*)>("GameCore.InternalOpponentManager", "Reset(GameCore.OpponentManager)")(engineManager, registry);
        module_.Release(engineManager);
    }
    /// The registry the engine's manager serves (the handle it was lent), null for none.
    static void* Served() { return gchost::TheWorld().gameplay.opponentManager->registry; }

private:
    void* EngineManager() const {
        return module_.Entry<void* (*)(int64_t)>("GameCore.InternalOpponentManager", "FromPointer(Int64)")(
            static_cast<int64_t>(reinterpret_cast<intptr_t>(gchost::TheWorld().gameplay.opponentManager)));
    }
    const gchost::Module& module_;
};

/// What the game holds of its events once the last frame has run, before the engine's
/// clean-up.
struct Left {
    std::vector<std::string> artificial;    // artificial drivers still in the engine
    std::vector<std::string> notCleanedUp;  // drivers prepared for an event more often than cleaned up
    size_t eventsHeld = 0;                  // engine-side events not disposed
    bool minimap = false;                   // the track layout left on the minimap
    bool operator==(const Left&) const = default;
    friend void PrintTo(const Left& left, std::ostream* out) {
        *out << "artificial " << ::testing::PrintToString(left.artificial) << ", not cleaned up " << ::testing::PrintToString(left.notCleanedUp)
             << ", events held " << left.eventsHeld << ", minimap " << left.minimap;
    }
};

/// The host's registry acts at their frames (before that frame's engine update), and what
/// the game holds after the last frame.
class RegistryActs : public gchost::FrameDriver {
public:
    using Act = std::function<void(const Registries&, std::vector<void*>& kept)>;
    RegistryActs(std::vector<std::pair<int64_t, Act>> acts, Left& left) : acts_(std::move(acts)), left_(left) {}

    void Frame(gchost::HostContext& context, int64_t frame, double) override {
        const Registries registries(*context.module);
        for (const auto& [at, act] : acts_)
            if (at == frame) act(registries, kept_);
    }
    void End(gchost::HostContext&) override {
        const gchost::World& world = gchost::TheWorld();
        for (const gchost::HostOpponent* driver : world.gameplay.opponents) {
            if (driver->kind == gchost::OpponentKind::LocalArtificial) left_.artificial.push_back(driver->name);
            if (driver->prepares > driver->cleanups) left_.notCleanedUp.push_back(driver->name);
        }
        for (const gchost::HostInternalEvent* event : world.gameplay.events) left_.eventsHeld += event->disposed ? 0 : 1;
        left_.minimap = world.session.minimapTrackLayout;
    }

private:
    std::vector<std::pair<int64_t, Act>> acts_;
    std::vector<void*> kept_;  // registries the acts hand from one frame to a later one
    Left& left_;
};

/// The acts of one row, at their frames.
using Acts = std::vector<std::pair<int64_t, RegistryActs::Act>>;

/// The engine's removal of the flagged drivers fails from one frame until another.
class RemovalFails : public gchost::FrameDriver {
public:
    RemovalFails(int64_t from, int64_t until) : from_(from), until_(until) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame == from_) {
            failing_.emplace();
            failing_->Answer(gamecore::engine::GameCore__InternalOpponentManager__RemoveFlaggedOpponents__238, nullptr);
        }
        if (frame == until_) failing_.reset();
    }
    void End(gchost::HostContext&) override { failing_.reset(); }

private:
    int64_t from_, until_;
    std::optional<gamecore::testing::EngineOverride> failing_;
};

struct Played {
    nlohmann::json document;
    Left left;
};

nlohmann::json Shipped(const char* scenarioFile) {
    return nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenarioFile));
}

Played Play(const char* scenarioFile, Acts acts, const nlohmann::json& scenario = nullptr, std::unique_ptr<gchost::FrameDriver> also = nullptr) {
    const std::string path = scenario.is_null() ? std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenarioFile
                                                : TempFile(std::string("registry_") + scenarioFile, scenario.dump());
    const std::vector<std::string> arguments{"--module", "(this process)", "--json", "--scenario", path};
    Played run;
    const std::string out = RunInProcess(
        arguments,
        [&](gchost::HostContext& context) {
            context.AddDriver(std::make_unique<RegistryActs>(std::move(acts), run.left));
            if (also) context.AddDriver(std::move(also));
        },
        [] {});
    run.document = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(run.document.is_discarded()) << out;
    return run;
}

std::vector<std::string> ConsoleWith(const nlohmann::json& document, const std::string& text) {
    std::vector<std::string> lines;
    for (const auto& line : document["console"])
        if (line.get<std::string>().find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

/// What every row leaves: no artificial driver in the engine, every driver the races took
/// cleaned up, the engine's event free, the minimap off.
const Left kAllGivenBack{};

void ExpectRacesEnded(const Played& run, const std::vector<std::string>& outcomes) {
    ASSERT_FALSE(run.document.is_discarded());
    EXPECT_EQ(Outcomes(run.document), outcomes);
    EXPECT_EQ(run.document["account"]["gameflowStates"].back(), "freeroam");
    EXPECT_EQ(ConsoleWith(run.document, "Workflow Instance Faulted: GameCore.Activities.Gameflow"), std::vector<std::string>{});
    EXPECT_EQ(run.left, kAllGivenBack);
}

// A registry made, then disposed, let go of or left while the older one is handed back, between
// frames while a sprint, a circuit or a team escape runs: the race ends on the drivers it took
// (every crossing reaches it), as it does when the host leaves the registries alone.
TEST(RegistryChangeRun, ARaceEndsOnTheDriversItTookWhateverRegistryTheHostMakesMeanwhile) {
    const struct {
        const char* name;
        const char* scenario;
        int64_t running;  // a frame in which its entrants race
    } kinds[] = {
        {"sprint", "sprint.json", 400},
        {"circuit", "circuit.json", 400},
        {"team escape", "teamescape.json", 200},
    };
    const struct {
        const char* name;
        std::function<Acts(int64_t)> acts;
    } changes[] = {
        {"a registry made, then disposed", [](int64_t at) {
             return Acts{{at, [](const Registries& r, std::vector<void*>&) { r.Dispose(r.Make()); }}};
         }},
        {"a registry made, then let go of", [](int64_t at) {
             return Acts{{at, [](const Registries& r, std::vector<void*>&) { r.LetGo(r.Make()); }}};
         }},
        {"a registry made, then the older handed back through the Reset row", [](int64_t at) {
             return Acts{{at, [](const Registries& r, std::vector<void*>& kept) {
                 void* older = Registries::Served();
                 kept.push_back(r.Make());
                 r.HandBack(older);
             }}};
         }},
    };
    for (const auto& kind : kinds) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(kind.name) + ", " + change.name);
            ExpectRacesEnded(Play(kind.scenario, change.acts(kind.running)), {"completed"});
        }
    }
}

// Two races. A second registry made while race 1 runs (the older kept or disposed) holds only
// the humans the engine hands it again: race 1's artificial drivers still finish, as the race
// took them. A registry let go of on race 1's post-race screen, a new one made 50 frames
// later: race 1's end still has the engine remove its artificial drivers, free roam goes on
// without the steps that need a registry (told), and race 2 takes the drivers of the new one
// and runs to its end; so it does when race 1's tear-down fails besides (the engine's removal
// of the flagged drivers failing), which ends race 1 by a fault.
TEST(RegistryChangeRun, TwoRacesRunToTheirEndsWhateverRegistryTheHostMakesOrLetsGoOfBetweenThem) {
    const Acts letGoOnThePostRaceScreen = {
        {5, [](const Registries& r, std::vector<void*>& kept) { kept.push_back(r.Make()); }},
        {770, [](const Registries& r, std::vector<void*>& kept) { r.LetGo(kept[0]); }},
        {820, [](const Registries& r, std::vector<void*>& kept) { kept.push_back(r.Make()); }}};
    const struct {
        const char* name;
        Acts acts;
        const char* told;  // a line the run writes (null: none looked for)
        bool tearDownFails = false;
        std::vector<std::string> outcomes = {"completed", "completed"};
    } rows[] = {
        {"a second registry made while race 1 runs, the older kept",
         {{400, [](const Registries& r, std::vector<void*>& kept) { kept.push_back(r.Make()); }}}, nullptr},
        {"a second registry made while race 1 runs, the older disposed",
         {{400, [](const Registries& r, std::vector<void*>& kept) {
               void* older = Registries::Served();
               kept.push_back(r.Make());
               r.Dispose(older);
           }}},
         nullptr},
        {"the registry let go of on race 1's post-race screen, a new one 50 frames later", letGoOnThePostRaceScreen,
         "CS: Stategraph Gameflow.StateGraph: the entry of freeroam failed; its transitions start"},
        {"the same, race 1's tear-down failing", letGoOnThePostRaceScreen,
         "CS: Stategraph Gameflow.StateGraph: the entry of freeroam failed; its transitions start", true, {"faulted", "completed"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Played run = Play("two_races.json", row.acts, nullptr, row.tearDownFails ? std::make_unique<RemovalFails>(775, 800) : nullptr);
        ExpectRacesEnded(run, row.outcomes);
        if (row.told != nullptr) {
            EXPECT_EQ(ConsoleWith(run.document, row.told).size(), 1u);
        }
    }
}

// The registry let go of between two races, none made before the next begins: that race's
// set-up cannot take its entrants, so it ends by a fault, told and naming the registry, with
// everything given back and the engine's event free, never waiting for ever; the game flow goes
// back to free roam and takes the next enter-event message, whose race takes the drivers of
// the registry made meanwhile and runs to its end.
TEST(RegistryChangeRun, ARaceThatCannotTakeItsEntrantsEndsByAFaultAndTheNextRaceRuns) {
    nlohmann::json scenario = Shipped("two_races.json");
    nlohmann::json script = nlohmann::json::array();
    for (const auto& action : scenario["script"])
        if (action["frame"].get<int>() <= 840 && !action.contains("join")) script.push_back(action);  // race 2 entered, no driver joins
        else if (action.contains("join") && action["frame"].get<int>() < 10) script.push_back(action);
    script.push_back({{"frame", 880}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 902}, {"eventKey", "events.sprint"}, {"connection", 2}});
    script.push_back({{"frame", 1580}, {"event", "results"}});
    script.push_back({{"frame", 1620}, {"post", "GameCore.Messages.OnResumePostrace"}});
    scenario["script"] = script;
    scenario["frames"] = 1700;
    const Played run = Play("two_races.json",
                            {{5, [](const Registries& r, std::vector<void*>& kept) { kept.push_back(r.Make()); }},
                             {800, [](const Registries& r, std::vector<void*>& kept) { r.LetGo(kept[0]); }},
                             {860, [](const Registries& r, std::vector<void*>& kept) { kept.push_back(r.Make()); }}},
                            scenario);
    ExpectRacesEnded(run, {"completed", "faulted", "completed"});
    const nlohmann::json& events = run.document["account"]["events"];
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[1]["fault"].get<std::string>().find("the opponent registry"), std::string::npos) << events[1]["fault"];
}

/// Records of another machine, each about one driver the scenario names, queued for the
/// module's receive at their frames; the persona id of each driver named.
class RecordsArrive : public gchost::FrameDriver {
public:
    RecordsArrive(std::vector<std::pair<int64_t, std::string>> records, std::map<std::string, int64_t>& personas)
        : records_(std::move(records)), personas_(personas) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        gchost::World& world = gchost::TheWorld();
        for (const auto& [at, name] : records_) {
            if (at != frame) continue;
            for (const gchost::HostOpponent* driver : world.gameplay.opponents)
                if (driver->name == name) personas_[name] = driver->personaId;
            ASSERT_TRUE(personas_.contains(name)) << "no driver " << name << " at frame " << frame;
            const GameCore::Messages::OnPursuitBusted message(personas_[name]);
            std::vector<uint8_t> record(256);
            gamecore::BinaryWriter writer(record);
            writer.WriteUInt32(world.gameplayPort);
            writer.WriteUInt32(message.get_Kind());
            message.Serialize(writer);
            record.resize(writer.Length());
            world.net.incoming.push_back(std::move(record));
        }
    }

private:
    std::vector<std::pair<int64_t, std::string>> records_;
    std::map<std::string, int64_t>& personas_;
};

// A record from another machine about a driver simulated here is dropped on arrival (the
// receiving machine alone tells of its own drivers). While a race runs, the drivers simulated
// here are the ones the race took, whatever registry the host makes, disposes, lets go of or
// hands back meanwhile; outside a race, the ones of the registry the engine serves. A record
// about the other machine's player is taken.
TEST(RegistryChangeRun, ARecordFromAnotherMachineAboutADriverSimulatedHereIsDroppedWhateverRegistryTheHostMakes) {
    const int64_t kRacing = 400, kFreeRoam = 1150;
    const struct {
        const char* name;
        Acts acts;
        bool servedInFreeRoam;  // a registry is served after the race (it holds the local player)
    } rows[] = {
        {"no registry made", {}, true},
        {"a registry made and kept", {{kRacing, [](const Registries& r, std::vector<void*>& kept) { kept.push_back(r.Make()); }}}, true},
        {"a registry made, then let go of", {{kRacing, [](const Registries& r, std::vector<void*>&) { r.LetGo(r.Make()); }}}, false},
        {"a registry made, then disposed",
         {{kRacing, [](const Registries& r, std::vector<void*>& kept) {
               kept.push_back(r.Make());
               r.Dispose(kept.back());
           }}},
         false},
        {"a registry made, the older handed back, the newer let go of",
         {{kRacing, [](const Registries& r, std::vector<void*>&) {
               void* older = Registries::Served();
               void* newer = r.Make();
               r.HandBack(older);
               r.LetGo(newer);
           }}},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<int64_t, std::string>> records;
        int64_t at = kRacing + 10;
        for (const char* name : {"Player", "Razor", "Viper", "Rival"}) records.emplace_back(at++, name);
        at = kFreeRoam;
        for (const char* name : {"Player", "Rival"}) records.emplace_back(at++, name);
        std::map<std::string, int64_t> personas;
        const Played run = Play("sprint.json", row.acts, nullptr, std::make_unique<RecordsArrive>(records, personas));
        ExpectRacesEnded(run, {"completed"});
        // Records dropped about each driver, one line each (every record in a frame of its own).
        std::vector<std::string> dropped;
        for (const char* name : {"Player", "Razor", "Viper", "Rival"}) {
            const std::string about = " about persona " + std::to_string(personas[name]) + ", who plays on this machine";
            dropped.push_back(name + std::string(": ") + std::to_string(ConsoleWith(run.document, about).size()));
        }
        EXPECT_EQ(dropped, (std::vector<std::string>{row.servedInFreeRoam ? "Player: 2" : "Player: 1", "Razor: 1", "Viper: 1", "Rival: 0"}));
    }
}

}  // namespace
}  // namespace gamecore::e2e
