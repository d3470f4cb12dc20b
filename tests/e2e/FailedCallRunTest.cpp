// An engine call that fails costs at most the event it belongs to. The shipped scenarios
// are played by the host in this process with one engine function failing once (its next
// call from a chosen moment on, as the binding fails a function the engine lacks) or every
// engine call failing for the rest of one frame; and by a host that enters an event without
// entrants from inside an engine call. Each run then posts another enter-event message a
// second after the last action of its script: the game flow takes it, and just before it
// nothing of the first event is left held, prepared or shown (a car pinned or under an
// override, a HUD gadget, the loading screen, a driver prepared and not cleaned up, a
// behaviour loaded, a police pursuit, the engine-side event).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/InProcessHost.h"
#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "e2e/WhatIsLeft.h"
#include "engine/Journal.h"
#include "gameplay/Engine.h"
#include "core/CoreState.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "support/EngineOverride.h"
#include "surface/ModuleState.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

using gamecore::testing::EngineOverride;
namespace engine = gamecore::engine;

/// What the host does, and when: at the frame given (before its update), at once, or inside
/// the engine call that follows a sequence of calls (each named by the start of its binding
/// name and, optionally, a text among its arguments), the calls of the sequence seen in order
/// from that frame on.
struct Trigger {
    const char* name;
    const char* arguments = nullptr;
};
using Act = std::function<void(EngineOverride&, gchost::HostContext&)>;

/// Plays the host's side of a row: one engine override for the whole run, the act at its
/// moment, every engine call of the next frame failing (when the act asks so), and a note of what the game holds just before the second enter-event
/// message.
class Host : public gchost::FrameDriver {
public:
    Host(int64_t from, std::vector<Trigger> after, Act act, int64_t noteAt, Left& noted)
        : from_(from), after_(std::move(after)), noteAt_(noteAt), noted_(noted) {
        act_ = std::move(act);
        matched_ = 0;
        seen_ = 0;
        nextFrameFails_ = false;
        frameFails_ = false;
        self_ = this;
    }
    ~Host() override {
        gchost::TheJournal().onCall = nullptr;
        gchost::TheJournal().enabled = false;
        self_ = nullptr;
    }

    /// For an act: every engine call of the next frame fails.
    static void FailTheNextFrame() { nextFrameFails_ = true; }

    void Frame(gchost::HostContext& context, int64_t frame, double) override {
        context_ = &context;
        if (!override_) override_.emplace();
        if (std::exchange(frameFails_, false)) override_->FailEverything(false);
        if (std::exchange(nextFrameFails_, false)) {
            override_->FailEverything(true);
            frameFails_ = true;
        }
        gchost::TheJournal().Clear();
        seen_ = 0;
        if (frame == noteAt_) noted_ = LeftOfTheGame();
        if (frame != from_) return;
        if (after_.empty()) {
            act_(*override_, context);
            return;
        }
        gchost::TheJournal().enabled = true;
        gchost::TheJournal().onCall = &OnCall;
    }
    void End(gchost::HostContext&) override {
        gchost::TheJournal().onCall = nullptr;
        gchost::TheJournal().enabled = false;
        override_.reset();
    }

private:
    /// The engine calls made so far are read as they come; the act runs inside the call that
    /// follows the last one of the sequence.
    static void OnCall() {
        Host& self = *self_;
        const std::vector<gchost::JournalEntry>& entries = gchost::TheJournal().entries;
        for (; seen_ < entries.size(); ++seen_) {
            const gchost::JournalEntry& call = entries[seen_];
            const Trigger& wanted = self.after_[matched_];
            if (!call.name.starts_with(wanted.name)) continue;
            if (wanted.arguments != nullptr && call.arguments.find(wanted.arguments) == std::string::npos) continue;
            if (++matched_ < self.after_.size()) continue;
            gchost::TheJournal().onCall = nullptr;
            act_(*self.override_, *self.context_);
            return;
        }
    }

    int64_t from_;
    std::vector<Trigger> after_;
    int64_t noteAt_;
    Left& noted_;
    std::optional<EngineOverride> override_;
    gchost::HostContext* context_ = nullptr;
    static inline Host* self_ = nullptr;
    static inline Act act_;
    static inline size_t matched_ = 0;
    static inline size_t seen_ = 0;  // the journal's entries read
    static inline bool nextFrameFails_ = false;
    static inline bool frameFails_ = false;  // every engine call of the frame under way fails
};

