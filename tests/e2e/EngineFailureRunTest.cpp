// A host whose engine fails one call while an event runs, as the binding fails a function
// the engine lacks: the step that made the call ends, faulted and told, wherever the call
// was made (its run, its handling of a message, its close, or its cancel by the state that
// moves on), and costs at most the event it belongs to. That event ends by a fault with
// everything given back and the engine's event free; the game flow goes back to free roam
// and takes the next enter-event message, whose event runs to its end. A failure in one of
// free roam's own triggers while free roam moves on costs nothing: the event runs, and so
// does the next. Each shipped scenario's event is entered twice, the failure made in the
// first; the host runs in this process over the module linked into the tests.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EngineBinding.h"
#include "e2e/InProcessHost.h"
#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "e2e/WhatIsLeft.h"
#include "runtime/Runtime.h"
#include "support/EngineOverride.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

using gamecore::testing::EngineOverride;

/// From the frame given on, the host's engine fails as the row says: the next call of one
/// engine function, or the next hash it is asked for once it has been asked for the hash of a
/// given text (the unsubscription of one trigger among those a state cancels).
class FailingEngine : public gchost::FrameDriver {
public:
    using Arm = std::function<void(EngineOverride&)>;
    FailingEngine(int64_t frame, Arm arm) : frame_(frame), arm_(std::move(arm)) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame != frame_) return;
        failing_.emplace();
        arm_(*failing_);
    }
    void End(gchost::HostContext&) override { failing_.reset(); }

    /// Fails the hash asked for right after the first hash of `text`.
    static Arm FailHashAfter(const char* text) {
        return [text](EngineOverride& failing) {
            after_ = text;
            armed_ = &failing;
            failing.Answer(engine::GameCore__Hash__Hash32__78, &Hash32);
        };
    }

private:
    static uint32_t Hash32(const char* text) {
        if (armed_ != nullptr && text != nullptr && std::strcmp(text, after_) == 0) {
            std::exchange(armed_, nullptr)->FailNext(engine::GameCore__Hash__Hash32__78);
        }
        return gchost::Hash32(text == nullptr ? "" : text);
    }

    int64_t frame_;
    Arm arm_;
    std::optional<EngineOverride> failing_;
    static inline const char* after_ = "";
    static inline EngineOverride* armed_ = nullptr;
};

/// Notes what is left before the frame given (the one the next event is entered in) and
/// after the last frame.
class NoteWhatIsLeft : public gchost::FrameDriver {
public:
    NoteWhatIsLeft(int64_t frame, Left& between, Left& atEnd) : frame_(frame), between_(between), atEnd_(atEnd) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame == frame_) between_ = LeftOfTheGame();
    }
    void End(gchost::HostContext&) override { atEnd_ = LeftOfTheGame(); }

private:
    int64_t frame_;
    Left& between_;
    Left& atEnd_;
};

/// The frame the scenario's first event is entered in.
int64_t EnteredAt(const char* file) {
    const nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file));
    for (const auto& action : scenario["script"])
        if (action.value("post", "") == "GameCore.Messages.OnEnterEvent") return action["frame"];
    return 0;
}

/// The shipped scenario with its event entered a second time, `shift` frames after the
/// first (the event's script again, under another session id).
std::string Twice(const char* file, int64_t shift) {
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file));
    nlohmann::json script = scenario["script"];
    bool inEvent = false;
    for (const auto& action : scenario["script"]) {
        inEvent = inEvent || action.value("post", "") == "GameCore.Messages.OnEnterEvent";
        if (!inEvent || action.contains("join")) continue;
        nlohmann::json again = action;
        again["frame"] = action["frame"].get<int64_t>() + shift;
        if (again.contains("eventSessionId")) again["eventSessionId"] = again["eventSessionId"].get<int64_t>() + 100;
        script.push_back(again);
    }
    scenario["script"] = script;
    scenario["frames"] = scenario["frames"].get<int64_t>() + shift;
    return TempFile(std::string("engine_failure_") + file, scenario.dump());
}

struct Played {
    nlohmann::json document;
    Left between;  // once the first event is over, before the second is entered
    Left atEnd;
};

