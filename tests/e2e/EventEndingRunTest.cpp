// Every kind of event, ended every way a game can end one, leaves the whole world in free
// roam, and after the engine's clean-up, as the same kind run to its end leaves it: every
// car free and under its driver's control, no HUD gadget of the event shown, the camera the
// player's own, no ghosting, no police pursuit, no behaviour loaded, no game timer registered,
// the keyboard on, the loading screen down, every driver the event prepared cleaned up. The
// scenarios are played by the host in this process over the module linked into the tests,
// so that a run can make an engine function fail while the event runs, or end the event
// from inside an engine call.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EngineBinding.h"
#include "e2e/InProcessHost.h"
#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "e2e/WhatIsLeft.h"
#include "engine/Journal.h"
#include "gameplay/Engine.h"
#include "runtime/Runtime.h"
#include "types/FinishReason.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "runtime/RunAccount.h"
#include "support/EngineOverride.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "workflow/WorkflowState.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

/// How the event ends.
enum class Ending {
    Completed,         // the scenario as shipped
    Aborted,           // the host aborts it while it runs (the event's Abort)
    DisposedLoading,   // the host disposes it between frames while its entrants load
    DisposedCountdown,
    DisposedRunning,   // (a pursuit's in the chase)
    DisposedPostRace,  // ... on the post-race screen
    PausedThenDisposed,  // the host reports it paused, then disposes it, in one frame while it runs
    Faulted,           // an engine function a step of the entrants calls fails, from the loading on, until the event is over
    AbortThenDisposeInsideAnEngineCall,
    PlayerLeaves,      // the local player leaves the session while it runs (see Kind::endsWithoutPlayer)
    RivalLeaves,       // the other player does
    DisposedAfterBust90,   // a team escape whose player is busted: disposed while the player watches a team-mate,
    DisposedAfterBust120,
    DisposedAfterBust150,  // ... while the player drives as a ghost,
    DisposedAfterBust180,
    DisposedAfterBust210,  // ... and back in the chase
};

const char* Name(Ending end) {
    switch (end) {
        case Ending::Completed: return "completed";
        case Ending::Aborted: return "aborted by the host";
        case Ending::DisposedLoading: return "disposed while its entrants load";
        case Ending::DisposedCountdown: return "disposed in the countdown";
        case Ending::DisposedRunning: return "disposed while it runs";
        case Ending::DisposedPostRace: return "disposed on the post-race screen";
        case Ending::PausedThenDisposed: return "paused, then disposed";
        case Ending::Faulted: return "faulted";
        case Ending::AbortThenDisposeInsideAnEngineCall: return "aborted, then disposed, inside an engine call";
        case Ending::PlayerLeaves: return "its local player leaves";
        case Ending::RivalLeaves: return "the other player leaves";
        case Ending::DisposedAfterBust90: return "disposed 90 frames after the player's bust";
        case Ending::DisposedAfterBust120: return "disposed 120 frames after the player's bust";
        case Ending::DisposedAfterBust150: return "disposed 150 frames after the player's bust";
        case Ending::DisposedAfterBust180: return "disposed 180 frames after the player's bust";
        case Ending::DisposedAfterBust210: return "disposed 210 frames after the player's bust";
    }
    return "?";
}

/// A kind of event, its shipped scenario and the frames of its phases (none for a phase
/// the kind does not have).
struct Kind {
    const char* name;
    const char* scenario;
    int loading, countdown, running, postRace;  // 0: no such phase
    void (*fail)(gamecore::testing::EngineOverride&);  // fails an engine function a step of its entrants calls
    int64_t player, rival;  // persona ids of the local player and of the other player (0: none)
    int bust;               // the frame the local player is busted in (0: never)
    const char* reference;  // the scenario whose completed run the endings compare with (null: its own)
    // For a scenario that does not end on its own (one machine of a linked pair): the
    // frame at which both players' time runs out (0: none).
    int timeUp = 0;
    // Whether the event ends by itself once its local player has left. A race or team
    // escape holds the leaving player's graph on the post-race screen, which only the
    // player leaves: there the host disposes the event two seconds after the leave.
    bool endsWithoutPlayer = false;
    // Whether its scoring gives standings, whose finish reasons show the host an abort that
    // ended an entrant's race (a pursuit's gives none: its abort is not told).
    bool standings = true;
};

void FailLoading(gamecore::testing::EngineOverride& failing) { failing.Answer(gamecore::engine::GameCore__Vehicle__IsLoading__387, nullptr); }
void FailTutorial(gamecore::testing::EngineOverride& failing) { failing.Answer(gamecore::engine::GameCore__Marshal__HandleTutorial__50, nullptr); }

constexpr int64_t kPlayer = 4294967301, kRival = 4294967302;

const Kind kKinds[] = {
    {"sprint", "sprint.json", 11, 60, 400, 1080, FailLoading, kPlayer, kRival, 0, nullptr},
    {"circuit", "circuit.json", 11, 60, 400, 2680, FailLoading, kPlayer, kRival, 0, nullptr},
    {"meeting place", "meeting.json", 181, 0, 250, 0, FailLoading, kPlayer, kRival, 0, nullptr},
    {"pursuit", "pursuit.json", 11, 0, 100, 230, FailTutorial, kPlayer, 0, 0, nullptr, 0, true, false},
    {"team escape", "teamescape.json", 11, 60, 200, 1080, FailLoading, kPlayer, kRival, 0, nullptr},
    // The other machine of the team escape: its player is busted at frame 260, watches its
    // team-mate, respawns as a ghost and chases on.
    // Its team-mate's machine is not linked: both players' time runs out at frame 700.
    {"team escape, player busted", "teamescape_rival.json", 0, 0, 0, 0, nullptr, 0, 0, 260, "teamescape.json", 700},
};

