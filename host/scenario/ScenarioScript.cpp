#include "scenario/ScenarioScript.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioHud.h"
#include "scenario/ScenarioOpponents.h"
#include "world/World.h"

namespace gchost {

namespace {

/// What an action does: build and send a gameplay message, or make one of the engine's
/// calls into the module (on the running event, the event catalogue or the objective
/// monitor).
enum class ActionKind { Message, Event, Catalogue, Objective };

struct ScriptAction {
    int64_t frame = 0;
    std::optional<OpponentAction> opponent;  // a driver joins or leaves; else the kind says
    std::optional<HudAction> hud;            // a flasher is queued or a car tracked
    ActionKind kind = ActionKind::Message;
    // A message.
    bool synchronize = false;  // else posted on this machine
    std::string message;       // the message class's full name
    std::vector<int64_t> arguments;
    std::optional<uint32_t> port;
    // An engine call: the verb and its values.
    std::string verb;
    uint32_t key = 0;  // event key, event id or announcement id
    int64_t eventSessionId = 0;
    int32_t connection = 0;
    int64_t persona = 0;
    int32_t amount = 0;  // laps, finish reason or increment
};

/// The verbs of each engine call and the values each needs.
const std::vector<std::string> kEventVerbs = {"create", "run", "dispose", "addLaps", "paused", "abort", "setFinishReason",
                                              "standings", "results", "accolades", "timingOut"};
const std::vector<std::string> kCatalogueVerbs = {"refresh", "activate", "deactivate"};
const std::vector<std::string> kObjectiveVerbs = {"announce"};

ScriptAction ReadAction(const nlohmann::json& item, size_t index) {
    const std::string where = "script[" + std::to_string(index) + "]";
    auto fail = [&](const std::string& what) -> ScriptAction { throw ScenarioError(where + ": " + what); };
    if (!item.is_object()) return fail("an action is an object");
    ScriptAction action;
    if (!item.contains("frame") || !item["frame"].is_number_integer() || item["frame"].get<int64_t>() < 0)
        return fail("an action needs a \"frame\" (a whole number from 0)");
    action.frame = item["frame"].get<int64_t>();
    if (IsOpponentAction(item)) {
        action.opponent = ReadOpponentAction(item, where);
        return action;
    }
    if (IsHudAction(item)) {
        action.hud = ReadHudAction(item, where);
        return action;
    }
    auto integer = [&](const char* key, int64_t low, int64_t high) -> int64_t {
        if (!item.contains(key)) throw ScenarioError(where + ": the action needs \"" + key + "\"");
        const nlohmann::json& value = item[key];
        if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
            throw ScenarioError(where + ": \"" + key + "\" is a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return value.get<int64_t>();
    };
    auto key = [&](const char* name) {
        if (!item.contains(name)) throw ScenarioError(where + ": the action needs \"" + name + "\"");
        return ScenarioKey(item[name], where + "." + name);
    };
    constexpr int64_t kInt32Low = INT32_MIN, kInt32High = INT32_MAX;

    for (auto [name, kind, verbs] : {std::tuple{"event", ActionKind::Event, &kEventVerbs},
                                    std::tuple{"catalogue", ActionKind::Catalogue, &kCatalogueVerbs},
                                    std::tuple{"objective", ActionKind::Objective, &kObjectiveVerbs}}) {
        if (!item.contains(name)) continue;
        if (item.contains("post") || item.contains("synchronize")) return fail("an action does one thing");
        const nlohmann::json& verb = item[name];
        if (!verb.is_string() || std::find(verbs->begin(), verbs->end(), verb.get<std::string>()) == verbs->end())
            return fail(std::string("\"") + name + "\" is one of the verbs documented in docs/scenarios.md");
        action.kind = kind;
        action.verb = verb.get<std::string>();
        if (action.verb == "create") {
            action.key = key("eventKey");
            action.eventSessionId = integer("eventSessionId", INT64_MIN, INT64_MAX);
            action.connection = static_cast<int32_t>(integer("connection", kInt32Low, kInt32High));
        } else if (action.verb == "addLaps") {
            action.amount = static_cast<int32_t>(integer("laps", kInt32Low, kInt32High));
        } else if (action.verb == "setFinishReason") {
            action.persona = integer("persona", INT64_MIN, INT64_MAX);
            action.amount = static_cast<int32_t>(integer("reason", kInt32Low, kInt32High));
        } else if (action.verb == "activate" || action.verb == "deactivate") {
            action.key = static_cast<uint32_t>(integer("eventId", 0, UINT32_MAX));
        } else if (action.verb == "announce") {
            action.persona = integer("persona", INT64_MIN, INT64_MAX);
            action.key = key("announcementId");
            action.amount = static_cast<int32_t>(integer("amount", kInt32Low, kInt32High));
        }
        return action;
    }

    const bool post = item.contains("post");
    action.synchronize = item.contains("synchronize");
    if (post == action.synchronize) return fail("an action has one of \"post\", \"synchronize\", \"event\", \"catalogue\" or \"objective\"");
    const nlohmann::json& name = item[post ? "post" : "synchronize"];
    if (!name.is_string() || name.get<std::string>().empty()) return fail("the message is named by its full class name");
    action.message = name.get<std::string>();
    if (item.contains("respawnPoint") && !item.contains("persona")) return fail("a respawn point needs a persona");
    for (const char* argument : {"persona", "respawnPoint"}) {
        if (!item.contains(argument)) continue;
        if (!item[argument].is_number_integer()) return fail(std::string("\"") + argument + "\" is a whole number");
        action.arguments.push_back(item[argument].get<int64_t>());
    }
    if (item.contains("port")) {
        const nlohmann::json& port = item["port"];
        if (!port.is_number_unsigned() || port.get<uint64_t>() > UINT32_MAX) return fail("\"port\" is a 32-bit unsigned number");
        action.port = port.get<uint32_t>();
    }
    return action;
}

class ScriptDriver final : public FrameDriver {
public:
    explicit ScriptDriver(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}

    void Frame(HostContext& context, int64_t frame, double) override {
        Module* module = context.module;
        if (module == nullptr) throw std::runtime_error("the script needs the module");
        for (const ScriptAction& action : actions_) {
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
            switch (action.kind) {
                case ActionKind::Message: SendMessage(*module, action); break;
                case ActionKind::Event: CallEvent(*module, action); break;
                case ActionKind::Catalogue: CallCatalogue(*module, action); break;
                case ActionKind::Objective: CallObjectiveMonitor(*module, action); break;
            }
        }
    }

    void End(HostContext& context) override {
        // The host's reference to an event it created and never disposed goes back.
        if (context.module != nullptr && event_ != nullptr) context.module->Release(event_);
        event_ = nullptr;
        if (context.module != nullptr) hud_.End(*context.module);
    }

    void Report(nlohmann::json& document) const override {
        document["script"] = {{"actionsRun", run_}, {"eventsCreated", created_}, {"eventsRefused", refused_}};
    }

private:
    void SendMessage(Module& module, const ScriptAction& action) {
        void* message = nullptr;
        switch (action.arguments.size()) {
            case 0:
                message = module.Entry<void* (*)()>(action.message, ".ctor()")();
                break;
            case 1:
                message = module.Entry<void* (*)(int64_t)>(action.message, ".ctor(Int64)")(action.arguments[0]);
                break;
            default:
                message = module.Entry<void* (*)(int64_t, int64_t)>(action.message, ".ctor(Int64,Int64)")(action.arguments[0],
                                                                                                       action.arguments[1]);
        }
        if (message == nullptr) throw std::runtime_error("the module made no " + action.message);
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
    /// holds, as the engine makes its calls; without one the action does nothing.
    void CallEvent(Module& module, const ScriptAction& action) {
        using Call = void (*)(void*);
        if (action.verb == "create") {
            if (event_ != nullptr) module.Release(event_);
            event_ = module.Entry<void* (*)(int64_t, uint32_t, int32_t)>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)")(
                action.eventSessionId, action.key, action.connection);
            ++(event_ != nullptr ? created_ : refused_);
            return;
        }
        void* event = HeldEvent();
        if (event == nullptr) return;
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
            module.Entry<void (*)(void*, void*)>("GameCore.Event", request)(event, wrapped);
            module.Release(wrapped);
            ReleaseCallback(callback);
        } else if (action.verb == "dispose") {
            module.Entry<Call>("GameCore.Event", "Dispose()")(event);
            if (event_ != nullptr) module.Release(event_);
            event_ = nullptr;
        }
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

    std::vector<ScriptAction> actions_;
    int64_t run_ = 0;
    void* event_ = nullptr;  // the host's reference to the event it created
    HudScript hud_;
    int64_t created_ = 0, refused_ = 0;
};

}  // namespace

std::unique_ptr<FrameDriver> MakeScriptDriver(const nlohmann::json& scenario) {
    if (!scenario.is_object() || !scenario.contains("script")) return nullptr;
    const nlohmann::json& script = scenario["script"];
    if (!script.is_array()) throw ScenarioError("script: a list of actions");
    std::vector<ScriptAction> actions;
    for (size_t i = 0; i < script.size(); ++i) actions.push_back(ReadAction(script[i], i));
    return std::make_unique<ScriptDriver>(std::move(actions));
}

}  // namespace gchost
