#pragma once
// The whole host surface, called from inside the module's engine calls. Each input plays one of
// the shipped scenarios whose event the game flow enters (a sprint, a meeting place, a pursuit,
// a team escape, a circuit, two sprints in a row) through the reference host's drivers, with
// frames of a tenth of a second or so (a fifth in the circuit), and names engine calls ("the Nth
// engine call of frame F") inside which the host makes calls of its own: any row of the
// exposed-type list, found by walking the list, with arguments drawn from the live world
// (handles the host holds or was given, engine pointers the engine answered, keys, ids and texts
// of the scenario) or plain values; a frame (Engine.Update) among them runs nested, and so do
// the records of another player that the host queues. The host then ends the events it made
// itself and makes a clean-up between frames.
//
// The scenarios are read once. Each run adds to its scenario a marker that the scenario's
// event definitions, activated in free roam, place as points of interest, and a reset trigger
// for a workflow runner (ScenarioDocument); the race and the team escape keep their player
// on the post-race screen for less time, and the game server answers in a few frames. A
// parameter of the module's opponent class, which the type table does not list, gets the
// handle of an opponent the host holds; the two entries whose address is the host's own
// memory (GameCore.Net's SendGameplayMessage and RecvGameplayMessage) get a buffer the run
// owns, with a length at most its size. An error a host frame driver throws (its script asks
// for what the host's own calls made impossible) ends the frames, as it ends the reference
// host's run, and is no fault of the module's.
//
// Input: one byte whose low two bits choose the scenario (with its fifth bit clear: the sprint,
// the meeting place, the pursuit, the team escape; with it set: the circuit, the two races in a
// row, the circuit again, the two races again), whose next two the number of engine faults (0 to
// 3) that follow it, and whose three high bits are not read; then the faults, three bytes each:
// a frame of the run (1 byte; the first sixteen frames are the scenario's first sixteen, each
// later one six of its frames, twelve of the circuit's, seven of the two races', so that a frame
// byte reaches every scenario's end) and an engine function (2 bytes, low byte first). Below
// 0xF000 its low ten bits name the function at that place, modulo their number, in the list of
// engine functions (releases included, in the order of gamecore/engine_functions.def), and the
// rest, modulo 7, how it fails: 0, 1 and 2, its first, second or third call from that frame on
// (two faults of one function fail two calls); 3, 4 and 5, every call of it in 2, 5 or 30 frames
// from that one on; 6, every call of it from that frame to the end of the input's frames (the
// closing frames, below, find it again). From 0xF000 on, every engine call of that frame fails.
// A call fails as the binding fails a function the engine lacks: the resolver answers null, the
// module's slot raises the invalid-operation error and asks again on its next call
// (EngineFaults.h). Then triggers until the input ends: the frame (1 byte), the engine call
// within it counted from 1 (2 bytes, nested calls included; a call that fails does not reach the
// engine and is not counted), the number of calls the host makes there less one (1 byte, 0 to
// 3), and for each call one byte of kind (below 0x80: a row by its number in the list; 0x80 to
// 0xEF: a method of an object the host holds; 0xF0 and above: records of another player), two of
// row (modulo the number of rows to choose from) and up to 24 that pick its object and each
// argument, two a parameter (see Perform). A trigger that the input ends before its first call
// makes none. The input's frames end with the last trigger's frame (with no trigger, a few
// frames after the scenario's). An input whose first byte is below 4 has no fault, and reads as
// it did before faults were added; one whose first byte is below 0x10, as it did before the
// second table.
//
// The end of every input: the host disposes the events it made itself; then, while its calls
// on the engine leave one game flow running (the one readied at the start, or one the host
// readied after cleaning that one up), closing frames follow (Close): the world goes on
// without the host's script, and the host only brings a game flow in its initial state or
// the safe house back to free roam, resumes the post-race screen while the game flow is in an
// event or an event holds the engine's event and, unless the scenario played to its end with
// no call of the host's own (its script then ended its event), aborts the event that holds
// the engine's event, until the game flow is in free roam
// with the engine's event free and a whole frame has run since the last engine call that
// failed (each closing frame stands for half a second). Faults whose frame
// comes then still fail; after them nothing fails. Then nothing the events took is held
// (SurfaceChecks.h, NothingHeld) and the game flow takes the next enter-event message within
// the frame that dispatches it; then the clean-up.
//
// Checked on every input, beside the sanitizers (SurfaceChecks.h): every frame returns (a frame,
// with the frames the host runs inside its engine calls, runs at most a bound of activities far
// above what any frame of a whole event runs); an engine-side event is handed out to one event
// (or, once its dispose failed, to the next), readied for it, disposed at most once and never
// called after; an event raises Completed at most once; no answer packet names an entrant twice;
// a handler receives the other player's records in the order they came; a lookup in the engine's
// catalogue finds what the catalogue held when it began; at the end of the input, the game flow
// takes the next enter-event message, and before it every engine-side event the engine handed
// out is disposed, the loading screen is down, no car is pinned or under an override, no driver
// is left prepared or holds a behaviour, no gadget is shown, the minimap shows no track layout
// and each map icon is one a point of interest of the module's has (but what the host's own work
// through a facade switched last); the clean-up leaves nothing held back or queued, no game flow
// running and every engine-side event the engine handed out disposed, readied or not, and,
// unless the host worked the engine's objects itself through their facades, no car pinned (but
// one the scenario placed pinned, when no event ran) or under an override, no event gadget
// shown, no map icon or streaming token left. A violation prints what broke and traps.
//
// GC_FUZZ_TRACE=1 prints the module's trace, each call the host made and the answers it was
// handed, each engine call a fault fails and the closing frames; GC_FUZZ_ROWS=1 the rows by
// number; GC_FUZZ_FUNCTIONS=1 the engine functions by place; GC_FUZZ_JOURNAL=<text> the
// engine calls whose name holds the text, by frame; GC_FUZZ_ACTIVITIES=1 the most activities
// a frame of the run ran.
//
// Each driver, too, is held to one take and one give-back per event (SurfaceChecks.h): it is
// prepared and cleaned up at most as often as events took it (as entrants of theirs), however
// late a clean-up comes, and within an event the police pursuit is launched and killed once;
// a behaviour slot is loaded only while empty and released only while loaded, a car put under
// a control override only while not under that one and released only after the module took
// it, a HUD gadget shown only while not shown and hidden at most once for each show (a take
// whose engine call failed counts: its give-back comes all the same).
// The engine calls of the host's own work are not held to these: a facade's method or a
// static of its class (the pursuit's launch and kill), carried out at once or, held back, when
// the outermost call returns.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFaults.h"
#include "SurfaceCaller.h"
#include "SurfaceChecks.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/PursuitMessages.h"
#include "core/BinaryWriter.h"
#include "engine/Journal.h"
#include "gameplay/Engine.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "gameplay/PointOfInterest.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "runtime/MovingWorldDriver.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioScript.h"
#include "server/GameServerDriver.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/Clock.h"
#include "world/PacketStore.h"
#include "world/SessionStep.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/StateGraph.h"
#include "workflow/WorkflowInstance.h"
#include "world/World.h"

