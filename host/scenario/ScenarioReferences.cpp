#include "scenario/ScenarioReferences.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/ScenarioAttributes.h"
#include "scenario/ScenarioFields.h"
#include "world/World.h"

namespace gchost {

namespace {

using nlohmann::json;
using namespace scenario;

constexpr uint32_t kRefNamedDrivers = 0x5839fa1a;
constexpr uint32_t kRefStandsFor = 0x4fa7244a;  // a world instance: a placed instance or a record

constexpr uint32_t kRefWantedDrivers = 0x8e4646d7;  // an offline event's grid is padded to this many
constexpr int32_t kRefOfflineConnection = 1;

/// A key as the file writes it: a name or a hexadecimal text as it stands, a number in digits.
std::string Written(const json& key) { return key.is_string() ? key.get<std::string>() : key.dump(); }

/// The section of the document when it is present.
const json* Section(const json& document, const char* name) {
    auto it = document.find(name);
    return it == document.end() ? nullptr : &*it;
}

/// Fails when `key` was seen before in the section; notes the item that has it otherwise.
template <typename Key>
void Once(std::map<Key, std::string>& seen, const Key& key, const std::string& item, const std::string& where, const std::string& shown,
          const char* what) {
    auto [it, added] = seen.emplace(key, item);
    if (!added) Fail(where, shown + " is also the " + what + " of " + it->second);
}

class References {
public:
    explicit References(const json& document) {
        if (const json* records = Section(document, "records")) {
            for (size_t i = 0; i < records->size(); ++i) {
                const json& key = (*records)[i]["key"];
                records_.emplace(Key(key, Item("records", i) + ".key"), Item("records", i));
                recordNames_.push_back(Written(key));
            }
        }
        if (const json* instances = Section(document, "instances")) {
            for (size_t i = 0; i < instances->size(); ++i) {
                const json& key = (*instances)[i]["key"];
                instances_.emplace(Key(key, Item("instances", i) + ".key"), Written(key));
            }
        }
        if (const json* vehicles = Section(document, "vehicles")) cars_ = vehicles->is_array() ? static_cast<int64_t>(vehicles->size()) : 0;
    }

    /// The car a driver drives: a world id of the scenario's cars, 1 to their number.
    void Car(const json& holder, const std::string& where) const {
        auto it = holder.find("car");
        if (it == holder.end()) return;
        const std::string at = where + ".car";
        const int64_t car = Integer(*it, 1, INT32_MAX, at);
        if (car <= cars_) return;
        Fail(at, "no car " + std::to_string(car) + " in \"vehicles\"" +
                     (cars_ == 0   ? std::string(" (it defines none)")
                      : cars_ == 1 ? std::string(" (it defines car 1); the nearest defined is car 1")
                                   : " (it defines cars 1 to " + std::to_string(cars_) + "); the nearest defined is car " + std::to_string(cars_)));
    }

    /// A key that names a record of the scenario (or, with `orInstance`, a placed instance).
    void Record(const json& key, const std::string& where, bool orInstance = false) const {
        // The world holds the document's records by now, and those of documents loaded before.
        const uint32_t value = Key(key, where);
        if (records_.contains(value) || TheWorld().attributes.FindAnyClass(value) != nullptr) return;
        if (orInstance && (instances_.contains(value) || TheWorld().instances.Find(value) != nullptr)) return;
        const std::string nearest = Nearest(Written(key), recordNames_);
        Fail(where, "no record " + Shown(key) + " in \"records\"" +
                        (nearest.empty() ? std::string(" (it defines none)") : "; the nearest defined is " + Shown(json(nearest))));
    }

    /// A key that names an event's record (checked by Record first): the record the module reads
    /// under it names, itself or through its parents, the three parts the module makes an event of.
    void Event(const json& key, const std::string& where) const {
        const uint32_t value = Key(key, where);
        HostRecord* record = RecordTheModuleReads(value);
        if (record == nullptr)
            Fail(where, "the module finds no record " + Shown(key) + " where it reads an event's record: of the class gameplay (or of a "
                        "class derived from it), or of the instance placed under that key");
        const std::string missing = MissingEventParts(*record);
        if (missing.empty()) return;
        const auto place = records_.find(value);
        Fail(where, "the record " + Shown(key) + (place != records_.end() ? " (" + place->second + ")" : std::string()) +
                        " is no event's record: it names " + missing);
    }

private:
    std::map<uint32_t, std::string> records_;  // the place of each record of the document
    std::map<uint32_t, std::string> instances_;
    std::vector<std::string> recordNames_;
    int64_t cars_ = 0;
};

/// The member of an object, or null (also when the value is no object).
const json* Member(const json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(name);
    return it == value.end() ? nullptr : &*it;
}

/// Each human's persona id refused when an artificial driver may take it. The engine numbers
/// the artificial drivers it creates from 1: each that joins by the script, and the drivers
/// padding an offline event's grid (its named drivers, or as many as it wants when that is
/// more), which start again from 1.
class ArtificialPersonas {
public:
    explicit ArtificialPersonas(const json* script) {
        if (script == nullptr) return;
        for (size_t i = 0; i < script->size(); ++i) {
            const json& action = (*script)[i];
            if (const json* join = Member(action, "join"); join != nullptr && *join == "ai") {
                ++taken_;
                continue;
            }
            const json* key = Member(action, "eventKey");
            const json* connection = Member(action, "connection");
            if (key == nullptr || connection == nullptr || Integer(*connection, INT32_MIN, INT32_MAX, "") != kRefOfflineConnection) continue;
            taken_ += PaddedGrid(Key(*key, ""));
        }
    }

