#include "scenario/ScenarioScript.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "runtime/RunAccount.h"
#include "runtime/Runtime.h"
#include "scenario/ScenarioFields.h"
#include "scenario/ScenarioHud.h"
#include "scenario/ScenarioOpponents.h"
#include "world/World.h"

namespace gchost {

namespace {

/// The engine calls an action can make: the key naming the call, and each verb with the
/// values it needs.
struct EngineCall {
    const char* name;
    ActionKind kind;
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> verbs;
};

const std::vector<EngineCall>& EngineCalls() {
    static const std::vector<EngineCall> calls = {
        {"event", ActionKind::Event,
         {{"create", {"eventKey", "eventSessionId", "connection"}}, {"run", {}}, {"dispose", {}}, {"addLaps", {"laps"}},
          {"paused", {}}, {"abort", {}}, {"setFinishReason", {"persona", "reason"}},
          {"standings", {}}, {"results", {}}, {"accolades", {}}, {"timingOut", {}}}},
        {"catalogue", ActionKind::Catalogue, {{"refresh", {}}, {"activate", {"eventId"}}, {"deactivate", {"eventId"}}}},
        {"objective", ActionKind::Objective, {{"announce", {"persona", "announcementId", "amount"}}}},
        {"pursuit", ActionKind::Pursuit, {{"engage", {}}, {"cooldown", {}}, {"evade", {}}, {"bust", {}}, {"heat", {"heat"}}}},
    };
    return calls;
}

/// The verbs of the script's actions: the key that names what an action does.
constexpr const char* kVerbs[] = {"post", "synchronize", "event", "catalogue", "objective", "pursuit", "join", "leave", "flasher", "track", "untrack"};

/// Every verb, as an error lists them: "\"post\", ... or \"untrack\"".
std::string EveryVerb() {
    std::string list;
    const size_t count = std::size(kVerbs);
    for (size_t i = 0; i < count; ++i) list += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + "\"" + kVerbs[i] + "\"";
    return list;
}

/// The keys of a message action.
const std::vector<std::string_view>& MessageKeys() {
    static const std::vector<std::string_view> keys = {"frame", "post", "synchronize", "persona", "respawnPoint",
                                                       "port", "eventKey", "eventSessionId", "connection", "instigator"};
    return keys;
}

/// Every key an action of any kind takes, the verbs first: what an action that names no verb
/// may have meant by a key it does not know.
std::vector<std::string_view> EveryActionKey() {
    std::vector<std::string_view> keys(std::begin(kVerbs), std::end(kVerbs));
    const auto add = [&](std::string_view key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (std::string_view key : MessageKeys()) add(key);
    for (const EngineCall& call : EngineCalls())
        for (const auto& [verb, values] : call.verbs)
            for (std::string_view value : values) add(value);
    for (std::string_view key : OpponentActionKeys()) add(key);
    for (std::string_view key : HudActionKeys()) add(key);
    return keys;
}

/// An event session id: any but 0, which the linked hosts' announcements use for "no event".
int64_t SessionId(const nlohmann::json& value, const std::string& place) {
    const auto session = scenario::IntegerOf<int64_t>(value, place);
    if (session == 0) scenario::Fail(place, "session 0 is no event session (it stands for \"no event\"): give the event a session id other than 0");
    return session;
}

/// An engine call: the verb, then exactly the values it needs.
ScriptAction ReadEngineCall(const nlohmann::json& item, const std::string& where, const EngineCall& call) {
    using namespace scenario;
    ScriptAction action;
    action.kind = call.kind;
    const std::string at = where + "." + call.name;
    action.verb = Text(item[call.name], at);
    auto verb = std::find_if(call.verbs.begin(), call.verbs.end(), [&](const auto& v) { return v.first == action.verb; });
    if (verb == call.verbs.end()) {
        std::string verbs;
        for (const auto& v : call.verbs) {
            if (!verbs.empty()) verbs += ", ";
            verbs += v.first;
        }
        Fail(at, "unknown verb " + Shown(item[call.name]) + " (" + verbs + ")");
    }
    std::vector<std::string_view> known = {"frame", call.name};
    known.insert(known.end(), verb->second.begin(), verb->second.end());
    const Fields fields(item, where, known);
    action.frame = FrameNumber(fields.Need("frame"), fields.Where("frame"));
    for (std::string_view name : verb->second) {
        const nlohmann::json& value = fields.Need(name);
        const std::string place = fields.Where(name);
        if (name == "eventKey" || name == "eventId" || name == "announcementId") action.key = Key(value, place);
        else if (name == "eventSessionId") action.eventSessionId = SessionId(value, place);
        else if (name == "persona") action.persona = Integer(value, kPersonaMin, kPersonaMax, place);
        else if (name == "connection") action.connection = IntegerOf<int32_t>(value, place);
        else if (name == "heat") action.heat = Single(value, place);
        else action.amount = IntegerOf<int32_t>(value, place);  // laps, reason, amount
    }
    return action;
}

ScriptAction ReadAction(const nlohmann::json& item, const std::string& where) {
    using namespace scenario;
    if (!item.is_object()) Fail(where, "expected an object, not " + Shown(item));
    ScriptAction action;
    // A join, a leave and a HUD action: their own readers check the keys, "frame" among them.
    if (IsOpponentAction(item)) action.opponent = ReadOpponentAction(item, where);
    else if (IsHudAction(item)) action.hud = ReadHudAction(item, where);
    if (action.opponent || action.hud) {
        auto frame = item.find("frame");
        if (frame == item.end()) Fail(where, "\"frame\" is required");
        action.frame = FrameNumber(*frame, where + ".frame");
        return action;
    }
    const EngineCall* call = nullptr;
    for (const EngineCall& candidate : EngineCalls()) {
        if (!item.contains(candidate.name)) continue;
        if (call != nullptr || item.contains("post") || item.contains("synchronize")) Fail(where, "an action does one thing");
        call = &candidate;
    }
    if (call != nullptr) return ReadEngineCall(item, where, *call);

    // The message action's reader takes an action that names no verb it knows; a key it does not
    // know there is told with the nearest key of any action, a misspelt verb with its verb.
    const bool namesVerb = item.contains("post") || item.contains("synchronize");
    const Fields fields(item, where, namesVerb ? MessageKeys() : EveryActionKey());
    action.frame = FrameNumber(fields.Need("frame"), fields.Where("frame"));
    const bool post = fields.Find("post") != nullptr;
    action.synchronize = fields.Find("synchronize") != nullptr;
    if (post == action.synchronize)
        Fail(where, "an action has one of " + EveryVerb());
    const char* verb = post ? "post" : "synchronize";
    action.message = Text(fields.Need(verb), fields.Where(verb));
    if (action.message.empty()) Fail(fields.Where(verb), "the message is named by its full class name");
    if (const nlohmann::json* eventKey = fields.Find("eventKey")) {
        // The enter-event message: the session id, the event's key and the connection kind.
        action.enterEvent = true;
        action.key = Key(*eventKey, fields.Where("eventKey"));
        action.eventSessionId = SessionId(fields.Need("eventSessionId"), fields.Where("eventSessionId"));
        action.connection = IntegerOf<int32_t>(fields.Need("connection"), fields.Where("connection"));
    }
    if (const nlohmann::json* instigator = fields.Find("instigator")) {
        // The pursuit request: its PursuitInstigator bits, and nothing else.
        if (action.enterEvent || fields.Find("persona")) Fail(fields.Where("instigator"), "a pursuit request takes its instigator alone");
        action.instigator = IntegerOf<int32_t>(*instigator, fields.Where("instigator"));
    }
    if (fields.Find("respawnPoint") && !fields.Find("persona")) Fail(where, "a respawn point needs a persona");
    if (const nlohmann::json* persona = fields.Find("persona")) action.arguments.push_back(Integer(*persona, kPersonaMin, kPersonaMax, fields.Where("persona")));
    int64_t respawnPoint = 0;
    if (fields.Read("respawnPoint", respawnPoint)) action.arguments.push_back(respawnPoint);
    uint32_t port = 0;
    if (fields.Read("port", port)) action.port = port;
    return action;
}

/// Whether an action enters an event (its message) or creates one.
bool Enters(const ScriptAction& action) { return action.enterEvent || (action.kind == ActionKind::Event && action.verb == "create"); }

/// The action as the script writes it, its verb and the verb's value ("pursuit evade",
/// "leave 4294967302"), for the account.
std::string Does(const nlohmann::json& item) {
    for (const char* verb : kVerbs)
        if (const auto value = item.find(verb); value != item.end())
            return std::string(verb) + " " + (value->is_string() ? value->get<std::string>() : value->dump());
    return {};
}

constexpr const char* kResume = "GameCore.Messages.OnResumePostrace";

/// Runs the actions on their frames, and settles each: it took the effect it is there for, or
/// the session's record of the script (GameplayState::scriptMisses) says what it found
/// instead, or that the run ended before it could. Most actions are settled as they run, an
/// enter-event message once an engine update has handled it, and every action the run never
/// reached at its end. An action that missed in an event still running at the end was cut
/// short with that event (that very event: another under its id is not it): what the event
/// waits for is the story.
class ScriptDriver final : public FrameDriver {
public:
    explicit ScriptDriver(std::vector<ScriptAction> actions) : actions_(std::move(actions)), settled_(actions_.size(), false) {}

    void Frame(HostContext& context, int64_t frame, double) override {
        Module* module = context.module;
        if (module == nullptr) throw std::runtime_error("the script needs the module");
        events_ = context.events;
        CheckEnterEvents(frame);
        CheckPursuits(frame);
        lastFrame_ = frame;
        ++framesRun_;
        for (size_t index = 0; index < actions_.size(); ++index) {
            const ScriptAction& action = actions_[index];
            if (action.frame != frame) continue;
            ++run_;
            std::string found;
            answered_ = false;
            const uint64_t linesBefore = TheConsole().Total();
            try {
                found = Run(*module, action, frame, index);
            } catch (const std::runtime_error& refused) {  // told where the script made it
                throw std::runtime_error("script[" + std::to_string(index) + "] at frame " + std::to_string(frame) + " (" + action.does +
                                         "): " + refused.what());
            }
            // A call the module refused (an entry that failed) is told with its answer, as one
            // it declined is; an artificial driver's join tells its own (the driver raced in no
            // event: the registry refused it).
            const bool artificialJoin = action.opponent && !action.opponent->leave && action.opponent->kind == OpponentKind::LocalArtificial;
            if (const auto failed = artificialJoin ? std::nullopt : FailedEntry(*module, linesBefore)) {
                found = "the module refused it: " + *failed;
                answered_ = true;
            }
            if (answered_) {
                // Told whatever became of the event (not cut short with it), and never awaited.
                std::erase_if(awaiting_, [&](const Awaiting& awaiting) { return awaiting.action == index; });
                std::erase_if(pursuits_, [&](const PursuitPosted& posted) { return posted.action == index; });
                Miss(index, std::move(found), false, true);
            } else if (!found.empty()) {
                Miss(index, std::move(found));
            } else if (!Awaits(index)) {
                settled_[index] = true;
            }
        }
    }

    void End(HostContext& context) override {
        // Each frame's engine update follows the script's actions of that frame (the engine
        // driver comes after the scenario's drivers), and the run ends after whole frames: the
        // last frame's messages have been handled as every other's.
        CheckEnterEvents(lastFrame_ + 1);
        CheckPursuits(lastFrame_ + 1);
        GameplayState& session = TheWorld().gameplay;
        if (session.runningEvent && session.runningEventNumber)
            for (const auto& [miss, event] : missedInEvent_)
                if (event == *session.runningEventNumber && miss < session.scriptMisses.size()) {
                    session.scriptMisses[miss].cutShort = true;
                    session.scriptMisses[miss].found += "; event " + std::to_string(*session.runningEvent) + " still ran when the run ended";
                }
        const std::string ended = framesRun_ == 0 ? "never ran: the run ran no frame" : "never ran: the run ended at frame " + std::to_string(lastFrame_);
        for (size_t index = 0; index < actions_.size(); ++index)
            if (!settled_[index]) Miss(index, ended, true);
        // The host's references to the events it created and never disposed go back.
        if (context.module != nullptr)
            for (void* event : created_) context.module->Release(event);
        created_.clear();
        if (context.module != nullptr) hud_.End(*context.module);
    }

    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        if (wanted.Wants("script")) document["script"] = {{"actionsRun", run_}, {"eventsCreated", eventsCreated_}, {"eventsRefused", refused_}};
    }

private:
    /// Carries out the action: nothing when it took its effect (or waits to be told), else
    /// what it found.
    std::string Run(Module& module, const ScriptAction& action, int64_t frame, size_t index) {
        if (action.opponent) {
            RunOpponentAction(module, *action.opponent);
            return {};
        }
        if (action.hud) {
            hud_.Run(module, *action.hud);
            return {};
        }
        switch (action.kind) {
            case ActionKind::Message: return SendScriptMessage(module, action, frame, index);
            case ActionKind::Event: return CallEvent(module, action, index);
            case ActionKind::Catalogue: return CallCatalogue(module, action);
            case ActionKind::Objective: return CallObjectiveMonitor(module, action);
            case ActionKind::Pursuit: return ChangePursuit(module, action, frame, index);
        }
        return {};
    }

    /// The action did not take its effect: the session's record says what it found. Unless it is
    /// the `cause` of what the event then waits for, a miss while an event runs that still runs
    /// at the end was cut short with it.
    void Miss(size_t index, std::string found, bool cutShort = false, bool cause = false) {
        const ScriptAction& action = actions_[index];
        GameplayState& session = TheWorld().gameplay;
        if (session.runningEventNumber && !cause) missedInEvent_.emplace_back(session.scriptMisses.size(), *session.runningEventNumber);
        session.scriptMisses.push_back({index, action.frame, action.does, std::move(found), cutShort});
        settled_[index] = true;
    }

    [[nodiscard]] bool Awaits(size_t index) const {
        return std::any_of(awaiting_.begin(), awaiting_.end(), [&](const Awaiting& awaiting) { return awaiting.action == index; }) ||
               std::any_of(pursuits_.begin(), pursuits_.end(), [&](const PursuitPosted& posted) { return posted.action == index; });
    }

    /// A message of the script; the enter-event message waits for the engine's update, the
    /// resume of the post-race screen is checked against the entrants' graphs as it is posted.
    std::string SendScriptMessage(Module& module, const ScriptAction& action, int64_t frame, size_t index) {
        std::string found;
        if (action.message == kResume) found = ResumeFound();
        if (action.enterEvent) {
            const GameplayState& session = TheWorld().gameplay;
            awaiting_.push_back({index, frame, session.gameflowState, session.eventStatesEntered, session.gameflowEventsBegun});
        }
        SendMessage(module, action, action.enterEvent ? LapsToAdd(index) : 0);
        return found;
    }

    /// The actions in the order they run: by frame, then by their place in the script.
    [[nodiscard]] std::vector<size_t> RunOrder() const {
        std::vector<size_t> order(actions_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return actions_[a].frame < actions_[b].frame; });
        return order;
    }

