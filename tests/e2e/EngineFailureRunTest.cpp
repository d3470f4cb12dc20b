// A host whose engine fails one call while an event runs, as the binding fails a function
// the engine lacks: the step that made the call ends, faulted and told, wherever the call
// was made (its run, its handling of a message or of a barrier's release, its close, or its
// cancel by the state that moves on), and costs at most the event it belongs to. That event
// ends by a fault with everything given back and the engine's event free; the game flow goes
// back to free roam and takes the next enter-event message, whose event runs to its end. A
// failure in one of free roam's own triggers while free roam moves on costs nothing: the
// event runs, and so does the next. A host that lacks a function that the answer to a
// step's request is read with costs each event whose step waits for that answer. Each
// shipped scenario's event is entered twice, the failure made in the first (a scenario that
// enters a second event itself is played as it is); the host runs in this process over the
// module linked into the tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EngineBinding.h"
#include "e2e/InProcessHost.h"
#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "e2e/WhatIsLeft.h"
#include "engine/EngineFunctions.h"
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
    /// Fails the `nth` call (2 or more) of the loading monitor's ResetBlock.
    static Arm FailResetBlockCall(int nth) {
        return [nth](EngineOverride& failing) {
            resetsLeft_ = nth - 1;
            armed_ = &failing;
            failing.Answer(engine::GameCore__LoadingMonitor__ResetBlock__249, &ResetBlock);
        };
    }
    /// Fails every call of the slot's function: the engine lacks it.
    template <auto& Slot>
    static void Lacks(EngineOverride& failing) {
        failing.FailNext(Slot, 1 << 30);
    }

private:
    static void ResetBlock() {
        if (armed_ != nullptr && --resetsLeft_ == 0)
            std::exchange(armed_, nullptr)->FailNext(engine::GameCore__LoadingMonitor__ResetBlock__249);
        gchost::engine::GameCore__LoadingMonitor__ResetBlock__249();
    }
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
    static inline int resetsLeft_ = 0;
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

/// The frame the scenario's first event (or the one `later` events after it) is entered in.
int64_t EnteredAt(const char* file, int later = 0) {
    const nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file));
    for (const auto& action : scenario["script"])
        if (action.value("post", "") == "GameCore.Messages.OnEnterEvent" && later-- == 0) return action["frame"];
    return 0;
}