Played Play(const char* file, int64_t shift, int64_t frame, const FailingEngine::Arm& arm) {
    const std::vector<std::string> arguments{"--module", "(this process)", "--json", "--scenario", Twice(file, shift)};
    Played run;
    const std::string out = RunInProcess(
        arguments,
        [&](gchost::HostContext& context) {
            context.AddDriver(std::make_unique<FailingEngine>(frame, arm));
            context.AddDriver(std::make_unique<NoteWhatIsLeft>(EnteredAt(file) + shift, run.between, run.atEnd));
        },
        [] {});
    run.document = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(run.document.is_discarded()) << out;
    return run;
}

// Each row fails one engine call (once) where a step of an event makes it, or where one of
// free roam's triggers makes it as free roam moves on. The step is told as faulted, and nothing
// leaves a frame's step; an event's step ends its event by a fault naming the step, the
// event's engine event is disposed and nothing it took is left (between the two events, and
// at the end); the game flow goes back to free roam and takes the next enter-event message.
TEST(EngineFailureRun, AStepWhoseEngineCallFailsEndsFaultedAndCostsAtMostItsEvent) {
    const struct {
        const char* name;
        const char* scenario;
        int64_t shift;  // frames from the first event's entry to the second's
        int64_t frame;  // the failure is armed before this frame's update
        FailingEngine::Arm arm;
        const char* step;  // the step told as faulted
        std::vector<std::string> outcomes;
    } rows[] = {
        // A message step: the failing call in its handling, or in the Close that ends its wait.
        {"sprint: the grid's order handler fails writing a grid index", "sprint.json", 1300, 10,
         [](EngineOverride& failing) { failing.FailNext(engine::GameCore__InternalOpponent__SetGridIndex__209); },
         "GameCore.Activities.Event.Components.OrderGrid", {"faulted", "completed"}},
        {"sprint: the post-race screen fails hiding its gadget as it ends", "sprint.json", 1300, 1080,
         [](EngineOverride& failing) { failing.FailNext(engine::GameCore__Hud__EnableGadget__84); },
         "GameCore.Activities.Entrant.Components.PostEventScreen", {"faulted", "completed"}},
        {"team escape: the post-race screen fails its unsubscription as it ends", "teamescape.json", 1300, 600,
         [](EngineOverride& failing) { failing.FailNext(engine::GameCore__Hash__Hash32__78); },
         "GameCore.Activities.Entrant.Components.PostEventScreen", {"faulted", "completed"}},
        {"pursuit: the chase's cool-down wait fails its unsubscription as it ends", "pursuit.json", 400, 90,
         [](EngineOverride& failing) { failing.FailNext(engine::GameCore__Hash__Hash32__78); },
         "GameCore.Activities.Entrant.Components.CloseOnReceive<GameCore.Messages.OnPursuitCooldown>", {"faulted", "completed"}},
        // A step cancelled by its state as the state moves on: the failing call in its Close.
        {"pursuit: the bust trigger the chase's state cancels as the chase cools down fails its unsubscription", "pursuit.json", 400, 90,
         FailingEngine::FailHashAfter("GameCore.Messages.OnPursuitCooldown"),
         "GameCore.Activities.Components.CloseOnReceive<GameCore.Messages.OnPursuitBusted>", {"faulted", "completed"}},
        {"sprint: a trigger free roam cancels as it moves on to the event fails its unsubscription", "sprint.json", 1300, 10,
         FailingEngine::FailHashAfter("GameCore.Messages.OnTriggerEnter"), "GameCore.Activities.Components.ExitEngagableTriggered",
         {"completed", "completed"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Played run = Play(row.scenario, row.shift, row.frame, row.arm);
        ASSERT_FALSE(run.document.is_discarded());
        std::vector<std::string> outcomes;
        for (const auto& event : run.document["account"]["events"]) outcomes.push_back(event["outcome"]);
        EXPECT_EQ(outcomes, row.outcomes);
        if (!outcomes.empty() && outcomes[0] == "faulted") {
            const std::string fault = run.document["account"]["events"][0]["fault"];
            EXPECT_EQ(fault.rfind(std::string(row.step) + ": ", 0), 0u) << fault;
        }
        EXPECT_EQ(run.document["account"]["gameflowStates"].back(), "freeroam");
        // The step is told as a faulted activity, and no error leaves a frame's step.
        EXPECT_EQ(ConsoleWith(run.document, std::string("CS: Faulted activity ") + row.step + ": ").size(), 1u);
        EXPECT_EQ(ConsoleWith(run.document, "CS: Frame step"), std::vector<std::string>{});
        EXPECT_EQ(run.between, Left{});
        EXPECT_EQ(run.atEnd, Left{});
    }
}

}  // namespace
}  // namespace gamecore::e2e