    /// The laps the script's addLaps actions after the one that enters (or creates) an event add
    /// to it: those that run after it and before the script enters or creates another.
    [[nodiscard]] int64_t LapsToAdd(size_t entering) const {
        const std::vector<size_t> order = RunOrder();
        int64_t laps = 0;
        for (auto at = std::find(order.begin(), order.end(), entering) + 1; at < order.end() && !Enters(actions_[*at]); ++at)
            if (actions_[*at].kind == ActionKind::Event && actions_[*at].verb == "addLaps") laps += actions_[*at].amount;
        return laps;
    }

    /// The session of the event the script entered or created last before an action; 0 for none.
    [[nodiscard]] int64_t SessionBefore(size_t index) const {
        const std::vector<size_t> order = RunOrder();
        int64_t session = 0;
        for (size_t at : order) {
            if (at == index) break;
            if (Enters(actions_[at])) session = actions_[at].eventSessionId;
        }
        return session;
    }

    /// The resume is there to end the local player's post-race screen once the race has played
    /// out: it ends the event, and every entrant still racing with it. Both are decided of the
    /// drivers themselves, whoever made the event (the game flow or the script): the screen the
    /// module shows on the player's HUD, and each artificial driver of the event the module has
    /// not cleaned up since the event took it. Without an event running, the game flow's state
    /// says why there is no screen.
    static std::string ResumeFound() {
        const GameplayState& session = TheWorld().gameplay;
        const HostOpponent* player = session.LocalHuman();
        if (player == nullptr) return "found no post-race screen: no local player is in the session";
        if (!session.OnPostRaceScreen(*player)) {
            if (!session.runningEvent) return "found no post-race screen: the game flow was in " + session.gameflowState;
            return "found no post-race screen: " + player->name + "'s graphs were in " + GraphsIn(*player);
        }
        std::vector<std::string> racing;
        for (const EventEntrant& entrant : session.entrants)
            if (entrant.driver->kind == OpponentKind::LocalArtificial && !entrant.CleanedUp()) racing.push_back(entrant.driver->name);
        if (racing.empty()) return {};
        return "ended the event while " + Joined(racing) + " still raced, who end it without a finish (kReason_Unknown); post it once they have finished";
    }