    /// Fails when the human persona id at `where` is one an artificial driver may take.
    void Human(const json& persona, const std::string& where) const {
        const int64_t id = Integer(persona, kPersonaMin, kPersonaMax, where);
        if (id < 1 || id > taken_) return;
        Fail(where, Shown(persona) + " is a persona id the engine gives an artificial driver (the scenario's artificial drivers take 1" +
                        (taken_ > 1 ? " to " + std::to_string(taken_) : std::string()) +
                        "); give a human an id none takes, such as 4294967301");
    }

private:
    /// How many drivers may pad the grid of the event with that record: 0 when it has none.
    static int64_t PaddedGrid(uint32_t eventKey) {
        AttributeDatabase& db = TheWorld().attributes;
        HostRecord* record = RecordTheModuleReads(eventKey);
        if (record == nullptr) return 0;
        int64_t wanted = 0;
        if (HostAttribute* attribute = db.Lookup(*record, kRefWantedDrivers); attribute != nullptr && attribute->type == AttributeType::Int16 &&
                                                                          !attribute->cells.empty()) {
            int16_t value = 0;
            std::memcpy(&value, attribute->cells.front().bytes.data(), sizeof value);
            wanted = value;
        }
        int64_t named = 0;
        if (HostAttribute* attribute = db.Lookup(*record, kRefNamedDrivers); attribute != nullptr) named = static_cast<int64_t>(attribute->values.size());
        return std::max(wanted, named);
    }

