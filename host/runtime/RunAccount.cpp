#include "runtime/RunAccount.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "world/World.h"

namespace gchost {

namespace {

constexpr std::string_view kGameflowTransition = "CS: Stategraph Gameflow.StateGraph is transitioning from ";
constexpr std::string_view kStategraph = "CS: Stategraph ";
constexpr std::string_view kEventRuns = "CS: Running Event Id : ";
constexpr std::string_view kActivityFaulted = "CS: Faulted activity ";
constexpr std::string_view kFlowCompleted = "Workflow Instance Completed: ";
constexpr std::string_view kEventNamed = "CS: Event ";
constexpr std::string_view kAddingOpponent = "CS: Adding opponent ";
constexpr std::string_view kToEvent = " to event";
constexpr uint32_t kQueued = 0x8;  // a driver's status: queued for the coming event
/// The state of a graph whose entrant's name another entrant has: its lines are told of neither.
constexpr const char* kUntoldState = "a state its trace does not tell (another entrant has its name)";

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && std::char_traits<char>::compare(text.data(), start.data(), start.size()) == 0;
}

/// The whole number at the start of the text, and the text after it; nothing without one.
std::optional<int64_t> LeadingNumber(std::string_view& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

/// Seconds to the millisecond; null for a value that is not a finite number.
nlohmann::json Seconds(double seconds) {
    if (!std::isfinite(seconds)) return nullptr;
    return std::round(seconds * 1000.0) / 1000.0;
}

/// A best lap in seconds; null for none (a lap of 0 is no lap driven).
nlohmann::json Lap(double seconds) { return seconds == 0.0 ? nlohmann::json() : Seconds(seconds); }

nlohmann::json Reason(int64_t code) { return {{"finishReason", FinishReasonName(code)}, {"finishReasonCode", code}}; }

/// What this machine's copy of another player did when no peer was linked to drive it: its
/// results are not that player's; null for every other entrant.
nlohmann::json UnlinkedCopy(int64_t personaId, bool linked) {
    if (linked) return nullptr;
    for (const HostOpponent* driver : TheWorld().gameplay.opponents) {
        if (driver->personaId != personaId || driver->kind != OpponentKind::RemoteHuman) continue;
        // A driver's own stand-in car never moves; a car of the moving world moves by its drive or its speed.
        const HostVehicle* car = driver->car != 0 ? TheWorld().moving.vehicles.FindByWorldId(driver->car) : nullptr;
        if (car == nullptr || (!car->hasScript && car->speed == 0.0f)) return "no peer linked: this machine's copy stood still";
        return "no peer linked: this machine's copy drove car " + std::to_string(driver->car) + " as the scenario drives it";
    }
    return nullptr;
}

nlohmann::json PacketEntrant(const RecordData& line, bool linked) {
    nlohmann::json entrant = {{"name", Latin1ToUtf8(line.Text("PersonaName"))},
                              {"personaId", line.Int("PersonaId")},
                              {"local", line.Flag("IsLocal")},
                              {"rank", line.Int("Rank")},
                              {"time", Seconds(line.Real("EventDuration"))},
                              {"bestLap", line.Has("BestLapDuration") ? Lap(line.Real("BestLapDuration")) : nlohmann::json()}};
    entrant.update(Reason(line.Int("FinishReason")));
    if (nlohmann::json copy = UnlinkedCopy(line.Int("PersonaId"), linked); !copy.is_null()) entrant["copy"] = std::move(copy);
    return entrant;
}

/// The last final-results packet handed to a host callback, or null.
nlohmann::json LastResults(bool linked) {
    const std::vector<PacketResponse>& responses = TheWorld().packets.responses;
    for (auto response = responses.rbegin(); response != responses.rend(); ++response) {
        if (!IsFinalResults(response->PacketClass())) continue;
        const RecordData packet = *response->Packet();
        nlohmann::json entrants = nlohmann::json::array();
        for (const RecordData& line : packet.lines) entrants.push_back(PacketEntrant(line, linked));
        if (const RecordData* single = packet.Part("Entrant")) entrants.push_back(PacketEntrant(*single, linked));  // a pursuit's one entrant
        return {{"packet", packet.className}, {"entrants", entrants}};
    }
    return nullptr;
}

nlohmann::json Verdicts(const nlohmann::json& results) {
    // The players by name: those of the session, and as the results name them.
    std::map<int64_t, std::string> names;
    for (const RosterNotice& notice : TheWorld().gameplay.roster)
        if (notice.what == RosterNotice::What::Joined) names[notice.personaId] = Latin1ToUtf8(notice.name);
    if (results.is_object())
        for (const auto& entrant : results["entrants"]) names[entrant["personaId"].get<int64_t>()] = entrant["name"].get<std::string>();
    nlohmann::json verdicts = nlohmann::json::array();
    for (const ServerDocument& sent : TheWorld().server.sent) {
        const std::optional<ParsedVerdict> verdict = ReadVerdict(sent.xml);
        if (!verdict) continue;  // a notice
        nlohmann::json entrants = nlohmann::json::array();
        for (const ParsedEntrantResult& result : verdict->entrants) {
            const auto name = names.find(result.personaId);
            nlohmann::json entrant = {{"name", name != names.end() ? nlohmann::json(name->second) : nlohmann::json()},
                                      {"personaId", result.personaId},
                                      {"rank", result.ranking},
                                      {"time", Seconds(result.eventDurationInMilliseconds / 1000.0)},
                                      {"bestLap", Lap(result.bestLapDurationInMilliseconds / 1000.0)},
                                      {"topSpeed", result.topSpeed}};
            entrant.update(Reason(result.finishReason));
            entrants.push_back(std::move(entrant));
        }
        nlohmann::json item = {{"root", verdict->root},
                               {"eventSessionId", verdict->eventSessionId},
                               {"frame", sent.frame},
                               {"delivered", sent.delivered},
                               {"entrants", entrants}};
        item["rewards"] = verdict->hasAccolades ? nlohmann::json{{"rep", verdict->finalRep}, {"tokens", verdict->finalTokens}}
                                                : nlohmann::json();
        verdicts.push_back(std::move(item));
    }
    return verdicts;
}

std::string SecondsText(const nlohmann::json& seconds) {
    if (!seconds.is_number() || seconds.get<double>() == 0.0) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds.get<double>());
    return text;
}

void PrintEntrant(const nlohmann::json& entrant, std::ostream& out) {
    out << "  " << entrant["rank"].get<int64_t>() << " ";
    if (entrant["name"].is_string()) out << entrant["name"].get<std::string>();
    else out << "persona " << entrant["personaId"].get<int64_t>();
    if (entrant.value("local", false)) out << " (local)";
    if (entrant.contains("copy")) out << " (" << entrant["copy"].get<std::string>() << ")";
    out << ": " << entrant["finishReason"].get<std::string>() << ", time " << SecondsText(entrant["time"]) << ", best lap "
        << SecondsText(entrant["bestLap"]) << "\n";
}

/// This machine's drivers who raced in no event, and why (RunAccount).
nlohmann::json NotRaced(NameForm names) {
    const GameplayState& session = TheWorld().gameplay;
    nlohmann::json drivers = nlohmann::json::array();
    // Each cause below holds by what the roster noted, whatever became of the events: one that
    // faulted took its drivers as it began all the same.
    for (const RosterNotice& notice : session.roster) {
        if (notice.kind == OpponentKind::RemoteHuman || notice.what == RosterNotice::What::Left) continue;
        const bool refused = notice.what == RosterNotice::What::Refused;
        if (refused && notice.kind != OpponentKind::LocalArtificial) continue;  // a human the registry refused is told as it joins
        if (notice.raced || notice.leftSession) continue;  // a driver made to leave is none of the scenario's mistakes
        nlohmann::json driver = {{"name", Latin1ToUtf8(notice.name)},
                                 {"kind", KindName(notice.kind)},
                                 {"personaId", notice.personaId},
                                 {"joined", Seconds(notice.tick / 1000.0)}};
        if (refused) {
            driver["why"] = "refused";
            driver["reason"] = ModuleWords(notice.reason, names);
        } else if (notice.eventAfter && (notice.status & kQueued) == 0) {
            driver["why"] = "notQueued";
            driver["status"] = notice.status;
        } else if (notice.duringEvent) {
            driver["why"] = "joinedDuringEvent";
            driver["eventId"] = *notice.duringEvent;
        } else if (!notice.eventAfter && !notice.left && session.lastEventBegun) {  // still here, and no event began after its join
            driver["why"] = "joinedAfterLastEvent";
            driver["eventId"] = *session.lastEventBegun;
        } else {
            continue;
        }
        drivers.push_back(std::move(driver));
    }
    return drivers;
}

/// The script's actions that took no effect, in the script's order (RunAccount).
nlohmann::json ActionsWithoutEffect(NameForm names) {
    std::vector<GameplayState::ScriptMiss> misses = TheWorld().gameplay.scriptMisses;
    std::stable_sort(misses.begin(), misses.end(), [](const auto& a, const auto& b) { return a.action < b.action; });
    nlohmann::json actions = nlohmann::json::array();
    for (const GameplayState::ScriptMiss& miss : misses)
        actions.push_back({{"action", "script[" + std::to_string(miss.action) + "]"},
                           {"frame", miss.frame},
                           {"does", miss.does},  // as the file writes it
                           {"found", ModuleWords(miss.found, names)},  // the module's text, as the host tells it
                           {"cutShort", miss.cutShort}});
    return actions;
}

/// "script[5] at frame 1150 (event results): found no event running"
std::string WithoutEffectLine(const nlohmann::json& action) {
    return action["action"].get<std::string>() + " at frame " + std::to_string(action["frame"].get<int64_t>()) + " (" +
           action["does"].get<std::string>() + "): " + action["found"].get<std::string>();
}

/// "Viper (ai) raced in no event: it joined at 0.200 s, while event 1001 ran, ..."
std::string NotRacedLine(const nlohmann::json& driver) {
    std::string line = driver["name"].get<std::string>() + (driver["kind"] == "ai" ? " (ai)" : " (local)") + " raced in no event: ";
    char joined[32];
    std::snprintf(joined, sizeof joined, "%.3f s", driver["joined"].get<double>());
    const std::string why = driver["why"].get<std::string>();
    if (why == "refused") return line + "the registry refused it as it joined at " + joined + ": " + driver["reason"].get<std::string>();
    const std::string event = driver.contains("eventId") ? std::to_string(driver["eventId"].get<int64_t>()) : std::string("?");
    if (why == "joinedDuringEvent")
        return line + "it joined at " + joined + ", while event " + event + " ran, and an event takes its drivers as it begins";
    if (why == "joinedAfterLastEvent")
        return line + "it joined at " + joined + ", after event " + event + ", the last to begin, had begun, and no event began after it";
    char status[16];
    std::snprintf(status, sizeof status, "0x%x", driver["status"].get<uint32_t>());
    return line + "its status " + status + " lacks 0x8 (queued), and an event takes only the drivers queued";
}

/// How an event ended, for a person; `endedBy` is what ended the run.
std::string Outcome(const nlohmann::json& event, const std::string& endedBy) {
    const std::string outcome = event["outcome"].get<std::string>();
    // An event in which no entrant's graph ran: say so, and why, as the engine's answers tell it.
    const auto empty = [&] {
        if (event.value("entrantsRan", true)) return std::string();
        const int64_t asked = event.value("driversAsked", int64_t{0}), queued = event.value("driversQueued", int64_t{0});
        if (queued == 0 && asked != 0) return std::string(", with no entrant (an event takes only the drivers queued, status 0x8)");
        return (queued == 0 ? ", with no entrant: " : ", with no entrant's graph run: ") + NoGraphRanText(asked, queued, false);
    };
    const bool ran = event.value("ran", true);
    // A flow that ended while no one disposed its event: the event still holds the engine's
    // event (and the module refuses the next creation).
    const std::string kept = event.value("neverDisposed", false) ? ", never disposed" : "";
    if (outcome == "completed") return "completed" + kept + empty();
    if (outcome == "aborted") return "aborted by the script, then its flow completed" + kept + empty();
    if (outcome == "created") return "created, never run";
    if (outcome == "disposed") return ran ? "disposed before its flow completed" : "disposed before it ran";
    if (outcome == "faulted") return "ended by a fault" + kept + ": " + event["fault"].get<std::string>();  // its keys named already
    if (endedBy == "--frames") return "still running when --frames ended the run";
    if (endedBy == "scenario") return "still running when the scenario's frames ended the run";
    if (endedBy == "failure") return "still running when the run failed";
    return "still running when " + endedBy + " stopped the run";
}

}  // namespace