    /// The driver's entrant in the event running now; null for none. The entrants and graphs the
    /// session keeps are those of the event begun last: once it has ended (completed, disposed,
    /// its flow faulted) its graphs are in no state any more, whatever state they were in last.
    static const EventEntrant* RunningEntrant(const HostOpponent& driver) {
        const GameplayState& session = TheWorld().gameplay;
        return session.runningEvent ? session.EntrantOf(driver) : nullptr;
    }

    /// The states the graphs of the driver's entrant entered last ("countdown", "post, done"),
    /// as its trace lines tell them, while its event runs.
    static std::string GraphsIn(const HostOpponent& driver) {
        const GameplayState& session = TheWorld().gameplay;
        const EventEntrant* entrant = RunningEntrant(driver);
        if (entrant != nullptr && !session.GraphsTold(*entrant))
            return "states the trace does not tell (another entrant of the event is named " + driver.name + " too)";
        const std::vector<std::string> states = entrant != nullptr ? session.GraphStates(*entrant) : std::vector<std::string>();
        return states.empty() ? "no state" : Joined(states);
    }

    static std::string Joined(const std::vector<std::string>& texts) {
        std::string joined;
        for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
        return joined;
    }

    /// Whether the local player is pursued: the police pursue its car (a pursuit the module
    /// launched, or the script engaged, not yet evaded or busted), or its entrant in the event
    /// running is in a pursuit phase.
    static bool Pursued(const HostOpponent* player) {
        if (TheWorld().services.police.pursuitActive) return true;
        if (player == nullptr) return false;
        const GameplayState& session = TheWorld().gameplay;
        const EventEntrant* entrant = RunningEntrant(*player);
        if (entrant == nullptr) return false;
        if (!session.GraphsTold(*entrant)) return true;  // its phase is not told: the change is made, not judged
        const std::vector<std::string> states = session.GraphStates(*entrant);
        return std::any_of(states.begin(), states.end(), [](const std::string& state) { return state == "inpursuit" || state == "cooldown"; });
    }

