// A give-back the engine fails is tried again, and stays a give-back of what its event took:
// each of its engine calls that went through is never made again, one that fails keeps none
// of the others from being tried, it never gives back what a later event took of the same
// thing, and it never calls an engine-side event after that event's dispose. The shipped
// scenarios are played by the host in this process with one engine function failing: once,
// for a span of frames, or for the whole run (a host that lacks it); the engine calls that
// went through are read from the host's journal as they are made.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
#include "engine/Journal.h"
#include "runtime/Runtime.h"
#include "support/EngineOverride.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

using gamecore::testing::EngineOverride;

/// The engine fails calls of one function from frame `from` on (before that frame's update):
/// the next `times` of them, or every one until frame `to` (0: to the end of the run).
class Failing : public gchost::FrameDriver {
public:
    using Arm = std::function<void(EngineOverride&, int times)>;
    Failing(Arm arm, int64_t from, int64_t to, int times) : arm_(std::move(arm)), from_(from), to_(to), times_(times) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame == to_) failing_.reset();
        if (frame != from_) return;
        failing_.emplace();
        arm_(*failing_, times_);
    }
    void End(gchost::HostContext&) override { failing_.reset(); }

private:
    Arm arm_;
    int64_t from_, to_;
    int times_;
    std::optional<EngineOverride> failing_;
};

/// The engine calls that went through, as the journal has them, of the functions the checks
/// read (the others are let go of frame by frame); and what is left once the run is over.
struct Seen {
    struct Call {
        int64_t frame;
        gchost::JournalEntry entry;
    };
    std::vector<Call> calls;
    Left atEnd;
};

class Recording : public gchost::FrameDriver {
public:
    explicit Recording(Seen& seen) : seen_(seen) {}
    ~Recording() override { gchost::TheJournal().enabled = false; }
    void Begin(gchost::HostContext&) override {
        gchost::TheJournal().Clear();
        gchost::TheJournal().enabled = true;
    }
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        Keep(frame - 1);  // the calls made since: the last frame's update
    }
    void End(gchost::HostContext&) override {
        Keep(-1);
        gchost::TheJournal().enabled = false;
        seen_.atEnd = LeftOfTheGame();
    }

private:
    void Keep(int64_t frame) {
        for (gchost::JournalEntry& entry : gchost::TheJournal().entries) {
            const std::string& name = entry.name;
            if (name.starts_with("GameCore__InternalEvent__") || name.starts_with("GameCore__InternalManager__GetInternalEvent__") ||
                name.starts_with("GameCore__InternalOpponent__Prepare__") || name.starts_with("GameCore__InternalOpponent__Cleanup__") ||
                name.starts_with("GameCore__InternalOpponent__ClearStatus__") || name.starts_with("GameCore__Hud__EnableGadget__"))
                seen_.calls.push_back({frame, std::move(entry)});
        }
        gchost::TheJournal().Clear();
    }
    Seen& seen_;
};

/// The n-th argument of a journaled call ("self, a, b"), from 0.
std::string Argument(const gchost::JournalEntry& entry, size_t n) {
    size_t begin = 0;
    for (size_t i = 0; i < n && begin != std::string::npos; ++i) {
        begin = entry.arguments.find(", ", begin);
        if (begin != std::string::npos) begin += 2;
    }
    if (begin == std::string::npos) return {};
    return entry.arguments.substr(begin, entry.arguments.find(", ", begin) - begin);
}