bool HasLoadingStep(std::string_view graph) {
    // A race's, a meeting place's and a team escape's entrant graphs; a pursuit's graph (and the
    // pursuit phase in a team escape's) starts without one.
    static constexpr std::string_view kLoading[] = {"OpponentNormal", "EntrantMeeting", "EntrantTeamEscape"};
    return std::find(std::begin(kLoading), std::end(kLoading), graph) != std::end(kLoading);
}

std::string FlowOfRecord(uint32_t eventKey) {
    constexpr uint32_t kFlowClass = 0x8b0aa26b;
    HostRecord* record = RecordTheModuleReads(eventKey);
    HostAttribute* flow = record != nullptr ? TheWorld().attributes.Lookup(*record, kFlowClass) : nullptr;
    if (flow == nullptr || flow->type != AttributeType::StringKey || flow->values.empty()) return {};
    return static_cast<const HostStringKey*>(flow->values.front())->text;
}

std::function<EventRuns::Identity(void* event)> EventAsker(const Module& module) {
    using Get = uint32_t (*)(void*);
    return [&module, id = Get{}, key = Get{}](void* event) mutable -> EventRuns::Identity {
        if (id == nullptr) {  // both or neither: a lookup that fails throws
            const Get asksId = module.Entry<Get>("GameCore.Event", "get_EventId()");
            key = module.Entry<Get>("GameCore.Event", "get_CollectionKey()");
            id = asksId;
        }
        const uint32_t eventId = id(event);
        return {eventId, FlowOfRecord(key(event))};
    };
}