    /// Enter-event messages posted before the frame, since handled by an engine update: each
    /// started an event when the game flow's run-event step ran one more event it made for it
    /// than for the messages before it. One for which the game flow entered its event state and
    /// whose event its step could not make started none: that event is told as one that could
    /// not be created (EventRuns), and the message is its cause.
    void CheckEnterEvents(int64_t frame) {
        const GameplayState& session = TheWorld().gameplay;
        std::vector<Awaiting> waiting;
        for (Awaiting& posted : awaiting_) {
            if (posted.frame >= frame) {
                waiting.push_back(std::move(posted));
                continue;
            }
            const int64_t begunBefore = std::max(posted.begun, claimed_);
            const int64_t enteredBefore = std::max(posted.entered, statesClaimed_);
            const bool entered = session.eventStatesEntered > enteredBefore;
            if (entered) statesClaimed_ = enteredBefore + 1;
            if (session.gameflowEventsBegun > begunBefore) {
                claimed_ = begunBefore + 1;
                taker_ = posted.action;
                settled_[posted.action] = true;
            } else if (entered) {
                Miss(posted.action, "started no event: the game flow entered its event state for it, and the module could not create the event", false, true);
            } else {
                Miss(posted.action, EnterEventFound(posted.gameflow));
            }
        }
        awaiting_ = std::move(waiting);
    }

    /// Why an enter-event message started no event, from the game flow's state when it was posted.
    [[nodiscard]] std::string EnterEventFound(const std::string& state) const {
        std::string found = "started no event: the game flow was in " + state;
        if (state == "freeroam") {
            if (taker_) return found + " and took the enter-event message script[" + std::to_string(*taker_) + "] before it; it takes another once that event has ended";
            return found + " and did not enter its event state";
        }
        found += ", and takes it only in freeroam";
        if (state == "initial") return found + "; before it, post GameCore.Messages.OnEnterSafeHouse, then GameCore.Messages.OnEnterWorld in a later frame";
        if (state == "safehouse") return found + "; before it, post GameCore.Messages.OnEnterWorld in a frame after the one that entered safehouse";
        if (state == "event") return found + "; the event running ends first (its post-race screen resumed, the game flow back in freeroam)";
        return found;
    }

    /// Sends a message of the script; an enter-event message enters its event, to which the
    /// script's later actions add `lapsToAdd` laps.
    void SendMessage(Module& module, const ScriptAction& action, int64_t lapsToAdd = 0) {
        void* message = nullptr;
        const std::string constructor = MessageConstructor(action);
        if (action.enterEvent) {
            message = module.Entry<void* (*)(int64_t, uint32_t, int32_t)>(action.message, constructor)(action.eventSessionId, action.key,
                                                                                                      action.connection);
        } else if (action.instigator) {
            message = module.Entry<void* (*)(int32_t)>(action.message, constructor)(*action.instigator);
        } else switch (action.arguments.size()) {
            case 0:
                message = module.Entry<void* (*)()>(action.message, constructor)();
                break;
            case 1:
                message = module.Entry<void* (*)(int64_t)>(action.message, constructor)(action.arguments[0]);
                break;
            default:
                message = module.Entry<void* (*)(int64_t, int64_t)>(action.message, constructor)(action.arguments[0], action.arguments[1]);
        }
        if (message == nullptr) throw std::runtime_error("the module made no " + action.message);
        if (action.enterEvent) TheWorld().server.PlaysEvent(action.eventSessionId, action.key, lapsToAdd);  // told to the peers
        const uint32_t port = action.port.value_or(TheWorld().gameplayPort);
        const char* operation = action.synchronize ? "Synchronize(UInt32)" : "Post(UInt32)";
        module.Entry<void (*)(void*, uint32_t)>("GameCore.Message", operation)(message, port);
        module.Release(message);
    }

