/*
 * Turns the HUD items of a script into HudAction values and later carries them out through the
 * module's own constructors and managers. One table, from flasher class to the values it takes,
 * decides which keys are read, while HudScript::Run picks the constructor by the same class name,
 * so the two must agree. Run keeps one module reference per tracked persona. An untrack gives that
 * reference back, and End releases those that remain, so the module must still be usable when End
 * is called.
 */
#include "scenario/ScenarioHud.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "scenario/ScenarioFields.h"
#include "world/World.h"

namespace gchost {

namespace {

using nlohmann::json;

/// The values each flasher class takes, in the order of its constructor.
const std::map<std::string, std::vector<std::string_view>> kFlashers = {
    {"GameCore.FlasherBase", {"record"}},
    {"GameCore.HeatLevelFlasher", {"heatLevel"}},
    {"GameCore.MilestoneFlasher", {"name", "value"}},
    {"GameCore.TimeFlasher", {"record", "seconds"}},
    {"GameCore.RespawnFlasher", {"timer"}},
    {"GameCore.TeamEscapeBustedFlasher", {}},
};

}  // namespace

// An item with two of these keys still counts as a HUD action; ReadHudAction is what refuses it.
bool IsHudAction(const json& item) { return item.is_object() && (item.contains("flasher") || item.contains("track") || item.contains("untrack")); }

std::vector<std::string_view> HudActionKeys() {
    std::vector<std::string_view> keys = {"frame", "flasher", "track", "untrack"};
    // "record" belongs to two classes but is added once. In the map's order the list becomes
    // frame, flasher, track, untrack, record, heatLevel, name, value, timer, seconds.
    for (const auto& [flasher, values] : kFlashers)
        for (std::string_view value : values)
            if (std::find(keys.begin(), keys.end(), value) == keys.end()) keys.push_back(value);
    return keys;
}

HudAction ReadHudAction(const json& item, const std::string& where) {
    using namespace scenario;
    HudAction action;
    // Each present verb adds 1, so "flasher" together with "track" gives 2 and no verb gives 0;
    // both fail.
    const int verbs = static_cast<int>(item.contains("flasher")) + static_cast<int>(item.contains("track")) + static_cast<int>(item.contains("untrack"));
    if (verbs != 1) Fail(where, "an action has one of \"flasher\", \"track\" or \"untrack\"");
    for (const char* verb : {"track", "untrack"}) {
        if (!item.contains(verb)) continue;
        // Knowing just these two keys makes a stray "record" or a second verb in a tracking action
        // an error.
        const Fields fields(item, where, {"frame", verb});
        (std::string_view(verb) == "track" ? action.track : action.untrack) = true;
        action.personaId = Integer(fields.Need(verb), INT64_MIN + 1, INT64_MAX, fields.Where(verb));
        return action;
    }
    // Indexing a const json needs the key to exist. It does here: exactly one verb is present, and
    // the loop has returned for the other two.
    const json& kind = item["flasher"];
    // A kind that is no text goes straight to the error below instead of making get throw the JSON
    // library's own exception.
    auto it = kind.is_string() ? kFlashers.find(kind.get<std::string>()) : kFlashers.end();
    if (it == kFlashers.end()) Fail(where + ".flasher", "a flasher class documented in docs/scenarios.md, not " + Shown(kind));
    action.flasher = it->first;
    std::vector<std::string_view> known = it->second;
    known.insert(known.end(), {"frame", "flasher"});
    const Fields fields(item, where, known);
    // Need makes each value of the class mandatory. "seconds" and "timer" can share one field
    // because no class in the table takes both.
    for (std::string_view value : it->second) {
        const json& given = fields.Need(value);
        const std::string at = fields.Where(value);
        if (value == "record") action.record = Key(given, at);
        else if (value == "heatLevel") action.heatLevel = IntegerOf<int32_t>(given, at);
        else if (value == "value") action.value = IntegerOf<uint32_t>(given, at);
        else if (value == "seconds" || value == "timer") action.seconds = Single(given, at);
        else if (value == "name") action.name = ModuleText(given, at);
    }
    return action;
}

void HudScript::Run(const Module& module, const HudAction& action) {
    if (!action.flasher.empty()) {
        const char* type = action.flasher.c_str();
        void* flasher = nullptr;
        // The function pointer type must match the signature text beside it, since the cast is not
        // checked by the compiler. The final else takes whatever class is left, so a new class
        // with constructor values needs its own branch before it.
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
        // Once the flasher is queued the host drops both of its references and keeps nothing to
        // release in End.
        module.Release(queue);
        module.Release(flasher);
        return;
    }
    void* manager = module.Entry<void* (*)()>("GameCore.TrackerManager", "get_Instance()")();
    if (action.track) {
        // Without an engine manager or a registry the lookup is skipped and the opponent stays
        // null, which ends in the same error as an unknown persona.
        const HostOpponentManager* engineManager = TheWorld().gameplay.opponentManager;
        void* registry = engineManager != nullptr ? engineManager->registry : nullptr;
        void* opponent = registry != nullptr ? module.Entry<void* (*)(void*, int64_t)>("GameCore.OpponentManager", "FindByPersonaId(Int64)")(
                                                   registry, action.personaId)
                                             : nullptr;
        if (opponent == nullptr || tracked_.count(action.personaId) != 0) {
            module.Release(opponent);
            module.Release(manager);
            throw std::runtime_error("persona " + std::to_string(action.personaId) + " is not in the registry or is tracked already");
        }
        void* entity = module.Entry<void* (*)(void*, void*)>("GameCore.TrackerManager", "CreateEntity(GameCore.Opponent)")(manager, opponent);
        module.Entry<void (*)(void*, void*)>("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)")(manager, entity);
        // The host's reference to the entity moves into the map instead of being released, because
        // an untrack must pass this same pointer to RemoveEntity.
        tracked_[action.personaId] = entity;
        module.Release(opponent);
    } else {
        auto it = tracked_.find(action.personaId);
        if (it == tracked_.end()) {
            module.Release(manager);
            throw std::runtime_error("persona " + std::to_string(action.personaId) + " is not tracked");
        }
        // The entity is removed while the host still holds its reference, then released, and
        // erased last because both calls read it through the iterator.
        module.Entry<void (*)(void*, void*)>("GameCore.TrackerManager", "RemoveEntity(GameCore.TrackerEntity)")(manager, it->second);
        module.Release(it->second);
        tracked_.erase(it);
    }
    module.Release(manager);
}

void HudScript::End(const Module& module) {
    // This only gives references back and does not call RemoveEntity. Clearing the map afterwards
    // keeps a second End from releasing them again.
    for (const auto& [persona, entity] : tracked_) module.Release(entity);
    tracked_.clear();
}

}  // namespace gchost