/// A shipped scenario.
nlohmann::json ScenarioOf(const char* file) {
    return nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file));
}

/// The first enter-event action of a script.
nlohmann::json EnteredFirst(const nlohmann::json& scenario) {
    for (const auto& action : scenario["script"])
        if (action.value("post", "") == "GameCore.Messages.OnEnterEvent") return action;
    return nullptr;
}

struct Played {
    nlohmann::json document;
    Left beforeTheNext;  // what the game holds just before the second enter-event message
    int64_t nextAt = 0;  // the frame of the second enter-event message
};

/// Plays the scenario with the host's act, its script first cut after `cut` (all of it when
/// negative) and the actions given added, then another enter-event message for the first
/// event's kind a second after its last action, and two more seconds.
Played Play(const char* file, int64_t cut, int64_t from, std::vector<Trigger> after, Act act, const nlohmann::json& added = nlohmann::json::array()) {
    nlohmann::json scenario = ScenarioOf(file);
    const nlohmann::json entered = EnteredFirst(scenario);
    nlohmann::json script = nlohmann::json::array();
    int64_t last = 0;
    for (const auto& action : scenario["script"]) {
        if (cut >= 0 && action["frame"].get<int64_t>() > cut) continue;
        script.push_back(action);
        last = std::max(last, action["frame"].get<int64_t>());
    }
    for (const auto& action : added) {
        script.push_back(action);
        last = std::max(last, action["frame"].get<int64_t>());
    }
    Played run;
    run.nextAt = std::max(last, from) + 60;
    nlohmann::json next = entered;
    next["frame"] = run.nextAt;
    next["eventSessionId"] = entered["eventSessionId"].get<int64_t>() + 100;
    script.push_back(next);
    scenario["script"] = script;
    const std::vector<std::string> arguments{"--module", "(this process)", "--json", "--frames", std::to_string(run.nextAt + 120), "--scenario",
                                             TempFile(std::string("failed_call_") + file, scenario.dump())};
    const std::string out = RunInProcess(
        arguments,
        [&](gchost::HostContext& context) {
            context.AddDriver(std::make_unique<Host>(from, std::move(after), std::move(act), run.nextAt - 1, run.beforeTheNext));
        },
        [] {});
    run.document = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(run.document.is_discarded()) << out;
    return run;
}

/// The second enter-event message was taken, its event created and run, and the game flow
/// never faulted; just before it nothing of the first event was left.
void ExpectTheNextEventTaken(const Played& run) {
    ASSERT_FALSE(run.document.is_discarded());
    const nlohmann::json& events = run.document["account"]["events"];
    ASSERT_EQ(events.size(), 2u) << "the second enter-event message is taken: " << events.dump();
    EXPECT_EQ(events[1]["record"], nullptr) << "the second event was created: " << events[1].dump();
    EXPECT_TRUE(events[1]["ran"].get<bool>()) << events[1].dump();
    EXPECT_EQ(ConsoleWith(run.document, "Workflow Instance Faulted: GameCore.Activities.Gameflow"), std::vector<std::string>{});
    EXPECT_EQ(run.beforeTheNext, Left{});
}

/// The scenario whose first event EnterAnEventWithoutEntrants enters.
const char* enteredKind = nullptr;

const char* const kKinds[] = {"sprint.json", "pursuit.json", "meeting.json", "teamescape.json"};

// An engine call of free roam that fails as free roam is entered again after an event (the
// hash of the enter-event message as its transition subscribes, or every call of that frame)
// costs that visit the steps it failed: they come back in a later frame, and the game flow
// takes the next enter-event message. Every kind of event.
TEST(FailedCallRun, AFailureAsFreeRoamIsEnteredAfterAnEventLeavesTheNextEnterEventMessageTaken) {
    const struct {
        const char* name;
        std::vector<Trigger> after;  // from the event's enter-event frame on
        Act act;
    } failures[] = {
        {"the hash of the enter-event message fails once as free roam subscribes",
         // Inside the hash of the first message free roam subscribes to, the next hash (the
         // enter-event message's) is made to fail.
         {{"GameCore__InternalEvent__Dispose__"}, {"GameCore__Powerups__RechargeAllPowerups__"}},
         [](EngineOverride& host, gchost::HostContext&) { host.FailNext(engine::GameCore__Hash__Hash32__78); }},
        {"every engine call fails in the frame after the engine-side event's dispose",
         {{"GameCore__InternalEvent__Dispose__"}},
         [](EngineOverride&, gchost::HostContext&) { Host::FailTheNextFrame(); }},
    };
    for (const char* kind : kKinds) {
        const int64_t entered = EnteredFirst(ScenarioOf(kind))["frame"];
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(kind) + ": " + failure.name);
            const Played run = Play(kind, -1, entered, failure.after, failure.act);
            ExpectTheNextEventTaken(run);
        }
    }
}