/// The frame the ending happens in, or 0 when the kind has no such phase (the run as
/// shipped for Completed).
int FrameOf(const Kind& kind, Ending end) {
    switch (end) {
        case Ending::Completed: return 0;
        case Ending::DisposedLoading:
        case Ending::Faulted: return kind.loading;
        case Ending::DisposedCountdown: return kind.countdown;
        case Ending::DisposedPostRace: return kind.postRace;
        case Ending::PlayerLeaves: return kind.player != 0 ? kind.running : 0;
        case Ending::RivalLeaves: return kind.rival != 0 ? kind.running : 0;
        case Ending::DisposedAfterBust90: return kind.bust != 0 ? kind.bust + 90 : 0;
        case Ending::DisposedAfterBust120: return kind.bust != 0 ? kind.bust + 120 : 0;
        case Ending::DisposedAfterBust150: return kind.bust != 0 ? kind.bust + 150 : 0;
        case Ending::DisposedAfterBust180: return kind.bust != 0 ? kind.bust + 180 : 0;
        case Ending::DisposedAfterBust210: return kind.bust != 0 ? kind.bust + 210 : 0;
        default: return kind.running;
    }
}

/// A run's host side of the ending that the script cannot make: the fault and the nested
/// calls. It also notes what the game shows after the last frame, before the engine's
/// clean-up (it runs before the engine's driver).
class Ender : public gchost::FrameDriver {
public:
    Ender(Ending end, int frame, void (*fail)(gamecore::testing::EngineOverride&), Left& inFreeRoam) : end_(end), frame_(frame), fail_(fail), inFreeRoam_(inFreeRoam) {}

    void Frame(gchost::HostContext& context, int64_t frame, double) override {
        const auto& events = gchost::TheWorld().gameplay.events;
        if (!events.empty() && events.back()->disposed) failure_.reset();
        if (frame != frame_) return;
        if (end_ == Ending::Faulted) {
            failure_.emplace();
            fail_(*failure_);
        }
        if (end_ == Ending::AbortThenDisposeInsideAnEngineCall) {
            module_ = context.module;
            gchost::TheJournal().enabled = true;
            gchost::TheJournal().onCall = &AbortThenDispose;
        }
    }
    void End(gchost::HostContext&) override {
        failure_.reset();
        inFreeRoam_ = LeftOfTheGame();
    }

private:
    /// Inside the first engine call after it is armed: the host's Abort, then its Dispose.
    static void AbortThenDispose() {
        gchost::TheJournal().onCall = nullptr;
        gchost::TheJournal().enabled = false;
        const auto& events = gchost::TheWorld().gameplay.events;
        void* held = events.empty() ? nullptr : events.back()->event;
        ASSERT_NE(held, nullptr) << "the engine holds the event";
        module_->Entry<void (*)(void*)>("GameCore.Event", "Abort()")(held);
        module_->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(held);
    }

    Ending end_;
    int frame_;
    void (*fail_)(gamecore::testing::EngineOverride&);
    Left& inFreeRoam_;
    std::optional<gamecore::testing::EngineOverride> failure_;
    static inline const gchost::Module* module_ = nullptr;
};

struct Played {
    Left inFreeRoam, afterCleanup;
    nlohmann::json document;
};

/// The scenario ended the way given, played by the host in this process.
Played Play(const Kind& kind, const char* scenarioFile, Ending end) {
    const std::string path = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenarioFile;
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(path));
    std::vector<std::string> arguments{"--module", "(this process)", "--json"};
    const int frame = FrameOf(kind, end);
    if (kind.timeUp != 0) {
        nlohmann::json script = nlohmann::json::array();
        for (const auto& action : scenario["script"]) {
            if (action["frame"].get<int>() > kind.timeUp && script.back()["frame"].get<int>() <= kind.timeUp)
                for (const auto& entrant : scenario["entrants"])
                    script.push_back({{"frame", kind.timeUp}, {"event", "setFinishReason"}, {"persona", entrant["personaId"]}, {"reason", 0x4002}});
            script.push_back(action);
        }
        scenario["script"] = script;
    }
    if (end == Ending::RivalLeaves) {
        // The whole script, with the leave among it.
        nlohmann::json script = nlohmann::json::array();
        bool placed = false;
        for (const auto& action : scenario["script"]) {
            if (!placed && action["frame"].get<int>() > frame) {
                script.push_back({{"frame", frame}, {"leave", kind.rival}});
                placed = true;
            }
            script.push_back(action);
        }
        scenario["script"] = script;
    } else if (end == Ending::PlayerLeaves) {
        // The script up to the leave; the event ends by itself, or the host disposes it.
        nlohmann::json script = nlohmann::json::array();
        for (const auto& action : scenario["script"])
            if (action["frame"].get<int>() < frame) script.push_back(action);
        script.push_back({{"frame", frame}, {"leave", kind.player}});
        if (!kind.endsWithoutPlayer) script.push_back({{"frame", frame + 120}, {"event", "dispose"}});
        scenario["script"] = script;
        arguments.insert(arguments.end(), {"--frames", std::to_string(frame + 240)});
    } else if (end != Ending::Completed && end != Ending::Faulted) {
        // The script up to the frame, the host's end of the event in it, and two seconds of
        // free roam after.
        nlohmann::json script = nlohmann::json::array();
        for (const auto& action : scenario["script"])
            if (action["frame"].get<int>() < frame) script.push_back(action);
        if (end == Ending::Aborted) script.push_back({{"frame", frame}, {"event", "abort"}});
        if (end == Ending::PausedThenDisposed) script.push_back({{"frame", frame}, {"event", "paused"}});
        if (end != Ending::Aborted && end != Ending::AbortThenDisposeInsideAnEngineCall) script.push_back({{"frame", frame}, {"event", "dispose"}});
        scenario["script"] = script;
        arguments.insert(arguments.end(), {"--frames", std::to_string(frame + 120)});
    }
    arguments.insert(arguments.end(), {"--scenario", TempFile(std::string("ending_") + scenarioFile, scenario.dump())});

    Played run;
    const std::string out = RunInProcess(arguments, [&](gchost::HostContext& context) {
        context.AddDriver(std::make_unique<Ender>(end, frame, kind.fail, run.inFreeRoam));
    }, [&] { run.afterCleanup = LeftOfTheGame(); });
    run.document = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(run.document.is_discarded()) << out;
    return run;
}

/// What the --json document says of a car at the end of the run: `pinned` and `control`
/// (null where it says nothing).
using CarState = std::pair<nlohmann::json, nlohmann::json>;
std::vector<CarState> CarsOf(const nlohmann::json& document) {
    std::vector<CarState> cars;
    for (const auto& car : document["movingWorld"]["vehicles"])
        cars.emplace_back(car.value("pinned", nlohmann::json()), car.value("control", nlohmann::json()));
    return cars;
}