EventRuns::EventRuns(bool tellsSession) : tellsSession_(tellsSession) {
    if (!tellsSession_) return;
    GameplayState& session = TheWorld().gameplay;
    session.eventAsked = [this](const HostInternalEvent& engineEvent) { Asked(&engineEvent); };
    session.eventReadied = [this](const HostInternalEvent& engineEvent, void* event) { Made(&engineEvent, event); };
    session.eventDisposed = [this](const HostInternalEvent& engineEvent) { Ended(&engineEvent); };
    graphLinesSeen_ = session.graphLinesTied;
}

EventRuns::~EventRuns() {
    if (!tellsSession_) return;
    GameplayState& session = TheWorld().gameplay;
    session.eventAsked = nullptr;
    session.eventReadied = nullptr;
    session.eventDisposed = nullptr;
}

const EventRuns::Run* EventRuns::RunningRun() const {
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run)
        if (run->outcome == "running") return &*run;
    return nullptr;
}

std::optional<int64_t> EventRuns::RunningId() const {
    const Run* running = RunningRun();
    return running != nullptr ? std::optional(running->eventId) : std::nullopt;
}

void EventRuns::Changed() {
    if (!tellsSession_) return;
    const Run* running = RunningRun();
    GameplayState& session = TheWorld().gameplay;
    session.runningEvent = running != nullptr ? std::optional(running->eventId) : std::nullopt;
    session.runningEventNumber = running != nullptr ? std::optional(running->number) : std::nullopt;
}

EventRuns::Run* EventRuns::Held(const void* event) { return const_cast<Run*>(std::as_const(*this).HeldRun(event)); }

const EventRuns::Run* EventRuns::HeldRun(const void* event) const {
    if (event == nullptr) return nullptr;
    const auto held = std::find_if(runs_.begin(), runs_.end(), [event](const Run& run) { return run.event == event; });
    return held == runs_.end() ? nullptr : &*held;
}

EventRuns::Run* EventRuns::Running(int64_t eventId) {
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run)
        if (run->event != nullptr && run->identified && run->eventId == eventId && run->outcome == "running") return &*run;
    return nullptr;
}