    /// The engine-side event that holds a module's event (given by Ready, taken back by
    /// Dispose); null when none holds one.
    static const HostInternalEvent* Holder() {
        for (const HostInternalEvent* event : TheWorld().gameplay.events)
            if (event->event != nullptr) return event;
        return nullptr;
    }
    /// The module's event that the engine-side event holds; null when none holds one.
    static void* HeldEvent() {
        const HostInternalEvent* holder = Holder();
        return holder != nullptr ? holder->event : nullptr;
    }

    /// Creating an event stands in for the game flow's run-event step: the host keeps the
    /// event as that step would, until its dispose or the end of the run (a later create keeps
    /// it too). Every other call is made on the event the engine-side event holds, as the engine
    /// makes its calls; without one the action finds nothing to act on. A call the module
    /// declines traces why ("GameCore.Event.Run: the event has no flow to run"), one it refuses
    /// traces its failure ("GameCore.Event.Run() failed: …"), a request it leaves unanswered
    /// gets no packet, a create it refuses makes no event: each is the module's answer, and is
    /// marked answered in one place. An abort ends an entrant's race when the event's standings,
    /// asked right before and after it, show an entrant given kReason_Aborted; the event is then
    /// the script's aborted one, and an abort that gave none is answered so at its frame. That
    /// look at the standings is the host's own: asked only of an event that keeps standings (the
    /// module made its live packet as it built the event), its answers are not kept with the
    /// run's packets.
    std::string CallEvent(Module& module, const ScriptAction& action, size_t index) {
        using Call = void (*)(void*);
        // The laps the script meant for the event it entered last are no longer to come: the
        // event of the session that takes them races them.
        if (action.verb == "addLaps") TheWorld().server.AddsLaps(SessionBefore(index), std::nullopt, action.amount);
        const uint64_t linesBefore = TheConsole().Total();
        if (action.verb == "create") {
            if (events_ != nullptr) events_->CreatingByHost();
            void* const made = module.Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)")(
                action.eventSessionId, action.key, action.connection);
            if (events_ != nullptr) {
                // Refused, the event could not be created: in the words of the entry that failed.
                std::optional<std::string> words;
                if (made == nullptr)
                    if (const std::optional<std::string> failed = FailedEntry(module, linesBefore))
                        words = failed->substr(failed->find(kFailedAt) + kFailedAt.size());
                events_->CreatedByHost(made, action.key, words);
            }
            ++(made != nullptr ? eventsCreated_ : refused_);
            if (made == nullptr) return Answered("made no event: the module refused to create it");  // its failure, when traced, says why
            created_.push_back(made);
            TheWorld().server.PlaysEvent(action.eventSessionId, action.key, LapsToAdd(index));  // told to the peers
            return {};
        }
        const HostInternalEvent* holder = Holder();
        if (holder == nullptr) return "found no event running";
        void* const event = holder->event;
        const bool keepsStandings = holder->livePacket;  // read before any call: the module may let go of it
        const char* method = nullptr;
        bool unanswered = false;  // a request the module gave no packet
        std::optional<bool> endedARace;  // of an abort: whether it ended an entrant's race, as the standings tell
        std::string found;               // of a run of a running event, of an abort that ended none: what it came to
        if (action.verb == "run") {
            // An event runs once: a run of one whose flow runs already starts nothing (the module
            // takes the call and returns).
            const EventRuns::Run* held = events_ != nullptr ? events_->HeldRun(event) : nullptr;
            if (held != nullptr && held->outcome == "running")
                found = "started nothing: event " + std::to_string(held->eventId) + " was running already, and an event runs once";
            module.Entry<Call>("GameCore.Event", method = "Run()")(event);
        } else if (action.verb == "paused") {
            module.Entry<Call>("GameCore.Event", method = "OnPaused()")(event);
        } else if (action.verb == "abort") {
            const std::optional<Standings> before = keepsStandings ? StandingsOf(module, event) : std::nullopt;
            module.Entry<Call>("GameCore.Event", method = "Abort()")(event);
            if (before && HeldEvent() == event)
                if (const std::optional<Standings> after = StandingsOf(module, event)) endedARace = AbortEnded(*before, *after);
            if (endedARace == false) found = AbortFound(*before);
        } else if (action.verb == "addLaps") {
            module.Entry<void (*)(void*, int32_t)>("GameCore.Event", method = "AddLaps(Int32)")(event, action.amount);
        } else if (action.verb == "setFinishReason") {
            module.Entry<void (*)(void*, int64_t, int32_t)>("GameCore.Event", method = "SetFinishReason(Int64,GameCore.FinishReason)")(
                event, action.persona, action.amount);
        } else if ((method = RequestOf(action.verb)) != nullptr) {
            unanswered = !Ask(module, event, method, true);  // the answer is kept with the packets
        } else if (action.verb == "dispose") {
            module.Entry<Call>("GameCore.Event", method = "Dispose()")(event);
            // The host's reference to an event it created goes back once it is disposed.
            if (const auto created = std::find(created_.begin(), created_.end(), event); created != created_.end()) {
                created_.erase(created);
                module.Release(event);
            }
        }
        if (method == nullptr) return {};
        if (std::optional<std::string> failed = FailedEntry(module, linesBefore)) return Answered(*failed);
        const std::optional<std::string> traced = Traced(method, linesBefore);
        if (unanswered) return Answered(UnansweredFound(action.verb, traced));
        if (traced) return Answered(*traced);
        if (!found.empty()) return Answered(found);  // a run of a running event, or an abort the standings tell changed nothing
        // The call took: the event the script created runs (the run's record of events has it
        // from now on, as it would have it from the game flow's run-event step), the laps are
        // raced, the abort ended an entrant's race.
        if (action.verb == "run" && events_ != nullptr && IsCreated(event)) events_->RanByHost(event);
        if (action.verb == "addLaps")
            TheWorld().server.AddsLaps(0, module.Entry<int64_t (*)(void*)>("GameCore.Event", "get_EventSessionId()")(event), action.amount);
        if (endedARace == true && events_ != nullptr) events_->AbortedByHost(event);
        return {};
    }

    /// The module's answer to the action's call, given at its frame (it declined or refused the
    /// call, or the abort changed no entrant's finish reason): the action's finding, marked so.
    std::string Answered(std::string answer) {
        answered_ = true;
        return answer;
    }

    /// The packet the module answers the event's request with (the engine's callback, handed to
    /// the module wrapped by it); nothing when it answers none. The answer is kept with the run's
    /// packets when `kept` (a request of the script), else it is the host's alone.
    static std::optional<RecordData> Ask(Module& module, void* event, const char* method, bool kept) {
        void* callback = MakeCallback();
        if (HostCallback* made = FindCallback(callback)) made->keptWithPackets = kept;
        void* wrapped = module.Entry<void* (*)(int64_t)>("Interop.ICallback", "FromPointer(Int64)")(
            static_cast<int64_t>(reinterpret_cast<intptr_t>(callback)));
        module.Entry<void (*)(void*, void*)>("GameCore.Event", method)(event, wrapped);
        module.Release(wrapped);
        std::optional<RecordData> answer;
        if (const HostCallback* answers = FindCallback(callback)) {
            const auto packet = std::find_if(answers->received.begin(), answers->received.end(), [](const auto& packet) { return packet.has_value(); });
            if (packet != answers->received.end()) answer = *packet;
        }
        ReleaseCallback(callback);
        return answer;
    }

    /// An entrant of the event's standings: its persona id, name and finish reason.
    struct Standing {
        int64_t personaId;
        std::string name;
        int64_t finishReason;
    };
    using Standings = std::vector<Standing>;

    /// The event's standings as the module answers the engine's request for them (its live
    /// packet), in their order; nothing when it answers none. The host's own look: the answer is
    /// not kept with the run's packets.
    static std::optional<Standings> StandingsOf(Module& module, void* event) {
        const std::optional<RecordData> packet = Ask(module, event, RequestOf("standings"), false);
        if (!packet) return std::nullopt;
        Standings standings;
        for (const RecordData& line : packet->lines) standings.push_back({line.Int("PersonaId"), line.Text("PersonaName"), line.Int("FinishReason")});
        return standings;
    }

    /// Whether an abort gave an entrant kReason_Aborted, the finish reason it gives every entrant
    /// still without one.
    static bool AbortEnded(const Standings& before, const Standings& after) {
        constexpr int64_t kAborted = 0x100a;
        return std::any_of(after.begin(), after.end(), [&](const Standing& entrant) {
            const auto was = std::find_if(before.begin(), before.end(), [&](const Standing& earlier) { return earlier.personaId == entrant.personaId; });
            return entrant.finishReason == kAborted && (was == before.end() || was->finishReason != kAborted);
        });
    }

    /// "ended no entrant's race: every entrant had a finish reason already (Player kReason_CrossedFinish, ...)"
    static std::string AbortFound(const Standings& before) {
        if (before.empty()) return "ended no entrant's race: the event had no entrant";
        std::string reasons;
        for (const Standing& entrant : before) reasons += (reasons.empty() ? "" : ", ") + entrant.name + " " + FinishReasonName(entrant.finishReason);
        return "ended no entrant's race: every entrant had a finish reason already (" + reasons + ")";
    }

    /// Whether the host's script created the event and still holds it.
    [[nodiscard]] bool IsCreated(const void* event) const { return std::find(created_.begin(), created_.end(), event) != created_.end(); }

    static constexpr std::string_view kFailedAt = " failed: ";

    /// The module's answer to a call of the host that it refused, among the lines written since
    /// `linesBefore`: the first line of an entry that failed ("GameCore.Event.Run() failed:
    /// System.ArgumentException: …"; docs/abi.md, "No exceptions cross"), read whole from its
    /// start, the method one the module lists (the module writes a driver's name only after
    /// words of its own), as the module wrote it (a finding is told by ModuleWords); nothing
    /// when none failed.
    static std::optional<std::string> FailedEntry(const Module& module, uint64_t linesBefore) {
        constexpr std::string_view kFailed = kFailedAt;
        const Console& console = TheConsole();
        const size_t written = static_cast<size_t>(std::min<uint64_t>(console.Total() - linesBefore, console.lines.size()));
        for (size_t i = written; i > 0; --i) {  // the first written first
            const std::string& line = console.lines[console.lines.size() - i];
            const size_t failed = line.find(kFailed);
            if (failed == std::string::npos) continue;
            const std::string_view entry(line.data(), failed);
            const size_t open = entry.find('(');
            const size_t dot = open == std::string_view::npos ? std::string_view::npos : entry.rfind('.', open);
            if (dot == std::string_view::npos || !entry.ends_with(')') || module.FindMethod(entry.substr(0, dot), entry.substr(dot + 1)) == nullptr)
                continue;
            return line;
        }
        return std::nullopt;
    }

    /// What a request that the module left unanswered found: what the module traced of it, or
    /// why it answers none.
    static std::string UnansweredFound(const std::string& verb, const std::optional<std::string>& traced) {
        if (verb == "results") return ResultsFound(traced.value_or("the module answered nothing"));
        if (verb == "timingOut")
            return "got no time left: " +
                   traced.value_or("no answer (the module answers it only once the game server's EventTimingOut notice for the "
                                   "event's session, server.script, has started the event's time-out; an event's own time limit "
                                   "starts none)");
        return "got no " + std::string(verb == "standings" ? "standings" : "accolades") + ": " + traced.value_or("the module answered nothing");
    }

    /// "got no final results: the event has no packet to fill; no answer (the module has them
    /// only while the local player, Player, is on its post-race screen, ...)"
    static std::string ResultsFound(const std::string& why) {
        std::string found = "got no final results: " + why;
        if (why.starts_with("the event has no packet")) {
            const HostOpponent* player = TheWorld().gameplay.LocalHuman();
            found += std::string(" (the module has them only while the local player") + (player != nullptr ? ", " + player->name + "," : std::string()) +
                     " is on its post-race screen, after its finish until its resume)";
        }
        return found;
    }

    /// What the module traced of a call among the lines written since `linesBefore`
    /// ("GameCore.Event.SendArbitratedPacket: the event has no packet to fill; no answer"): the
    /// text after the method's name; nothing when it traced none.
    static std::optional<std::string> Traced(const char* method, uint64_t linesBefore) {
        const std::string traced = "GameCore.Event." + std::string(method, std::strchr(method, '(')) + ": ";
        const Console& console = TheConsole();
        const size_t written = static_cast<size_t>(std::min<uint64_t>(console.Total() - linesBefore, console.lines.size()));
        for (size_t i = written; i > 0; --i) {
            const std::string& line = console.lines[console.lines.size() - i];
            if (line.starts_with(traced)) return line.substr(traced.size());
        }
        return std::nullopt;
    }

    /// The event's request method of a request verb; null for any other verb.
    static const char* RequestOf(const std::string& verb) {
        if (verb == "standings") return "SendLivePacket(Interop.ICallback)";
        if (verb == "results") return "SendArbitratedPacket(Interop.ICallback)";
        if (verb == "accolades") return "RequestAccolades(Interop.ICallback)";
        if (verb == "timingOut") return "SendTimingOut(Interop.ICallback)";
        return nullptr;
    }

    std::string CallCatalogue(Module& module, const ScriptAction& action) {
        void* catalogue = TheWorld().gameplay.catalogue;
        if (catalogue == nullptr) return "found no event catalogue: the engine object was not running";
        if (action.verb == "refresh") {
            module.Entry<void (*)(void*)>("GameCore.EventRepository", "RefreshEvents()")(catalogue);
            return {};
        }
        void* definition =
            module.Entry<void* (*)(void*, uint32_t)>("GameCore.EventRepository", "FindByEventId(UInt32)")(catalogue, action.key);
        if (definition == nullptr) return "found no event definition with id " + std::to_string(action.key) + " in the catalogue";
        module.Entry<void (*)(void*)>("GameCore.EventDefinition", action.verb == "activate" ? "Activate()" : "Deactivate()")(definition);
        module.Release(definition);
        return {};
    }

    std::string CallObjectiveMonitor(Module& module, const ScriptAction& action) {
        const HostObjectiveMonitor* monitor = TheWorld().gameplay.objectiveMonitor;
        if (monitor == nullptr || monitor->monitor == nullptr) return "found no event's objective monitor ready";
        module.Entry<void (*)(void*, int64_t, uint32_t, int32_t)>("GameCore.ObjectiveMonitor", "AnnounceIncrement(Int64,UInt32,Int32)")(
            monitor->monitor, action.persona, action.key, action.amount);
        return {};
    }

    /// A change of the police's pursuit, until an engine update has handled its message.
    struct PursuitPosted {
        size_t action;
        int64_t frame;
        std::string verb;
        const HostOpponent* player;  // the local player
        int64_t entries;      // how often its graphs had entered the phases the change names, then
        std::string phase;    // its pursuit phase then; empty for none
    };

    /// The police change their pursuit of the local player's car, and the engine posts the
    /// message of the change with that player's persona id: engaged (the police have the car
    /// again), cooling down, evaded or busted (either ends the pursuit). "heat" sets the
    /// pursuit's heat and posts nothing. An engagement starts a pursuit or takes one up again;
    /// every other change acts on the local player's pursuit (Pursued).
    std::string ChangePursuit(Module& module, const ScriptAction& action, int64_t frame, size_t index) {
        PoliceState& police = TheWorld().services.police;
        const HostOpponent* player = TheWorld().gameplay.LocalHuman();
        if (player == nullptr && action.verb != "heat") throw std::runtime_error("a pursuit action needs the local player, and none has joined");
        if (action.verb != "engage" && !Pursued(player)) return "found no pursuit: the police pursued no car, and no entrant of the local player was in a pursuit";
        if (action.verb == "heat") {
            police.heat = action.heat;
            return {};
        }
        ScriptAction report;
        report.arguments = {player->personaId};
        if (action.verb == "engage") {
            police.pursuitActive = true;
            report.message = "GameCore.Messages.OnPursuitEngaged";
        } else if (action.verb == "cooldown") {
            report.message = "GameCore.Messages.OnPursuitCooldown";
        } else {
            police.pursuitActive = false;
            report.message = action.verb == "evade" ? "GameCore.Messages.OnPursuitEvaded" : "GameCore.Messages.OnPursuitBusted";
        }
        // The change takes its effect when the local player's pursuit phase moves as it names,
        // in the engine update that handles the message.
        pursuits_.push_back({index, frame, action.verb, player, PhaseEntries(*player, action.verb), PursuitPhase(*player)});
        SendMessage(module, report);
        return {};
    }

    /// The pursuit phases a change of the police moves the local player's pursuit into: the
    /// states of its entrant's pursuit graph (the pursuit's, or the team escape's subgraph).
    static std::vector<std::string_view> PhasesOf(const std::string& verb) {
        if (verb == "engage") return {"inpursuit"};
        if (verb == "cooldown") return {"cooldown"};
        if (verb == "evade") return {"evaded", "eluded"};
        return {"busted"};
    }

    /// How often the graphs of the driver's entrant have entered the phases the change moves its
    /// pursuit into.
    static int64_t PhaseEntries(const HostOpponent& player, const std::string& verb) {
        const EventEntrant* entrant = TheWorld().gameplay.EntrantOf(player);
        int64_t total = 0;
        if (entrant == nullptr) return total;
        for (std::string_view phase : PhasesOf(verb))
            if (const auto count = entrant->entries.find(phase); count != entrant->entries.end()) total += count->second;
        return total;
    }

    /// The state of the pursuit graph of the driver's entrant; empty when none runs (no event
    /// runs: see RunningEntrant).
    static std::string PursuitPhase(const HostOpponent& player) {
        if (RunningEntrant(player) == nullptr) return {};
        for (const EntrantGraph& graph : TheWorld().gameplay.graphs)
            if (graph.driver == &player && graph.graph.starts_with("OpponentPursuit")) return graph.state;
        return {};
    }

    /// Whether the pursuit phases of the driver's entrant are told: no other entrant of the
    /// event has its name, which the trace lines of its graphs carry.
    static bool PhasesTold(const HostOpponent& player) {
        const GameplayState& session = TheWorld().gameplay;
        const EventEntrant* entrant = session.EntrantOf(player);
        return entrant == nullptr || session.GraphsTold(*entrant);
    }

    /// Pursuit changes posted before the frame, since handled by an engine update: each took its
    /// effect when the local player's pursuit phase moved as it names. One that did not is the
    /// cause of what the event then waits for.
    void CheckPursuits(int64_t frame) {
        std::vector<PursuitPosted> waiting;
        for (PursuitPosted& posted : pursuits_) {
            if (posted.frame >= frame) waiting.push_back(std::move(posted));
            else if (!PhasesTold(*posted.player) || PhaseEntries(*posted.player, posted.verb) > posted.entries) settled_[posted.action] = true;
            else Miss(posted.action, PursuitFound(posted), false, true);
        }
        pursuits_ = std::move(waiting);
    }

    /// "moved no pursuit phase: Player was in inpursuit, and the car gets away only from cooldown; ..."
    static std::string PursuitFound(const PursuitPosted& posted) {
        std::string found = "moved no pursuit phase: " + posted.player->name;
        if (posted.phase.empty()) return found + " was in no pursuit (its graphs were in " + GraphsIn(*posted.player) + ")";
        found += " was in " + posted.phase;
        if (posted.verb == "engage")
            return found + (posted.phase == "inpursuit" ? " already" : ", and the police take a pursuit up again only from cooldown (or eluded, in a team escape)");
        if (posted.verb == "cooldown") return found + ", and the police lose the car only in inpursuit";
        if (posted.verb == "evade") return found + ", and the car gets away only from cooldown; have the police lose it first (pursuit cooldown)";
        return found + ", and the police bust the car only in inpursuit or cooldown (or eluded, in a team escape)";
    }

    std::vector<ScriptAction> actions_;
    std::vector<bool> settled_;  // each action: took its effect, or its miss is recorded
    int64_t run_ = 0;
    int64_t lastFrame_ = 0;
    int64_t framesRun_ = 0;
    /// An enter-event message, until an engine update has handled it.
    struct Awaiting {
        size_t action;
        int64_t frame;
        std::string gameflow;  // the game flow's state when it was posted,
        int64_t entered;       // how often it had entered its event state then,
        int64_t begun;         // and how often its step had run an event it made
    };
    std::vector<Awaiting> awaiting_;
    std::vector<PursuitPosted> pursuits_;
    // Each miss recorded while an event ran: its place, and the event's place among the run's
    // events (not its id, which a later event may have too).
    std::vector<std::pair<size_t, size_t>> missedInEvent_;
    int64_t claimed_ = 0;  // the game flow's events begun, claimed by enter-event messages
    int64_t statesClaimed_ = 0;  // the game flow's entries into its event state claimed by enter-event messages
    std::optional<size_t> taker_;  // the enter-event message that claimed the latest
    std::vector<void*> created_;  // the host's references to the events it created, until each is disposed
    bool answered_ = false;  // the module's answer to the action being run is its finding (Answered)
    EventRuns* events_ = nullptr;  // the run's record of events
    HudScript hud_;
    int64_t eventsCreated_ = 0, refused_ = 0;
};

}  // namespace