// Every engine call of one frame of a race under way fails (the entrants' steps, the
// runner's end and the names its lines need, the tear-down): the event ends by a fault, and
// every driver the grid prepared is cleaned up, the first entrant's failure keeping no other
// from being released. Frames early in the race and late in it.
TEST(FailedCallRun, AFrameWhoseEngineCallsAllFailInTheRaceLeavesNoDriverPrepared) {
    for (const int64_t after : {200, 400}) {
        SCOPED_TRACE("sprint.json: every engine call fails " + std::to_string(after) + " frames after the enter-event message");
        const int64_t entered = EnteredFirst(ScenarioOf("sprint.json"))["frame"];
        const Played run = Play("sprint.json", -1, entered + after, {}, [](EngineOverride&, gchost::HostContext&) { Host::FailTheNextFrame(); });
        ExpectTheNextEventTaken(run);
    }
}

/// Fails the next call of the slot's engine function.
template <auto& Slot>
void FailOnce(EngineOverride& host, gchost::HostContext&) {
    host.FailNext(Slot);
}

/// The lines of the console that tell of the engine function's failure.
std::vector<std::string> FailuresOf(const nlohmann::json& document, const char* function) {
    std::vector<std::string> lines;
    for (const std::string& line : ConsoleWith(document, " not found in library "))
        if (line.find(std::string("_GameCore__") + function + "__") != std::string::npos) lines.push_back(line);
    return lines;
}

// A set-up step of an event that fails once after the grid prepared the drivers (a car's warp
// to its slot, the assets' commit, the event's power-ups, the traffic density as the grid is
// prepared) ends the event by a fault, and the drivers are cleaned up with the rest of what
// the set-up took: nothing is left held, prepared or shown, and the game flow takes the next
// enter-event message. Every kind whose set-up makes the call.
TEST(FailedCallRun, ASetUpStepThatFailsAfterTheGridLeavesNoDriverPrepared) {
    const struct {
        const char* function;
        void (*fail)(EngineOverride&, gchost::HostContext&);
        std::vector<const char*> kinds;
    } steps[] = {
        {"Vehicle__WarpTo", FailOnce<engine::GameCore__Vehicle__WarpTo__385>, {"sprint.json", "circuit.json", "meeting.json", "teamescape.json"}},
        {"Vehicle__CommitRenderingAssets", FailOnce<engine::GameCore__Vehicle__CommitRenderingAssets__411>,
         {"sprint.json", "circuit.json", "pursuit.json", "meeting.json", "teamescape.json"}},
        {"Powerups__AssignPowerupConfiguration", FailOnce<engine::GameCore__Powerups__AssignPowerupConfiguration__270>,
         {"sprint.json", "circuit.json", "pursuit.json", "meeting.json", "teamescape.json"}},
        {"Traffic__SetTrafficDensity", FailOnce<engine::GameCore__Traffic__SetTrafficDensity__382>,
         {"sprint.json", "circuit.json", "pursuit.json", "teamescape.json"}},
    };
    for (const auto& step : steps) {
        for (const char* kind : step.kinds) {
            SCOPED_TRACE(std::string(kind) + ": " + step.function + " fails once");
            const int64_t entered = EnteredFirst(ScenarioOf(kind))["frame"];
            const Played run = Play(kind, entered, entered, {}, step.fail);
            ExpectTheNextEventTaken(run);
            EXPECT_EQ(run.document["account"]["events"][0]["outcome"], "faulted");
            EXPECT_NE(FailuresOf(run.document, step.function), std::vector<std::string>{}) << "the call failed";
        }
    }
}