/// The console lines of a run that say a graph's ledger gave back what its run did not.
std::vector<std::string> ReleasedLines(const nlohmann::json& document) {
    std::vector<std::string> released;
    for (const auto& line : document["console"])
        if (line.get<std::string>().find("the rest is released") != std::string::npos ||
            line.get<std::string>().find("its entrant is released") != std::string::npos)
            released.push_back(line);
    return released;
}

// Every kind of event, ended every way a host or its players can end one, leaves the whole
// world (cars, HUD, camera, ghosting, the police, the drivers' behaviours, the game timers,
// the keyboard, the loading screen) as the same kind run to its end leaves it, in free roam
// and after the engine's clean-up; and a run to its end leaves nothing of its event.
TEST(EventEnding, EveryKindEndedEveryWayLeavesTheGameAsACompletedOne) {
    for (const Kind& kind : kKinds) {
        const Played reference = Play(kind, kind.reference != nullptr ? kind.reference : kind.scenario, Ending::Completed);
        {
            SCOPED_TRACE(std::string(kind.name) + ": the completed run it is compared with");
            // A completed event leaves nothing behind but what the game had before it.
            EXPECT_EQ(reference.inFreeRoam.pinned, std::vector<std::string>{});
            EXPECT_EQ(reference.inFreeRoam.overridden, std::vector<std::string>{});
            EXPECT_EQ(reference.inFreeRoam.gadgets, std::vector<std::string>{});
            EXPECT_FALSE(reference.inFreeRoam.loadingScreen);
            EXPECT_EQ(reference.inFreeRoam.notCleanedUp, std::vector<std::string>{});
            EXPECT_EQ(reference.inFreeRoam.camera, "");
            EXPECT_FALSE(reference.inFreeRoam.ghosting);
            EXPECT_FALSE(reference.inFreeRoam.pursuit);
            EXPECT_EQ(reference.inFreeRoam.behaviors, std::vector<std::string>{});
            EXPECT_FALSE(reference.inFreeRoam.keyboardOff);
            EXPECT_EQ(reference.afterCleanup.timers, 0u);
            // Every graph gave back what it took in its own run: none is released for it.
            EXPECT_EQ(ReleasedLines(reference.document), std::vector<std::string>{});
        }
        for (Ending end : {Ending::Completed, Ending::Aborted, Ending::DisposedLoading, Ending::DisposedCountdown, Ending::DisposedRunning,
                           Ending::DisposedPostRace, Ending::PausedThenDisposed, Ending::Faulted, Ending::AbortThenDisposeInsideAnEngineCall,
                           Ending::PlayerLeaves, Ending::RivalLeaves, Ending::DisposedAfterBust90, Ending::DisposedAfterBust120,
                           Ending::DisposedAfterBust150, Ending::DisposedAfterBust180, Ending::DisposedAfterBust210}) {
            if (end != Ending::Completed && FrameOf(kind, end) == 0) continue;  // the kind has no such phase
            if (end == Ending::Completed && kind.reference == nullptr) continue;  // the reference itself
            SCOPED_TRACE(std::string(kind.name) + ", " + Name(end));
            const Played run = Play(kind, kind.scenario, end);
            ASSERT_FALSE(run.document.is_discarded());
            const nlohmann::json& account = run.document["account"];
            ASSERT_EQ(account["events"].size(), 1u);
            // The run ended the event the way the row names (an aborted event's flow ends as
            // its graphs make it end, also when the dispose follows in the same engine call;
            // a player's leave ends it as its graphs make it end).
            const std::string outcome = account["events"][0]["outcome"];
            if (end == Ending::Completed) {
                EXPECT_EQ(outcome, "completed");
            } else if (end == Ending::Faulted) {
                EXPECT_EQ(outcome, "faulted");
            } else if (end == Ending::Aborted) {
                EXPECT_EQ(outcome, kind.standings ? "aborted" : "completed");
            } else if (end == Ending::PlayerLeaves && kind.endsWithoutPlayer) {
                EXPECT_EQ(outcome, "completed");
            } else if (end != Ending::Aborted && end != Ending::AbortThenDisposeInsideAnEngineCall && end != Ending::RivalLeaves) {
                EXPECT_EQ(outcome, "disposed");
            }
            EXPECT_EQ(account["gameflowStates"].back(), "freeroam");
            EXPECT_EQ(run.inFreeRoam, reference.inFreeRoam);
            EXPECT_EQ(run.afterCleanup, reference.afterCleanup);
            // The document says the same of every car.
            const std::vector<CarState> cars = CarsOf(run.document);
            EXPECT_EQ(cars, std::vector<CarState>(cars.size(), CarState{false, "none"}));
        }
    }
}

/// How often each driver was cleaned up less how often it was prepared for an event, and
/// how often each behaviour was released less how often it was loaded (by driver and slot);
/// a behaviour given back as often as it was loaded is left out.
using Balance = std::map<std::string, int>;
Balance BalanceOfTheGame() {
    Balance balance;
    for (const gchost::HostOpponent* driver : gchost::TheWorld().gameplay.opponents) {
        balance[driver->name + " cleaned up"] = driver->cleanups - driver->prepares;
        for (const auto& [slot, behavior] : driver->loads) --balance[driver->name + " released " + gchost::HexKey(slot)];
        for (uint32_t slot : driver->releases) ++balance[driver->name + " released " + gchost::HexKey(slot)];
    }
    std::erase_if(balance, [](const auto& entry) { return entry.second == 0 && entry.first.find(" released ") != std::string::npos; });
    return balance;
}

/// What the game shows of an event once it is over, with the balance of what was given back.
struct Seen {
    Left left;
    Balance balance;
    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& seen, std::ostream* out) {
        PrintTo(seen.left, out);
        *out << "; balance " << ::testing::PrintToString(seen.balance);
    }
};
Seen SeenOfTheGame() { return {LeftOfTheGame(), BalanceOfTheGame()}; }

/// What the host does from inside an engine call of a graph's give-back.
enum class Reentry {
    AbortThenFrame,           // the event's Abort(), then a frame (Engine.Update)
    PlayerFinishedThenFrame,  // the player's finish reason set to completed, then a frame
    CreateAnEvent,            // an event of its own created, run for three frames and disposed (see SecondEvent)
};