/// The shipped scenario with its event entered a second time, `shift` frames after the
/// first (the event's script again, under another session id); with no shift, the shipped
/// scenario as it is (one that enters a second event itself).
std::string Twice(const char* file, int64_t shift) {
    if (shift == 0) return std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file;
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
            const int64_t next = shift != 0 ? EnteredAt(file) + shift : EnteredAt(file, 1);
            context.AddDriver(std::make_unique<NoteWhatIsLeft>(next, run.between, run.atEnd));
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

// The release of the loading barrier lifts the engine's loading block once for each entrant,
// in the entrants' order; the call fails for one entrant after the first. That entrant's
// loading step alone ends faulted, not the one whose arrival released the barrier, and its
// event ends by a fault with everything given back; the game flow takes the next
// enter-event message.
TEST(EngineFailureRun, ALoadingStepWhoseEngineCallFailsAtTheBarriersReleaseEndsItsEventByAFault) {
    const struct {
        const char* scenario;
        int64_t shift;     // frames from the first event's entry to the next (0: the scenario's own next event)
        const char* then;  // the outcome of the events after it, as in a run without the failure
        int nth;           // the call of ResetBlock that fails
    } rows[] = {
        {"sprint.json", 1300, "completed", 2},   {"sprint.json", 1300, "completed", 3},  {"sprint.json", 1300, "completed", 4},
        {"circuit.json", 1300, "completed", 2},  {"circuit.json", 1300, "completed", 3}, {"circuit.json", 1300, "completed", 4},
        {"meeting.json", 1300, "aborted", 2},    {"meeting.json", 1300, "aborted", 3},   {"meeting.json", 1300, "aborted", 4},
        {"teamescape.json", 1300, "completed", 2}, {"two_races.json", 0, "completed", 2}, {"two_races.json", 0, "completed", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.scenario) + ": call " + std::to_string(row.nth) + " of ResetBlock fails");
        const Played run = Play(row.scenario, row.shift, EnteredAt(row.scenario), FailingEngine::FailResetBlockCall(row.nth));
        ASSERT_FALSE(run.document.is_discarded());
        const std::vector<std::string> outcomes = Outcomes(run.document);
        std::vector<std::string> expected{"faulted"};
        expected.resize(std::max<size_t>(outcomes.size(), 2), row.then);
        EXPECT_EQ(outcomes, expected);
        if (outcomes.empty() || outcomes[0] != "faulted") continue;
        // One loading step faults, with the failed call: the nth one released, the steps
        // released before it having closed (each closes twice).
        const std::string fault = run.document["account"]["events"][0]["fault"];
        EXPECT_EQ(fault.rfind("EntrantLoaded: ", 0), 0u) << fault;
        EXPECT_NE(fault.find("ResetBlock"), std::string::npos) << fault;
        const std::string closing = "CS: Closing activity EntrantLoaded: ";
        const std::vector<std::string> lines = ConsoleWith(run.document, {closing.c_str(), "CS: Faulted activity EntrantLoaded: "});
        const auto faulted = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("CS: Faulted"); });
        if (faulted == lines.end()) {
            ADD_FAILURE() << "no loading step faulted";
            continue;
        }
        EXPECT_EQ(*faulted, "CS: Faulted activity " + fault);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("CS: Faulted"); }), 1);
        const std::set<std::string> releasedBefore(lines.begin(), faulted);
        EXPECT_EQ(releasedBefore.size(), static_cast<size_t>(row.nth - 1)) << ::testing::PrintToString(lines);
        EXPECT_EQ(run.document["account"]["gameflowStates"].back(), "freeroam");
        EXPECT_EQ(ConsoleWith(run.document, "CS: Frame step"), std::vector<std::string>{});
        EXPECT_EQ(run.between, Left{});
        EXPECT_EQ(run.atEnd, Left{});
    }
}

// A host that lacks one of the functions that read its grid packet: the grid order's answer
// cannot be built, and the step that waits for it ends its event by a fault, every race of
// the run alike, each with everything given back.
TEST(EngineFailureRun, AGridOrderWhoseAnswerCannotBeBuiltEndsItsEventByAFault) {
    const struct {
        const char* reader;
        FailingEngine::Arm arm;
    } readers[] = {
        {"GetOpponentCount", &FailingEngine::Lacks<engine::GameCore__EventGridPacket__GetOpponentCount__475>},
        {"GetPersonaId", &FailingEngine::Lacks<engine::GameCore__EventGridPacket__GetPersonaId__476>},
        {"GetOpponentGridIndex", &FailingEngine::Lacks<engine::GameCore__EventGridPacket__GetOpponentGridIndex__477>},
    };
    const struct {
        const char* scenario;
        int64_t shift;
    } scenarios[] = {{"sprint.json", 1300}, {"circuit.json", 1300}, {"teamescape.json", 1300}, {"two_races.json", 0}};
    for (const auto& [scenario, shift] : scenarios) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(scenario) + ": the host lacks EventGridPacket." + reader.reader);
            const Played run = Play(scenario, shift, 1, reader.arm);
            ASSERT_FALSE(run.document.is_discarded());
            const std::vector<std::string> outcomes = Outcomes(run.document);
            EXPECT_EQ(outcomes, std::vector<std::string>(std::max<size_t>(outcomes.size(), 2), "faulted"));
            for (const auto& event : run.document["account"]["events"]) {
                const std::string fault = event["fault"].is_string() ? event["fault"].get<std::string>() : "";
                EXPECT_EQ(fault.rfind("GameCore.Activities.Event.Components.OrderGrid: ", 0), 0u) << fault;
                EXPECT_NE(fault.find(reader.reader), std::string::npos) << fault;
            }
            EXPECT_EQ(run.document["account"]["gameflowStates"].back(), "freeroam");
            EXPECT_EQ(ConsoleWith(run.document, "CS: Frame step"), std::vector<std::string>{});
            EXPECT_EQ(run.between, Left{});
            EXPECT_EQ(run.atEnd, Left{});
        }
    }
}

}  // namespace
}  // namespace gamecore::e2e