// Every engine call fails for one frame as the event loads: the entrants' graphs fault as
// they ask whether the engine has loaded, and the entrants' names, which the trace of their
// release reads from the engine, cannot be read either. The event ends by a fault, and what
// its graphs and its set-up took is given back all the same (made again in a later frame):
// no car is left pinned, no driver prepared, the loading screen is down, and the game flow
// takes the next enter-event message. Every kind.
TEST(FailedCallRun, AFrameWhoseEveryEngineCallFailsAsTheEventLoadsLeavesNothingTaken) {
    const struct {
        const char* kind;
        int64_t frame;  // the frame whose every engine call fails
    } rows[] = {
        {"sprint.json", 12}, {"circuit.json", 12}, {"pursuit.json", 11}, {"meeting.json", 181}, {"teamescape.json", 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + ": every engine call of frame " + std::to_string(row.frame) + " fails");
        const Played run = Play(row.kind, -1, row.frame - 1, {}, [](EngineOverride&, gchost::HostContext&) { Host::FailTheNextFrame(); });
        ExpectTheNextEventTaken(run);
        EXPECT_EQ(run.document["account"]["events"][0]["outcome"], "faulted");
    }
}

/// Inside the engine call it is run in: a registry made over the engine's opponent manager
/// and let go of (the engine's manager then serves none), the enter-event message of the
/// scenario's first event posted, and three frames run.
void EnterAnEventWithoutEntrants(EngineOverride&, gchost::HostContext& context) {
    const gchost::Module& module = *context.module;
    void* manager = module.Entry<void* (*)(int64_t)>("GameCore.InternalOpponentManager", "FromPointer(Int64)")(
        static_cast<int64_t>(reinterpret_cast<intptr_t>(gchost::TheWorld().gameplay.opponentManager)));
    void* registry = module.Entry<void* (*)(void*)>("GameCore.OpponentManager", ".ctor(GameCore.InternalOpponentManager)")(manager);
    module.Release(manager);
    ASSERT_NE(registry, nullptr);
    module.Release(registry);
    const nlohmann::json entered = EnteredFirst(ScenarioOf(enteredKind));
    void* message = module.Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Messages.OnEnterEvent", ".ctor(Int64,UInt32,GameCore.ConnectionSupport)")(
        entered["eventSessionId"].get<int64_t>() + 50, gchost::Hash32(entered["eventKey"].get<std::string>().c_str()), entered["connection"].get<int32_t>());
    ASSERT_NE(message, nullptr);
    module.Entry<void (*)(void*, uint32_t)>("GameCore.Message", "Post(UInt32)")(message, gchost::TheWorld().gameplayPort);
    module.Release(message);
    void* engine = gamecore::State().handles.Add(GameCore::Engine::get_Instance());
    for (int i = 0; i < 3; ++i) module.Entry<void (*)(void*, float)>("GameCore.Engine", "Update(Single)")(engine, 1.0f / 60.0f);
    module.Release(engine);
}

// An event that takes no entrant (the host, inside an engine call in free roam, makes a
// registry, lets go of it, posts the enter-event message and runs three frames) completes and
// leaves the world as a completed event leaves it: the loading screen its set-up showed is
// down, nothing is left, and the game flow takes the next enter-event message. Every kind.
TEST(FailedCallRun, AnEventThatTakesNoEntrantEndsWithTheLoadingScreenDown) {
    for (const char* kind : {"sprint.json", "circuit.json", "pursuit.json", "meeting.json", "teamescape.json"}) {
        SCOPED_TRACE(kind);
        enteredKind = kind;
        const int64_t entered = EnteredFirst(ScenarioOf(kind))["frame"];
        const Played run = Play(kind, entered - 1, entered, {{"GameCore__"}}, EnterAnEventWithoutEntrants);
        ExpectTheNextEventTaken(run);
        const nlohmann::json& first = run.document["account"]["events"][0];
        EXPECT_EQ(first["outcome"], "completed") << first.dump();
        EXPECT_FALSE(first["entrantsRan"].get<bool>()) << first.dump();
    }
}

