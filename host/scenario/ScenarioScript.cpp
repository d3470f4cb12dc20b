#include "scenario/ScenarioScript.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "scenario/ScenarioFields.h"
#include "scenario/ScenarioOpponents.h"
#include "world/World.h"

namespace gchost {

namespace {

ScriptAction ReadAction(const nlohmann::json& item, const std::string& where) {
    using namespace scenario;
    ScriptAction action;
    if (IsOpponentAction(item)) {
        action.opponent = ReadOpponentAction(item, where);
        auto frame = item.find("frame");
        if (frame == item.end()) Fail(where, "\"frame\" is required");
        action.frame = Integer(*frame, 0, INT64_MAX, where + ".frame");
        return action;
    }
    const Fields fields(item, where, {"frame", "post", "synchronize", "persona", "respawnPoint", "port"});
    action.frame = Integer(fields.Need("frame"), 0, INT64_MAX, fields.Where("frame"));
    const bool post = fields.Find("post") != nullptr;
    action.synchronize = fields.Find("synchronize") != nullptr;
    if (post == action.synchronize) Fail(where, "an action has one of \"post\" or \"synchronize\"");
    const char* verb = post ? "post" : "synchronize";
    action.message = Text(fields.Need(verb), fields.Where(verb));
    if (action.message.empty()) Fail(fields.Where(verb), "the message is named by its full class name");
    if (fields.Find("respawnPoint") && !fields.Find("persona")) Fail(where, "a respawn point needs a persona");
    for (const char* key : {"persona", "respawnPoint"}) {
        int64_t argument = 0;
        if (fields.Read(key, argument)) action.arguments.push_back(argument);
    }
    uint32_t port = 0;
    if (fields.Read("port", port)) action.port = port;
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