EventRuns::Run& EventRuns::Add() {
    // A run of many events keeps the first ones and the latest: the oldest of the latest
    // that the engine no longer holds goes (the first faulted event is remembered apart). One
    // the engine still holds stays, so a later one may go before it.
    if (runs_.size() >= kKeptRuns) {
        const auto oldest = std::find_if(runs_.begin() + kKeptRuns / 2, runs_.end(), [](const Run& run) {
            return run.event == nullptr && run.outcome != "asked" && run.outcome != "ended" && !run.creating;
        });
        if (oldest != runs_.end()) {
            const auto first = runs_.begin() + kKeptRuns / 2;
            const bool faultedBefore = std::any_of(runs_.begin(), first, [](const Run& run) { return run.outcome == "faulted"; });
            if (!faultedBefore && oldest->outcome == "faulted" && (!faultedLeftOut_ || oldest->number < faultedLeftOut_->number))
                faultedLeftOut_ = std::move(*oldest);
            runs_.erase(oldest);
            ++leftOut_;
        }
    }
    Run& run = runs_.emplace_back();
    run.number = added_++;
    run.byHost = run.creating = hostCreating_;
    return run;
}

void EventRuns::Identify(Run& run) {
    if (run.identified || run.event == nullptr || !identify_ || identifying_) return;
    void* const event = run.event;  // the run may move while the module answers
    identifying_ = true;
    Identity identity;
    try {
        identity = identify_(event);
    } catch (...) {
        identifying_ = false;
        throw;
    }
    identifying_ = false;
    if (Run* same = Held(event)) {
        same->identified = true;
        same->eventId = identity.eventId;
        same->flow = std::move(identity.flow);
    }
}

void EventRuns::Conclude() {
    for (Run& run : runs_) {
        run.createWords = false;
        if (run.outcome == "asked") {  // the module readied no event with the engine-side event it asked for
            run.outcome = "faulted";
            if (run.fault.empty()) run.fault = "could not be created: the module made no event of the engine-side event it asked for";
        } else if (run.outcome == "ended") {  // disposed once its flow ran, and its flow neither completed nor faulted
            run.outcome = "faulted";
            run.fault = !run.startFault.empty() ? run.startFault : "its flow came to no end of its own: the event was disposed with no completion told";
        }
    }
}

void EventRuns::Asked(const void* engineEvent) {
    if (atEnd_) return;
    askedInEventState_ = true;
    Conclude();
    Run& run = Add();
    run.outcome = "asked";
    run.engineEvent = engineEvent;
    run.createWords = true;
}

void EventRuns::Made(const void* engineEvent, void* event) {
    if (atEnd_) return;
    askedInEventState_ = true;
    // The creation that asked for the engine-side event readies it.
    const auto asked = std::find_if(runs_.rbegin(), runs_.rend(), [&](const Run& run) { return run.outcome == "asked" && run.engineEvent == engineEvent; });
    Run* run = nullptr;
    if (asked != runs_.rend()) {
        run = &*asked;  // Conclude moves no run
        run->outcome = "created";
        run->createWords = false;
        Conclude();
    } else {
        Conclude();
        run = &Add();
        run->engineEvent = engineEvent;
    }
    run->event = event;
    Changed();
}

void EventRuns::Ended(const void* engineEvent) {
    if (atEnd_) return;
    // The engine-side event holds one event at a time: the one readied with it first.
    const auto held = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) { return run.event != nullptr && run.engineEvent == engineEvent; });
    if (held == runs_.end()) return;
    Run& run = *held;
    run.event = nullptr;
    if (run.outcome == "created" && run.byHost) {
        run.outcome = "disposed";  // the script's, let go of before it ran
    } else if (run.outcome == "created") {
        // The game flow's step runs each event it makes: one disposed before it ran was let go of
        // as its creation failed (the module's words of why come next).
        run.outcome = "faulted";
        run.fault = "could not be created: the module disposed the event it made before its step ran it";
        run.createWords = true;
    } else if (run.outcome == "running") {
        run.outcome = run.disposedRunning ? "disposed" : "ended";  // its flow's completion, if it completed, is traced next
    }
    Changed();
}

void EventRuns::AtEnd() {
    if (atEnd_) return;
    Conclude();
    CountQuestions();
    for (Run& run : runs_) run.neverDisposed = run.event != nullptr;
    atEnd_ = true;
}

void EventRuns::CountQuestions() {
    if (!tellsSession_) return;
    const GameplayState& session = TheWorld().gameplay;
    for (Run& run : runs_)
        if (run.counting) {
            run.counting = false;
            run.driversAsked = session.queuedAsked - run.askedBefore;
            run.driversQueued = session.queuedAnswered - run.queuedBefore;
        }
}

void EventRuns::GameflowEntered(std::string_view state) {
    if (atEnd_) return;
    if (state == "event") {
        gameflowInEvent_ = true;
        askedInEventState_ = false;
        refusedWords_.reset();
        return;
    }
    if (!gameflowInEvent_) return;
    gameflowInEvent_ = false;
    if (askedInEventState_) return;
    // The game flow's step asked the engine for no event while the game flow was in its event
    // state: the event it was to make could not be created, refused before any engine call
    // (another event still held the engine's event), in the module's words when it traced them.
    Conclude();
    Run& run = Add();
    run.outcome = "faulted";
    if (refusedWords_) {
        run.eventId = refusedWords_->first;
        run.namedByKey = true;  // traced with the key it was to be made from
        run.fault = std::move(refusedWords_->second);
    } else {
        run.fault = "could not be created: the game flow's step asked the engine for no event";
    }
    refusedWords_.reset();
    Changed();
}

