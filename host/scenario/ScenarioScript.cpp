#include "scenario/ScenarioScript.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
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

    const Fields fields(item, where,
                        {"frame", "post", "synchronize", "persona", "respawnPoint", "port", "eventKey", "eventSessionId", "connection", "instigator"});
    action.frame = FrameNumber(fields.Need("frame"), fields.Where("frame"));
    const bool post = fields.Find("post") != nullptr;
    action.synchronize = fields.Find("synchronize") != nullptr;
    if (post == action.synchronize)
        Fail(where, "an action has one of \"post\", \"synchronize\", \"event\", \"catalogue\", \"objective\", \"pursuit\", \"join\" or \"leave\"");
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

class ScriptDriver final : public FrameDriver {
public:
    explicit ScriptDriver(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}

    void Frame(HostContext& context, int64_t frame, double) override {
        Module* module = context.module;
        if (module == nullptr) throw std::runtime_error("the script needs the module");
        CheckEnterEvents(frame);
        lastFrame_ = frame;
        for (size_t index = 0; index < actions_.size(); ++index) {
            const ScriptAction& action = actions_[index];
            if (action.frame != frame) continue;
            ++run_;
            if (action.opponent) {
                RunOpponentAction(*module, *action.opponent);
                continue;
            }
            if (action.hud) {
                hud_.Run(*module, *action.hud);
                continue;
            }
            if (action.enterEvent) {
                const GameplayState& session = TheWorld().gameplay;
                enterEvents_.push_back({index, frame, session.gameflowState, session.eventsBegun});
            }
            switch (action.kind) {
                case ActionKind::Message: SendMessage(*module, action); break;
                case ActionKind::Event: CallEvent(*module, action, frame, index); break;
                case ActionKind::Catalogue: CallCatalogue(*module, action); break;
                case ActionKind::Objective: CallObjectiveMonitor(*module, action); break;
                case ActionKind::Pursuit: ChangePursuit(*module, action); break;
            }
        }
    }

    void End(HostContext& context) override {
        // An engine update has followed every message but those of the last frame run.
        CheckEnterEvents(lastFrame_);
        // The host's reference to an event it created and never disposed goes back.
        if (context.module != nullptr && event_ != nullptr) context.module->Release(event_);
        event_ = nullptr;
        if (context.module != nullptr) hud_.End(*context.module);
    }

    void Report(nlohmann::json& document) const override {
        document["script"] = {{"actionsRun", run_}, {"eventsCreated", created_}, {"eventsRefused", refused_}};
    }

private:
    /// An enter-event message posted before the frame and since handled by an engine update:
    /// it started an event when one began since, or the game flow went to its event state.
    /// One that did neither, posted outside free roam, was ignored by the game flow (one that
    /// free roam took makes an event, or a fault the account tells).
    void CheckEnterEvents(int64_t frame) {
        GameplayState& session = TheWorld().gameplay;
        auto handled = std::stable_partition(enterEvents_.begin(), enterEvents_.end(), [&](const Posted& posted) { return posted.frame >= frame; });
        for (auto posted = handled; posted != enterEvents_.end(); ++posted) {
            const bool started = session.eventsBegun != posted->eventsBegun || (posted->gameflow != "event" && session.gameflowState == "event");
            if (!started && posted->gameflow != "freeroam") session.ignoredEnterEvents.push_back({posted->action, posted->frame, posted->gameflow});
        }
        enterEvents_.erase(handled, enterEvents_.end());
    }

    void SendMessage(Module& module, const ScriptAction& action) {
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
        if (action.enterEvent) TheWorld().server.PlaysEvent(action.eventSessionId, action.key);  // told to the peers
        const uint32_t port = action.port.value_or(TheWorld().gameplayPort);
        const char* operation = action.synchronize ? "Synchronize(UInt32)" : "Post(UInt32)";
        module.Entry<void (*)(void*, uint32_t)>("GameCore.Message", operation)(message, port);
        module.Release(message);
    }

    /// The module's event that the engine-side event holds (given by Ready, taken back by
    /// Dispose); null when no engine-side event holds one.
    static void* HeldEvent() {
        for (const HostInternalEvent* event : TheWorld().gameplay.events)
            if (event->event != nullptr) return event->event;
        return nullptr;
    }

