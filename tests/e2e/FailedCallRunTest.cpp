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
#include "engine/Journal.h"
#include "runtime/Module.h"
#include "support/EngineOverride.h"
#include "surface/ModuleState.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

using gamecore::testing::EngineOverride;
namespace engine = gamecore::engine;

/// What the game holds of its events once they are over.
struct Left {
    std::vector<std::string> pinned;        // cars left pinned
    std::vector<std::string> overridden;    // cars left under a control override
    std::vector<std::string> gadgets;       // HUD gadgets left shown
    bool loadingScreen = false;
    std::vector<std::string> notCleanedUp;  // drivers prepared more often than cleaned up
    std::vector<std::string> behaviors;     // behaviours left loaded into drivers
    bool pursuit = false;                   // a police pursuit left active
    size_t eventsHeld = 0;                  // engine-side events not disposed
    bool operator==(const Left&) const = default;
    friend void PrintTo(const Left& left, std::ostream* out) {
        *out << "pinned " << ::testing::PrintToString(left.pinned) << ", overridden " << ::testing::PrintToString(left.overridden)
             << ", gadgets " << ::testing::PrintToString(left.gadgets) << ", loading screen " << left.loadingScreen << ", not cleaned up "
             << ::testing::PrintToString(left.notCleanedUp) << ", behaviours " << ::testing::PrintToString(left.behaviors) << ", pursuit "
             << left.pursuit << ", events held " << left.eventsHeld;
    }
};

Left LeftOfTheGame() {
    const gchost::World& world = gchost::TheWorld();
    Left left;
    for (const gchost::HostVehicle* car : world.moving.vehicles.cars) {
        const std::string name = std::to_string(car->worldId) + " " + car->name;
        if (car->pinned) left.pinned.push_back(name);
        if (car->control != gchost::ControlOverride::kNone) left.overridden.push_back(name);
    }
    for (const gchost::HostHud* hud : world.session.huds)
        for (const auto& [name, shown] : hud->gadgets)
            if (shown) left.gadgets.push_back(name);
    left.loadingScreen = world.session.loading.screenShown;
    for (const gchost::HostOpponent* driver : world.gameplay.opponents) {
        if (driver->prepares > driver->cleanups) left.notCleanedUp.push_back(driver->name);
        for (const auto& [slot, behavior] : driver->behaviors) left.behaviors.push_back(driver->name + " " + gchost::HexKey(slot));
    }
    left.pursuit = world.services.police.pursuitActive;
    for (const gchost::HostInternalEvent* event : world.gameplay.events) left.eventsHeld += event->disposed ? 0 : 1;
    return left;
}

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
/// negative), then another enter-event message for the first event's kind a second after its
/// last action, and two more seconds.
Played Play(const char* file, int64_t cut, int64_t from, std::vector<Trigger> after, Act act) {
    nlohmann::json scenario = ScenarioOf(file);
    const nlohmann::json entered = EnteredFirst(scenario);
    nlohmann::json script = nlohmann::json::array();
    int64_t last = 0;
    for (const auto& action : scenario["script"]) {
        if (cut >= 0 && action["frame"].get<int64_t>() > cut) continue;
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

std::vector<std::string> ConsoleWith(const nlohmann::json& document, const std::string& text) {
    std::vector<std::string> lines;
    for (const auto& line : document["console"])
        if (line.get<std::string>().find(text) != std::string::npos) lines.push_back(line);
    return lines;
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

}  // namespace
}  // namespace gamecore::e2e