    int64_t taken_ = 0;
};

/// A flasher action's record, of the class fe_flashers: the one its `record` names, or the
/// one its class shows. A flasher without its record would have no text, time or priority.
void FlasherRecord(const json& action, const json& flasher, const std::string& where) {
    constexpr uint32_t kFlasherClass = 0x9d83c31b;  // fe_flashers
    static const std::map<std::string, uint32_t> kShown = {{"GameCore.HeatLevelFlasher", 0x25dc9c6f},
                                                           {"GameCore.MilestoneFlasher", 0x6071138e},
                                                           {"GameCore.RespawnFlasher", 0x8d38bda7},
                                                           {"GameCore.TeamEscapeBustedFlasher", 0x7ffadc45}};
    AttributeDatabase& db = TheWorld().attributes;
    if (const json* record = Member(action, "record")) {
        const std::string at = where + ".record";
        if (db.Find(kFlasherClass, Key(*record, at)) == nullptr)
            Fail(at, "no record " + Shown(*record) + " of the class fe_flashers in \"records\": a flasher shows its record's text for its time");
        return;
    }
    const auto shown = flasher.is_string() ? kShown.find(flasher.get<std::string>()) : kShown.end();
    if (shown == kShown.end() || db.Find(kFlasherClass, shown->second) != nullptr) return;
    Fail(where + ".flasher", shown->first + " shows the record " + HexKey(shown->second) +
                                 " of the class fe_flashers, which \"records\" does not define: a flasher shows its record's text for its time");
}

}  // namespace

std::string MissingEventParts(HostRecord& record) {
    // What an event's record names: the module refuses to make an event of one without them.
    static constexpr std::pair<uint32_t, const char*> kEventParts[] = {
        {0x8b0aa26b, "flow class"}, {0x42791b7f, "scoring method"}, {0x7668d5a9, "layout record"}};
    AttributeDatabase& db = TheWorld().attributes;
    std::string missing;
    for (const auto& [attribute, part] : kEventParts) {
        if (db.Lookup(record, attribute) != nullptr) continue;
        missing += std::string(missing.empty() ? "" : ", ") + "no " + part + " (" + HexKey(attribute) + ")";
    }
    return missing;
}

std::span<const uint32_t> RecordKeyAttributes() {
    static const std::vector<uint32_t> keys = [] {
        std::vector<uint32_t> out;
        for (const ReadAttribute& attribute : ModuleAttributes())
            if (attribute.type == AttributeType::CollectionKey) out.push_back(attribute.key);
        return out;
    }();
    return keys;
}

std::vector<NamedClass> CheckRecordKeys(const json& document) {
    std::vector<NamedClass> classes;
    if (!document.is_object()) return classes;
    const References references(document);
    // The records have loaded: each is an object with a key, each attribute one with a key,
    // a type and a value or values.
    if (const json* records = Section(document, "records")) {
        for (size_t r = 0; r < records->size(); ++r) {
            const json* attributes = Member((*records)[r], "attributes");
            if (attributes == nullptr) continue;
            const std::string recordWhere = Item("records", r) + ".attributes";
            for (size_t a = 0; a < attributes->size(); ++a) {
                const json& attribute = (*attributes)[a];
                const std::string where = Item(recordWhere, a);
                // The loader has refused an attribute the module reads as another type.
                const uint32_t key = Key(attribute["key"], where + ".key");
                const bool recordKey = ModuleAttributeType(key) == AttributeType::CollectionKey;
                const bool className = ClassNameAttributeOf(key) != nullptr;
                if (!recordKey && !className) continue;
                auto check = [&](const json& value, const std::string& at) {
                    if (recordKey) {
                        references.Record(value, at, key == kRefStandsFor);
                        return;
                    }
                    classes.push_back({at, Text(value, at), key});
                    // A class of another kind (a scoring method named as the flow): the module
                    // would refuse it only as it makes the event.
                    const ClassNameAttribute* field = ClassNameAttributeOf(key);
                    const ClassNameAttribute* named = ClassNameAttributeNaming(classes.back().name);
                    if (named != nullptr && named != field)
                        Fail(at, Shown(value) + " is a " + std::string(named->kind) + ", not a " + std::string(field->kind) + ": " +
                                     HexKey(key) + " names a " + std::string(field->kind) + ", a class of " + std::string(field->prefix) +
                                     "* (docs/scenarios.md, \"Class names\")");
                };
                if (const json* one = Member(attribute, "value")) check(*one, where + ".value");
                if (const json* many = Member(attribute, "values"))
                    for (size_t i = 0; i < many->size(); ++i) check((*many)[i], Item(where + ".values", i));
            }
        }
    }
    // A car that drives a layout's route: the layout is a record (its reader checks the rest).
    if (const json* vehicles = Section(document, "vehicles"); vehicles != nullptr && vehicles->is_array()) {
        for (size_t i = 0; i < vehicles->size(); ++i)
            if (const json* layout = Member((*vehicles)[i], "drive") ? Member(*Member((*vehicles)[i], "drive"), "layout") : nullptr)
                references.Record(*layout, Item("vehicles", i) + ".drive.layout");
    }
    return classes;
}

void CheckScenarioReferences(const json& document) {
    if (!document.is_object()) return;
    const References references(document);
    const ArtificialPersonas artificial(Section(document, "script"));

    if (const json* entrants = Section(document, "entrants")) {
        std::map<int64_t, std::string> personas;
        for (size_t i = 0; i < entrants->size(); ++i) {
            const json& entrant = (*entrants)[i];
            const std::string where = Item("entrants", i);
            auto persona = entrant.find("personaId");
            if (persona == entrant.end()) {
                Once<int64_t>(personas, 0, where, where, "persona id 0 (the default)", "persona id");
            } else {
                const std::string at = where + ".personaId";
                Once(personas, Integer(*persona, kPersonaMin, kPersonaMax, at), where, at, Shown(*persona), "persona id");
                if (auto kind = entrant.find("kind"); kind != entrant.end() && *kind != "ai") artificial.Human(*persona, at);
            }
            references.Car(entrant, where);
        }
    }
    // Triggers and event definitions each name a record by key, once per list.
    for (const char* list : {"triggers", "eventDefinitions"}) {
        const json* items = Section(document, list);
        if (items == nullptr) continue;
        std::map<uint32_t, std::string> keys;
        for (size_t i = 0; i < items->size(); ++i) {
            const std::string item = Item(list, i), at = item + ".key";
            const json& key = (*items)[i]["key"];
            Once(keys, Key(key, at), item, at, Shown(key), "key");
            references.Record(key, at);
        }
    }
    if (const json* script = Section(document, "script")) {
        for (size_t i = 0; i < script->size(); ++i) {
            const json& action = (*script)[i];
            const std::string where = Item("script", i);
            if (action.contains("join")) {
                references.Car(action, where);
                if (auto persona = action.find("personaId"); persona != action.end() && action["join"] != "ai")
                    artificial.Human(*persona, where + ".personaId");
                if (auto driver = action.find("driver"); driver != action.end()) references.Record(*driver, where + ".driver");
            }
            if (auto key = action.find("eventKey"); key != action.end()) {
                references.Record(*key, where + ".eventKey");
                references.Event(*key, where + ".eventKey");
            }
            if (auto flasher = action.find("flasher"); flasher != action.end()) FlasherRecord(action, *flasher, where);
        }
    }
}

}  // namespace gchost