    /// Creating an event stands in for the game flow's run-event step: the host keeps the
    /// event as that step would. Every other call is made on the event the engine-side event
    /// holds, as the engine makes its calls; without one the action does nothing. A request
    /// for the final results that gets no answer is noted, with the module's reason.
    void CallEvent(Module& module, const ScriptAction& action, int64_t frame, size_t index) {
        using Call = void (*)(void*);
        if (action.verb == "create") {
            if (event_ != nullptr) module.Release(event_);
            event_ = module.Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)")(
                action.eventSessionId, action.key, action.connection);
            ++(event_ != nullptr ? created_ : refused_);
            if (event_ != nullptr) TheWorld().server.PlaysEvent(action.eventSessionId, action.key);  // told to the peers
            return;
        }
        void* event = HeldEvent();
        if (event == nullptr) {
            if (action.verb == "results") TheWorld().packets.unansweredResults.push_back({frame, index, "no event was running", false});
            return;
        }
        if (action.verb == "run") module.Entry<Call>("GameCore.Event", "Run()")(event);
        else if (action.verb == "paused") module.Entry<Call>("GameCore.Event", "OnPaused()")(event);
        else if (action.verb == "abort") module.Entry<Call>("GameCore.Event", "Abort()")(event);
        else if (action.verb == "addLaps") module.Entry<void (*)(void*, int32_t)>("GameCore.Event", "AddLaps(Int32)")(event, action.amount);
        else if (action.verb == "setFinishReason")
            module.Entry<void (*)(void*, int64_t, int32_t)>("GameCore.Event", "SetFinishReason(Int64,GameCore.FinishReason)")(
                event, action.persona, action.amount);
        else if (const char* request = RequestOf(action.verb)) {
            // The engine's request with a callback of its own, handed to the module wrapped by
            // the module; the answer is kept with the packets.
            void* callback = MakeCallback();
            void* wrapped = module.Entry<void* (*)(int64_t)>("Interop.ICallback", "FromPointer(Int64)")(
                static_cast<int64_t>(reinterpret_cast<intptr_t>(callback)));
            const uint64_t linesBefore = TheConsole().Total();
            module.Entry<void (*)(void*, void*)>("GameCore.Event", request)(event, wrapped);
            module.Release(wrapped);
            const HostCallback* answers = FindCallback(callback);
            if (action.verb == "results" &&
                (answers == nullptr || std::none_of(answers->received.begin(), answers->received.end(), [](const auto& packet) { return packet.has_value(); })))
                TheWorld().packets.unansweredResults.push_back({frame, index, TracedWhy(request, linesBefore), true});
            ReleaseCallback(callback);
        } else if (action.verb == "dispose") {
            module.Entry<Call>("GameCore.Event", "Dispose()")(event);
            if (event_ != nullptr) module.Release(event_);
            event_ = nullptr;
        }
    }

    /// What the module traced of a request among the lines written since `linesBefore`
    /// ("GameCore.Event.SendArbitratedPacket: the event has no packet to fill; no answer"): the
    /// text after the request's name, else that it answered nothing.
    static std::string TracedWhy(const char* request, uint64_t linesBefore) {
        const std::string traced = "GameCore.Event." + std::string(request, std::strchr(request, '(')) + ": ";
        const Console& console = TheConsole();
        const size_t written = static_cast<size_t>(std::min<uint64_t>(console.Total() - linesBefore, console.lines.size()));
        for (size_t i = written; i > 0; --i) {
            const std::string& line = console.lines[console.lines.size() - i];
            if (line.starts_with(traced)) return line.substr(traced.size());
        }
        return "the module answered nothing";
    }

    /// The event's request method of a request verb; null for any other verb.
    static const char* RequestOf(const std::string& verb) {
        if (verb == "standings") return "SendLivePacket(Interop.ICallback)";
        if (verb == "results") return "SendArbitratedPacket(Interop.ICallback)";
        if (verb == "accolades") return "RequestAccolades(Interop.ICallback)";
        if (verb == "timingOut") return "SendTimingOut(Interop.ICallback)";
        return nullptr;
    }

    void CallCatalogue(Module& module, const ScriptAction& action) {
        void* catalogue = TheWorld().gameplay.catalogue;
        if (catalogue == nullptr) return;
        if (action.verb == "refresh") {
            module.Entry<void (*)(void*)>("GameCore.EventRepository", "RefreshEvents()")(catalogue);
            return;
        }
        void* definition =
            module.Entry<void* (*)(void*, uint32_t)>("GameCore.EventRepository", "FindByEventId(UInt32)")(catalogue, action.key);
        if (definition == nullptr) return;
        module.Entry<void (*)(void*)>("GameCore.EventDefinition", action.verb == "activate" ? "Activate()" : "Deactivate()")(definition);
        module.Release(definition);
    }

    void CallObjectiveMonitor(Module& module, const ScriptAction& action) {
        const HostObjectiveMonitor* monitor = TheWorld().gameplay.objectiveMonitor;
        if (monitor == nullptr || monitor->monitor == nullptr) return;
        module.Entry<void (*)(void*, int64_t, uint32_t, int32_t)>("GameCore.ObjectiveMonitor", "AnnounceIncrement(Int64,UInt32,Int32)")(
            monitor->monitor, action.persona, action.key, action.amount);
    }

    /// The police change their pursuit of the local player's car, and the engine posts the
    /// message of the change with that player's persona id: engaged (the police have the car
    /// again), cooling down, evaded or busted (either ends the pursuit). "heat" sets the
    /// pursuit's heat and posts nothing.
    void ChangePursuit(Module& module, const ScriptAction& action) {
        PoliceState& police = TheWorld().services.police;
        if (action.verb == "heat") {
            police.heat = action.heat;
            return;
        }
        const HostOpponent* player = TheWorld().gameplay.LocalHuman();
        if (player == nullptr) throw std::runtime_error("a pursuit action needs the local player, and none has joined");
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
        SendMessage(module, report);
    }

    std::vector<ScriptAction> actions_;
    int64_t run_ = 0;
    int64_t lastFrame_ = 0;
    struct Posted {
        size_t action;
        int64_t frame;
        std::string gameflow;  // the game flow's state then
        int64_t eventsBegun;   // how many events had begun then
    };
    std::vector<Posted> enterEvents_;  // enter-event messages posted, until an engine update has handled them
    void* event_ = nullptr;  // the host's reference to the event it created
    HudScript hud_;
    int64_t created_ = 0, refused_ = 0;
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
    for (size_t i = 0; i < scenario::List(section, "script").size(); ++i)
        actions.push_back(ReadAction(section[i], scenario::Item("script", i)));
    return actions;
}

std::unique_ptr<FrameDriver> MakeScriptDriver(std::vector<ScriptAction> actions) {
    return std::make_unique<ScriptDriver>(std::move(actions));
}

}  // namespace gchost