const char* Name(Reentry act) {
    switch (act) {
        case Reentry::AbortThenFrame: return "Abort() then a frame";
        case Reentry::PlayerFinishedThenFrame: return "the player finished, then a frame";
        case Reentry::CreateAnEvent: return "an event of the host's own";
    }
    return "?";
}

/// The event of its own a host creates (GameCore.Event.Create), runs (Run() and three frames)
/// and disposes, at once or five frames later, between frames; and where it does so.
struct SecondEvent {
    // Inside an engine call of the give-back; inside the engine call that follows the
    // engine-side event's dispose (its objective monitor's clean-up); before the dispose; after it.
    enum When { InsideGiveBack, InsideDisposal, Beside, RightAfter };
    When when = InsideGiveBack;
    int64_t session = 990;
    uint32_t key = 0;
    bool disposedAtOnce = true;
};

/// A host that disposes the running event between frames, in the frame given, and makes its
/// act inside the Nth engine call of the Gth graph's give-back, counted from the graph's line
/// "... its entrant is released" (0: none; the run then counts the calls of each give-back).
class GiveBackReentry : public gchost::FrameDriver {
public:
    GiveBackReentry(int frame, Reentry act, size_t graph, size_t call, Seen& inFreeRoam, SecondEvent second = {})
        : frame_(frame), inFreeRoam_(inFreeRoam) {
        act_ = act;
        graph_ = graph;
        call_ = call;
        second_ = second;
        acted_ = false;
        created_ = nullptr;
        answer_.clear();
        calls_.clear();
    }

    void Frame(gchost::HostContext& context, int64_t frame, double) override {
        if (frame == frame_ + 5 && created_ != nullptr) {  // the host's own event, disposed later
            context.module->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(created_);
            context.module->Release(created_);
            created_ = nullptr;
        }
        if (frame != frame_) return;
        const auto& events = gchost::TheWorld().gameplay.events;
        ASSERT_FALSE(events.empty());
        module_ = context.module;
        events_ = context.events;
        event_ = events.back()->event;
        ASSERT_NE(event_, nullptr) << "the event runs";
        engine_ = gamecore::State().handles.Add(GameCore::Engine::get_Instance());
        const bool inside = act_ != Reentry::CreateAnEvent || second_.when == SecondEvent::InsideGiveBack || second_.when == SecondEvent::InsideDisposal;
        if (!inside && second_.when == SecondEvent::Beside) Act();
        linesSeen_ = gchost::TheConsole().Total();
        const bool journal = gchost::TheJournal().enabled;
        gchost::TheJournal().enabled = true;
        if (inside) gchost::TheJournal().onCall = &OnCall;
        module_->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(event_);
        gchost::TheJournal().onCall = nullptr;
        gchost::TheJournal().enabled = journal;
        if (!inside && second_.when == SecondEvent::RightAfter) Act();
        module_->Release(engine_);
    }
    void End(gchost::HostContext&) override { inFreeRoam_ = SeenOfTheGame(); }

    /// The engine calls of each give-back, in the order the graphs gave back.
    static const std::vector<size_t>& Calls() { return calls_; }
    static bool Acted() { return acted_; }
    /// What Create answered the host: "created", or the line the module traced.
    static const std::string& Answer() { return answer_; }

private:
    static void OnCall() {
        if (act_ == Reentry::CreateAnEvent && second_.when == SecondEvent::InsideDisposal) {
            const auto& entries = gchost::TheJournal().entries;
            if (!acted_ && !entries.empty() && entries.back().name.starts_with("GameCore__InternalEvent__Dispose__")) Act();
            return;
        }
        const gchost::Console& console = gchost::TheConsole();
        for (uint64_t i = linesSeen_; i < console.Total(); ++i) {
            const std::string& line = console.lines[console.lines.size() - static_cast<size_t>(console.Total() - i)];
            if (line.find("its entrant is released") != std::string::npos) calls_.push_back(0);
        }
        linesSeen_ = console.Total();
        if (calls_.empty()) return;
        ++calls_.back();
        if (calls_.size() != graph_ || calls_.back() != call_) return;
        Act();
    }
    static void Act() {
        acted_ = true;
        auto frame = [] { module_->Entry<void (*)(void*, float)>("GameCore.Engine", "Update(Single)")(engine_, 0.1f); };
        if (act_ == Reentry::CreateAnEvent) {
            // The host tells its record of events of its own create and run, as its script does.
            const uint64_t lines = gchost::TheConsole().Total();
            events_->CreatingByHost();
            void* made = module_->Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)")(
                second_.session, second_.key, 2);
            answer_ = made != nullptr ? "created" : gchost::TheConsole().Total() > lines ? gchost::TheConsole().lines.back() : "";
            const size_t failed = answer_.find(" failed: ");
            events_->CreatedByHost(made, second_.key,
                                   failed != std::string::npos ? std::optional(answer_.substr(failed + 9)) : std::nullopt);
            if (made == nullptr) return;
            module_->Entry<void (*)(void*)>("GameCore.Event", "Run()")(made);
            events_->RanByHost(made);
            for (int i = 0; i < 3; ++i) frame();
            if (!second_.disposedAtOnce) {
                created_ = made;
                return;
            }
            module_->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(made);
            module_->Release(made);
            return;
        }
        if (act_ == Reentry::AbortThenFrame) {
            module_->Entry<void (*)(void*)>("GameCore.Event", "Abort()")(event_);
        } else {
            module_->Entry<void (*)(void*, int64_t, int32_t)>("GameCore.Event", "SetFinishReason(Int64,GameCore.FinishReason)")(
                event_, kPlayer, static_cast<int32_t>(GameCore::FinishReason::kReason_Completed));
        }
        frame();
    }

    int frame_;
    Seen& inFreeRoam_;
    static inline Reentry act_ = Reentry::AbortThenFrame;
    static inline size_t graph_ = 0, call_ = 0;
    static inline SecondEvent second_;
    static inline void* created_ = nullptr;  // the host's own event, to be disposed later
    static inline std::string answer_;
    static inline bool acted_ = false;
    static inline std::vector<size_t> calls_;
    static inline uint64_t linesSeen_ = 0;
    static inline const gchost::Module* module_ = nullptr;
    static inline gchost::EventRuns* events_ = nullptr;
    static inline void* event_ = nullptr;
    static inline void* engine_ = nullptr;
};