// A give-back whose engine call fails once is made when tried again, once: a car's
// control given back (one car stopped by the race), a car unpinned at the launch, a pursuit's
// behaviour released, a driver cleaned up, the engine-side event disposed, the camera given
// back to the player, the player's car no longer a ghost, a HUD gadget hidden; in the graph's
// own run, or by what the event's end gives back when the host disposes it. Nothing is left,
// and the game flow takes the next enter-event message.
TEST(FailedCallRun, AGiveBackWhoseEngineCallFailsOnceIsMadeWhenTriedAgain) {
    const struct {
        const char* name;
        const char* kind;
        const char* function;
        void (*fail)(EngineOverride&, gchost::HostContext&);
        int64_t at;                  // the frame from which the call fails once, before the update (0: the frame the event is entered in)
        int64_t disposedAt;          // the frame the host disposes the event in (0: never)
        std::vector<Trigger> after;  // from `at` on, the calls after which it fails once (none: at once)
    } rows[] = {
        {"a stopped car's control, in its graph's run", "sprint.json", "Vehicle__ReleaseControlOverride",
         FailOnce<engine::GameCore__Vehicle__ReleaseControlOverride__391>, 0, 0, {}},
        {"a car's pin, at the launch", "sprint.json", "Vehicle__PinInPlace", FailOnce<engine::GameCore__Vehicle__PinInPlace__386>, 60, 0, {}},
        {"a car's pin, the event disposed in the countdown", "sprint.json", "Vehicle__PinInPlace",
         FailOnce<engine::GameCore__Vehicle__PinInPlace__386>, 59, 60, {}},
        {"the player's stopped car, the event disposed on the post-race screen", "sprint.json", "Vehicle__ReleaseControlOverride",
         FailOnce<engine::GameCore__Vehicle__ReleaseControlOverride__391>, 1079, 1080, {}},
        {"a pursuit's behaviour", "pursuit.json", "InternalOpponent__ReleaseBehavior",
         FailOnce<engine::GameCore__InternalOpponent__ReleaseBehavior__214>, 0, 0, {}},
        {"a pursuit's behaviour, the event disposed in the chase", "pursuit.json", "InternalOpponent__ReleaseBehavior",
         FailOnce<engine::GameCore__InternalOpponent__ReleaseBehavior__214>, 99, 100, {}},
        {"the player's clean-up, as it leaves the post-race screen", "sprint.json", "InternalOpponent__Cleanup",
         FailOnce<engine::GameCore__InternalOpponent__Cleanup__195>, 1090, 0, {}},
        {"a driver's clean-up, the event disposed while it runs", "teamescape.json", "InternalOpponent__Cleanup",
         FailOnce<engine::GameCore__InternalOpponent__Cleanup__195>, 199, 200, {}},
        {"the engine-side event's dispose", "meeting.json", "InternalEvent__Dispose", FailOnce<engine::GameCore__InternalEvent__Dispose__140>, 0, 0, {}},
        {"the engine-side event's dispose, the event disposed by the host", "sprint.json", "InternalEvent__Dispose",
         FailOnce<engine::GameCore__InternalEvent__Dispose__140>, 399, 400, {}},
        // The busted player of a team escape whose team-mate's machine is not linked: the
        // host disposes the event once the player chases again.
        {"the player's camera, back from watching a team-mate", "teamescape_rival.json", "Cameras__Set",
         FailOnce<engine::GameCore__Cameras__Set__24>, 0, 600, {{"GameCore__Cameras__Set__", "QyActionSpectate"}}},
        {"the player's car a ghost no more", "teamescape_rival.json", "Marshal__EnableGhosting",
         FailOnce<engine::GameCore__Marshal__EnableGhosting__53>, 0, 600, {{"GameCore__Marshal__EnableGhosting__", ", 1, "}}},
        {"the pursuit bar hidden, the event disposed", "teamescape_rival.json", "Hud__EnableGadget",
         FailOnce<engine::GameCore__Hud__EnableGadget__84>, 0, 600, {{"GameCore__Hud__EnableGadget__", "\"TeamEscapePursuitBarGadget\", 1"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + ": " + row.name);
        const int64_t entered = EnteredFirst(ScenarioOf(row.kind))["frame"];
        nlohmann::json disposal = nlohmann::json::array();
        if (row.disposedAt != 0) disposal.push_back({{"frame", row.disposedAt}, {"event", "dispose"}});
        const Played run = Play(row.kind, row.disposedAt != 0 ? row.disposedAt - 1 : -1, row.at != 0 ? row.at : entered, row.after, row.fail, disposal);
        ExpectTheNextEventTaken(run);
        EXPECT_NE(FailuresOf(run.document, row.function), std::vector<std::string>{}) << "the call failed";
        EXPECT_FALSE(ConsoleWith(run.document, " was given back when tried again").empty());
    }
}

}  // namespace
}  // namespace gamecore::e2e
