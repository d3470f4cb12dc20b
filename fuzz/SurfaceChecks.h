#pragma once
// What the surface fuzz target checks on every input, whatever the host did: read from the
// engine's side (the journal of engine calls, the answers handed over, the cars and the HUD)
// and from a handler and a completion watcher of the host's own in the module.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bus/Messenger.h"
#include "bus/messages/PursuitMessages.h"
#include "core/Handles.h"
#include "engine/Journal.h"
#include "engine/events/InternalOpponent.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "runtime/Module.h"
#include "surface/ModuleState.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"
#include "world/PacketStore.h"
#include "world/World.h"

namespace gcfuzz {

/// Prints what broke and stops the run (the fuzzer keeps the input).
[[noreturn, gnu::format(printf, 1, 2)]] inline void Violation(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("surface fuzz: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::fflush(stderr);
    __builtin_trap();
}

class Checks {
public:
    /// Before the first frame: the host's handler for the other player's records.
    void Begin(uint32_t port) {
        *this = Checks();
        recorder_ = std::make_shared<Recorder>();
        recorder_->checks = this;
        Subscribe<GameCore::Messages::OnPursuitEngaged>(port);
        Subscribe<GameCore::Messages::OnPursuitCooldown>(port);
        Subscribe<GameCore::Messages::OnPursuitEvaded>(port);
        Subscribe<GameCore::Messages::OnPursuitBusted>(port);
    }
    void End() { recorder_ = nullptr; }

    /// The cars as the scenario placed them, before the first frame.
    void Placed() {
        for (const gchost::HostVehicle* car : gchost::TheWorld().moving.vehicles.cars)
            if (car->pinned) placedPinned_.insert(car);
    }

    /// At the start of every engine call: every event the engine holds is watched, and the
    /// drivers its entrants take are counted.
    void InsideEngineCall() {
        WatchEvents();
        NoteEntrants();
    }

    // ---- every frame returns ----
    /// The most activities a frame may run, with the frames the host runs inside its engine
    /// calls: far above what any frame of a whole event runs (a few hundred), so that only a
    /// frame that would not return reaches it.
    static constexpr uint64_t kMostActivitiesInAFrame = 20000;
    /// A frame of the run begins (or the clean-up between frames).
    void FrameBegins() { activitiesInFrame_ = 0; }
    /// A line of the module's trace: every activity a workflow runs writes its executing line.
    void Line(const std::string& line, int64_t frame) {
        static constexpr std::string_view kExecuting = "CS: Executing activity ";
        if (line.compare(0, kExecuting.size(), kExecuting) != 0) return;
        if (++activitiesInFrame_ > mostInAFrame_) mostInAFrame_ = activitiesInFrame_;
        if (activitiesInFrame_ > kMostActivitiesInAFrame)
            Violation("frame %lld has run more than %llu activities: it does not return (the last: %s)", static_cast<long long>(frame),
                      static_cast<unsigned long long>(kMostActivitiesInAFrame), line.c_str() + kExecuting.size());
    }
    /// The most activities a frame of the run has run so far.
    [[nodiscard]] uint64_t MostActivitiesInAFrame() const { return mostInAFrame_; }

    /// The host works the engine's objects itself (a facade's method): the engine calls made
    /// meanwhile are the host's, not the module's.
    void BeginHostEngineWork() {
        hostWork_.push_back({Journal().entries.size(), SIZE_MAX});
        hostAnswers_.push_back({gchost::TheWorld().packets.responses.size(), SIZE_MAX});
    }
    void EndHostEngineWork() {
        for (auto it = hostWork_.rbegin(); it != hostWork_.rend(); ++it)
            if (it->second == SIZE_MAX) {
                it->second = Journal().entries.size();
                break;
            }
        for (auto it = hostAnswers_.rbegin(); it != hostAnswers_.rend(); ++it)
            if (it->second == SIZE_MAX) {
                it->second = gchost::TheWorld().packets.responses.size();
                break;
            }
    }

    /// Between frames (the outermost call has returned): the engine calls and the answers
    /// since the last time; `frame`, the run's frame that made them (-1 between frames).
    void AfterFrame(int64_t frame) {
        WatchEvents();
        NoteEntrants();
        for (const gchost::HostVehicle* car : gchost::TheWorld().moving.vehicles.cars)
            if (!car->pinned) released_.insert(car);
        const std::vector<gchost::JournalEntry>& entries = Journal().entries;
        size_t work = 0, failed = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            for (; failed < failedCalls_.size() && failedCalls_[failed].first <= i; ++failed) FailedCall(failedCalls_[failed].second);
            while (work < hostWork_.size() && hostWork_[work].second <= i) ++work;
            const bool host = work < hostWork_.size() && hostWork_[work].first <= i;
            if (!host) EventCall(entries[i]);
            if (!host) DriverCall(entries[i]);
            NoteSwitch(entries[i], host);
            if (std::getenv("GC_FUZZ_JOURNAL") != nullptr && entries[i].name.find(std::getenv("GC_FUZZ_JOURNAL")) != std::string::npos)
                std::fprintf(stderr, "journal, frame %lld: %s(%s) -> %s\n", static_cast<long long>(frame), entries[i].name.c_str(), entries[i].arguments.c_str(),
                             entries[i].result.c_str());
        }
        for (; failed < failedCalls_.size(); ++failed) FailedCall(failedCalls_[failed].second);
        failedCalls_.clear();
        Journal().Clear();
        hostWork_.clear();
        harvested_ = 0;
        const auto& responses = gchost::TheWorld().packets.responses;
        for (; responsesSeen_ < responses.size(); ++responsesSeen_) {
            bool host = false;  // an answer the host handed itself through a callback's facade
            for (const auto& [from, to] : hostAnswers_) host = host || (from <= responsesSeen_ && responsesSeen_ < to);
            if (responses[responsesSeen_].packed && !host) Answer(*responses[responsesSeen_].Packet(), "answer");
        }
    }

    /// After the clean-up made between frames. `leftRunning`: the game flows that the host's
    /// calls on the engine, taking effect in the order made, leave running (a Ready while
    /// one runs leaves that one to a shut-down); negative when the host worked another engine.
    void AfterCleanup(int leftRunning, bool hostWorkedTheEngine) {
        if (!gamecore::State().heldBack.empty()) Violation("after the clean-up, %zu calls are still held back", gamecore::State().heldBack.size());
        if (const size_t queued = GameCore::Messenger::QueueLength(); queued != 0) Violation("after the clean-up, %zu messages are still queued", queued);
        int running = 0;
        for (const auto& instance : GameCore::Workflow::WorkflowInstance::Running())
            if (instance && instance->get_Root() && std::string(instance->get_Root()->FullTypeName()) == gameFlowRoot_) ++running;
        if (leftRunning >= 0 && running > leftRunning)
            Violation("after the clean-up, %d game flows (%s) run; the host's calls, in the order made, leave %d", running, gameFlowRoot_.c_str(), leftRunning);
        if (leftRunning != 0) return;  // a game flow left running may hold its event
        for (const auto& [engineEvent, calls] : events_)
            if ((calls.handedOut || !calls.readiedWith.empty()) && calls.disposes == 0)
                Violation("after the clean-up, the engine-side event %s the engine handed out (%s) is not disposed", engineEvent.c_str(),
                          calls.readiedWith.empty() ? "never readied" : ("readied for event" + calls.readiedWith).c_str());
        if (hostWorkedTheEngine) return;
        CarsFree("after the clean-up");
        // The points of interest go with their icons and streaming tokens.
        if (!gchost::TheWorld().session.icons.empty())
            Violation("after the clean-up, %zu map icons are left in the engine", gchost::TheWorld().session.icons.size());
        if (const gchost::HostStreamingMonitor* monitor = gchost::TheWorld().moving.streaming.monitor; monitor && !monitor->tokens.empty())
            Violation("after the clean-up, %zu streaming tokens are left in the engine", monitor->tokens.size());
        for (const gchost::HostHud* hud : gchost::TheWorld().session.huds)
            for (const auto& [name, shown] : hud->gadgets)
                if (shown) Violation("after the clean-up, the HUD gadget %s is shown", name.c_str());
    }

    /// Once the input's frames and the closing frames have run, before the next enter-event
    /// message: the events before it hold nothing. Every engine-side event the engine handed the
    /// module is disposed; the loading screen is down; no car is pinned (but one the scenario
    /// placed pinned, when no event ran) or under a control override; the module cleaned up
    /// every driver after it last prepared it (a clean-up that waits from one event is let go
    /// of when the next event takes the driver, whose own clean-up then gives it back), and no
    /// driver holds a behaviour; no HUD gadget
    /// is shown; the minimap shows no track layout (free roam never has it shown); and each map
    /// icon the engine holds is the icon of one of the module's points of interest, and each of
    /// theirs is in the engine. What the host's own work through a facade switched last is the
    /// host's (SwitchedByHost), and so is an icon it made or destroyed. `state`: the game
    /// flow's, for the messages; `icons`: the icons of the module's points of interest.
    void NothingHeld(const std::string& state, const std::set<const void*>& icons) const {
        const std::string at = "at the end of the run (the game flow in " + (state.empty() ? std::string("no state") : state) + ")";
        for (const auto& [engineEvent, calls] : events_)
            if ((calls.handedOut || !calls.readiedWith.empty()) && calls.disposes == 0)
                Violation("%s, the engine-side event %s the engine handed out (%s) is not disposed", at.c_str(), engineEvent.c_str(),
                          calls.readiedWith.empty() ? "never readied" : ("readied for event" + calls.readiedWith).c_str());
        const gchost::World& world = gchost::TheWorld();
        if (world.session.loading.screenShown && !SwitchedByHost("loading screen")) Violation("%s, the loading screen is up", at.c_str());
        CarsFree(at.c_str());
        for (const gchost::HostOpponent* driver : world.gameplay.opponents) {
            const std::string self = gchost::Describe(driver);
            const int prepares = Count(driverCalls_.prepares, self), cleanups = Count(driverCalls_.cleanups, self);
            if (const auto prepared = driverCalls_.prepared.find(self); prepared != driverCalls_.prepared.end() && prepared->second)
                Violation("%s, driver %s was prepared %d times and cleaned up %d times, the last prepare with no clean-up after it", at.c_str(),
                          driver->name.c_str(), prepares, cleanups);
            for (const auto& [slot, behavior] : driver->behaviors)
                if (!SwitchedByHost("behaviour " + self + " " + std::to_string(slot)))
                    Violation("%s, driver %s holds the behaviour 0x%08x in slot 0x%08x", at.c_str(), driver->name.c_str(), behavior, slot);
        }
        for (const gchost::HostHud* hud : world.session.huds)
            for (const auto& [name, shown] : hud->gadgets)
                if (shown && !SwitchedByHost("gadget " + gchost::Describe(hud) + " " + gchost::Describe(name.c_str())))
                    Violation("%s, the HUD gadget %s is shown", at.c_str(), name.c_str());
        if (world.session.minimapTrackLayout && !SwitchedByHost("minimap")) Violation("%s, the minimap shows the track layout", at.c_str());
        std::set<const void*> held;
        for (const gchost::HostIcon* icon : world.session.icons) {
            held.insert(icon);
            if (icons.count(icon) == 0 && !SwitchedByHost("icon " + gchost::Describe(icon)))
                Violation("%s, the engine holds a map icon that no point of interest has", at.c_str());
        }
        for (const void* icon : icons)
            if (held.count(icon) == 0 && !SwitchedByHost("icon " + gchost::Describe(icon)))
                Violation("%s, a point of interest has a map icon the engine no longer holds", at.c_str());
    }

    /// A fault failed an engine call of the function: it comes between the journal's entries
    /// so far and the next.
    void CallFailed(const char* function) { failedCalls_.emplace_back(Journal().entries.size(), function); }

    /// Engine pointers the engine answered since the last time.
    std::vector<int64_t> TakeAnsweredPointers() {
        std::vector<int64_t> out;
        const std::vector<gchost::JournalEntry>& entries = Journal().entries;
        for (; harvested_ < entries.size(); ++harvested_) {
            const std::string& result = entries[harvested_].result;
            if (result.size() > 2 && result[0] == '0' && result[1] == 'x') out.push_back(static_cast<int64_t>(std::strtoull(result.c_str(), nullptr, 16)));
        }
        return out;
    }

    /// The persona of the next record of another player the host queues.
    int64_t NextRecordPersona() { return ++lastQueued_; }

    /// The class name of the game flow's root, to tell its instances.
    void SetGameFlowRoot(std::string name) { gameFlowRoot_ = std::move(name); }

private:
    static gchost::Journal& Journal() { return gchost::TheJournal(); }

    /// No car is pinned (but one the scenario placed pinned and nothing released, when no event
    /// ran: an event the engine was given ends with every car free) or under a control override,
    /// but by the host's own work.
    void CarsFree(const char* when) const {
        for (const gchost::HostVehicle* car : gchost::TheWorld().moving.vehicles.cars) {
            bool anEvent = false;
            for (const gchost::HostInternalEvent* event : gchost::TheWorld().gameplay.events) anEvent = anEvent || event->readiedWith != nullptr;
            const bool placedPinned = !anEvent && placedPinned_.count(car) != 0 && released_.count(car) == 0;
            const std::string self = gchost::Describe(car);
            if (car->pinned && !placedPinned && !SwitchedByHost("pin " + self)) Violation("%s, car %s is pinned", when, car->name.c_str());
            if (car->control != gchost::ControlOverride::kNone && !SwitchedByHost("control " + self))
                Violation("%s, car %s is under a control override", when, car->name.c_str());
        }
    }

    /// Who switched each thing last that the end of a run looks at (the loading screen, the
    /// minimap's track layout, a car's pin and control override, a HUD gadget, a driver's
    /// behaviour slot, a map icon), by the journal: true for the host's own work through a
    /// facade. The host's own switch is the host's to give back.
    void NoteSwitch(const gchost::JournalEntry& entry, bool host) {
        auto is = [&entry](const char* prefix) { return entry.name.rfind(prefix, 0) == 0; };
        const std::string self = Self(entry);
        if (is("GameCore__LoadingMonitor__EnableLoadingScreen__")) switchedByHost_["loading screen"] = host;
        else if (is("GameCore__Hud__EnableMinimapTrackLayout__")) switchedByHost_["minimap"] = host;
        else if (is("GameCore__Vehicle__PinInPlace__")) switchedByHost_["pin " + self] = host;
        else if (is("GameCore__Vehicle__ForceStop__") || is("GameCore__Vehicle__ForceCoast__") || is("GameCore__Vehicle__ReleaseControlOverride__"))
            switchedByHost_["control " + self] = host;
        else if (is("GameCore__Hud__EnableGadget__") || is("GameCore__Hud__DisposeGadget__")) switchedByHost_["gadget " + self + " " + Field(entry, 1)] = host;
        else if (is("GameCore__InternalOpponent__LoadBehavior__") || is("GameCore__InternalOpponent__ReleaseBehavior__"))
            switchedByHost_["behaviour " + self + " " + Field(entry, 1)] = host;
        else if (is("GameCore__IconManager__Create__")) switchedByHost_["icon " + entry.result] = host;
        else if (is("GameCore__IconManager__Destroy__")) switchedByHost_["icon " + Field(entry, 1)] = host;
    }
    [[nodiscard]] bool SwitchedByHost(const std::string& thing) const {
        const auto it = switchedByHost_.find(thing);
        return it != switchedByHost_.end() && it->second;
    }
    static int Count(const std::map<std::string, int>& counts, const std::string& key) {
        const auto it = counts.find(key);
        return it == counts.end() ? 0 : it->second;
    }

    // ---- the engine-side event: handed out to one event, readied for it, disposed once
    // (readied or not), never called after ----
    struct EventCalls {
        bool handedOut = false;  // the engine's manager handed it to the module
        int disposes = 0;
        std::string readiedWith;  // the module's event it was handed
    };
    void EventCall(const gchost::JournalEntry& entry) {
        static const std::string kPrefix = "GameCore__InternalEvent__";
        if (entry.name.rfind("GameCore__InternalManager__GetInternalEvent__", 0) == 0) {
            if (entry.result == "null") return;
            // The engine hands out its current event until it is disposed, then makes a new
            // one (maybe where a disposed one was): one event asks for it and holds it. An event
            // whose dispose failed lets go of it when the next event asks for it (that event's
            // dispose gives it back): once for each dispose a fault failed.
            auto [it, fresh] = events_.try_emplace(entry.result);
            const bool held = !fresh && it->second.disposes == 0 && (it->second.handedOut || !it->second.readiedWith.empty());
            if (held && !Excused(failedDisposes_)) Violation("the engine-side event %s was handed out again before its dispose", entry.result.c_str());
            if (held || (!fresh && it->second.disposes > 0)) it->second = EventCalls{};
            it->second.handedOut = true;
            return;
        }
        if (entry.name.compare(0, kPrefix.size(), kPrefix) != 0) return;
        const std::string member = entry.name.substr(kPrefix.size());
        if (member.rfind("InternalEvent__", 0) == 0) {  // a new engine-side event, maybe where an old one was
            events_[entry.result] = EventCalls{};
            return;
        }
        if (member.rfind("_InternalEvent__", 0) == 0) {  // its release
            events_.erase(Self(entry));
            return;
        }
        EventCalls& calls = events_[Self(entry)];
        if (calls.disposes > 0) Violation("the engine-side event %s was called (%s) after its dispose", Self(entry).c_str(), entry.name.c_str());
        if (member.rfind("Ready__", 0) == 0) {
            // One of the module's events holds it, from its Ready to its dispose: the engine
            // hands out its one current event, and a second event is refused it meanwhile.
            const std::string module = entry.arguments.substr(entry.arguments.find(',') + 1);
            if (!calls.readiedWith.empty())
                Violation("the engine-side event %s was readied for event%s while event%s holds it", Self(entry).c_str(), module.c_str(),
                          calls.readiedWith.c_str());
            calls.readiedWith = module;
        }
        if (member.rfind("Dispose__", 0) == 0) ++calls.disposes;
    }
    static std::string Self(const gchost::JournalEntry& entry) { return entry.arguments.substr(0, entry.arguments.find(',')); }

    // ---- Completed at most once ----
    struct Watch : gamecore::Object {
        int raised = 0;
        void On(const std::shared_ptr<GameCore::Event>&, const std::shared_ptr<GameCore::EventCompletedArgs>&) {
            if (++raised > 1) Violation("an event raised Completed %d times", raised);
        }
    };
    void WatchEvents() {
        if (!gamecore::HasModuleState()) return;
        // Asked at every engine call: nothing to do while the engine holds the same events.
        const auto& engineEvents = gchost::TheWorld().gameplay.events;
        bool same = engineEvents.size() == lastEvents_.size();
        for (size_t i = 0; same && i < engineEvents.size(); ++i) same = lastEvents_[i].first == engineEvents[i] && lastEvents_[i].second == engineEvents[i]->event;
        if (same) return;
        lastEvents_.clear();
        for (const gchost::HostInternalEvent* engineEvent : engineEvents) lastEvents_.emplace_back(engineEvent, engineEvent->event);
        for (const gchost::HostInternalEvent* engineEvent : engineEvents) {
            if (engineEvent->event == nullptr) continue;
            std::shared_ptr<GameCore::Event> event;
            try {
                event = gamecore::State().handles.GetAs<GameCore::Event>(engineEvent->event);
            } catch (const std::exception&) {
                continue;
            }
            if (!event) continue;
            bool watched = false;
            for (const auto& [address, weak] : watched_) watched = watched || (address == event.get() && !weak.expired());
            if (watched) continue;
            std::erase_if(watched_, [](const auto& item) { return item.second.expired(); });
            watched_.emplace_back(event.get(), event);
            event->add_Completed<&Watch::On>(std::make_shared<Watch>());
        }
    }

    // ---- answers: no entrant twice ----
    void Answer(const gchost::RecordData& packet, const char* what) {
        std::set<std::string> seen;
        for (const gchost::RecordData& line : packet.lines) {
            std::string who;
            for (const char* field : {"PersonaId", "personaId", "Persona"})
                if (line.Has(field)) who = std::to_string(line.Int(field));
            if (who.empty()) continue;
            if (!seen.insert(who).second) Violation("an %s (%s) names entrant %s twice", what, packet.className.c_str(), who.c_str());
        }
    }

    // ---- each driver taken once and given back once per take ----
    // An event takes the driver of each of its entrants, once (one entrant record of the
    // module's per event and driver, counted as the module makes it): over the whole run a
    // driver is prepared at most as often as events took it, and cleaned up at most as often,
    // so that a clean-up one event makes late (after the next event's Ready) counts against
    // that event's take as surely as one made in time. Within an event (from each engine-side
    // event's Ready on) the police pursuit is launched once and killed once; across events a
    // driver's behaviour slot is loaded only while empty and released only while loaded, a
    // car is put under a control override (stopped or coasting) only when it is not under
    // that one already and released only after the module took it, and a HUD gadget shown
    // only while the module does not show it already, and hidden at most once for each time
    // the module showed it. (A gadget the module never showed is not held to one hide: the
    // engine shows the team escape's pursuit bar, which a spectating player's graph switches
    // off whether or not a step showed it.)
    struct DriverCalls {
        std::map<std::string, int> prepares, cleanups;  // by driver, over the run
        std::map<std::string, bool> prepared;           // by driver: prepared with no clean-up since
        int launches = 0, kills = 0;                    // in the event
    };
    /// The entrants of every event the engine holds or held, as they come: each takes its
    /// driver once.
    void NoteEntrants() {
        if (!gamecore::HasModuleState()) return;
        for (const auto& [address, weak] : watched_) {
            const std::shared_ptr<GameCore::Event> event = weak.lock();
            if (!event) continue;
            for (size_t i = 0; i < event->get_EntrantCount(); ++i) {
                const std::shared_ptr<GameCore::EntrantInfo> entrant = event->EntrantAt(i);
                if (!entrant) continue;
                bool known = false;
                for (const auto& [seen, held] : entrants_) known = known || (seen == entrant.get() && !held.expired());
                if (known) continue;
                std::erase_if(entrants_, [](const auto& item) { return item.second.expired(); });
                entrants_.emplace_back(entrant.get(), entrant);
                const std::shared_ptr<GameCore::Opponent>& driver = entrant->get_Opponent();
                if (driver && driver->get_InternalOpponent()) ++takes_[gchost::Describe(driver->get_InternalOpponent()->Pointer())];
            }
        }
    }
    void DriverCall(const gchost::JournalEntry& entry) {
        auto is = [&entry](const char* prefix) { return entry.name.rfind(prefix, 0) == 0; };
        const std::string self = Self(entry);
        if (is("GameCore__InternalEvent__Ready__")) {
            driverCalls_.launches = driverCalls_.kills = 0;
        } else if (is("GameCore__InternalOpponent__Prepare__")) {
            driverCalls_.prepared[self] = true;
            if (++driverCalls_.prepares[self] > takes_[self])
                Violation("the driver %s was prepared %d times, taken by %d events", self.c_str(), driverCalls_.prepares[self], takes_[self]);
        } else if (is("GameCore__InternalOpponent__Cleanup__")) {
            driverCalls_.prepared[self] = false;
            if (++driverCalls_.cleanups[self] > takes_[self])
                Violation("the driver %s was cleaned up %d times, taken by %d events", self.c_str(), driverCalls_.cleanups[self], takes_[self]);
        } else if (is("GameCore__Cops__LaunchPursuit__")) {
            if (++driverCalls_.launches > 1) Violation("a police pursuit was launched twice in one event");
        } else if (is("GameCore__Cops__KillPursuit__")) {
            if (++driverCalls_.kills > 1) Violation("the police pursuit was killed twice in one event");
        } else if (is("GameCore__InternalOpponent__LoadBehavior__")) {
            if (!Switch(loadedBehaviors_, self + " slot " + Field(entry, 1), true))
                Violation("the driver %s was given behaviour slot %s while it held one there", self.c_str(), Field(entry, 1).c_str());
        } else if (is("GameCore__InternalOpponent__ReleaseBehavior__")) {
            if (!Switch(loadedBehaviors_, self + " slot " + Field(entry, 1), false) && !Excused(failedLoads_))
                Violation("the driver %s released behaviour slot %s, which held none", self.c_str(), Field(entry, 1).c_str());
        } else if (is("GameCore__Vehicle__ForceCoast__") || is("GameCore__Vehicle__ForceStop__")) {
            const char* mode = is("GameCore__Vehicle__ForceStop__") ? "stop" : "coast";
            std::string& held = overrides_[self];
            if (held == mode) Violation("car %s was put under the %s override again without a release", self.c_str(), mode);
            held = mode;
        } else if (is("GameCore__Vehicle__ReleaseControlOverride__")) {
            if (overrides_[self].empty() && !Excused(failedOverrides_))
                Violation("car %s was released from a control override the module did not take", self.c_str());
            overrides_[self].clear();
        } else if (is("GameCore__Hud__EnableGadget__") && Field(entry, 2) != "0") {
            if (!Switch(shownGadgets_, self + " " + Field(entry, 1), true))
                Violation("HUD %s was asked to show gadget %s, which the module shows already", self.c_str(), Field(entry, 1).c_str());
        } else if (is("GameCore__Hud__EnableGadget__")) {
            const std::string gadget = self + " " + Field(entry, 1);
            const auto shown = shownGadgets_.find(gadget);
            // A hide after the module's own hide, with no show between (but the host's own).
            if (shown == shownGadgets_.end()) return;  // never shown by the module
            if (!shown->second && !SwitchedByHost("gadget " + gadget) && !Excused(failedShows_))
                Violation("HUD %s was asked to hide gadget %s, which the module hid already", self.c_str(), Field(entry, 1).c_str());
            shown->second = false;
        }
    }
    /// An engine call a fault failed: it never reached the engine, and the journal does not
    /// have it. A step gives back what it takes even when the engine call that takes it fails
    /// (it cannot tell how much of it the engine did): a release of a control override or of a
    /// behaviour slot that the journal never saw taken, or a hide of a gadget that the journal
    /// saw hidden last, is the give-back of a take that failed, once for each such take (the
    /// binding fails before it sees the arguments: of any car, driver or gadget, and a failed
    /// hide counts as a failed show).
    void FailedCall(const std::string& function) {
        if (function.find("__Vehicle__ForceStop__") != std::string::npos || function.find("__Vehicle__ForceCoast__") != std::string::npos) ++failedOverrides_;
        if (function.find("__InternalOpponent__LoadBehavior__") != std::string::npos) ++failedLoads_;
        if (function.find("__Hud__EnableGadget__") != std::string::npos) ++failedShows_;
        if (function.find("__InternalEvent__Dispose__") != std::string::npos) ++failedDisposes_;
    }
    static bool Excused(int& failedTakes) {
        if (failedTakes == 0) return false;
        --failedTakes;
        return true;
    }

    /// Sets the thing's state; whether it was the other state before.
    static bool Switch(std::map<std::string, bool>& states, const std::string& thing, bool on) {
        bool& state = states[thing];
        const bool was = state;
        state = on;
        return was != on;
    }
    /// The argument at the index (0: the object), as the journal writes it.
    static std::string Field(const gchost::JournalEntry& entry, size_t index) {
        size_t from = 0;
        for (size_t i = 0; i < index && from != std::string::npos; ++i) {
            from = entry.arguments.find(", ", from);
            if (from != std::string::npos) from += 2;
        }
        if (from == std::string::npos) return std::string();
        return entry.arguments.substr(from, entry.arguments.find(", ", from) - from);
    }
    DriverCalls driverCalls_;
    std::map<std::string, int> takes_;  // by driver: the events that took it
    std::vector<std::pair<const GameCore::EntrantInfo*, std::weak_ptr<GameCore::EntrantInfo>>> entrants_;  // counted so far
    std::map<std::string, bool> loadedBehaviors_, shownGadgets_;  // by driver and slot, HUD and gadget
    std::map<std::string, std::string> overrides_;                 // by car: "stop", "coast" or none
    int failedOverrides_ = 0, failedLoads_ = 0, failedShows_ = 0, failedDisposes_ = 0;  // takes a fault failed, not yet given back
    std::map<std::string, bool> switchedByHost_;                    // see NoteSwitch

    // ---- the other player's records, in the order they came ----
    struct Recorder : gamecore::Object {
        Checks* checks = nullptr;
        template <typename T>
        void On(const std::shared_ptr<T>& message) {
            const int64_t persona = message->get_PersonaId();
            if (persona <= kFirstRecordPersona || persona > checks->lastQueued_) return;  // not one of the host's queued records
            if (persona <= checks->lastDelivered_)
                Violation("the handler received record %lld (%s) after record %lld, which came later", static_cast<long long>(persona - kFirstRecordPersona),
                          message->FullTypeName(), static_cast<long long>(checks->lastDelivered_ - kFirstRecordPersona));
            checks->lastDelivered_ = persona;
        }
    };
    template <typename T>
    void Subscribe(uint32_t port) {
        GameCore::Messenger::Subscribe<T>(GameCore::MessageHandler<T>::template Bind<&Recorder::template On<T>>(recorder_->SharedAs<Recorder>()), port);
    }

    static constexpr int64_t kFirstRecordPersona = 7'000'000;
    std::shared_ptr<Recorder> recorder_;
    int64_t lastQueued_ = kFirstRecordPersona, lastDelivered_ = kFirstRecordPersona;
    std::map<std::string, EventCalls> events_;
    std::set<const gchost::HostVehicle*> placedPinned_, released_;
    std::vector<std::pair<const GameCore::Event*, std::weak_ptr<GameCore::Event>>> watched_;
    std::vector<std::pair<const gchost::HostInternalEvent*, void*>> lastEvents_;  // as WatchEvents last found them
    std::vector<std::pair<size_t, size_t>> hostWork_;     // journal entries of the host's own engine work
    std::vector<std::pair<size_t, std::string>> failedCalls_;  // calls a fault failed: the journal's length then, the function
    std::vector<std::pair<size_t, size_t>> hostAnswers_;  // answers handed over meanwhile
    size_t harvested_ = 0, responsesSeen_ = 0;
    uint64_t activitiesInFrame_ = 0, mostInAFrame_ = 0;
    std::string gameFlowRoot_ = "GameCore.Activities.Gameflow";
};

}  // namespace gcfuzz
