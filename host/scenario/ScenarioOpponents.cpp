/*
 * Reads the joins and leaves of a script into OpponentAction values and applies them to the
 * session in TheWorld().gameplay and to the module's opponent registry. The two kinds of join run
 * in opposite directions: a human is added to the engine's list first and then given to the
 * registry, while an artificial driver is asked of the registry and the result is read back from
 * the engine's list. Joins and leaves alike need a registry that the module has already handed
 * over.
 */
#include "scenario/ScenarioOpponents.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "scenario/ScenarioFields.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

namespace {

using nlohmann::json;


using Wrap = void* (*)(int64_t);

constexpr uint32_t kDriverNameHash = 0x25afe084;  // a driver record's name, as a localisation hash

/// The world id of the car a joining driver drives, when the action names one.
void ReadCar(const scenario::Fields& fields, OpponentAction& action) {
    // The range starts at 1 because 0 in the action stands for no named car, so a written 0 is
    // refused rather than taken as absent.
    if (const json* car = fields.Find("car")) action.car = static_cast<int32_t>(scenario::Integer(*car, 1, INT32_MAX, fields.Where("car")));
}

// The pointer stays the engine manager's; callers use it for the call at hand and do not release
// it.
void* RegistryOrFail() {
    GameplayState& gameplay = TheWorld().gameplay;
    if (gameplay.opponentManager == nullptr || gameplay.opponentManager->registry == nullptr)
        throw std::runtime_error("the module has handed no opponent registry to the engine");
    return gameplay.opponentManager->registry;
}

void JoinHuman(const Module& module, const OpponentAction& action) {
    GameplayState& gameplay = TheWorld().gameplay;
    if (action.kind == OpponentKind::LocalHuman && gameplay.LocalHuman() != nullptr)
        throw std::runtime_error("a second local player joins, while persona " + std::to_string(gameplay.LocalHuman()->personaId) +
                                 " is the local player (a session has one)");
    // Called for its check alone. It comes before AddOpponent so that a missing registry ends the
    // run without a driver left half joined.
    RegistryOrFail();
    // Taken before the driver is added, so the newcomer is not yet in the list when a free place
    // is sought.
    const int32_t gridIndex = gameplay.FreeGridIndex();
    HostOpponent& driver = gameplay.AddOpponent(action.kind, action.personaId, action.name);
    driver.gridIndex = gridIndex;
    driver.status = action.status;
    driver.car = action.car;
    // Comes last so that the driver already has its grid index, status and car when it is handed
    // over.
    JoinRegistry(module, driver);
}

/// The name hash the driver's record holds (the record the module reads under its key), if it
/// holds one.
std::optional<uint32_t> NameHash(uint32_t driverKey) {
    AttributeDatabase& db = TheWorld().attributes;
    HostRecord* record = RecordTheModuleReads(driverKey);
    HostAttribute* hash = record != nullptr ? db.Lookup(*record, kDriverNameHash) : nullptr;
    // The type and the presence of a cell are checked first, because the copy below reads four
    // bytes from the first cell.
    if (hash == nullptr || hash->type != AttributeType::UInt32 || hash->cells.empty()) return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, hash->cells.front().bytes.data(), sizeof value);
    return value;
}

/// The name of the artificial driver of that record, as the engine would name it: the text of
/// its name hash; else the record's name, else its key.
std::string ArtificialName(uint32_t driverKey) {
    // A hash that has no text in the localisation does not end the search; it falls through to the
    // record's name and then to the key.
    if (const std::optional<uint32_t> hash = NameHash(driverKey)) {
        const auto& texts = TheWorld().session.localization.byHash;
        if (auto text = texts.find(*hash); text != texts.end()) return text->second;
    }
    if (HostRecord* record = TheWorld().attributes.FindAnyClass(driverKey); record != nullptr && !record->name.empty()) return record->name;
    return HexKey(driverKey);
}

/// Why the module made no driver: what it traced as failing in the call (among the lines
/// written since `linesBefore`), as it wrote it (told by ModuleWords), else the engine's refusal.
std::string WhyRefused(uint64_t linesBefore) {
    const Console& console = TheConsole();
    constexpr std::string_view kFailed = " failed: ";
    // Total also counts lines the console no longer holds, so the difference is capped. With 1040
    // lines before, 1050 now and 6 held, the newest 6 are searched, not 10.
    const size_t written = static_cast<size_t>(std::min<uint64_t>(console.Total() - linesBefore, console.lines.size()));
    for (size_t i = 0; i < written; ++i) {
        // Runs from the newest line backwards, so the last failure traced in the call is the one
        // told.
        const std::string& line = console.lines[console.lines.size() - 1 - i];
        // Keeps what follows the marker: "Add failed: no record" gives "no record".
        if (const size_t at = line.find(kFailed); at != std::string::npos) return line.substr(at + kFailed.size());
    }
    if (TheWorld().gameplay.refuseArtificialDrivers) return "the engine refuses artificial drivers: session.refuseArtificialDrivers";
    return "the module made no driver of it";
}