/// A shipped scenario.
nlohmann::json ScenarioOf(const char* file) {
    return nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file));
}

/// The host's arguments for a run of the scenario whose event the host disposes at the frame:
/// the script but the disposed event's actions after the frame (a next event's are kept),
/// and two seconds of free roam after the last event. `name` names the scenario's file.
std::vector<std::string> DisposedAtTheFrame(nlohmann::json scenario, int frame, const std::string& name) {
    nlohmann::json script = nlohmann::json::array();
    bool nextEvent = false;
    for (const auto& action : scenario["script"]) {
        nextEvent = nextEvent || (action["frame"].get<int>() > frame && action.value("post", "") == "GameCore.Messages.OnEnterEvent");
        if (action["frame"].get<int>() < frame || nextEvent) script.push_back(action);
    }
    scenario["script"] = script;
    std::vector<std::string> arguments{"--module", "(this process)", "--json", "--scenario", TempFile(name, scenario.dump())};
    if (!nextEvent) arguments.insert(arguments.end(), {"--frames", std::to_string(frame + 120)});
    return arguments;
}

/// The run's account: its events (the game flow's), the first disposed by the host and the
/// next, if any, completed as before; with `hostsOwn`, the event the host made of its own
/// right after the first (through the module's entries, not the script), or that it could not
/// create, told by itself between the two, never as the game flow's.
void ExpectTheFirstDisposedAndTheNextCompleted(const nlohmann::json& document, int count, bool hostsOwn = false) {
    ASSERT_FALSE(document.is_discarded());
    nlohmann::json events = document["account"]["events"];
    ASSERT_EQ(events.size(), static_cast<size_t>(count + (hostsOwn ? 1 : 0)));
    if (hostsOwn) {
        events.erase(1);
    }
    EXPECT_EQ(events[0]["outcome"], "disposed");
    if (count > 1) {
        EXPECT_EQ(events[1]["outcome"], "completed") << "the next event runs as before";
    }
}

// A host that, inside an engine call of the give-back of an event it disposed, ends the
// event again its own way and runs a frame: the flow being stopped runs nothing in that
// frame, each thing is given back once (no driver cleaned up twice, no behaviour released
// twice), nothing is taken that is not given back (no car left stopped, no post-race
// screen left up), and the world is left as the same run disposed without the re-entry
// leaves it, in free roam and after the engine's clean-up; the events that follow run as
// before. Every give-back of the event's graphs, and every engine call of each.
TEST(EventEnding, AHostThatReentersAGiveBackWithAFrameGetsEachThingGivenBackOnce) {
    const struct {
        const char* name;
        const char* scenario;
        int frame;  // the event disposed while it runs
        int events;
    } kinds[] = {
        {"sprint", "sprint.json", 400, 1},
        {"circuit", "circuit.json", 400, 1},
        {"team escape", "teamescape.json", 200, 1},
        {"two races, the first disposed", "two_races.json", 400, 2},
    };
    for (const auto& kind : kinds) {
        const std::vector<std::string> arguments = DisposedAtTheFrame(ScenarioOf(kind.scenario), kind.frame, std::string("reentry_") + kind.scenario);
        struct Reentered {
            Seen inFreeRoam, afterCleanup;
            nlohmann::json document;
        };
        auto play = [&](Reentry act, size_t graph, size_t call) {
            Reentered run;
            const std::string out = RunInProcess(arguments,
                                                 [&](gchost::HostContext& context) {
                                                     context.AddDriver(std::make_unique<GiveBackReentry>(kind.frame, act, graph, call, run.inFreeRoam));
                                                 },
                                                 [&] { run.afterCleanup = SeenOfTheGame(); });
            run.document = nlohmann::json::parse(out, nullptr, false);
            return run;
        };
        const Reentered reference = play(Reentry::AbortThenFrame, 0, 0);
        const std::vector<size_t> calls = GiveBackReentry::Calls();
        ASSERT_FALSE(calls.empty()) << kind.name << ": the graphs give back what the event took";
        for (Reentry act : {Reentry::AbortThenFrame, Reentry::PlayerFinishedThenFrame}) {
            for (size_t graph = 1; graph <= calls.size(); ++graph) {
                for (size_t call = 1; call <= calls[graph - 1]; ++call) {
                    SCOPED_TRACE(std::string(kind.name) + ", " + Name(act) + " inside call " + std::to_string(call) + " of give-back " +
                                 std::to_string(graph));
                    const Reentered run = play(act, graph, call);
                    EXPECT_TRUE(GiveBackReentry::Acted());
                    ExpectTheFirstDisposedAndTheNextCompleted(run.document, kind.events);
                    EXPECT_EQ(run.inFreeRoam, reference.inFreeRoam);
                    EXPECT_EQ(run.afterCleanup, reference.afterCleanup);
                }
            }
        }
    }
}

/// The engine calls of a run, read as they come: where an engine object had two holders
/// among the module's events at once, was given back twice or by an event that did not take
/// it, or was called after its release. An engine-side event is handed out once (for one
/// event to hold), readied for one event and disposed once, readied or not, with no call
/// after, and is the only one readied meanwhile (the engine has one current event): its
/// event holds what is taken until then. The objective monitor is
/// readied, then cleaned up, in turn. A driver is prepared, then cleaned up, by the event that
/// holds the engine-side event meanwhile, and cleaned up at most once by each event; a
/// behaviour slot of a driver is loaded, then released, the same way; a HUD gadget is
/// disposed at most once by each event.
class OneHolder {
public:
    /// Reads the engine calls recorded since the last time, and records from now on.
    void Read() {
        for (const gchost::JournalEntry& entry : gchost::TheJournal().entries) Note(entry);
        gchost::TheJournal().Clear();
        gchost::TheJournal().enabled = true;
    }
    /// Reads the rest (the run is over, the engine cleaned up): what is still held is a fault.
    std::vector<std::string> Faults() {
        Read();
        gchost::TheJournal().enabled = false;
        std::vector<std::string> faults = faults_;
        for (const auto& [event, state] : events_)
            if (state != kDisposed)
                faults.push_back("the engine-side event " + event + (state == kHandedOut ? ", never readied," : "") + " is never disposed");
        if (monitorReadied_) faults.push_back("the objective monitor is never cleaned up");
        for (const auto& [what, by] : taken_) faults.push_back(what + " is never given back");
        return faults;
    }

private:
    enum State { kHandedOut, kReadied, kDisposed };
    static constexpr std::string_view kEvent = "GameCore__InternalEvent__";