void EventRuns::Begins(Run& run) {
    CountQuestions();  // those before were the event begun before it
    if (tellsSession_) {
        run.counting = true;
        run.askedBefore = TheWorld().gameplay.queuedAsked;
        run.queuedBefore = TheWorld().gameplay.queuedAnswered;
    }
    run.ran = true;
    run.outcome = "running";
    const int64_t id = run.eventId;
    const bool byGameflow = !run.byHost;
    Changed();
    // Whoever runs it, the game flow's step or the script, it begins as an event of the session.
    if (tellsSession_) TheWorld().gameplay.EventBegins(id, byGameflow);
}

void EventRuns::CreatedByHost(void* event, uint32_t eventKey, const std::optional<std::string>& failure) {
    hostCreating_ = false;
    if (event == nullptr) {
        // The module refused the creation, whatever it asked the engine for: the event of that
        // record could not be created. What the call asked for is that event (one at most).
        const auto asked = std::find_if(runs_.begin(), runs_.end(), [](const Run& run) { return run.creating; });
        Run* run = nullptr;
        if (asked != runs_.end()) {
            run = &*asked;
        } else {
            Conclude();
            run = &Add();  // refused before any engine call
        }
        run->creating = false;
        run->byHost = true;
        run->createWords = false;
        run->outcome = "faulted";
        run->eventId = eventKey;
        run->namedByKey = true;
        run->fault = "could not be created: " + failure.value_or("the module made no event of it");
        Changed();
        return;
    }
    for (Run& run : runs_) run.creating = false;
    Run* run = Held(event);
    if (run == nullptr) return;
    run->byHost = true;
    Identify(*run);
}

void EventRuns::RanByHost(void* event) {
    Run* run = Held(event);
    if (run == nullptr || run->ran || run->outcome != "created") return;
    Identify(*run);
    if ((run = Held(event)) != nullptr) Begins(*run);
}

void EventRuns::AbortedByHost(void* event) {
    if (Run* run = Held(event); run != nullptr && run->outcome == "running") run->aborted = true;
}

namespace {
/// A fault as the module describes it: "System.InvalidOperationException: …", or "unknown error".
bool FaultText(std::string_view text) {
    if (text == "unknown error") return true;
    const size_t colon = text.find(": ");
    if (!text.starts_with("System.") || colon == std::string_view::npos) return false;
    const std::string_view type = text.substr(0, colon);
    return type.ends_with("Exception") && type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.") == std::string_view::npos;
}

/// The whole number the text is, digits only; nothing for any other text.
std::optional<int64_t> WholeNumber(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return LeadingNumber(text);
}
}  // namespace

void EventRuns::Note(std::string_view line) {
    if (atEnd_ || line.empty()) return;
    // An entrant's graph traced a state of its own: as the session ties its lines to the
    // entrants by name, or else by the line's form ("CS: Stategraph <graph>: …").
    bool graphLine = false;
    if (tellsSession_) {
        const int64_t tied = TheWorld().gameplay.graphLinesTied;
        graphLine = tied != graphLinesSeen_;
        graphLinesSeen_ = tied;
    } else {
        graphLine = StartsWith(line, kStategraph) && line.find(": ", kStategraph.size()) < line.find(' ', kStategraph.size());
    }
    // Of the event running (one at a time), whatever was told after it began (an event of the
    // game flow that could not be created beside it).
    if (graphLine)
        if (const auto running = std::find_if(runs_.rbegin(), runs_.rend(), [](const Run& run) { return run.outcome == "running"; });
            running != runs_.rend())
            running->entrantsRan = true;
    // Every line taken here starts with "CS: " or is a flow's completion: the first
    // characters set the others aside, and the one after "CS: " picks the only form the
    // line can have. Each is read whole, of an event the engine holds.
    if (line.front() == kFlowCompleted.front()) {
        if (!StartsWith(line, kFlowCompleted)) return;
        // The flow of the event whose engine-side event was disposed as its flow ended (the game
        // flow's step disposes its event as the flow completes, before this line), else of an
        // event still held and running (the script's).
        const std::string_view flow = line.substr(kFlowCompleted.size());
        const auto ended = std::find_if(runs_.rbegin(), runs_.rend(), [&](const Run& run) { return run.outcome == "ended" && run.flow == flow; });
        const auto held = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) {
            return run.event != nullptr && run.outcome == "running" && !run.flow.empty() && run.flow == flow;
        });
        if (ended != runs_.rend()) FlowDone(*ended);
        else if (held != runs_.end()) FlowDone(*held);
        Changed();
        return;
    }
    constexpr std::string_view kCs = "CS: ";
    if (line.size() <= kCs.size() || !StartsWith(line, kCs)) return;
    switch (line[kCs.size()]) {
    case 'R':  // "CS: Running Event Id : N": the game flow's step runs the event it has just made
        if (StartsWith(line, kEventRuns) && !runs_.empty()) {
            const auto id = WholeNumber(line.substr(kEventRuns.size()));
            Identify(runs_.back());  // the event is made whole: the step traces this line once its creation has returned
            Run& run = runs_.back();
            if (id && run.event != nullptr && run.identified && !run.byHost && run.outcome == "created" && run.eventId == *id) Begins(run);
        }
        return;
    case 'E':  // "CS: Event N …"
        if (StartsWith(line, kEventNamed)) {
            std::string_view rest = line.substr(kEventNamed.size());
            const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
            const auto id = WholeNumber(rest.substr(0, digits));
            if (!id) return;
            rest.remove_prefix(digits);
            if (rest == " ends: it was disposed") {
                if (Run* run = Running(*id)) run->disposedRunning = true;
                return;
            }
            if (rest == " ends: its flow faulted") {
                if (Run* run = Running(*id)) {
                    run->outcome = "faulted";
                    run->fault = lastFault_.empty() ? "its flow faulted" : lastFault_;
                    lastFault_.clear();
                    Changed();
                }
                return;
            }
            // A fault's words: of the event whose start is failing (the step runs it, and it is
            // still held), or of the creation that failed last, while its words may still come.
            constexpr std::string_view kNotStarted = " could not be started: ", kNotCreated = " could not be created: ";
            if (StartsWith(rest, kNotStarted) && FaultText(rest.substr(kNotStarted.size()))) {
                if (Run* run = Running(*id)) run->startFault = rest.substr(1);
            } else if (StartsWith(rest, kNotCreated) && FaultText(rest.substr(kNotCreated.size())) && gameflowInEvent_ && !askedInEventState_) {
                // Of the game flow's step, which has asked the engine for no event yet: told if
                // the game flow leaves its event state so.
                if (!refusedWords_) refusedWords_.emplace(*id, std::string(rest.substr(1)));
            } else if (StartsWith(rest, kNotCreated) && FaultText(rest.substr(kNotCreated.size())) && !runs_.empty() && runs_.back().createWords) {
                Run& run = runs_.back();
                run.eventId = *id;
                run.namedByKey = true;  // traced with the key it was to be made from
                run.fault = rest.substr(1);
                run.createWords = false;
            }
        }
        return;
    case 'F':  // "CS: Faulted activity <activity>: <fault>"
        if (StartsWith(line, kActivityFaulted)) lastFault_ = line.substr(kActivityFaulted.size());
        return;
    case 'A':  // "CS: Adding opponent <name> to event"
        if (tellsSession_ && StartsWith(line, kAddingOpponent) && EndsWith(line, kToEvent) &&
            line.size() >= kAddingOpponent.size() + kToEvent.size())
            TheWorld().gameplay.EnteredEvent(line.substr(kAddingOpponent.size(), line.size() - kAddingOpponent.size() - kToEvent.size()));
        return;
    default:
        return;
    }
}