/// What the calls show of give-backs made twice, made on a later take, or made after a dispose:
/// - an engine-side event called after its dispose (until the engine hands it out again);
/// - a driver cleaned up twice, or its loaded status cleared twice (0x1000, the clean-up's
///   first call), with no preparation between: a take given back twice, or a give-back of
///   an earlier take made on the later one (its own clean-up then comes as a second);
/// - a HUD gadget hidden twice with no show between, once shown.
std::vector<std::string> Faults(const Seen& seen) {
    std::vector<std::string> faults;
    std::set<std::string> told;  // each fault once, at its first frame
    auto fault = [&](const std::string& what, int64_t frame) {
        if (told.insert(what).second) faults.push_back(what + " (first at frame " + std::to_string(frame) + ")");
    };
    std::map<std::string, bool> disposed;
    std::map<std::string, std::string> lastOfDriver, lastOfLoaded;  // "prepared" / "cleaned up"
    std::map<std::string, std::string> lastOfGadget;                // "shown" / "hidden"
    for (const Seen::Call& call : seen.calls) {
        const gchost::JournalEntry& entry = call.entry;
        const std::string self = Argument(entry, 0);
        auto is = [&entry](const char* prefix) { return entry.name.starts_with(prefix); };
        if (is("GameCore__InternalManager__GetInternalEvent__")) {
            disposed[entry.result] = false;
        } else if (is("GameCore__InternalEvent__")) {
            if (disposed[self] && !is("GameCore__InternalEvent___InternalEvent__"))
                fault("the engine-side event " + self + " was called after its dispose: " + entry.name, call.frame);
            if (is("GameCore__InternalEvent__Dispose__")) disposed[self] = true;
        } else if (is("GameCore__InternalOpponent__Prepare__")) {
            lastOfDriver[self] = lastOfLoaded[self] = "prepared";
        } else if (is("GameCore__InternalOpponent__Cleanup__")) {
            if (lastOfDriver[self] == "cleaned up") fault("the driver " + self + " was cleaned up twice for one take", call.frame);
            lastOfDriver[self] = "cleaned up";
        } else if (is("GameCore__InternalOpponent__ClearStatus__") && Argument(entry, 1) == "4096") {
            if (lastOfLoaded[self] == "cleaned up") fault("the driver " + self + " had its loaded status cleared twice for one take", call.frame);
            lastOfLoaded[self] = "cleaned up";
        } else if (is("GameCore__Hud__EnableGadget__")) {
            const std::string gadget = self + " " + Argument(entry, 1);
            const bool shown = Argument(entry, 2) == "1";
            if (!shown && lastOfGadget[gadget] == "hidden") fault("the HUD gadget " + gadget + " was hidden twice", call.frame);
            if (shown || !lastOfGadget[gadget].empty()) lastOfGadget[gadget] = shown ? "shown" : "hidden";
        }
    }
    return faults;
}

template <auto& Slot>
void Fail(EngineOverride& engine, int times) {
    engine.FailNext(Slot, times);
}

constexpr int kEvery = INT_MAX;  // every call of the span

struct Played {
    nlohmann::json document;
    Seen seen;
};

Played Play(const char* scenario, Failing::Arm arm, int64_t from, int64_t to, int times) {
    const std::vector<std::string> arguments{"--module", "(this process)", "--json", "--scenario",
                                             std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenario};
    Played run;
    const std::string out = RunInProcess(
        arguments,
        [&](gchost::HostContext& context) {
            context.AddDriver(std::make_unique<Failing>(std::move(arm), from, to, times));
            context.AddDriver(std::make_unique<Recording>(run.seen));
        },
        [] {});
    run.document = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(run.document.is_discarded()) << out;
    return run;
}

// The clean-up of the engine-side event fails once as a single event's flow ends: it is made
// again before the event's dispose, never after it, and nothing is left. Every kind.
TEST(GiveBackRun, TheEngineSideEventIsNeverCalledAfterItsDispose) {
    for (const char* scenario : {"sprint.json", "circuit.json", "pursuit.json", "meeting.json", "teamescape.json"}) {
        SCOPED_TRACE(std::string(scenario) + ": InternalEvent.Cleanup fails once");
        const Played run = Play(scenario, Fail<engine::GameCore__InternalEvent__Cleanup__142>, 0, 0, 1);
        EXPECT_EQ(Faults(run.seen), std::vector<std::string>{});
        int cleanups = 0;
        for (const Seen::Call& call : run.seen.calls) cleanups += call.entry.name.starts_with("GameCore__InternalEvent__Cleanup__") ? 1 : 0;
        EXPECT_EQ(cleanups, 1) << "cleaned up once, before its dispose";
        EXPECT_EQ(run.seen.atEnd, Left{});
    }
}

