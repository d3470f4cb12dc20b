#include "scenario/ScenarioOpponents.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

int64_t Whole(const json& item, const char* key, int64_t low, int64_t high, const std::string& where) {
    const json& value = item[key];
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
        Fail(where + "." + key, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value.get<int64_t>();
}

/// A record key: a number, a numeric text (decimal or 0x hexadecimal) or a name, which
/// stands for its Hash32.
uint32_t RecordKey(const json& value, const std::string& where) {
    if (value.is_number_unsigned() && value.get<uint64_t>() <= std::numeric_limits<uint32_t>::max()) return value.get<uint32_t>();
    if (!value.is_string() || value.get<std::string>().empty()) Fail(where, "a record key is a 32-bit number or a name");
    const std::string text = value.get<std::string>();
    if (text[0] < '0' || text[0] > '9') return Hash32(text);
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint32_t key = 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    auto [stop, error] = std::from_chars(begin, text.data() + text.size(), key, hex ? 16 : 10);
    if (error != std::errc() || stop != text.data() + text.size()) Fail(where, "bad key '" + text + "'");
    return key;
}

void NeedOnly(const json& item, std::initializer_list<const char*> known, const std::string& where) {
    for (const auto& field : item.items()) {
        const std::string& key = field.key();
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            Fail(where, "\"" + key + "\" does not belong to a " + (item.contains("leave") ? "leave" : "join"));
    }
}

constexpr int64_t kPersonaMin = std::numeric_limits<int64_t>::min() + 1;
constexpr int64_t kPersonaMax = std::numeric_limits<int64_t>::max();

using Wrap = void* (*)(int64_t);

void ReadCar(const json& item, OpponentAction& action, const std::string& where) {
    if (item.contains("car")) action.car = static_cast<int32_t>(Whole(item, "car", 1, std::numeric_limits<int32_t>::max(), where));
}

void* RegistryOrFail() {
    GameplayState& gameplay = TheWorld().gameplay;
    if (gameplay.opponentManager == nullptr || gameplay.opponentManager->registry == nullptr)
        throw std::runtime_error("script: the module has handed no opponent registry to the engine");
    return gameplay.opponentManager->registry;
}

void JoinHuman(const Module& module, const OpponentAction& action) {
    GameplayState& gameplay = TheWorld().gameplay;
    if (action.kind == OpponentKind::LocalHuman && gameplay.LocalHuman() != nullptr)
        throw std::runtime_error("script: a second local player joins");
    RegistryOrFail();
    HostOpponent& driver = gameplay.AddOpponent(action.kind, action.personaId, action.name);
    driver.car = action.car;
    JoinRegistry(module, driver);
}

void JoinArtificial(const Module& module, const OpponentAction& action) {
    using Add = void* (*)(void*, uint32_t, int32_t);
    GameplayState& gameplay = TheWorld().gameplay;
    const size_t before = gameplay.opponents.size();
    gameplay.nextArtificialCar = action.car;  // the engine gives the new driver this car
    void* added = module.Entry<Add>("GameCore.OpponentManager", "AddArtificialOpponent(UInt32,Int32)")(RegistryOrFail(), action.driver,
                                                                                                    action.vehicleIndex);
    gameplay.nextArtificialCar = 0;
    if (added != nullptr && gameplay.opponents.size() > before) {
        gameplay.Note(RosterNotice::What::Joined, *gameplay.opponents.back());
    } else {  // no driver was made (the module traced why)
        gameplay.roster.push_back({RosterNotice::What::Refused, OpponentKind::LocalArtificial, 0, 0, {}, TheWorld().clock.ticks});
    }
    module.Release(added);
}

void Leave(const Module& module, const OpponentAction& action) {
    using Remove = void (*)(void*, uint32_t);
    GameplayState& gameplay = TheWorld().gameplay;
    auto it = std::find_if(gameplay.opponents.begin(), gameplay.opponents.end(),
                           [&](const HostOpponent* o) { return o->personaId == action.personaId; });
    if (it == gameplay.opponents.end())
        throw std::runtime_error("script: no driver with persona " + std::to_string(action.personaId) + " is in the session to leave");
    HostOpponent& driver = **it;
    // The engine keeps the driver object (entrant records may still ask it), marked as gone.
    driver.status |= 0x400u;  // disconnected
    gameplay.opponents.erase(it);
    module.Entry<Remove>("GameCore.OpponentManager", "RemoveById(UInt32)")(RegistryOrFail(), driver.id);
    gameplay.Note(RosterNotice::What::Left, driver);
}

}  // namespace

bool IsOpponentAction(const nlohmann::json& item) { return item.is_object() && (item.contains("join") || item.contains("leave")); }

OpponentAction ReadOpponentAction(const nlohmann::json& item, const std::string& where) {
    OpponentAction action;
    if (item.contains("join") == item.contains("leave")) Fail(where, "an action has one of \"join\" or \"leave\"");
    if (item.contains("leave")) {
        NeedOnly(item, {"frame", "leave"}, where);
        action.leave = true;
        action.personaId = Whole(item, "leave", kPersonaMin, kPersonaMax, where);
        return action;
    }
    const json& kind = item["join"];
    std::optional<OpponentKind> named = kind.is_string() ? KindNamed(kind.get<std::string>()) : std::nullopt;
    if (!named) Fail(where + ".join", "the kind of driver: localHuman, ai or remoteHuman");
    action.kind = *named;
    if (action.kind == OpponentKind::LocalArtificial) {
        NeedOnly(item, {"frame", "join", "driver", "vehicleIndex", "car"}, where);
        ReadCar(item, action, where);
        if (!item.contains("driver")) Fail(where, "an artificial driver needs its \"driver\" record");
        action.driver = RecordKey(item["driver"], where + ".driver");
        if (item.contains("vehicleIndex"))
            action.vehicleIndex = static_cast<int32_t>(Whole(item, "vehicleIndex", 0, std::numeric_limits<int32_t>::max(), where));
        return action;
    }
    NeedOnly(item, {"frame", "join", "personaId", "name", "car"}, where);
    ReadCar(item, action, where);
    if (!item.contains("personaId")) Fail(where, "a player needs a \"personaId\"");
    action.personaId = Whole(item, "personaId", kPersonaMin, kPersonaMax, where);
    if (item.contains("name")) {
        if (!item["name"].is_string()) Fail(where + ".name", "a text");
        action.name = item["name"].get<std::string>();
    }
    return action;
}

void RunOpponentAction(const Module& module, const OpponentAction& action) {
    if (action.leave) Leave(module, action);
    else if (action.kind == OpponentKind::LocalArtificial) JoinArtificial(module, action);
    else JoinHuman(module, action);
}

}  // namespace gchost
