#include "scenario/ScenarioSession.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

using nlohmann::json;

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

const json* Member(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

int64_t Integer(const json& value, int64_t low, int64_t high, const std::string& where) {
    int64_t number = 0;
    if (value.is_number_integer()) {
        number = value.get<int64_t>();
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        uint64_t parsed = 0;
        auto [stop, error] = std::from_chars(text.data() + (hex ? 2 : 0), text.data() + text.size(), parsed, hex ? 16 : 10);
        if (error != std::errc() || stop != text.data() + text.size() || text.size() == (hex ? 2u : 0u))
            Fail(where, "bad number '" + text + "'");
        if (parsed > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail(where, "number out of range");
        number = static_cast<int64_t>(parsed);
    } else {
        Fail(where, "expected an integer");
    }
    if (number < low || number > high) Fail(where, "value " + std::to_string(number) + " out of range");
    return number;
}

/// A 32-bit hash: a number, a numeric text, or a name hashed with Hash32.
uint32_t Hash(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty()) Fail(where, "empty key");
        if (!(text[0] >= '0' && text[0] <= '9')) return Hash32(text);
    }
    return static_cast<uint32_t>(Integer(value, 0, std::numeric_limits<uint32_t>::max(), where));
}

float Single(const json& value, const std::string& where) {
    if (!value.is_number()) Fail(where, "expected a number");
    double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) Fail(where, "not a finite single");
    return static_cast<float>(number);
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string()) Fail(where, "expected a text");
    return value.get<std::string>();
}

bool Flag(const json& value, const std::string& where) {
    if (!value.is_boolean()) Fail(where, "expected true or false");
    return value.get<bool>();
}

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUInt32Max = std::numeric_limits<uint32_t>::max();

OpponentKind Kind(const json& value, const std::string& where) {
    const std::string text = Text(value, where);
    if (std::optional<OpponentKind> kind = KindNamed(text)) return *kind;
    Fail(where, "unknown entrant kind '" + text + "' (localHuman, ai, remoteHuman)");
}

void LoadEntrant(const json& entry, const std::string& where) {
    if (!entry.is_object()) Fail(where, "an entrant is an object");
    const json* kind = Member(entry, "kind");
    if (kind == nullptr) Fail(where, "an entrant needs a \"kind\"");
    OpponentKind k = Kind(*kind, where + ".kind");
    GameplayState& gameplay = TheWorld().gameplay;
    if (k == OpponentKind::LocalHuman && gameplay.LocalHuman() != nullptr) Fail(where, "a second local player");
    int64_t persona = Member(entry, "personaId") ? Integer(entry["personaId"], std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::max(), where + ".personaId") : 0;
    std::string name = Member(entry, "name") ? Text(entry["name"], where + ".name") : std::string();
    HostOpponent& o = gameplay.AddOpponent(k, persona, name);
    if (const json* v = Member(entry, "motto")) o.motto = Text(*v, where + ".motto");
    if (const json* v = Member(entry, "level")) o.level = static_cast<uint32_t>(Integer(*v, 0, kUInt32Max, where + ".level"));
    if (const json* v = Member(entry, "icon")) o.iconIndex = static_cast<uint32_t>(Integer(*v, 0, kUInt32Max, where + ".icon"));
    if (const json* v = Member(entry, "heat")) o.heat = o.localHeat = Single(*v, where + ".heat");
    if (const json* v = Member(entry, "gridIndex")) o.gridIndex = static_cast<int32_t>(Integer(*v, kInt32Min, kInt32Max, where + ".gridIndex"));
    if (const json* v = Member(entry, "status")) o.status = static_cast<uint32_t>(Integer(*v, 0, kUInt32Max, where + ".status"));
    if (const json* v = Member(entry, "collided")) o.collided = static_cast<int32_t>(Integer(*v, 0, kInt32Max, where + ".collided"));
    if (const json* v = Member(entry, "vehicle")) o.vehicleName = Text(*v, where + ".vehicle");
    if (const json* v = Member(entry, "car")) o.car = static_cast<int32_t>(Integer(*v, 1, kInt32Max, where + ".car"));
    if (const json* v = Member(entry, "driverLevel")) o.driverLevel = static_cast<int32_t>(Integer(*v, kInt32Min, kInt32Max, where + ".driverLevel"));
    if (const json* skills = Member(entry, "skills")) {
        if (k != OpponentKind::LocalHuman) Fail(where + ".skills", "only the local player has driver skills");
        if (!skills->is_array()) Fail(where + ".skills", "expected an array");
        for (size_t i = 0; i < skills->size(); ++i) {
            const std::string at = where + ".skills[" + std::to_string(i) + "]";
            const json& s = (*skills)[i];
            if (!s.is_object() || Member(s, "skill") == nullptr) Fail(at, "a skill needs a \"skill\"");
            auto skill = static_cast<int32_t>(Integer(s["skill"], 0, kInt32Max, at + ".skill"));
            HostDriverSkillSlot*& slot = o.skills[skill];
            if (slot == nullptr) slot = TheWorld().objects.Make<HostDriverSkillSlot>();
            if (const json* v = Member(s, "value1")) slot->value1 = Single(*v, at + ".value1");
            if (const json* v = Member(s, "value2")) slot->value2 = Single(*v, at + ".value2");
            if (const json* v = Member(s, "rank")) slot->rank = static_cast<int32_t>(Integer(*v, kInt32Min, kInt32Max, at + ".rank"));
            if (const json* v = Member(s, "active"); v != nullptr && Flag(*v, at + ".active")) o.activeSkills.insert(skill);
        }
    }
}