#ifndef GC_FUZZ_SCENARIOS
#define GC_FUZZ_SCENARIOS "scenarios"
#endif

namespace gcfuzz {
namespace {

// ---- the input ----

/// One call the host makes: kind (a row of the list, or records of another player), the
/// row's number among the rows, and a byte stream that picks each argument.
struct Act {
    uint8_t kind = 0;
    uint16_t row = 0;
    std::vector<uint8_t> picks;
};
struct Trigger {
    int64_t frame = 0;
    int64_t call = 0;  // counted from 1 within the frame, nested calls included
    std::vector<Act> acts;
    bool fired = false;
};
struct Plan {
    int scenario = 0;
    std::vector<Fault> faults;
    std::vector<Trigger> triggers;
};

constexpr size_t kPicksPerAct = 24;
/// The harness's buffer for an entry whose contract is the host's memory: a gameplay record
/// at most (1024 bytes), with room to spare for a length the host refuses.
constexpr int64_t kRecordBuffer = 2048;  // two bytes a parameter at most, and some to spare
constexpr size_t kMostTriggers = 16;
/// A fault's function word from which on every engine call of its frame fails.
constexpr uint16_t kEveryCallOfTheFrame = 0xF000;
/// The bits of a fault's function word below it that name the function; the rest say how it fails.
constexpr uint16_t kFunctionBits = 0x3FF;
static_assert(kEngineFunctionCount <= kFunctionBits + 1, "a fault's function word names every engine function");

int ScenarioOfFirstByte(uint8_t first);

Plan ReadPlan(const uint8_t* data, size_t size) {
    Plan plan;
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const uint8_t first = byte();
    plan.scenario = ScenarioOfFirstByte(first);
    for (int i = 0; i < (first >> 2) % 4 && at < size; ++i) {
        Fault fault;
        fault.frame = byte();
        const uint16_t function = static_cast<uint16_t>(byte() | (byte() << 8));
        if (function < kEveryCallOfTheFrame) {
            fault.function = (function & kFunctionBits) % kEngineFunctionCount;
            const int way = (function >> 10) % 7;
            if (way < 3) fault.before = way;
            else fault.span = way == 3 ? 2 : way == 4 ? 5 : way == 5 ? 30 : kToTheEnd;
        }
        plan.faults.push_back(fault);
    }
    while (at < size && plan.triggers.size() < kMostTriggers) {
        Trigger trigger;
        trigger.frame = byte();
        trigger.call = 1 + (byte() | (byte() << 8));
        const int acts = 1 + byte() % 4;
        for (int i = 0; i < acts && at < size; ++i) {
            Act act;
            act.kind = byte();
            act.row = static_cast<uint16_t>(byte() | (byte() << 8));
            for (size_t p = 0; p < kPicksPerAct && at < size; ++p) act.picks.push_back(byte());
            // The picks of the last act may run short: the rest read as zero.
            trigger.acts.push_back(std::move(act));
        }
        plan.triggers.push_back(std::move(trigger));
    }
    return plan;
}

// ---- the scenarios ----

struct Scenario {
    const char* file;
    const char* eventKey;  // of the event its script enters; the host's own calls name it too
    /// A shorter event: the race and the team escape keep their player on the post-race
    /// screen for seven seconds before the script asks for the results and resumes; the run
    /// has the script's actions from frame `waitEnds` on come `waitCut` frames sooner, and
    /// the scenario end as much sooner.
    int64_t waitEnds = 0, waitCut = 0;
    /// After the first frames, each frame of the run stands for this many of the scenario's
    /// frames of 1/60 s: few enough that a car crosses no trigger volume between two of
    /// them, many enough that the scenario's last frame is one a frame byte names.
    int64_t framesPerStep = 6;
};
/// Two tables: the first byte's fifth bit chooses one, its low two bits a scenario in it
/// (modulo the table's size).
constexpr size_t kFirstTable = 4;
constexpr Scenario kScenarios[] = {
    {"sprint.json", "events.sprint", 1050, 380},
    {"meeting.json", "events.meeting"},
    {"pursuit.json", "events.pursuit"},
    {"teamescape.json", "events.escape", 1050, 380},
    // The second table: a circuit of laps, and two sprints in a row whose second takes a
    // driver the first gave back.
    {"circuit.json", "events.circuit", 0, 0, 12},
    {"two_races.json", "events.sprint", 0, 0, 7},
};
constexpr uint8_t kSecondTableBit = 0x10;
constexpr size_t kSecondTable = std::size(kScenarios) - kFirstTable;
int ScenarioOfFirstByte(uint8_t first) {
    return static_cast<int>((first & kSecondTableBit) != 0 ? kFirstTable + (first % 4) % kSecondTable : first % 4);
}
/// The bits of an input's first byte that choose the scenario.
constexpr uint8_t ScenarioBits(size_t scenario) {
    return static_cast<uint8_t>(scenario < kFirstTable ? scenario : kSecondTableBit | (scenario - kFirstTable));
}
/// A frame's step among the plain values the host passes.
constexpr double kStep = 6 / 60.0;
constexpr int64_t kServerReplyFrames = 5;
/// The most frames a run lasts past the scenario's, and the most nested frames in all.
constexpr int64_t kExtraFrames = 10;
constexpr int kMostActs = 48;
constexpr int kDeepestActs = 3;
/// The most closing frames and the time each stands for, and the session of the enter-event
/// message the host posts after them.
constexpr int64_t kMostClosingFrames = 40;
constexpr double kClosingStep = 0.5;
constexpr int64_t kNextSession = 0x5e55;
constexpr const char* kNoEventRecord = "fuzz.reset_point";
constexpr const char* kGameFlowRoot = "GameCore.Activities.Gameflow";

/// What each run adds to its scenario, so that the rows of points of interest and of workflow
/// runners have something to act on: the marker that an activated event definition places as
/// a point of interest (with a map icon; free roam enables the points of its kind), the
/// scenario's definitions entered into the catalogue and activated in free roam before the
/// event, and a reset trigger on the race's road with its reset point, for a runner of
/// ResetToPoint.
constexpr uint32_t kMarkerKey = 0xc577d2f1;
constexpr const char* kRunnerClass = "GameCore.Activities.ResetToPoint";
constexpr int64_t kActivationFrame = 6;  // after the game flow enters free roam, before any event
constexpr const char* kAdditions = R"({
  "records": [
    { "key": "0xc577d2f1", "attributes": [ { "key": "0x5f25a445", "type": "word", "value": 1 } ] },
    { "key": "fuzz.reset", "attributes": [ { "key": "0xc5ec47b6", "type": "key", "value": "fuzz.reset_point" } ] },
    { "key": "fuzz.reset_point", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 80.0, 0.0] } ] }
  ],
  "instances": [ { "key": "0xc577d2f1" }, { "key": "fuzz.reset", "type": "kObjType_Trigger" } ],
  "triggers": [ { "key": "fuzz.reset", "type": "cylinder", "position": [0.0, 0.0, 50.0], "size": [6.0, 0.0, 0.0] } ]
})";