const EventRuns::Run* EventRuns::FaultLeftOut() const {
    const Run* first = FirstFaulted();
    return faultedLeftOut_ && first == &*faultedLeftOut_ ? first : nullptr;
}

const EventRuns::Run* EventRuns::FirstFaulted() const {
    // The events kept are in the order they came; the one left out may have come before or
    // after the first of them.
    const auto kept = std::find_if(runs_.begin(), runs_.end(), [](const Run& run) { return run.outcome == "faulted"; });
    if (faultedLeftOut_ && (kept == runs_.end() || faultedLeftOut_->number < kept->number)) return &*faultedLeftOut_;
    return kept == runs_.end() ? nullptr : &*kept;
}

bool GameflowStates::Note(std::string_view line) {
    // Only an entrant's loading and a state graph's lines count: the first character sets
    // every other line aside.
    constexpr std::string_view kEntrant = "Entrant ", kLoaded = " is loaded.";
    if (line.empty()) return false;
    if (line.front() == kEntrant.front()) {
        if (tellsSession_ && StartsWith(line, kEntrant) && EndsWith(line, kLoaded) && line.size() > kEntrant.size() + kLoaded.size())
            TheWorld().gameplay.EntrantLoaded(line.substr(kEntrant.size(), line.size() - kEntrant.size() - kLoaded.size()));
        return false;
    }
    if (!StartsWith(line, kStategraph)) return false;
    if (tellsSession_) TheWorld().gameplay.NoteGraphLine(line.substr(kStategraph.size()));
    if (!StartsWith(line, kGameflowTransition)) return false;
    // The whole line: "from <state> to <state>", each state one word, from the state the game
    // flow entered last (a driver's name always has words of the module's own after it, so no
    // line that carries one reads so).
    line.remove_prefix(kGameflowTransition.size());
    const size_t to = line.find(" to ");
    if (to == std::string_view::npos) return false;
    const std::string_view from = line.substr(0, to), into = line.substr(to + 4);
    const auto word = [](std::string_view text) { return !text.empty() && text.find(' ') == std::string_view::npos; };
    if (!word(from) || !word(into) || (current_ && *current_ != from)) return false;
    current_ = std::string(into);
    if (states_.empty() || states_.back() != from) states_.emplace_back(from);
    states_.emplace_back(into);
    if (tellsSession_) TheWorld().gameplay.gameflowState = states_.back();
    // The entrants told are those of the event begun last (EventRuns), whatever the game flow
    // enters: one whose step makes no event leaves them to the event before.
    if (states_.back() == "event" && tellsSession_) ++TheWorld().gameplay.eventStatesEntered;
    // A run of many events keeps the first states and the latest ones, with "..." between.
    if (states_.size() > 2 * kKeptStates) {
        states_.erase(states_.begin() + kKeptStates / 2, states_.end() - (kKeptStates - kKeptStates / 2 - 1));
        states_.insert(states_.begin() + kKeptStates / 2, "...");
    }
    return true;
}

std::string EventLabel(const EventRuns::Run& run, NameForm form) {
    if (run.namedByKey && run.eventId >= 0 && run.eventId <= UINT32_MAX) return KeyText(static_cast<uint32_t>(run.eventId), form);
    return std::to_string(run.eventId);
}

