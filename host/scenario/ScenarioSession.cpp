/*
 * Fills the world from the localisation, entrant, event definition and session sections of a
 * scenario document, in that order, and counts what it took. Each loader reads its JSON through a
 * Fields object made with the names it accepts and writes straight into TheWorld(). A bad value
 * ends the load by an exception, so whatever was stored before it stays in the world. The
 * attribute records and the instances section have to be in place first, because an event
 * definition looks up both by its key. An absent section changes nothing.
 */
#include "scenario/ScenarioSession.h"

#include <limits>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioFields.h"
#include "scenario/ScenarioOpponents.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

using nlohmann::json;

namespace {

using namespace scenario;


// Lets through whatever KindNamed recognises, the artificial kind included. LoadEntrant turns that
// one down itself at its end, where it can tell the writer how to have the driver join instead.
OpponentKind Kind(const json& value, const std::string& where) {
    const std::string text = Text(value, where);
    if (std::optional<OpponentKind> kind = KindNamed(text)) return *kind;
    Fail(where, "unknown entrant kind " + Shown(value) + " (an entrant is localHuman or remoteHuman; an artificial driver joins by the script)");
}

// Adds the opponent first and then fills it in place through the reference. Only "kind" is
// required; the other fields keep what AddOpponent gave them when the entry leaves them out.
void LoadEntrant(const json& entry, const std::string& where) {
    const Fields fields(entry, where, {"kind", "personaId", "name", "motto", "level", "icon", "heat", "gridIndex", "status",
                                       "collided", "vehicle", "car", "driverLevel", "skills"});
    const OpponentKind k = Kind(fields.Need("kind"), fields.Where("kind"));
    GameplayState& gameplay = TheWorld().gameplay;
    // This has to come before AddOpponent, so that the lookup can find only a local player from an
    // earlier entry and not the one being added.
    if (k == OpponentKind::LocalHuman && gameplay.LocalHuman() != nullptr) Fail(where, "a second local player");
    // The persona range is checked only on a given value; an entry without "personaId" is added
    // under persona 0.
    int64_t persona = 0;
    if (const json* v = fields.Find("personaId")) persona = Integer(*v, kPersonaMin, kPersonaMax, fields.Where("personaId"));
    // An artificial driver is refused below, whatever its name.
    HostOpponent& o = gameplay.AddOpponent(k, persona, k == OpponentKind::LocalArtificial ? std::string() : ReadDriverName(fields));
    fields.ReadModuleText("motto", o.motto);
    fields.Read("level", o.level);
    fields.Read("icon", o.iconIndex);
    // A given heat sets both fields, so the two start out equal; without one, both keep their
    // defaults.
    if (fields.Read("heat", o.heat)) o.localHeat = o.heat;
    fields.Read("gridIndex", o.gridIndex);
    fields.Read("status", o.status);
    if (const json* v = fields.Find("collided")) o.collided = static_cast<int32_t>(Integer(*v, 0, INT32_MAX, fields.Where("collided")));
    fields.ReadModuleText("vehicle", o.vehicleName);
    // The range starts at 1 because 0 means that no car was given: the message at the end of this
    // method leaves "car" out when the field is 0.
    if (const json* v = fields.Find("car")) o.car = static_cast<int32_t>(Integer(*v, 1, INT32_MAX, fields.Where("car")));
    fields.Read("driverLevel", o.driverLevel);
    if (const json* skills = fields.Find("skills")) {
        const std::string skillsWhere = fields.Where("skills");
        // The mere presence of "skills" is refused for other kinds, even when the list is empty.
        if (k != OpponentKind::LocalHuman) Fail(skillsWhere, "only the local player has driver skills");
        for (size_t i = 0; i < List(*skills, skillsWhere).size(); ++i) {
            const Fields s((*skills)[i], Item(skillsWhere, i), {"skill", "value1", "value2", "rank", "active"});
            const auto skill = static_cast<int32_t>(Integer(s.Need("skill"), 0, INT32_MAX, s.Where("skill")));
            // The slot is a reference into the skills container, so assigning it below stores the
            // new object there. A skill listed twice finds its slot already made, and the second
            // entry overwrites the values it gives.
            HostDriverSkillSlot*& slot = o.skills[skill];
            if (slot == nullptr) slot = TheWorld().objects.Make<HostDriverSkillSlot>();
            s.Read("value1", slot->value1);
            s.Read("value2", slot->value2);
            s.Read("rank", slot->rank);
            bool active = false;
            // Only true has an effect here: false and a missing "active" both leave the set of
            // active skills as it is.
            if (s.Read("active", active) && active) o.activeSkills.insert(skill);
        }
    }
    // The registry takes an artificial driver only as the engine creates it from its driver
    // record: one written here would stay in the engine's list and never race.
    if (k == OpponentKind::LocalArtificial)
        Fail(fields.Where("kind"), "an artificial driver of \"entrants\" never joins the registry, so it never races; have it join by the script "
                                   "before the enter-event message: {\"frame\": 1, \"join\": \"ai\", \"driver\": <its driver record>" +
                                       (o.car != 0 ? ", \"car\": " + std::to_string(o.car) : std::string()) + "}");
}

// Fills two separate lookups, one by key and one by hash. A null text goes into a set of its own
// instead of being stored as an empty text, which keeps the two cases distinct.
void LoadLocalization(const json& section, SessionSummary& summary) {
    const Fields fields(section, "localization", {"keys", "hashes"});
    LocalizationTable& table = TheWorld().session.localization;
    if (const json* keys = fields.Find("keys")) {
        if (!keys->is_object()) Fail(fields.Where("keys"), "expected an object of key: text, not " + Shown(*keys));
        for (const auto& [key, text] : keys->items()) {
            const std::string where = fields.Where("keys") + "." + key;
            // The key is wrapped in a json value so that it passes through the same ModuleText
            // conversion as the texts.
            const std::string textKey = ModuleText(json(key), where);
            if (text.is_null()) table.nullKeys.insert(textKey);
            else table.byKey[textKey] = ModuleText(text, where);
            ++summary.texts;
        }
    }
    if (const json* hashes = fields.Find("hashes")) {
        if (!hashes->is_object()) Fail(fields.Where("hashes"), "expected an object of hash: text, not " + Shown(*hashes));
        for (const auto& [key, text] : hashes->items()) {
            const std::string where = fields.Where("hashes") + "." + key;
            // Key turns the member's name into the 32-bit hash. Two names that give the same hash
            // share one entry, where the later text replaces the earlier, yet both are counted in
            // the summary.
            const uint32_t hash = Key(json(key), where);
            if (text.is_null()) table.nullHashes.insert(hash);
            else table.byHash[hash] = ModuleText(text, where);
            ++summary.texts;
        }
    }
}

void LoadEventDefinitions(const json& section, SessionSummary& summary) {
    World& world = TheWorld();
    // Lets the error name both sides of a clash. If entries 0 and 2 both give event id 500, the
    // emplace for entry 2 inserts nothing and returns the element of entry 0, whose place and key
    // go into the message.
    std::map<uint32_t, std::pair<size_t, uint32_t>> byEventId;  // each event id given, and the definition (place, key) that has it
    for (size_t i = 0; i < List(section, "eventDefinitions").size(); ++i) {
        const Fields fields(section[i], Item("eventDefinitions", i),
                            {"key", "eventId", "eventType", "minTier", "maxTier", "position", "rotation", "radius"});
        const uint32_t key = Key(fields.Need("key"), fields.Where("key"));
        EventDefinitionData data;
        data.eventId = Key(fields.Need("eventId"), fields.Where("eventId"));
        // The module's catalogue files one definition under an event id and refuses a second:
        // the second would be lost without a word.
        if (const auto [first, news] = byEventId.emplace(data.eventId, std::pair(i, key)); !news)
            Fail(fields.Where("eventId"), "event id " + std::to_string(data.eventId) + " of " + KeyText(key) + " is given already by " +
                                              Item("eventDefinitions", first->second.first) + " (" + KeyText(first->second.second) +
                                              "): the module's catalogue holds one definition under an event id and refuses another; "
                                              "give each definition an event id of its own");
        fields.Read("eventType", data.eventType);
        fields.Read("minTier", data.minTier);
        fields.Read("maxTier", data.maxTier);
        fields.Read("rotation", data.rotation);
        fields.Read("radius", data.radius);
        if (const json* v = fields.Find("position")) {
            float xyz[3];
            Triple(*v, fields.Where("position"), xyz);
            // The vector is made in the world's object store because the definition is kept after
            // this loop, while xyz is gone at the end of the block.
            data.position = world.objects.MakePermanent<HostVector3>(xyz[0], xyz[1], xyz[2]);
        }
        // The definition is the event's placed instance; it is placed here when the
        // instances section did not place it.
        HostInstance* instance = world.instances.Find(key);
        if (instance == nullptr) {
            HostRecord* record = world.attributes.FindAnyClass(key);
            // A record with the same key, of whatever class, decides the class of the new
            // instance; with no such record it is placed under "gameplay".
            uint32_t classKey = record != nullptr ? record->classKey : world.attributes.ClassKey("gameplay");
            instance = &world.instances.Place(classKey, key, kEvent);
            // Only an instance placed here is marked as loaded. One that was found keeps the state
            // it already has.
            instance->loaded = true;
        }
        world.gameplay.AddDefinition(*instance, data);
        ++summary.eventDefinitions;
    }
}

void LoadSettings(const json& section) {
    const Fields fields(section, "session", {"metricUnits", "learnedSkills", "gridPreference", "loadFrames", "blockFrames",
                                             "loadingAtStart", "flasherSeconds", "refuseArtificialDrivers"});
    SessionState& session = TheWorld().session;
    fields.Read("metricUnits", session.bridge.metricUnits);
    if (const json* v = fields.Find("learnedSkills")) {
        const std::string where = fields.Where("learnedSkills");
        // Learned skills are inserted as a set, so their order and any repeats in the list make no
        // difference.
        for (size_t i = 0; i < List(*v, where).size(); ++i)
            session.bridge.learnedSkills.insert(static_cast<int32_t>(Integer((*v)[i], 0, INT32_MAX, Item(where, i))));
    }
    if (const json* v = fields.Find("gridPreference")) {
        const std::string where = fields.Where("gridPreference");
        // Unlike the skills above, personas are appended in the order listed, and a repeated one
        // is kept.
        for (size_t i = 0; i < List(*v, where).size(); ++i)
            session.bridge.gridPreference.push_back(Integer((*v)[i], kPersonaMin, kPersonaMax, Item(where, i)));
    }
    if (const json* v = fields.Find("loadFrames")) session.loading.loadFrames = static_cast<int>(Integer(*v, 0, 100000, fields.Where("loadFrames")));
    if (const json* v = fields.Find("blockFrames")) session.loading.blockFrames = static_cast<int>(Integer(*v, 0, 100000, fields.Where("blockFrames")));
    bool loadingAtStart = false;
    // Comes after the two frame counts, so that the scenario's values are already set when
    // StartLoading runs.
    if (fields.Read("loadingAtStart", loadingAtStart) && loadingAtStart) session.loading.StartLoading();
    float seconds = 0.0f;
    // Read into a local first, so that a negative time is refused before it reaches the flashers.
    // Zero is accepted.
    if (fields.Read("flasherSeconds", seconds)) {
        if (seconds < 0.0f) Fail(fields.Where("flasherSeconds"), "a display time is never negative");
        session.flashers.displaySeconds = seconds;
    }
    // This flag belongs to the gameplay state, not to the session, and it is set only after the
    // entrants have been loaded.
    fields.Read("refuseArtificialDrivers", TheWorld().gameplay.refuseArtificialDrivers);
}

}  // namespace

SessionSummary LoadScenarioSession(const json& document) {
    SessionSummary summary;
    if (!document.is_object()) return summary;
    // Returns a pointer into the document, or null when the name is absent. A section written as
    // JSON null is still present and goes to its loader.
    auto section = [&](const char* name) {
        auto it = document.find(name);
        return it == document.end() ? nullptr : &*it;
    };
    if (const json* localization = section("localization")) LoadLocalization(*localization, summary);
    if (const json* entrants = section("entrants")) {
        for (size_t i = 0; i < List(*entrants, "entrants").size(); ++i) LoadEntrant((*entrants)[i], Item("entrants", i));
        // The size is taken after the loop, when List has already accepted the section as a list.
        summary.entrants = entrants->size();
    }
    if (const json* definitions = section("eventDefinitions")) LoadEventDefinitions(*definitions, summary);
    if (const json* session = section("session")) LoadSettings(*session);
    return summary;
}

}  // namespace gchost