/// The scenario's document with the additions, read and parsed once.
const nlohmann::json& ScenarioDocument(int index) {
    static nlohmann::json documents[std::size(kScenarios)];
    nlohmann::json& document = documents[index];
    if (document.is_null()) {
        std::ifstream in(std::string(GC_FUZZ_SCENARIOS) + "/" + kScenarios[index].file, std::ios::binary);
        document = nlohmann::json::parse(in, nullptr, false);
        if (!document.is_object()) Violation("cannot read scenario %s from %s", kScenarios[index].file, GC_FUZZ_SCENARIOS);
        const nlohmann::json additions = nlohmann::json::parse(kAdditions);
        for (const auto& [section, entries] : additions.items())
            for (const nlohmann::json& entry : entries) document[section].push_back(entry);
        nlohmann::json& script = document["script"];
        const Scenario& scenario = kScenarios[index];
        bool entered = false;
        for (const nlohmann::json& action : script) entered = entered || action.value("eventKey", std::string()) == scenario.eventKey;
        if (!entered) Violation("scenario %s enters no event %s", scenario.file, scenario.eventKey);
        if (scenario.waitCut > 0) {
            for (nlohmann::json& action : script)
                if (action.at("frame").get<int64_t>() >= scenario.waitEnds) action["frame"] = action.at("frame").get<int64_t>() - scenario.waitCut;
            if (document.contains("frames")) document["frames"] = document.at("frames").get<int64_t>() - scenario.waitCut;
        }
        // The game server counts the run's frames, each several of the scenario's: its verdict
        // comes while the player is still on the post-race screen.
        if (document.contains("server")) document["server"]["replyAfterFrames"] = kServerReplyFrames;
        script.push_back({{"frame", kActivationFrame}, {"catalogue", "refresh"}});
        for (const nlohmann::json& definition : document.value("eventDefinitions", nlohmann::json::array()))
            script.push_back({{"frame", kActivationFrame}, {"catalogue", "activate"}, {"eventId", definition.at("eventId")}});
    }
    return document;
}

/// Classes of the module that parameters name but the type table does not list (the host
/// holds such objects as plain objects), each with the test of whether an object is one.
struct UnlistedClass {
    std::string_view name;
    bool (*is)(const std::shared_ptr<gamecore::Object>&);
};
template <typename T>
bool IsA(const std::shared_ptr<gamecore::Object>& object) {
    return std::dynamic_pointer_cast<T>(object) != nullptr;
}
const UnlistedClass kUnlistedClasses[] = {{"GameCore.Opponent", &IsA<GameCore::Opponent>}};

// ---- the run ----

/// A handle the host knows: whether it owns a reference (it may give it back), the class
/// the module made it for.
struct Held {
    void* handle = nullptr;
    const GcTypeRecord* type = nullptr;
    bool owned = false;
};

/// The scenario's frames a run frame stands for: one each up to the game flow's entry into the
/// event (so that its first states see each message in a frame of its own), then several.
constexpr int64_t kFramesOneByOne = 16;
int64_t FirstScenarioFrame(int64_t frame, int64_t perStep) {
    return frame < kFramesOneByOne ? frame : kFramesOneByOne + (frame - kFramesOneByOne) * perStep;
}
int64_t ScenarioFrames(int64_t frame, int64_t perStep) { return frame < kFramesOneByOne ? 1 : perStep; }

/// Scales a frame driver's frames: each run frame stands for the scenario's frames above.
class Compressed final : public gchost::FrameDriver {
public:
    Compressed(std::unique_ptr<gchost::FrameDriver> inner, int64_t perStep) : inner_(std::move(inner)), perStep_(perStep) {}
    void Begin(gchost::HostContext& context) override { inner_->Begin(context); }
    void Frame(gchost::HostContext& context, int64_t frame, double step) override {
        const int64_t count = ScenarioFrames(frame, perStep_);
        for (int64_t i = 0; i < count; ++i) inner_->Frame(context, FirstScenarioFrame(frame, perStep_) + i, step / static_cast<double>(count));
    }
    void End(gchost::HostContext& context) override { inner_->End(context); }

private:
    std::unique_ptr<gchost::FrameDriver> inner_;
    int64_t perStep_;
};

bool Tracing() {
    static const bool tracing = std::getenv("GC_FUZZ_TRACE") != nullptr;
    return tracing;
}

class SurfaceRun;
SurfaceRun* g_run = nullptr;

/// Told, after each frame of the run (the closing frames included) and before its checks, the
/// engine calls the module made in it and the state of the game flow; `closing`, whether the
/// frame is one of the closing frames.
using FrameWatcher = std::function<void(int64_t frame, bool closing, const std::vector<gchost::JournalEntry>& calls, const std::string& gameFlowState)>;

class SurfaceRun {
public:
    explicit SurfaceRun(Plan plan, FrameWatcher watcher = nullptr)
        : plan_(std::move(plan)), watcher_(std::move(watcher)), context_{options_, out_, err_, nullptr, nullptr, {}} {}

    void Play() {
        Start();
        g_run = this;
        gchost::TheJournal().enabled = true;
        gchost::TheJournal().onCall = &OnEngineCall;
        faults_.Install(plan_.faults, Tracing(), [this](const char* function) {
            checks_.CallFailed(function);
            lastFailedFrame_ = frame_;
        });
        for (frame_ = 0; frame_ < frames_; ++frame_) {
            // The host refused what its own script asks (a join once the host has disposed the
            // opponent registry, say): as the reference host, it runs no more frames of its
            // script. The module's entries let no error out, so this is no fault of the module's.
            if (!RunFrame()) break;
        }
        const int64_t closingFrom = frame_;
        faults_.InputEnds();
        // Between frames: the host ends the events it made itself (a clean-up ends only the game
        // flow's).
        frame_ = -1;
        checks_.FrameBegins();
        for (const Held& held : std::vector<Held>(held_))
            if (held.owned && held.type != nullptr && std::string_view(held.type->fullName) == "GameCore.Event")
                Call<void (*)(void*)>("GameCore.Event", "Dispose()")(held.handle);
        checks_.AfterFrame(frame_);
        // The end of the input: the game flow the host's calls leave running takes the next
        // enter-event message, with nothing of the events before it held, prepared or shown.
        if (flowRunning_ && orphanedFlows_ == 0 && !otherEngine_) {
            // A scenario played to its end with no call of the host's own has ended its event
            // by its script: the host aborts nothing then, so that an event that cannot end
            // stays as it is.
            const bool playedOut = closingFrom == scenarioFrames_ && acts_ == 0;
            Close(closingFrom, !playedOut);
            faults_.Disarm();
            checks_.NothingHeld(GameFlowState(), IconsOfPoints());
            TakesTheNextEnterEvent();
        }
        faults_.Disarm();
        // Then the clean-up.
        frame_ = -1;
        checks_.FrameBegins();
        Call<void (*)(void*)>("GameCore.Engine", "Cleanup()")(engine_);
        checks_.AfterFrame(frame_);
        if (Tracing())
        {
            for (const gchost::PacketResponse& response : gchost::TheWorld().packets.responses)
                if (response.packed) std::fprintf(stderr, "answer:\n%s\n", gchost::ToText(*response.Packet()).c_str());
        }
        checks_.AfterCleanup(otherEngine_ ? -1 : orphanedFlows_, touchedFacades_);
        if (std::getenv("GC_FUZZ_ACTIVITIES") != nullptr)
            std::fprintf(stderr, "at most %llu activities in a frame\n", static_cast<unsigned long long>(checks_.MostActivitiesInAFrame()));
        gchost::TheJournal().onCall = nullptr;
        gchost::TheJournal().enabled = false;
        g_run = nullptr;
        faults_.Remove();
        Stop();
    }

private:
    template <typename F>
    F Call(const char* type, const char* signature) const {
        return module_->Entry<F>(type, signature);
    }

