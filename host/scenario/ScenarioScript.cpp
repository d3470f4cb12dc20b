#include "scenario/ScenarioScript.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioOpponents.h"
#include "world/World.h"

namespace gchost {

namespace {

struct ScriptAction {
    int64_t frame = 0;
    std::optional<OpponentAction> opponent;  // a driver joins or leaves; else a message
    bool synchronize = false;  // else posted on this machine
    std::string message;       // the message class's full name
    std::vector<int64_t> arguments;
    std::optional<uint32_t> port;
};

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
    const bool post = item.contains("post");
    action.synchronize = item.contains("synchronize");
    if (post == action.synchronize) return fail("an action has one of \"post\" or \"synchronize\"");
    const nlohmann::json& name = item[post ? "post" : "synchronize"];
    if (!name.is_string() || name.get<std::string>().empty()) return fail("the message is named by its full class name");
    action.message = name.get<std::string>();
    if (item.contains("respawnPoint") && !item.contains("persona")) return fail("a respawn point needs a persona");
    for (const char* key : {"persona", "respawnPoint"}) {
        if (!item.contains(key)) continue;
        if (!item[key].is_number_integer()) return fail(std::string("\"") + key + "\" is a whole number");
        action.arguments.push_back(item[key].get<int64_t>());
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
        for (const ScriptAction& action : actions_)
            if (action.frame == frame) Run(context, action);
    }

    void Report(nlohmann::json& document) const override { document["script"] = {{"actionsRun", run_}}; }

private:
    void Run(HostContext& context, const ScriptAction& action) {
        Module* module = context.module;
        if (module == nullptr) throw std::runtime_error("the script needs the module");
        ++run_;
        if (action.opponent) {
            RunOpponentAction(*module, *action.opponent);
            return;
        }
        void* message = nullptr;
        switch (action.arguments.size()) {
            case 0:
                message = module->Entry<void* (*)()>(action.message, ".ctor()")();
                break;
            case 1:
                message = module->Entry<void* (*)(int64_t)>(action.message, ".ctor(Int64)")(action.arguments[0]);
                break;
            default:
                message = module->Entry<void* (*)(int64_t, int64_t)>(action.message, ".ctor(Int64,Int64)")(action.arguments[0],
                                                                                                        action.arguments[1]);
        }
        if (message == nullptr) throw std::runtime_error("the module made no " + action.message);
        const uint32_t port = action.port.value_or(TheWorld().gameplayPort);
        const char* operation = action.synchronize ? "Synchronize(UInt32)" : "Post(UInt32)";
        module->Entry<void (*)(void*, uint32_t)>("GameCore.Message", operation)(message, port);
        module->Release(message);
    }

    std::vector<ScriptAction> actions_;
    int64_t run_ = 0;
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