    void Note(const gchost::JournalEntry& entry) {
        const std::string_view name = entry.name;
        const std::string self = entry.arguments.substr(0, entry.arguments.find(','));
        auto argument = [&](size_t index) {
            size_t from = 0;
            for (size_t i = 0; i < index; ++i) from = entry.arguments.find(", ", from) + 2;
            return entry.arguments.substr(from, entry.arguments.find(',', from) - from);
        };
        if (name.starts_with("GameCore__InternalManager__GetInternalEvent__")) {
            if (entry.result == "null") return;
            // One disposed before is gone: the engine may make a new one at its address.
            auto [it, fresh] = events_.try_emplace(entry.result, kHandedOut);
            if (!fresh && it->second != kDisposed) Fault("the engine-side event " + entry.result + " handed out again before its dispose");
            it->second = kHandedOut;
            return;
        }
        if (name.starts_with(kEvent) && !name.starts_with(std::string(kEvent) + "_") && !name.starts_with(std::string(kEvent) + "InternalEvent__")) {
            State& state = events_.try_emplace(self, kHandedOut).first->second;
            if (state == kDisposed) Fault(entry.name + " on the engine-side event " + self + " after its dispose");
            if (name.starts_with(std::string(kEvent) + "Ready__")) {
                if (state == kReadied) Fault("the engine-side event " + self + " readied again, for " + argument(1));
                for (const auto& [other, otherState] : events_)
                    if (otherState == kReadied && other != self) Fault("the engine-side event " + self + " readied while " + other + " is held");
                state = kReadied;
                holder_ = self;
            }
            if (name.starts_with(std::string(kEvent) + "Dispose__")) {
                state = kDisposed;
                if (holder_ == self) holder_ = "no event";
            }
            return;
        }
        if (name.starts_with("GameCore__InternalObjectiveMonitor__Ready__")) {
            if (monitorReadied_) Fault("the objective monitor readied for " + argument(1) + " before its clean-up");
            monitorReadied_ = true;
        } else if (name.starts_with("GameCore__InternalObjectiveMonitor__Cleanup__")) {
            if (!monitorReadied_) Fault("the objective monitor cleaned up again");
            monitorReadied_ = false;
        } else if (name.starts_with("GameCore__InternalOpponent__Prepare__")) {
            Take("driver " + self);
        } else if (name.starts_with("GameCore__InternalOpponent__Cleanup__")) {
            GiveBack("driver " + self);
        } else if (name.starts_with("GameCore__InternalOpponent__LoadBehavior__")) {
            Take("behaviour slot " + argument(1) + " of driver " + self);
        } else if (name.starts_with("GameCore__InternalOpponent__ReleaseBehavior__")) {
            GiveBack("behaviour slot " + argument(1) + " of driver " + self);
        } else if (name.starts_with("GameCore__Hud__DisposeGadget__")) {
            if (!disposedGadgets_.insert(holder_ + " " + entry.arguments).second)
                Fault("the gadget " + argument(1) + " of HUD " + self + " disposed again by the event of " + holder_);
        }
    }
    void Take(const std::string& what) {
        auto [it, fresh] = taken_.try_emplace(what, holder_);
        if (!fresh) Fault(what + " taken by the event of " + holder_ + " while the event of " + it->second + " holds it");
        givenBack_.erase(holder_ + " " + what);
    }
    /// An event may give back what it holds without an engine call that took it (a meeting
    /// place's drivers are cleaned up, never prepared), once.
    void GiveBack(const std::string& what) {
        if (auto it = taken_.find(what); it != taken_.end()) {
            if (it->second != holder_) Fault(what + " given back by the event of " + holder_ + ", taken by the event of " + it->second);
            taken_.erase(it);
        }
        if (!givenBack_.insert(holder_ + " " + what).second) Fault(what + " given back again by the event of " + holder_);
    }
    void Fault(std::string what) {
        if (faults_.size() < 20) faults_.push_back(std::move(what));
    }

    std::map<std::string, State> events_;
    std::string holder_ = "no event";  // the engine-side event readied last and not disposed
    bool monitorReadied_ = false;
    std::map<std::string, std::string> taken_;  // what is held, by the engine-side event of its holder
    std::set<std::string> givenBack_;  // what each event gave back, after the engine-side event of its holder
    std::set<std::string> disposedGadgets_;
    std::vector<std::string> faults_;
};

/// Has the holders read at every frame.
class ReadsHolders : public gchost::FrameDriver {
public:
    explicit ReadsHolders(OneHolder& holders) : holders_(holders) {}
    void Begin(gchost::HostContext&) override { holders_.Read(); }
    void Frame(gchost::HostContext&, int64_t, double) override { holders_.Read(); }

private:
    OneHolder& holders_;
};

/// The first event a scenario's script enters (its enter-event action).
nlohmann::json EnteredFirst(const nlohmann::json& scenario) {
    for (const auto& action : scenario["script"])
        if (action.value("post", "") == "GameCore.Messages.OnEnterEvent") return action;
    return nullptr;
}

/// The records (and instances) of another shipped scenario that the scenario lacks, added to
/// it: the other kind of event the host creates. The key of the event the other enters.
std::string AddRecordsOf(nlohmann::json& scenario, const char* otherFile) {
    const nlohmann::json other = ScenarioOf(otherFile);
    for (const char* part : {"records", "instances"}) {
        for (const auto& item : other[part]) {
            bool present = false;
            for (const auto& own : scenario[part]) present = present || own["key"] == item["key"];
            if (!present) scenario[part].push_back(item);
        }
    }
    return EnteredFirst(other)["eventKey"];
}