    /// One frame of the run: the host's drivers (but for its script once the input's frames
    /// have ended), then the engine update. False when a driver threw in the input's frames; a
    /// driver that throws in a closing frame runs no more.
    bool RunFrame() {
        callsInFrame_ = 0;
        checks_.FrameBegins();
        faults_.FrameBegins(frame_);
        const double step = closing_ ? kClosingStep : static_cast<double>(ScenarioFrames(frame_, kScenarios[plan_.scenario].framesPerStep)) / 60.0;
        for (auto& driver : context_.drivers) {
            if (closing_ && (driver.get() == script_ || dropped_.count(driver.get()) != 0)) continue;
            try {
                driver->Frame(context_, frame_, step);
            } catch (const std::exception& error) {
                if (Tracing()) std::fprintf(stderr, "host error in frame %lld: %s\n", static_cast<long long>(frame_), error.what());
                if (!closing_) {
                    faults_.FrameEnds();
                    return false;
                }
                dropped_.insert(driver.get());
            }
        }
        gchost::AdvanceClock(step);
        Call<void (*)(void*, float)>("GameCore.Engine", "Update(Single)")(engine_, static_cast<float>(step));
        faults_.FrameEnds();
        if (watcher_) watcher_(frame_, closing_, gchost::TheJournal().entries, GameFlowState());
        checks_.AfterFrame(frame_);
        return true;
    }

    /// The closing frames, from `from` on: the world goes on without the host's script and the
    /// host makes no call of its own but these, before each frame, as a player's host does to
    /// go back to driving around: while the game flow is in its initial state it posts the
    /// safe-house message, while in the safe house the enter-world message; while the game flow
    /// is in an event or one of the module's events holds the engine's event (the host's own
    /// calls may have disposed the engine's event under the event that runs), it posts the
    /// resume of the post-race screen and, when it may `abort`, aborts the event that holds the
    /// engine's event. They end once the game flow is in free roam
    /// with the engine's event free and a whole frame has run since the last engine call that
    /// failed (free roam arms a transition that failed again in the next frame), or after
    /// kMostClosingFrames (an aborted event, its post-race screen resumed, ends in far fewer).
    /// Faults whose frame comes then still fail.
    void Close(int64_t from, bool abort) {
        closing_ = true;
        for (frame_ = from; frame_ < from + kMostClosingFrames; ++frame_) {
            const std::string state = GameFlowState();
            void* event = HeldEvent();
            if (Tracing()) std::fprintf(stderr, "closing frame %lld: the game flow in %s%s\n", static_cast<long long>(frame_), Named(state).c_str(),
                                        event != nullptr ? ", an event holds the engine's event" : "");
            if (state == "freeroam" && event == nullptr && lastFailedFrame_ < frame_ - 1) break;
            if (state == "initial") Post("GameCore.Messages.OnEnterSafeHouse");
            if (state == "safehouse") Post("GameCore.Messages.OnEnterWorld");
            if (event != nullptr && abort) Call<void (*)(void*)>("GameCore.Event", "Abort()")(event);
            if (event != nullptr || state == "event") Post("GameCore.Messages.OnResumePostrace");
            RunFrame();
        }
    }