std::string MessageConstructor(const ScriptAction& action) {
    if (action.enterEvent) return ".ctor(Int64,UInt32,GameCore.ConnectionSupport)";
    if (action.instigator) return ".ctor(PursuitInstigator)";
    switch (action.arguments.size()) {
        case 0: return ".ctor()";
        case 1: return ".ctor(Int64)";
        default: return ".ctor(Int64,Int64)";
    }
}

std::vector<ScriptAction> ReadScript(const nlohmann::json& section) {
    std::vector<ScriptAction> actions;
    std::map<int64_t, size_t> entered;  // each session the script enters, and the action that enters it
    for (size_t i = 0; i < scenario::List(section, "script").size(); ++i) {
        const std::string where = scenario::Item("script", i);
        actions.push_back(ReadAction(section[i], where));
        actions.back().does = Does(section[i]);
        // One session is one event: linked hosts compare each event by its session.
        if (!Enters(actions.back())) continue;
        const auto [first, news] = entered.emplace(actions.back().eventSessionId, i);
        if (!news)
            scenario::Fail(where + ".eventSessionId", "session " + std::to_string(first->first) + " is entered already by " +
                                                          scenario::Item("script", first->second) + ": a scenario enters each event session once");
    }
    return actions;
}

std::vector<int64_t> SessionsEntered(const std::vector<ScriptAction>& script, int64_t frames) {
    std::vector<int64_t> sessions;
    for (const ScriptAction& action : script)
        if (Enters(action) && action.frame < frames) sessions.push_back(action.eventSessionId);
    return sessions;
}

std::unique_ptr<FrameDriver> MakeScriptDriver(std::vector<ScriptAction> actions) {
    return std::make_unique<ScriptDriver>(std::move(actions));
}

}  // namespace gchost