// A host that creates an event of its own (GameCore.Event.Create) while the game flow's event
// still holds the engine's event (inside its give-back, inside the engine call that follows
// its engine-side event's dispose, or beside it while it runs) is refused with an error naming
// the event that holds it, and asks the engine for nothing: the host's event could not be
// created, and nothing is shared: each engine-side
// event is handed out for one event, readied for it and disposed once, with no call after, and each driver,
// behaviour slot and HUD gadget is given back once, by the event that took it. Made right
// after the give-back, the event gets the engine's next event and gives back what it took.
// Either way the game flow's own event ends as it ends without the host's, and the world is
// left as that run leaves it. Every kind, an event of the same kind and of another, disposed
// at once or five frames later.
TEST(EventEnding, AnEventTheHostCreatesWhileAnotherHoldsTheEnginesEventIsRefusedAndNothingIsShared) {
    const struct {
        const char* name;
        const char* scenario;
        int frame;  // the game flow's event disposed while it runs
        int events;
        const char* other;  // the scenario of the other kind of event
    } kinds[] = {
        {"sprint", "sprint.json", 400, 1, "pursuit.json"},
        {"circuit", "circuit.json", 400, 1, "pursuit.json"},
        {"two races, the first disposed", "two_races.json", 400, 2, "pursuit.json"},
        {"meeting place", "meeting.json", 250, 1, "teamescape.json"},
        {"pursuit", "pursuit.json", 100, 1, "sprint.json"},
        {"team escape", "teamescape.json", 200, 1, "pursuit.json"},
    };
    for (const auto& kind : kinds) {
        // The other kind's records beside the scenario's own.
        nlohmann::json scenario = ScenarioOf(kind.scenario);
        const nlohmann::json entered = EnteredFirst(scenario);  // the game flow's event
        const std::string otherKey = AddRecordsOf(scenario, kind.other);
        const std::vector<std::string> arguments = DisposedAtTheFrame(scenario, kind.frame, std::string("second_event_") + kind.scenario);
        struct Run {
            Seen inFreeRoam, afterCleanup;
            nlohmann::json document;
            std::vector<std::string> faults;
        };
        auto play = [&](Reentry act, size_t call, SecondEvent second) {
            Run run;
            OneHolder holders;
            const std::string out = RunInProcess(arguments,
                                                 [&](gchost::HostContext& context) {
                                                     context.AddDriver(std::make_unique<ReadsHolders>(holders));
                                                     context.AddDriver(std::make_unique<GiveBackReentry>(kind.frame, act, call == 0 ? 0 : 1, call,
                                                                                                         run.inFreeRoam, second));
                                                 },
                                                 [&] {
                                                     run.afterCleanup = SeenOfTheGame();
                                                     run.faults = holders.Faults();
                                                 });
            run.document = nlohmann::json::parse(out, nullptr, false);
            return run;
        };
        const Run reference = play(Reentry::AbortThenFrame, 0, {});
        ASSERT_FALSE(GiveBackReentry::Calls().empty()) << kind.name << ": the graphs give back what the event took";
        ASSERT_GE(GiveBackReentry::Calls()[0], 6u) << kind.name;
        EXPECT_EQ(reference.faults, std::vector<std::string>{}) << kind.name << ": the run without the host's event";
        const uint32_t flowKey = gchost::Hash32(entered["eventKey"].get<std::string>().c_str());
        for (const SecondEvent::When when : {SecondEvent::InsideGiveBack, SecondEvent::InsideDisposal, SecondEvent::Beside, SecondEvent::RightAfter}) {
            for (const size_t call : when == SecondEvent::InsideGiveBack ? std::vector<size_t>{1, 6} : std::vector<size_t>{0}) {
                for (const bool sameKind : {true, false}) {
                    for (const bool atOnce : {true, false}) {
                        const char* where[] = {"inside call ", "inside the call after its engine-side event's dispose", "beside the running event",
                                               "right after the give-back"};
                        SCOPED_TRACE(std::string(kind.name) + ", " + where[when] + (call != 0 ? std::to_string(call) + " of the give-back" : "") +
                                     (sameKind ? ", the same kind" : ", another kind") + (atOnce ? ", disposed at once" : ", disposed later"));
                        const uint32_t key = gchost::Hash32((sameKind ? entered["eventKey"].get<std::string>() : otherKey).c_str());
                        const Run run = play(Reentry::CreateAnEvent, call, {when, sameKind ? 990 : 991, key, atOnce});
                        EXPECT_TRUE(GiveBackReentry::Acted());
                        if (when == SecondEvent::RightAfter) {
                            EXPECT_EQ(GiveBackReentry::Answer(), "created");
                        } else {
                            EXPECT_EQ(GiveBackReentry::Answer(),
                                      gamecore::Format("GameCore.Event.Create(Int64,UInt32,GameCore.ConnectionSupport) failed: "
                                                       "System.InvalidOperationException: Event 0x{0:x8}: event 0x{1:x8} of session {2} still "
                                                       "holds the engine's event and objective monitor: it {3}; an event is created once the "
                                                       "one before it has been disposed",
                                                       key, flowKey, entered["eventSessionId"].get<int64_t>(),
                                                       when == SecondEvent::Beside ? "has not been disposed" : "is being disposed"));
                        }
                        EXPECT_EQ(run.faults, std::vector<std::string>{});
                        ExpectTheFirstDisposedAndTheNextCompleted(run.document, kind.events, true);
                        if (when != SecondEvent::RightAfter) {  // the host's own, refused: it could not be created
                            const nlohmann::json& own = run.document["account"]["events"][1];
                            EXPECT_EQ(own["outcome"], "faulted") << own;
                            EXPECT_EQ(own["fault"].get<std::string>().rfind("could not be created: System.InvalidOperationException: Event 0x", 0), 0u)
                                << own;
                        }
                        // What an event the host made gives back counts in the balance (a
                        // meeting place cleans up its drivers, which it never prepares): the
                        // holders above say each was given back once by its own event.
                        EXPECT_EQ(run.inFreeRoam.left, reference.inFreeRoam.left);
                        EXPECT_EQ(run.afterCleanup.left, reference.afterCleanup.left);
                        if (when != SecondEvent::RightAfter) {
                            EXPECT_EQ(run.inFreeRoam.balance, reference.inFreeRoam.balance);
                            EXPECT_EQ(run.afterCleanup.balance, reference.afterCleanup.balance);
                        }
                    }
                }
            }
        }
    }
}