// A refusal does not end the run, unlike the errors of a human's join: it is noted on the roster
// with its reason, and the script goes on.
void JoinArtificial(const Module& module, const OpponentAction& action) {
    using Add = void* (*)(void*, uint32_t, int32_t);
    GameplayState& gameplay = TheWorld().gameplay;
    // The driver count and the console total must both be taken before the module is called, as
    // they are what tells a new driver and new trace lines from old ones.
    const size_t before = gameplay.opponents.size();
    void* registry = RegistryOrFail();
    const uint64_t linesBefore = TheConsole().Total();
    // The call has no parameter for the car, so it is passed through the gameplay state. Both
    // fields are reset after the call so that a later driver does not inherit them.
    gameplay.nextArtificialCar = action.car;  // the engine gives the new driver this car
    gameplay.artificialJoining = true;
    void* added = module.Entry<Add>("GameCore.OpponentManager", "AddArtificialOpponent(UInt32,Int32)")(registry, action.driver, action.vehicleIndex);
    gameplay.artificialJoining = false;
    gameplay.nextArtificialCar = 0;
    // Success needs both a returned driver and a longer list. With 3 drivers before and 4 after,
    // the last one is taken as the newcomer.
    if (added != nullptr && gameplay.opponents.size() > before) {
        gameplay.Note(RosterNotice::What::Joined, *gameplay.opponents.back());
    } else {
        gameplay.roster.push_back({RosterNotice::What::Refused, OpponentKind::LocalArtificial, 0, 0, ArtificialName(action.driver),
                                   TheWorld().clock.ticks, WhyRefused(linesBefore), 0, std::nullopt, std::nullopt, false, false});
    }
    module.Release(added);
}

// The driver is found by persona id alone, whatever its kind, and both checks come before
// LeaveSession, so a failing leave changes nothing.
void Leave(const Module& module, const OpponentAction& action) {
    GameplayState& gameplay = TheWorld().gameplay;
    auto it = std::find_if(gameplay.opponents.begin(), gameplay.opponents.end(),
                           [&](const HostOpponent* o) { return o->personaId == action.personaId; });
    if (it == gameplay.opponents.end())
        throw std::runtime_error("no driver with persona " + std::to_string(action.personaId) + " is in the session to leave");
    RegistryOrFail();
    LeaveSession(module, **it);
}

}  // namespace

std::string ReadDriverName(const scenario::Fields& fields) {
    std::string name = scenario::ModuleText(fields.Need("name"), fields.Where("name"));
    if (name.empty())
        scenario::Fail(fields.Where("name"), "a driver's name is empty: the trace and the account tell a driver by its name, and an empty "
                                             "one tells no one; give the driver a name");
    return name;
}

// Unlike ArtificialName, this does not fall back to the record's own name or its key.
std::string JoiningArtificialName(uint32_t driverKey) {
    // A record without the name hash gives the engine the hash 0.
    return TheWorld().session.localization.ArtificialDriverName(NameHash(driverKey).value_or(0));
}

namespace {
/// The keys of a leave, of an artificial driver's join and of a human driver's.
const std::vector<std::string_view> kLeaveKeys = {"frame", "leave"};
// Each list both limits what its form accepts and feeds OpponentActionKeys, so a key added here is
// known in both places. A "personaId" on an artificial join is refused because it is not listed.
const std::vector<std::string_view> kArtificialJoinKeys = {"frame", "join", "driver", "vehicleIndex", "car"};
const std::vector<std::string_view> kHumanJoinKeys = {"frame", "join", "personaId", "name", "status", "car"};
}  // namespace

bool IsOpponentAction(const nlohmann::json& item) { return item.is_object() && (item.contains("join") || item.contains("leave")); }

std::vector<std::string_view> OpponentActionKeys() {
    std::vector<std::string_view> keys;
    // Shared keys are kept once, at their first place: frame, leave, join, driver, vehicleIndex,
    // car, personaId, name, status.
    for (const auto* form : {&kLeaveKeys, &kArtificialJoinKeys, &kHumanJoinKeys})
        for (std::string_view key : *form)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    return keys;
}

OpponentAction ReadOpponentAction(const nlohmann::json& item, const std::string& where) {
    using namespace scenario;
    OpponentAction action;
    // The two tests are equal when both keys are present or both are absent, so one comparison
    // refuses either case.
    if (!item.is_object() || item.contains("join") == item.contains("leave")) Fail(where, "an action has one of \"join\" or \"leave\"");
    if (item.contains("leave")) {
        const Fields fields(item, where, kLeaveKeys);
        action.leave = true;
        action.personaId = Integer(fields.Need("leave"), kPersonaMin, kPersonaMax, fields.Where("leave"));
        return action;
    }
    const json& kind = item["join"];
    // A kind that is no text is treated like an unknown name, so both get the error below.
    std::optional<OpponentKind> named = kind.is_string() ? KindNamed(kind.get<std::string>()) : std::nullopt;
    if (!named) Fail(where + ".join", "the kind of driver: localHuman, ai or remoteHuman, not " + Shown(kind));
    action.kind = *named;
    if (action.kind == OpponentKind::LocalArtificial) {
        const Fields fields(item, where, kArtificialJoinKeys);
        ReadCar(fields, action);
        action.driver = Key(fields.Need("driver"), fields.Where("driver"));
        // Optional: when absent, the index stays 0.
        if (const json* index = fields.Find("vehicleIndex"))
            action.vehicleIndex = static_cast<int32_t>(Integer(*index, 0, INT32_MAX, fields.Where("vehicleIndex")));
        return action;
    }
    const Fields fields(item, where, kHumanJoinKeys);
    ReadCar(fields, action);
    // The same range as for "leave", so a persona that can join can also be named to leave.
    action.personaId = Integer(fields.Need("personaId"), kPersonaMin, kPersonaMax, fields.Where("personaId"));
    action.name = ReadDriverName(fields);
    fields.Read("status", action.status);
    return action;
}

void RunOpponentAction(const Module& module, const OpponentAction& action) {
    // Leave must be tested first: a leave keeps the default kind RemoteHuman and would otherwise
    // run as a human's join with an empty name.
    if (action.leave) Leave(module, action);
    else if (action.kind == OpponentKind::LocalArtificial) JoinArtificial(module, action);
    else JoinHuman(module, action);
}

}  // namespace gchost