// The clean-ups of drivers fail from the first race's post-race screen for a span of frames
// around the second race's preparation of the same drivers: what the first race's end still
// owes them is made before the second race prepares them (nothing is left), or, failing
// again then, let go of; never made on the second race's take. The second race runs with its
// drivers prepared, to its results.
TEST(GiveBackRun, AGiveBackWaitingFromOneEventNeverUndoesTheNextEventsTake) {
    // two_races.json: the first race's post-race screen is left at frame 780, the second race
    // entered at 840 prepares its drivers at 841.
    const struct {
        int64_t until;       // the first frame whose calls go through again
        const char* waiting;  // what becomes of the first race's clean-up as the second race takes the driver
        bool nothingLeft;
    } rows[] = {
        {841, "was given back first", true},
        {842, "failed again and is let go of", false},
        {900, "failed again and is let go of", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("two_races.json: InternalOpponent.Cleanup fails from frame 780 to frame " + std::to_string(row.until));
        const Played run = Play("two_races.json", Fail<engine::GameCore__InternalOpponent__Cleanup__195>, 780, row.until, kEvery);
        EXPECT_EQ(Faults(run.seen), std::vector<std::string>{});
        EXPECT_EQ(ConsoleWith(run.document, std::string("CleanupAfterEvent ") + row.waiting).size(), 1u);
        ASSERT_EQ(Outcomes(run.document).size(), 2u);
        EXPECT_EQ(Outcomes(run.document)[1], "completed");
        EXPECT_FALSE(run.document["account"]["results"].is_null()) << "the second race gives its results";
        if (row.nothingLeft) {
            EXPECT_EQ(run.seen.atEnd, Left{});
        }
        EXPECT_FALSE(run.seen.atEnd.loadingScreen);
        EXPECT_EQ(run.seen.atEnd.eventsHeld, 0u);
    }
}

// A give-back of several engine calls, one of which fails (once, or for the whole run, as for
// a host that lacks it): each call that went through is made once, and the failing one keeps
// none of the others from being made.
TEST(GiveBackRun, AGiveBackMakesEachCallOnceAndAFailingCallKeepsNoOtherFromBeingMade) {
    const struct {
        const char* name;
        const char* scenario;
        Failing::Arm arm;
        int64_t from;  // the frame from which the function fails
        int times;     // the calls that fail (kEvery: all, to the end of the run)
        std::vector<std::string> outcomes;
        bool nothingLeft;  // nothing is left at the end (a host that lacks the clean-up leaves its drivers prepared)
    } rows[] = {
        // The driver's clean-up clears its loaded status, then cleans it up: without the
        // clean-up, the first race faults; the second is not held on its loading screen by a
        // loaded status cleared again and again.
        {"a host that lacks InternalOpponent.Cleanup", "two_races.json", Fail<engine::GameCore__InternalOpponent__Cleanup__195>, 0, kEvery,
         {"faulted", "faulted"}, false},
        // Without the status cleared, every driver is cleaned up all the same, and nothing is left.
        {"a host that lacks InternalOpponent.ClearStatus", "two_races.json", Fail<engine::GameCore__InternalOpponent__ClearStatus__203>, 0, kEvery,
         {"faulted", "faulted"}, true},
        {"the post-race screen's hiding fails once", "sprint.json", Fail<engine::GameCore__Hud__EnableGadget__84>, 1080, 1,
         {"faulted"}, true},
        // The event's gadgets are each hidden, then disposed.
        {"a gadget's dispose fails once", "pursuit.json", Fail<engine::GameCore__Hud__DisposeGadget__85>, 0, 1, {"faulted"}, true},
        {"a host that lacks Hud.DisposeGadget", "pursuit.json", Fail<engine::GameCore__Hud__DisposeGadget__85>, 0, kEvery, {"faulted"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.scenario) + ": " + row.name);
        const Played run = Play(row.scenario, row.arm, row.from, 0, row.times);
        EXPECT_EQ(Faults(run.seen), std::vector<std::string>{});
        EXPECT_EQ(Outcomes(run.document), row.outcomes);
        EXPECT_FALSE(run.seen.atEnd.loadingScreen);
        EXPECT_EQ(run.seen.atEnd.eventsHeld, 0u);
        if (row.nothingLeft) {
            EXPECT_EQ(run.seen.atEnd, Left{});
        }
    }
}

}  // namespace
}  // namespace gamecore::e2e