namespace {
const std::map<int64_t, const char*>& FinishReasonNames() {
    static const std::map<int64_t, const char*> kNames = {
        {0x0, "kReason_Unknown"},          {0x2, "kReason_Completed"},        {0x6, "kReason_CrossedFinish"},
        {0xa, "kReason_DidNotFinish"},     {0x1a, "kReason_KnockedOut"},      {0x2a, "kReason_Totalled"},
        {0x4a, "kReason_EngineBlown"},     {0x8a, "kReason_Busted"},          {0x102, "kReason_Evaded"},
        {0x202, "kReason_ChallengeCompleted"}, {0x40a, "kReason_Disconnected"}, {0x80a, "kReason_FalseStart"},
        {0x100a, "kReason_Aborted"},       {0x200a, "kReason_TimedOut"},      {0x4002, "kReason_TimeLimitExpired"},
        {0x800a, "kReason_PauseDetected"},
    };
    return kNames;
}
}  // namespace

std::vector<int64_t> FinishReasons() {
    std::vector<int64_t> values;
    for (const auto& [value, name] : FinishReasonNames()) values.push_back(value);
    return values;
}

std::string FinishReasonName(int64_t reason) {
    const auto name = FinishReasonNames().find(reason);
    if (name != FinishReasonNames().end()) return name->second;
    std::ostringstream text;
    text << "0x" << std::hex << reason;
    return text.str();
}

std::vector<WaitingGraph> WaitingGraphs() {
    const GameplayState& session = TheWorld().gameplay;
    std::vector<WaitingGraph> waiting;
    // A graph waits while its event runs: one whose event has ended (completed, disposed, its
    // flow faulted) waits for nothing, whatever state it was in.
    if (!session.runningEvent) return waiting;
    for (const EntrantGraph& graph : session.graphs) {
        const bool loads = HasLoadingStep(graph.graph);
        for (const EventEntrant& entrant : session.entrants) {
            if (entrant.name != graph.name || (graph.driver != nullptr && graph.driver != entrant.driver)) continue;
            if (graph.driver != nullptr ? graph.complete : entrant.CleanedUp()) continue;
            waiting.push_back({graph.graph, graph.name, graph.driver != nullptr ? std::optional(graph.state) : std::nullopt,
                               loads ? std::optional(entrant.loaded) : std::nullopt});
        }
    }
    return waiting;
}

std::string WaitingText(const WaitingGraph& graph) {
    return graph.graph + ": " + graph.entrant + " in " + (graph.state ? *graph.state : kUntoldState) + (graph.loaded == false ? " (not loaded)" : "");
}

namespace {
/// An event as the account lists it.
nlohmann::json EventItem(const EventRuns::Run& run, NameForm names) {
    return {{"eventId", run.eventId},
            {"flow", run.flow.empty() ? nlohmann::json() : nlohmann::json(Latin1ToUtf8(run.flow))},
            {"outcome", run.outcome},
            {"ran", run.ran},
            {"fault", run.outcome == "faulted" ? nlohmann::json(ModuleWords(run.fault, names)) : nlohmann::json()},
            {"entrantsRan", run.entrantsRan},
            {"driversAsked", run.driversAsked},
            {"driversQueued", run.driversQueued},
            {"neverDisposed", run.neverDisposed},
            {"record", run.namedByKey ? nlohmann::json(EventLabel(run, names)) : nlohmann::json()}};
}
}  // namespace

std::string NoGraphRanText(int64_t driversAsked, int64_t driversQueued, bool running) {
    if (driversAsked == 0) return running ? "it had asked no driver whether it was queued when the run ended" : "it asked no driver whether it was queued";
    if (driversQueued == 0) return "no driver it asked was queued (an event takes only the drivers queued, status 0x8)";
    const std::string took = "it took " + std::to_string(driversQueued) + " queued driver" + (driversQueued == 1 ? "" : "s");
    return took + (running ? ", and none of their graphs had begun when the run ended" : ", and its flow ended before any of their graphs began");
}

nlohmann::json RunAccount(const GameflowStates& gameflow, const EventRuns& events, const std::string& endedBy, bool linked, NameForm names) {
    nlohmann::json results = LastResults(linked);
    nlohmann::json verdicts = Verdicts(results);
    nlohmann::json runs = nlohmann::json::array();
    for (const EventRuns::Run& run : events.Runs()) runs.push_back(EventItem(run, names));
    nlohmann::json account = {{"gameflowStates", gameflow.States()}, {"events", std::move(runs)}, {"endedBy", endedBy},
                              {"results", results}, {"verdicts", std::move(verdicts)}};
    nlohmann::json lost = nlohmann::json::array();
    for (const LostPeer& peer : TheWorld().net.lostPeers) {
        nlohmann::json players = nlohmann::json::array();
        for (const std::string& name : peer.players) players.push_back(Latin1ToUtf8(name));
        lost.push_back({{"port", peer.port},
                        {"afterFrame", peer.afterFrame},
                        {"time", Seconds(peer.tick / 1000.0)},
                        {"reason", peer.reason},
                        {"players", players}});
    }
    account["lostPeers"] = std::move(lost);
    account["notRaced"] = NotRaced(names);
    account["actionsWithoutEffect"] = ActionsWithoutEffect(names);
    if (events.LeftOut() != 0) account["eventsLeftOut"] = events.LeftOut();
    if (const EventRuns::Run* fault = events.FaultLeftOut()) account["faultLeftOut"] = EventItem(*fault, names);
    if (results.is_null()) {
        nlohmann::json stalled = nlohmann::json::array();
        for (const WaitingGraph& graph : WaitingGraphs())
            stalled.push_back({{"graph", Latin1ToUtf8(graph.graph)},
                               {"entrant", Latin1ToUtf8(graph.entrant)},
                               {"state", graph.state ? nlohmann::json(Latin1ToUtf8(*graph.state)) : nlohmann::json()},
                               {"loaded", graph.loaded ? nlohmann::json(*graph.loaded) : nlohmann::json()}});
        account["stalled"] = std::move(stalled);
    }
    return account;
}