/// A host that creates an event of its own four frames before the frame given and runs it;
/// inside the first engine call of that frame's update it ends the event, with its Dispose() or
/// by giving back its last reference, and runs frames there (as many as it is told).
class EndsItsOwnEvent : public gchost::FrameDriver {
public:
    EndsItsOwnEvent(int frame, uint32_t key, bool release, int frames) : frame_(frame), key_(key) {
        release_ = release;
        frames_ = frames;
        own_ = nullptr;
    }
    void Frame(gchost::HostContext& context, int64_t frame, double) override {
        module_ = context.module;
        if (frame == frame_ - 4) {
            own_ = module_->Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)")(
                990, key_, 2);
            ASSERT_NE(own_, nullptr) << "created in free roam";
            module_->Entry<void (*)(void*)>("GameCore.Event", "Run()")(own_);
        }
        if (frame != frame_ || own_ == nullptr) return;
        gchost::TheJournal().enabled = true;
        gchost::TheJournal().onCall = &EndIt;
    }

private:
    static void EndIt() {
        gchost::TheJournal().onCall = nullptr;
        if (release_) module_->Release(own_);
        else module_->Entry<void (*)(void*)>("GameCore.Event", "Dispose()")(own_);
        void* engine = gamecore::State().handles.Add(GameCore::Engine::get_Instance());
        for (int i = 0; i < frames_; ++i) module_->Entry<void (*)(void*, float)>("GameCore.Engine", "Update(Single)")(engine, 1.0f / 60.0f);
        module_->Release(engine);
    }

    int frame_;
    uint32_t key_;
    static inline bool release_ = false;
    static inline int frames_ = 0;
    static inline void* own_ = nullptr;
    static inline const gchost::Module* module_ = nullptr;
};

// A host that ends an event of its own from inside the first engine call of the frame whose
// enter-event message the game flow takes (its Dispose(), or its last reference given back)
// has it disposed when its outermost call returns; the game flow's event waits for that
// disposal and is created after it, and runs and ends as it does without the host's event,
// each engine-side event handed out to one event, readied and disposed once. The game flow
// enters its event in one of three frames the host runs inside that call, or in the frame
// itself. Every kind.
TEST(EventEnding, TheGameFlowsEventWaitsForTheDisposalOfAnEventTheHostEndsInsideAnEngineCall) {
    for (const char* file : {"sprint.json", "circuit.json", "meeting.json", "pursuit.json", "teamescape.json"}) {
        nlohmann::json scenario = ScenarioOf(file);
        const nlohmann::json entered = EnteredFirst(scenario);
        const uint32_t key = gchost::Hash32(entered["eventKey"].get<std::string>().c_str());
        const std::vector<std::string> arguments{"--module", "(this process)", "--json", "--scenario",
                                                 TempFile(std::string("ends_its_own_") + file, scenario.dump())};
        const nlohmann::json reference = nlohmann::json::parse(RunInProcess(arguments, [](gchost::HostContext&) {}, [] {}), nullptr, false);
        ASSERT_EQ(reference["account"]["events"].size(), 1u) << file;
        for (const bool release : {false, true}) {
            for (const int frames : {3, 0}) {
                SCOPED_TRACE(std::string(file) + (release ? ", its last reference given back" : ", its Dispose()") +
                             (frames != 0 ? ", the game flow's event entered in a frame run inside the call" : ", entered in the frame itself"));
                OneHolder holders;
                std::vector<std::string> faults;
                const std::string out = RunInProcess(arguments,
                                                     [&](gchost::HostContext& context) {
                                                         context.AddDriver(std::make_unique<ReadsHolders>(holders));
                                                         context.AddDriver(std::make_unique<EndsItsOwnEvent>(entered["frame"].get<int>(), key, release, frames));
                                                     },
                                                     [&] { faults = holders.Faults(); });
                const nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
                ASSERT_FALSE(document.is_discarded());
                const nlohmann::json& events = document["account"]["events"];
                ASSERT_EQ(events.size(), 2u) << "the host's own and the game flow's: " << events.dump();
                EXPECT_EQ(events[1]["record"], nullptr) << "the game flow's event was created";
                EXPECT_EQ(events[1]["outcome"], reference["account"]["events"][0]["outcome"]);
                EXPECT_EQ(faults, std::vector<std::string>{});
            }
        }
    }
}

/// Puts the car of the world id under a control override in the first frame, as the module
/// would and never let go.
class Override : public gchost::FrameDriver {
public:
    Override(int32_t worldId, gchost::ControlOverride control) : worldId_(worldId), control_(control) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        for (gchost::HostVehicle* car : gchost::TheWorld().moving.vehicles.cars)
            if (frame == 0 && car->worldId == worldId_) car->control = control_;
    }

private:
    int32_t worldId_;
    gchost::ControlOverride control_;
};

// What a run left on the road, for a person: a car placed pinned for an event that never
// came stays pinned, and a car the host left under an override stays under it.
TEST(EventEnding, TheAccountSaysWhichCarIsLeftPinnedOrUnderAnOverride) {
    const std::string scenario = TempFile("left_on_the_road.json", R"({
      "vehicles": [ { "name": "car_a", "pinned": true }, { "name": "car_b", "position": [4, 0, 0] },
                    { "name": "car_c", "position": [8, 0, 0] } ] })");
    for (const char* format : {"plain", "json"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> arguments{"--module", "(this process)", "--scenario", scenario, "--frames", "3"};
        if (std::string(format) == "json") arguments.push_back("--json");
        const std::string out = RunInProcess(arguments, [](gchost::HostContext& context) {
            context.AddDriver(std::make_unique<Override>(3, gchost::ControlOverride::kCoast));
        }, [] {});
        if (std::string(format) == "plain") {
            EXPECT_NE(out.find("Cars: 3\n"
                               "  1 car_a at (0.0, 0.0, 0.0), speed 0.0, left pinned\n"
                               "  2 car_b at (4.0, 0.0, 0.0), speed 0.0\n"
                               "  3 car_c at (8.0, 0.0, 0.0), speed 0.0, left under the override coast\n"),
                      std::string::npos)
                << out;
            continue;
        }
        const nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << out;
        EXPECT_EQ(CarsOf(document), (std::vector<CarState>{{true, "none"}, {false, "none"}, {false, "coast"}}));
    }
}

}  // namespace
}  // namespace gamecore::e2e