    /// The host posts an enter-event message once more, and the game flow takes it within the
    /// frame that dispatches it: its run-event step asks the engine's manager for the engine's
    /// event (nothing else asks for it then: the host makes no call of its own). The message
    /// names the record of the run's reset point, which runs no event: the step gives the
    /// engine's event back at once and the game flow goes back to free roam, so that the check
    /// costs no event of its own.
    void TakesTheNextEnterEvent() {
        void* message = Call<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Messages.OnEnterEvent", ".ctor(Int64,UInt32,GameCore.ConnectionSupport)")(
            kNextSession, gchost::Hash32(kNoEventRecord), enterConnection_);
        if (message == nullptr) Violation("the module made no enter-event message at the end of the run");
        PostOnGameplayPorts(message);
        module_->Release(message);
        const std::string before = GameFlowState();
        const int asked = hostManager_->eventRequests;
        RunFrame();
        if (hostManager_->eventRequests == asked)
            Violation("the game flow did not take the enter-event message posted at the end of the run: it was in %s and is in %s, and the engine "
                      "was not asked for its event",
                      Named(before).c_str(), Named(GameFlowState()).c_str());
    }
    static std::string Named(const std::string& state) { return state.empty() ? "no state (the game flow runs none)" : "\"" + state + "\""; }

    /// Posts a message of the class with no argument on the gameplay port; nothing when the
    /// module makes none (a fault of the frame to come may fail its construction).
    void Post(const char* type) {
        void* message = Call<void* (*)()>(type, ".ctor()")();
        if (message == nullptr) return;
        PostOnGameplayPorts(message);
        module_->Release(message);
    }
    /// The gameplay port is the same for as long as activities listen on it; the host's own
    /// calls may have changed it all the same (GameCore.Ports is a facade), and what was built
    /// before listens on the port as the run began: a message goes to that port and, when the
    /// host changed it, to the port it is now.
    void PostOnGameplayPorts(void* message) {
        auto post = Call<void (*)(void*, uint32_t)>("GameCore.Message", "Post(UInt32)");
        post(message, startPort_);
        if (gchost::TheWorld().gameplayPort != startPort_) post(message, gchost::TheWorld().gameplayPort);
    }

    /// The map icons of the module's points of interest: the engines' (the host's and any it
    /// made) and their managers', and those the host holds itself.
    std::set<const void*> IconsOfPoints() const {
        std::set<const void*> icons;
        auto add = [&icons](const std::shared_ptr<GameCore::PointOfInterest>& point) {
            if (point && !point->get_IsDisposed() && point->get_Icon()) icons.insert(point->get_Icon()->Pointer());
        };
        auto addAll = [&add](const std::shared_ptr<GameCore::PoiManager>& manager) {
            if (manager)
                for (const std::shared_ptr<GameCore::PointOfInterest>& point : manager->Snapshot()) add(point);
        };
        std::vector<void*> handles{engine_};
        for (const Held& held : held_) handles.push_back(held.handle);
        for (void* handle : handles) {
            const std::shared_ptr<gamecore::Object> object = ObjectOf(handle);
            if (const auto engine = std::dynamic_pointer_cast<GameCore::Engine>(object)) addAll(engine->get_PoiManager());
            if (const auto manager = std::dynamic_pointer_cast<GameCore::PoiManager>(object)) addAll(manager);
            if (const auto point = std::dynamic_pointer_cast<GameCore::PointOfInterest>(object)) add(point);
        }
        return icons;
    }

    /// The module's event that an engine-side event holds, or null.
    static void* HeldEvent() {
        for (const gchost::HostInternalEvent* event : gchost::TheWorld().gameplay.events)
            if (event->event != nullptr) return event->event;
        return nullptr;
    }

    /// The state the engine's game flow is in, as its workflow runs it: the state under the root
    /// of the newest running game flow (names joined by commas if several run); empty when no
    /// game flow runs or it runs no state.
    std::string GameFlowState() const {
        std::shared_ptr<GameCore::Workflow::WorkflowInstance> flow;
        for (const auto& instance : GameCore::Workflow::WorkflowInstance::Running())
            if (instance && instance->get_Root() && std::string_view(instance->get_Root()->FullTypeName()) == kGameFlowRoot) flow = instance;
        if (!flow || !flow->get_RootContext()) return {};
        std::string names;
        for (const GameCore::Workflow::ActivityExecutionContext* child : flow->get_RootContext()->get_Children()) {
            const auto* state = dynamic_cast<const GameCore::Workflow::Activities::State*>(child->get_Element().get());
            if (state == nullptr || !state->get_Name()) continue;
            if (!names.empty()) names += ",";
            names += *state->get_Name();
        }
        return names;
    }

    void Start() {
        gchost::ResetWorld();
        const Scenario& scenario = kScenarios[plan_.scenario];
        const nlohmann::json& document = ScenarioDocument(plan_.scenario);
        gchost::ScenarioSummary summary = gchost::LoadScenario(document, scenario.file);
        // The scenario's frames, or fewer: the run ends with the last trigger's frame.
        frames_ = kFramesOneByOne + (summary.RunFrames() - kFramesOneByOne) / scenario.framesPerStep + kExtraFrames;
        scenarioFrames_ = frames_;
        if (!plan_.triggers.empty()) {
            int64_t last = 0;
            for (const Trigger& trigger : plan_.triggers) last = std::max(last, trigger.frame);
            frames_ = std::min(frames_, last + 1);
        }
        // The drivers of a scenario run, in the host's order; the engine loop is this run's own.
        context_.AddDriver(gchost::MakeGameServerDriver());
        if (summary.script) {
            context_.AddDriver(std::make_unique<Compressed>(gchost::MakeScriptDriver(std::move(*summary.script)), scenario.framesPerStep));
            script_ = context_.drivers.back().get();
        }
        for (const nlohmann::json& action : document.value("script", nlohmann::json::array()))
            if (action.value("post", std::string()) == "GameCore.Messages.OnEnterEvent") enterConnection_ = action.value("connection", 0);
        context_.AddDriver(gchost::MakeMovingWorldDriver());
        context_.AddDriver(gchost::MakeSessionDriver());

        // Every activity the workflows run writes its executing line: the lines count the
        // activities of each frame, nested frames included (see Checks::Line).
        gchost::TheConsole().onLine = [this](const std::string& line) {
            if (Tracing()) std::fprintf(stderr, "| %s\n", line.c_str());
            checks_.Line(line, frame_);
        };
        module_ = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
        if (module_->Start({}) != 0) Violation("the module did not start");
        context_.module = module_.get();
        static const std::vector<Row> rows = ReadRows(*module_, [] {
            std::vector<std::string_view> names;
            for (const UnlistedClass& unlisted : kUnlistedClasses) names.push_back(unlisted.name);
            return names;
        }());
        rows_ = &rows;
        static const bool listed = [] {
            if (std::getenv("GC_FUZZ_ROWS") != nullptr)
                for (size_t i = 0; i < rows.size(); ++i) std::fprintf(stderr, "row %zu: %s\n", i, rows[i].Name().c_str());
            if (std::getenv("GC_FUZZ_FUNCTIONS") != nullptr)
                for (size_t i = 0; i < kEngineFunctionCount; ++i) std::fprintf(stderr, "engine function %zu (0x%04zx): %s\n", i, i, kEngineFunctions[i]);
            return true;
        }();
        (void)listed;
        for (auto& driver : context_.drivers) driver->Begin(context_);
        MakeEngine();
        startPort_ = gchost::TheWorld().gameplayPort;
        checks_.Begin(startPort_);
        checks_.Placed();
        // Callbacks for packet requests, as the engine makes them.
        for (int i = 0; i < 2; ++i) {
            void* callback = gchost::MakeCallback();
            callbacks_.push_back(callback);
            engineObjects_.push_back(AsInt64(callback));
        }
        texts_.emplace_back("");
        for (size_t i = 0; i < kFirstTable; ++i) texts_.emplace_back(kScenarios[i].eventKey);  // a Create of each kind
        for (const char* text : {"Speedo", "Map", "GameCore.Messages.OnEnterWorld", "cp.finish", "player", kRunnerClass, "fuzz.reset"})
            texts_.emplace_back(text);
        for (const nlohmann::json& action : document.value("script", nlohmann::json::array()))
            if (action.contains("driver")) texts_.push_back(action["driver"].get<std::string>());
        // The second table's kinds come last, in its scenarios' runs only: the texts of the
        // first table's runs stay as they were.
        if (static_cast<size_t>(plan_.scenario) >= kFirstTable)
            for (size_t i = kFirstTable; i < std::size(kScenarios); ++i)
                if (std::find(texts_.begin(), texts_.end(), kScenarios[i].eventKey) == texts_.end()) texts_.emplace_back(kScenarios[i].eventKey);
        // Keys: the texts' hashes, the class of the scenario's records, the marker's kind; ids:
        // the scenario's events and drivers.
        for (const std::string& text : texts_) keys_.push_back(gchost::Hash32(text.c_str()));
        keys_.push_back(gchost::TheWorld().attributes.ClassKey("gameplay"));
        keys_.push_back(kMarkerKey);
        ids_ = {1, 2, 3, 5, 6, 900, 901, 902, 903, gchost::TheWorld().gameplayPort, 0xFFFFFFFFu};
        for (const nlohmann::json& definition : document.value("eventDefinitions", nlohmann::json::array())) ids_.push_back(definition["eventId"].get<uint64_t>());
        for (const nlohmann::json& entrant : document.value("entrants", nlohmann::json::array())) ids_.push_back(entrant["personaId"].get<uint64_t>());
    }

    /// As the reference host's engine loop: the engine object with the engine-side event
    /// repository and manager, its catalogue fed by the repository's refreshes, readied.
    void MakeEngine() {
        using Wrap = void* (*)(int64_t);
        auto* repository = gchost::TheWorld().objects.MakePermanent<gchost::HostEventRepository>();
        auto* manager = gchost::TheWorld().objects.MakePermanent<gchost::HostInternalManager>();
        hostManager_ = manager;
        engineObjects_.push_back(AsInt64(repository));
        engineObjects_.push_back(AsInt64(manager));
        repository_ = Call<Wrap>("GameCore.InternalEventRepository", ".ctor(Int64)")(AsInt64(repository));
        manager_ = Call<Wrap>("GameCore.InternalManager", ".ctor(Int64)")(AsInt64(manager));
        engine_ = Call<void* (*)(void*, void*)>("GameCore.Engine", "Create(GameCore.InternalEventRepository,GameCore.InternalManager)")(
            repository_, manager_);
        if (engine_ == nullptr) Violation("GameCore.Engine.Create failed");
        catalogue_ = Call<void* (*)(void*)>("GameCore.Engine", "get_EventRepository()")(engine_);
        gchost::TheWorld().gameplay.catalogue = catalogue_;
        auto wrap = Call<Wrap>("GameCore.InternalEventDefinition", ".ctor(Int64)");
        auto add = Call<void (*)(void*, void*)>("GameCore.EventRepository", "AddEvent(GameCore.InternalEventDefinition)");
        const gchost::Module* module = module_.get();
        gchost::TheWorld().gameplay.enterIntoCatalogue = [module, wrap, add, catalogue = catalogue_](gchost::HostInstance* definition) {
            void* handle = wrap(AsInt64(definition));
            add(catalogue, handle);
            if (handle != nullptr) module->Release(handle);
        };
        gchost::TheWorld().gameplay.leaveRegistry = [module](const gchost::HostOpponent& driver) { gchost::LeaveRegistry(*module, driver); };
        Call<void (*)(void*)>("GameCore.Engine", "Ready()")(engine_);
        for (void* handle : {engine_, catalogue_, manager_, repository_}) held_.push_back({handle, TypeOf(handle), false});
    }

    void Stop() {
        Call<void (*)(void*)>("GameCore.Engine", "Shutdown()")(engine_);
        for (auto& driver : context_.drivers) driver->End(context_);
        gchost::TheWorld().gameplay.enterIntoCatalogue = nullptr;
        gchost::TheWorld().gameplay.leaveRegistry = nullptr;
        gchost::TheWorld().gameplay.catalogue = nullptr;
        for (const Held& held : held_)
            if (held.owned) module_->Release(held.handle);
        for (void* handle : {catalogue_, engine_, manager_, repository_})
            if (handle != nullptr) module_->Release(handle);
        for (void* callback : callbacks_) gchost::ReleaseCallback(callback);
        checks_.End();
        gchost::TheConsole().onLine = nullptr;
        gamecore::DestroyModuleState();
        gchost::ResetWorld();
    }

    static int64_t AsInt64(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

    // ---- inside the engine calls ----

    static void OnEngineCall() {
        if (g_run != nullptr) g_run->InsideEngineCall();
    }

    void InsideEngineCall() {
        faults_.EngineCalled();
        if (frame_ < 0) return;
        ++callsInFrame_;
        checks_.InsideEngineCall();
        if (quiet_ > 0 || closing_ || depth_ >= kDeepestActs || acts_ >= kMostActs) return;
        for (Trigger& trigger : plan_.triggers) {
            if (trigger.fired || trigger.frame != frame_ || trigger.call != callsInFrame_) continue;
            trigger.fired = true;
            ++depth_;
            for (const Act& act : trigger.acts)
                if (acts_ < kMostActs) {
                    ++acts_;
                    Perform(act);
                }
            --depth_;
        }
    }

    void Perform(const Act& act) {
        CollectWorld();
        if (act.kind >= 0xF0) return QueueRecords(act);
        size_t pick = 0;
        auto next = [&]() -> uint8_t { return pick < act.picks.size() ? act.picks[pick++] : 0; };
        // A row by its number in the list; or, for a kind of 0x80 and above, a held object
        // first and then one of the rows its class or a base lists for an instance.
        const Row* chosen = &(*rows_)[act.row % rows_->size()];
        // Copies, never pointers into held_: the call may run a nested act that grows or
        // shrinks that list.
        std::optional<Held> object;
        if (act.kind >= 0x80) {
            if (held_.empty()) return;
            object = held_[held_.size() - 1 - next() % held_.size()];
            std::vector<const Row*> own;
            for (const Row& row : *rows_)
                if (!row.isStatic && !row.isConstructor && DerivesFrom(object->type, row.type)) own.push_back(&row);
            if (own.empty()) return;
            chosen = own[act.row % own.size()];
        }
        const Row& row = *chosen;
        std::vector<Argument> arguments;
        std::vector<std::string> texts;  // kept until the call returns
        texts.reserve(row.parameters.size());
        const bool release = row.isStatic && std::string_view(row.method->signature) == "Release(System.Object)";
        // An entry whose contract is the host's own memory (the address and length of a
        // gameplay record sent or fetched) gets a buffer of the harness's, never a made-up address.
        const bool hostMemory = row.isStatic && std::string_view(row.type->fullName) == "GameCore.Net" &&
                                (std::string_view(row.method->signature) == "SendGameplayMessage(Int64,Int32)" ||
                                 std::string_view(row.method->signature) == "RecvGameplayMessage(Int64,Int32)");
        std::optional<Held> self;
        if (!row.isStatic && !row.isConstructor) {
            if (object) self = object;
            else if (const Held* picked = Pick(row.type, next(), next())) self = *picked;
            if (!self) {  // nothing of the class yet: the host has nothing to call it on
            if (Tracing()) std::fprintf(stderr, "act in frame %lld: nothing to call %s on\n", static_cast<long long>(frame_), row.Name().c_str());
            return;
        }
            arguments.push_back({reinterpret_cast<uintptr_t>(self->handle), false});
        }
        std::optional<Held> releasing;
        std::vector<uint8_t> record;  // the host's memory of a send or fetch, kept until the call returns
        for (const Parameter& parameter : row.parameters) {
            const uint8_t how = next(), value = next();
            if (hostMemory && parameter.crossing == Crossing::Int64) {
                record.assign(kRecordBuffer, 0);
                for (size_t i = 0; i < record.size(); ++i) record[i] = act.picks.empty() ? 0 : act.picks[i % act.picks.size()];
                arguments.push_back({how % 16 == 15 ? 0 : reinterpret_cast<uintptr_t>(record.data()), false});
                continue;
            }
            if (hostMemory && parameter.crossing == Crossing::Int32) {
                // At most the buffer's size: the host reads or writes that many bytes.
                const int64_t length = static_cast<int64_t>(static_cast<int32_t>(IntegerWord(parameter.crossing, Integer(parameter, how, value))));
                arguments.push_back({IntegerWord(parameter.crossing, static_cast<uint64_t>(std::min<int64_t>(length, kRecordBuffer))), false});
                continue;
            }
            switch (parameter.crossing) {
                case Crossing::Single: arguments.push_back(SingleArgument(static_cast<float>(Real(how, value)))); break;
                case Crossing::Double: arguments.push_back(DoubleArgument(Real(how, value))); break;
                case Crossing::Text: {
                    texts.push_back(how % 8 == 7 ? std::string(reinterpret_cast<const char*>(act.picks.data()), act.picks.size()).c_str()
                                                 : texts_[value % texts_.size()]);
                    arguments.push_back({how % 16 == 15 ? 0 : reinterpret_cast<uintptr_t>(texts.back().c_str()), false});
                    break;
                }
                case Crossing::Object: {
                    if (release) {
                        // The host gives back only what it owns.
                        const size_t owned = OwnedIndex(value);
                        if (owned == SIZE_MAX) return;
                        releasing = held_[owned];
                        arguments.push_back({reinterpret_cast<uintptr_t>(releasing->handle), false});
                        break;
                    }
                    Held* chosen = how % 16 == 15 ? nullptr : parameter.unlisted ? PickUnlisted(parameter.typeName, how, value) : Pick(parameter.type, how, value);
                    arguments.push_back({chosen ? reinterpret_cast<uintptr_t>(chosen->handle) : 0, false});
                    break;
                }
                case Crossing::Enumeration: arguments.push_back({IntegerWord(parameter.crossing, value % 128), false}); break;
                default: arguments.push_back({IntegerWord(parameter.crossing, Integer(parameter, how, value)), false}); break;
            }
        }
        // A facade's methods, its static ones too (the police's, the cameras'), are the engine's
        // own functions: what they do is the host's work, not the module's.
        const bool facade = !row.isConstructor && IsFacade(row.type);
        if (facade) {
            touchedFacades_ = true;
            checks_.BeginHostEngineWork();
        }
        // A lookup in the engine's catalogue finds what the catalogue held when it began,
        // whatever the host adds meanwhile: asked once more first, with the host quiet.
        const bool lookup = self && self->handle == catalogue_ && std::string_view(row.method->signature) == "FindByCollectionKey(UInt32)";
        bool heldBefore = false;
        if (lookup) {
            ++quiet_;
            const size_t before = gamecore::State().handles.Count();
            void* found = reinterpret_cast<void*>(static_cast<uintptr_t>(CallEntry(row.method->entry, arguments)));
            --quiet_;
            heldBefore = found != nullptr;
            if (found != nullptr && gamecore::State().handles.Count() > before) module_->Release(found);
        }
        const size_t countBefore = gamecore::State().handles.Count();
        const size_t heldCallsBefore = gamecore::State().heldBack.size(), journalBefore = gchost::TheJournal().entries.size();
        const uint64_t answer = CallEntry(row.method->entry, arguments);
        // A facade call held back (made while a held call waits with every object, say) is
        // carried out when the outermost call returns: the engine calls made then are the host's.
        if (facade && gamecore::HasModuleState() && gamecore::State().heldBack.size() == heldCallsBefore + 1 &&
            gchost::TheJournal().entries.size() == journalBefore) {
            std::function<void()>& held = gamecore::State().heldBack.back().call;
            held = [call = std::move(held), checks = &checks_] {
                struct HostWork {
                    Checks* checks;
                    ~HostWork() { checks->EndHostEngineWork(); }
                } work{checks};
                checks->BeginHostEngineWork();
                call();
            };
        }
        if (Tracing())
            std::fprintf(stderr, "act in frame %lld, call %lld, depth %d: %s -> %#llx\n", static_cast<long long>(frame_), static_cast<long long>(callsInFrame_),
                         depth_, row.Name().c_str(), static_cast<unsigned long long>(answer));
        if (lookup && heldBefore && answer == 0)
            Violation("the catalogue's lookup of collection key 0x%08x missed the definition it held when the lookup began",
                      static_cast<uint32_t>(arguments[1].word));
        if (facade) checks_.EndHostEngineWork();
        NoteGameFlows(row, self ? &*self : nullptr);
        if (releasing) {
            // The reference given back, found again: a nested act may have moved it.
            for (auto it = held_.begin(); it != held_.end(); ++it)
                if (it->owned && it->handle == releasing->handle) {
                    held_.erase(it);
                    break;
                }
            return;
        }
        void* returned = reinterpret_cast<void*>(static_cast<uintptr_t>(answer));
        if (returned == nullptr || !gamecore::HasModuleState()) return;
        if (row.isConstructor) {
            held_.push_back({returned, row.type, true});
            return;
        }
        // The table does not say what a method answers: the word is taken for a handle when
        // the module knows it, and as a reference of the host's own only when the host held
        // one before or the module's count of held handles grew.
        const GcTypeRecord* type = TypeOf(returned);
        if (type == nullptr) return;
        bool ownedBefore = false, known = false;
        for (const Held& held : held_)
            if (held.handle == returned) {
                known = true;
                ownedBefore = ownedBefore || held.owned;
            }
        const bool owned = ownedBefore || (!known && gamecore::State().handles.Count() > countBefore);
        if (owned || !known) held_.push_back({returned, type, owned});
    }

    /// The game flows of the host's engine as its calls leave them, each taking effect in the
    /// order made: Ready starts one (one running goes on, until a shut-down), Cleanup stops
    /// the newest, Shutdown every one.
    void NoteGameFlows(const Row& row, const Held* self) {
        if (std::string_view(row.type->fullName) != "GameCore.Engine" || self == nullptr) return;
        if (self->handle != engine_) {
            otherEngine_ = true;
            return;
        }
        const std::string_view signature = row.method->signature;
        if (signature == "Ready()") {
            if (flowRunning_) ++orphanedFlows_;
            flowRunning_ = true;
        } else if (signature == "Cleanup()") {
            flowRunning_ = false;
        } else if (signature == "Shutdown()") {
            flowRunning_ = false;
            orphanedFlows_ = 0;
        }
    }

    /// The object behind a live handle, or null.
    static std::shared_ptr<gamecore::Object> ObjectOf(void* handle) {
        if (handle == nullptr || !gamecore::HasModuleState()) return nullptr;
        try {
            return gamecore::State().handles.Get(handle);
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    /// The type record of the object behind a live handle, or null.
    const GcTypeRecord* TypeOf(void* handle) const {
        const std::shared_ptr<gamecore::Object> object = ObjectOf(handle);
        if (!object) return nullptr;
        const GcModuleRecord& record = module_->Record();
        const std::string_view name = object->FullTypeName();
        for (uint32_t i = 0; i < record.typeCount; ++i)
            if (name == record.typeTable[i]->fullName) return record.typeTable[i];
        return record.objectType;
    }

    static bool DerivesFrom(const GcTypeRecord* type, const GcTypeRecord* wanted) {
        for (const GcTypeRecord* at = type; at != nullptr; at = at->base)
            if (at == wanted) return true;
        return false;
    }

    /// A facade over an engine object offers the wrapping constructor and FromPointer.
    static bool IsFacade(const GcTypeRecord* type) {
        for (const GcTypeRecord* at = type; at != nullptr; at = at->base) {
            bool wraps = false, from = false;
            for (uint32_t i = 0; i < at->methodCount; ++i) {
                const std::string_view signature = at->methods[i].signature;
                wraps = wraps || signature == ".ctor(Int64)";
                from = from || signature == "FromPointer(Int64)";
            }
            if (wraps && from) return true;
        }
        return false;
    }

    /// A handle of the class (or one derived from it; any, for an interface), or of any class
    /// now and then; null when the host holds none.
    Held* Pick(const GcTypeRecord* type, uint8_t how, uint8_t value) {
        const bool any = type == nullptr || type->base == nullptr || how % 16 == 14;
        return PickFitting(value, [&](const Held& held) { return any || DerivesFrom(held.type, type); });
    }
    /// The same for a class of the module that the table does not list.
    Held* PickUnlisted(std::string_view name, uint8_t how, uint8_t value) {
        const UnlistedClass* unlisted = nullptr;
        for (const UnlistedClass& candidate : kUnlistedClasses)
            if (candidate.name == name) unlisted = &candidate;
        return PickFitting(value, [&](const Held& held) { return how % 16 == 14 || (unlisted != nullptr && unlisted->is(ObjectOf(held.handle))); });
    }
    template <typename Fits>
    Held* PickFitting(uint8_t value, Fits&& fits) {
        std::vector<size_t> fitting;
        for (size_t i = 0; i < held_.size(); ++i)
            if (fits(held_[i])) fitting.push_back(i);
        if (fitting.empty()) return nullptr;
        // Counted from the newest, so that a small pick finds what was made last.
        return &held_[fitting[fitting.size() - 1 - value % fitting.size()]];
    }
    size_t OwnedIndex(uint8_t value) const {
        std::vector<size_t> owned;
        for (size_t i = 0; i < held_.size(); ++i)
            if (held_[i].owned) owned.push_back(i);
        return owned.empty() ? SIZE_MAX : owned[owned.size() - 1 - value % owned.size()];
    }

    static double Real(uint8_t how, uint8_t value) {
        static const double kValues[] = {0.0, kStep, 1.0 / 60.0, 1.0, -1.0, 0.5, 100.0, 1e9, -1e9, 3.4e38,
                                         std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e-30};
        if (how % 4 == 3) return static_cast<double>(static_cast<int8_t>(value)) / 4.0;
        return kValues[value % std::size(kValues)];
    }

    uint64_t Integer(const Parameter& parameter, uint8_t how, uint8_t value) const {
        switch (how % 8) {
            case 0:
            case 1: return value;  // small values
            case 2: return static_cast<uint64_t>(-static_cast<int64_t>(value));
            case 3: return keys_[value % keys_.size()];  // keys: the hashes of the scenario's names, the marker's kind
            case 4: return ids_[value % ids_.size()];    // persona ids, session ids, event ids, the gameplay port
            case 5:  // the engine's own objects: the callbacks for requests, the repository, the manager
                if (parameter.crossing == Crossing::Int64 || parameter.crossing == Crossing::UInt64)
                    return static_cast<uint64_t>(engineObjects_[value % engineObjects_.size()]);
                return value;
            case 6:  // engine pointers the engine answered lately
                if (!pointers_.empty() && (parameter.crossing == Crossing::Int64 || parameter.crossing == Crossing::UInt64))
                    return static_cast<uint64_t>(pointers_[pointers_.size() - 1 - value % pointers_.size()]);
                return value;
            default: return value | (static_cast<uint64_t>(value) << 24) | (static_cast<uint64_t>(value) << 56);
        }
    }

    /// What the world offers the host's next call: the module's events the engine holds, the
    /// engine pointers the engine answered lately.
    void CollectWorld() {
        for (const gchost::HostInternalEvent* event : gchost::TheWorld().gameplay.events) {
            if (event->event == nullptr) continue;
            bool known = false;
            for (const Held& held : held_) known = known || held.handle == event->event;
            if (!known) held_.push_back({event->event, TypeOf(event->event), false});
        }
        for (const int64_t pointer : checks_.TakeAnsweredPointers()) NotePointer(reinterpret_cast<void*>(static_cast<intptr_t>(pointer)));
        // Borrowed handles the module let go stay: the module refuses them, as it should.
    }
    void NotePointer(const void* pointer) {
        if (pointer == nullptr) return;
        for (int64_t known : pointers_)
            if (known == AsInt64(pointer)) return;
        pointers_.push_back(AsInt64(pointer));
        if (pointers_.size() > 64) pointers_.erase(pointers_.begin());
    }

    /// Records of another player, queued for the module's next receive: pursuit notices about
    /// personas that play elsewhere, each about a persona of its own so that the order can be
    /// told.
    void QueueRecords(const Act& act) {
        const uint32_t port = gchost::TheWorld().gameplayPort;
        const int count = 1 + act.row % 6;
        for (int i = 0; i < count; ++i) {
            const int64_t persona = checks_.NextRecordPersona();
            std::shared_ptr<GameCore::Message> message;
            switch ((act.row >> 4) + i) {
                case 0: message = std::make_shared<GameCore::Messages::OnPursuitEngaged>(persona); break;
                default:
                    switch (((act.row >> 4) + i) % 4) {
                        case 0: message = std::make_shared<GameCore::Messages::OnPursuitEngaged>(persona); break;
                        case 1: message = std::make_shared<GameCore::Messages::OnPursuitCooldown>(persona); break;
                        case 2: message = std::make_shared<GameCore::Messages::OnPursuitEvaded>(persona); break;
                        default: message = std::make_shared<GameCore::Messages::OnPursuitBusted>(persona); break;
                    }
            }
            std::vector<uint8_t> record(256);
            gamecore::BinaryWriter writer(record);
            writer.WriteUInt32(port);
            writer.WriteUInt32(message->get_Kind());
            message->Serialize(writer);
            record.resize(writer.Length());
            gchost::TheWorld().net.incoming.push_back(std::move(record));
        }
    }

    Plan plan_;
    FrameWatcher watcher_;
    EngineFaults faults_;
    gchost::HostOptions options_;
    std::ostringstream out_, err_;
    gchost::HostContext context_;
    std::unique_ptr<gchost::Module> module_;
    const std::vector<Row>* rows_ = nullptr;
    Checks checks_;
    void* engine_ = nullptr;
    void* catalogue_ = nullptr;
    void* manager_ = nullptr;
    gchost::HostInternalManager* hostManager_ = nullptr;
    void* repository_ = nullptr;
    std::vector<void*> callbacks_;
    std::vector<Held> held_;
    std::vector<int64_t> engineObjects_;  // made by the host itself
    std::vector<int64_t> pointers_;       // answered by the engine, the last 64
    std::vector<std::string> texts_;
    std::vector<uint64_t> keys_, ids_;
    int64_t frames_ = 0, frame_ = -1, callsInFrame_ = 0;
    int64_t lastFailedFrame_ = std::numeric_limits<int64_t>::min();  // the frame of the last engine call that failed
    int64_t scenarioFrames_ = 0;  // the run's frames with no trigger to end them sooner
    int depth_ = 0, acts_ = 0, quiet_ = 0;
    bool touchedFacades_ = false;
    bool flowRunning_ = true, otherEngine_ = false;  // the engine's newest game flow runs (readied at the start)
    int orphanedFlows_ = 0;
    bool closing_ = false;                         // in the closing frames
    gchost::FrameDriver* script_ = nullptr;        // the host's script, which the closing frames leave out
    std::set<gchost::FrameDriver*> dropped_;       // drivers that threw in a closing frame
    int32_t enterConnection_ = 0;                  // of the scenario's enter-event message
    uint32_t startPort_ = 0;                       // the gameplay port as the run began
};

}  // namespace

/// Plays one input of the surface fuzz target, with its checks (a violation traps).
inline void PlaySurfaceInput(const uint8_t* data, size_t size, FrameWatcher watcher = nullptr) {
    SurfaceRun run(ReadPlan(data, size), std::move(watcher));
    run.Play();
}

}  // namespace gcfuzz