void LoadLocalization(const json& section, SessionSummary& summary) {
    if (!section.is_object()) Fail("localization", "expected an object with \"keys\" and \"hashes\"");
    LocalizationTable& table = TheWorld().session.localization;
    if (const json* keys = Member(section, "keys")) {
        if (!keys->is_object()) Fail("localization.keys", "expected an object of key: text");
        for (const auto& [key, text] : keys->items()) {
            if (text.is_null()) table.nullKeys.insert(key);
            else table.byKey[key] = Text(text, "localization.keys." + key);
            ++summary.texts;
        }
    }
    if (const json* hashes = Member(section, "hashes")) {
        if (!hashes->is_object()) Fail("localization.hashes", "expected an object of hash: text");
        for (const auto& [key, text] : hashes->items()) {
            uint32_t hash = Hash(json(key), "localization.hashes." + key);
            if (text.is_null()) table.nullHashes.insert(hash);
            else table.byHash[hash] = Text(text, "localization.hashes." + key);
            ++summary.texts;
        }
    }
}

void LoadEventDefinitions(const json& section, SessionSummary& summary) {
    if (!section.is_array()) Fail("eventDefinitions", "expected an array");
    World& world = TheWorld();
    for (size_t i = 0; i < section.size(); ++i) {
        const std::string where = "eventDefinitions[" + std::to_string(i) + "]";
        const json& entry = section[i];
        if (!entry.is_object() || Member(entry, "key") == nullptr || Member(entry, "eventId") == nullptr)
            Fail(where, "a definition needs a \"key\" and an \"eventId\"");
        uint32_t key = Hash(entry["key"], where + ".key");
        // The definition is the event's placed instance; it is placed here when the
        // instances section did not place it.
        HostInstance* instance = world.instances.Find(key);
        if (instance == nullptr) {
            HostRecord* record = world.attributes.FindAnyClass(key);
            uint32_t classKey = record != nullptr ? record->classKey : world.attributes.ClassKey("gameplay");
            instance = &world.instances.Place(classKey, key, kEvent);
            instance->loaded = true;
        }
        EventDefinitionData data;
        data.eventId = Hash(entry["eventId"], where + ".eventId");
        if (const json* v = Member(entry, "eventType")) data.eventType = static_cast<int32_t>(Integer(*v, kInt32Min, kInt32Max, where + ".eventType"));
        if (const json* v = Member(entry, "minTier")) data.minTier = static_cast<int32_t>(Integer(*v, kInt32Min, kInt32Max, where + ".minTier"));
        if (const json* v = Member(entry, "maxTier")) data.maxTier = static_cast<int32_t>(Integer(*v, kInt32Min, kInt32Max, where + ".maxTier"));
        if (const json* v = Member(entry, "rotation")) data.rotation = Single(*v, where + ".rotation");
        if (const json* v = Member(entry, "radius")) data.radius = Single(*v, where + ".radius");
        if (const json* v = Member(entry, "position")) {
            if (!v->is_array() || v->size() != 3) Fail(where + ".position", "a position is [x, y, z]");
            data.position = world.objects.MakePermanent<HostVector3>(Single((*v)[0], where + ".position"), Single((*v)[1], where + ".position"),
                                                                     Single((*v)[2], where + ".position"));
        }
        world.gameplay.AddDefinition(*instance, data);
        ++summary.eventDefinitions;
    }
}

void LoadSettings(const json& section) {
    if (!section.is_object()) Fail("session", "expected an object");
    SessionState& session = TheWorld().session;
    if (const json* v = Member(section, "metricUnits")) session.bridge.metricUnits = Flag(*v, "session.metricUnits");
    if (const json* v = Member(section, "learnedSkills")) {
        if (!v->is_array()) Fail("session.learnedSkills", "expected an array");
        for (const json& skill : *v) session.bridge.learnedSkills.insert(static_cast<int32_t>(Integer(skill, 0, kInt32Max, "session.learnedSkills")));
    }
    if (const json* v = Member(section, "gridPreference")) {
        if (!v->is_array()) Fail("session.gridPreference", "expected an array of persona ids");
        for (const json& persona : *v)
            session.bridge.gridPreference.push_back(Integer(persona, std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::max(), "session.gridPreference"));
    }
    if (const json* v = Member(section, "loadFrames")) session.loading.loadFrames = static_cast<int>(Integer(*v, 0, 100000, "session.loadFrames"));
    if (const json* v = Member(section, "blockFrames")) session.loading.blockFrames = static_cast<int>(Integer(*v, 0, 100000, "session.blockFrames"));
    if (const json* v = Member(section, "loadingAtStart"); v != nullptr && Flag(*v, "session.loadingAtStart")) session.loading.StartLoading();
    if (const json* v = Member(section, "flasherSeconds")) {
        float seconds = Single(*v, "session.flasherSeconds");
        if (seconds < 0.0f) Fail("session.flasherSeconds", "a display time is never negative");
        session.flashers.displaySeconds = seconds;
    }
    if (const json* v = Member(section, "refuseArtificialDrivers")) TheWorld().gameplay.refuseArtificialDrivers = Flag(*v, "session.refuseArtificialDrivers");
}

}  // namespace

SessionSummary LoadScenarioSession(const json& document) {
    SessionSummary summary;
    if (!document.is_object()) return summary;
    if (const json* localization = Member(document, "localization")) LoadLocalization(*localization, summary);
    if (const json* entrants = Member(document, "entrants")) {
        if (!entrants->is_array()) Fail("entrants", "expected an array");
        for (size_t i = 0; i < entrants->size(); ++i) LoadEntrant((*entrants)[i], "entrants[" + std::to_string(i) + "]");
        summary.entrants = entrants->size();
    }
    if (const json* definitions = Member(document, "eventDefinitions")) LoadEventDefinitions(*definitions, summary);
    if (const json* session = Member(document, "session")) LoadSettings(*session);
    return summary;
}

}  // namespace gchost
