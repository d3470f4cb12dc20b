#include "scenario/ScenarioHud.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "scenario/Scenario.h"
#include "world/World.h"

namespace gchost {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

/// The values each flasher class takes, in the order of its constructor.
const std::map<std::string, std::vector<std::string>> kFlashers = {
    {"GameCore.FlasherBase", {"record"}},
    {"GameCore.HeatLevelFlasher", {"heatLevel"}},
    {"GameCore.MilestoneFlasher", {"name", "value"}},
    {"GameCore.TimeFlasher", {"record", "seconds"}},
    {"GameCore.RespawnFlasher", {"timer"}},
    {"GameCore.TeamEscapeBustedFlasher", {}},
};

int64_t Whole(const json& item, const char* key, int64_t low, int64_t high, const std::string& where) {
    const json& value = item[key];
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
        Fail(where + "." + key, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value.get<int64_t>();
}

float Single(const json& item, const char* key, const std::string& where) {
    const json& value = item[key];
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::fabs(value.get<double>()) > 1e30)
        Fail(where + "." + key, "a finite number");
    return static_cast<float>(value.get<double>());
}

void NeedOnly(const json& item, std::vector<std::string> known, const std::string& where) {
    known.push_back("frame");
    for (const auto& field : item.items())
        if (std::find(known.begin(), known.end(), field.key()) == known.end())
            Fail(where, "\"" + field.key() + "\" does not belong to this action");
}

}  // namespace

bool IsHudAction(const json& item) { return item.is_object() && (item.contains("flasher") || item.contains("track") || item.contains("untrack")); }

HudAction ReadHudAction(const json& item, const std::string& where) {
    HudAction action;
    const int verbs = static_cast<int>(item.contains("flasher")) + static_cast<int>(item.contains("track")) + static_cast<int>(item.contains("untrack"));
    if (verbs != 1) Fail(where, "an action has one of \"flasher\", \"track\" or \"untrack\"");
    for (const char* verb : {"track", "untrack"}) {
        if (!item.contains(verb)) continue;
        NeedOnly(item, {verb}, where);
        (std::string(verb) == "track" ? action.track : action.untrack) = true;
        action.personaId = Whole(item, verb, std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::max(), where);
        return action;
    }
    const json& kind = item["flasher"];
    auto it = kind.is_string() ? kFlashers.find(kind.get<std::string>()) : kFlashers.end();
    if (it == kFlashers.end()) Fail(where + ".flasher", "a flasher class documented in docs/scenarios.md");
    action.flasher = it->first;
    std::vector<std::string> known = it->second;
    known.push_back("flasher");
    NeedOnly(item, known, where);
    for (const std::string& value : it->second) {
        if (!item.contains(value)) Fail(where, "a " + action.flasher + " needs \"" + value + "\"");
        if (value == "record") action.record = ScenarioKey(item["record"], where + ".record");
        else if (value == "heatLevel") action.heatLevel = static_cast<int32_t>(Whole(item, "heatLevel", INT32_MIN, INT32_MAX, where));
        else if (value == "value") action.value = static_cast<uint32_t>(Whole(item, "value", 0, UINT32_MAX, where));
        else if (value == "seconds" || value == "timer") action.seconds = Single(item, value.c_str(), where);
        else if (value == "name") {
            if (!item["name"].is_string()) Fail(where + ".name", "a text");
            action.name = item["name"].get<std::string>();
        }
    }
    return action;
}

void HudScript::Run(const Module& module, const HudAction& action) {
    if (!action.flasher.empty()) {
        const char* type = action.flasher.c_str();
        void* flasher = nullptr;
        if (action.flasher == "GameCore.FlasherBase") flasher = module.Entry<void* (*)(uint32_t)>(type, ".ctor(UInt32)")(action.record);
        else if (action.flasher == "GameCore.HeatLevelFlasher") flasher = module.Entry<void* (*)(int32_t)>(type, ".ctor(Int32)")(action.heatLevel);
        else if (action.flasher == "GameCore.MilestoneFlasher")
            flasher = module.Entry<void* (*)(const char*, uint32_t)>(type, ".ctor(String,UInt32)")(action.name.c_str(), action.value);
        else if (action.flasher == "GameCore.TimeFlasher")
            flasher = module.Entry<void* (*)(uint32_t, float)>(type, ".ctor(UInt32,Single)")(action.record, action.seconds);
        else if (action.flasher == "GameCore.RespawnFlasher") flasher = module.Entry<void* (*)(float)>(type, ".ctor(Single)")(action.seconds);
        else flasher = module.Entry<void* (*)()>(type, ".ctor()")();
        if (flasher == nullptr) throw std::runtime_error("the module made no " + action.flasher);
        void* queue = module.Entry<void* (*)()>("GameCore.FlasherManager", "get_Instance()")();
        module.Entry<int32_t (*)(void*, void*)>("GameCore.FlasherManager", "Add(GameCore.FlasherBase)")(queue, flasher);
        module.Release(queue);
        module.Release(flasher);
        return;
    }
    void* manager = module.Entry<void* (*)()>("GameCore.TrackerManager", "get_Instance()")();
    if (action.track) {
        const HostOpponentManager* engineManager = TheWorld().gameplay.opponentManager;
        void* registry = engineManager != nullptr ? engineManager->registry : nullptr;
        void* opponent = registry != nullptr ? module.Entry<void* (*)(void*, int64_t)>("GameCore.OpponentManager", "FindByPersonaId(Int64)")(
                                                   registry, action.personaId)
                                             : nullptr;
        if (opponent == nullptr || tracked_.count(action.personaId) != 0) {
            module.Release(opponent);
            module.Release(manager);
            throw std::runtime_error("script: persona " + std::to_string(action.personaId) + " is not in the registry or is tracked already");
        }
        void* entity = module.Entry<void* (*)(void*, void*)>("GameCore.TrackerManager", "CreateEntity(GameCore.Opponent)")(manager, opponent);
        module.Entry<void (*)(void*, void*)>("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)")(manager, entity);
        tracked_[action.personaId] = entity;
        module.Release(opponent);
    } else {
        auto it = tracked_.find(action.personaId);
        if (it == tracked_.end()) {
            module.Release(manager);
            throw std::runtime_error("script: persona " + std::to_string(action.personaId) + " is not tracked");
        }
        module.Entry<void (*)(void*, void*)>("GameCore.TrackerManager", "RemoveEntity(GameCore.TrackerEntity)")(manager, it->second);
        module.Release(it->second);
        tracked_.erase(it);
    }
    module.Release(manager);
}

void HudScript::End(const Module& module) {
    for (const auto& [persona, entity] : tracked_) module.Release(entity);
    tracked_.clear();
}

}  // namespace gchost