void PrintRunAccount(const nlohmann::json& account, std::ostream& out) {
    if (!account.is_object()) return;
    out << "Game flow:";
    if (account["gameflowStates"].empty()) out << " no change of state";
    bool first = true;
    for (const auto& state : account["gameflowStates"]) {
        out << (first ? " " : " -> ") << state.get<std::string>();
        first = false;
    }
    out << "\n";
    const auto printEvent = [&](const nlohmann::json& event) {
        if (event.value("record", nlohmann::json()).is_string()) out << "Event " << event["record"].get<std::string>();
        else out << "Event " << event["eventId"].get<int64_t>();
        if (event["flow"].is_string()) out << " (" << event["flow"].get<std::string>() << ")";
        out << ": " << Outcome(event, account["endedBy"].get<std::string>()) << "\n";
    };
    size_t shown = 0;
    for (const auto& event : account["events"]) {
        if (shown++ == EventRuns::kKeptRuns / 2 && account.contains("eventsLeftOut")) {
            out << "... " << account["eventsLeftOut"].get<size_t>() << " events left out";
            if (account.contains("faultLeftOut")) {
                out << "; among them ";
                printEvent(account["faultLeftOut"]);
            } else {
                out << "\n";
            }
        }
        printEvent(event);
    }
    if (account.contains("notRaced"))
        for (const auto& driver : account["notRaced"]) out << NotRacedLine(driver) << "\n";
    if (account.contains("actionsWithoutEffect"))
        for (const auto& action : account["actionsWithoutEffect"]) out << WithoutEffectLine(action) << "\n";
    const nlohmann::json& results = account["results"];
    if (results.is_object()) {
        out << "Final results (" << results["packet"].get<std::string>() << "):\n";
        for (const auto& entrant : results["entrants"]) PrintEntrant(entrant, out);
    } else {
        out << "Final results: none received\n";
    }
    if (account.contains("stalled"))
        for (const auto& entrant : account["stalled"])
            out << "  " << entrant["graph"].get<std::string>() << ": " << entrant["entrant"].get<std::string>() << " is still in "
                << (entrant["state"].is_string() ? entrant["state"].get<std::string>() : kUntoldState)
                << (entrant.value("loaded", nlohmann::json()) == false ? ", not loaded" : "") << "\n";
    if (account["verdicts"].empty()) out << "Verdict: none\n";
    for (const auto& verdict : account["verdicts"]) {
        out << "Verdict " << verdict["root"].get<std::string>() << " for session " << verdict["eventSessionId"].get<int64_t>()
            << " at frame " << verdict["frame"].get<int64_t>() << (verdict["delivered"].get<bool>() ? "" : " (not delivered)");
        if (verdict["rewards"].is_object())
            out << ": " << verdict["rewards"]["rep"].get<int64_t>() << " rep, " << verdict["rewards"]["tokens"].get<int64_t>() << " tokens";
        out << "\n";
        for (const auto& entrant : verdict["entrants"]) PrintEntrant(entrant, out);
    }
    if (account.contains("lostPeers"))
        for (const auto& peer : account["lostPeers"]) {
            const std::string reason = peer.value("reason", "");
            if (reason == "thisHostLeft") {
                out << "Left: this host, after frame " << peer["afterFrame"].get<int64_t>() << " (" << SecondsText(peer["time"])
                    << "), before 127.0.0.1:" << peer["port"].get<int>() << " was done; it plays on without this host\n";
                continue;
            }
            out << "Peer lost: 127.0.0.1:" << peer["port"].get<int>() << " after frame " << peer["afterFrame"].get<int64_t>() << " ("
                << SecondsText(peer["time"]) << ")"
                << (reason == "silent"      ? ", no progress in time"
                    : reason == "left"      ? ", left before its player's event ended"
                    : reason == "restarted" ? ", started a new run"
                    : reason == "gaveUp"    ? ", gave this host up"
                                            : "");
            bool first = true;
            for (const auto& player : peer["players"]) {
                out << (first ? ": " : ", ") << player.get<std::string>();
                first = false;
            }
            out << (first ? ": none of its players was in the session\n" : " disconnected\n");
        }
}

std::vector<std::string> ScenarioMistakes(const nlohmann::json& account) {
    std::vector<std::string> lines;
    // An action the run ended before counts when the scenario's own frames ended it and no
    // event still runs: a run cut short by --frames or a stop is no mistake of the scenario,
    // and an event still running tells its own story.
    const auto& events = account["events"];
    const bool running = std::any_of(events.begin(), events.end(), [](const nlohmann::json& event) { return event["outcome"] == "running"; });
    const bool cutShortCounts = account["endedBy"] == "scenario" && !running;
    if (account.contains("notRaced"))
        for (const auto& driver : account["notRaced"]) lines.push_back(NotRacedLine(driver));
    if (account.contains("actionsWithoutEffect"))
        for (const auto& action : account["actionsWithoutEffect"])
            if (!action["cutShort"].get<bool>() || cutShortCounts) lines.push_back(WithoutEffectLine(action));
    return lines;
}

}  // namespace gchost
