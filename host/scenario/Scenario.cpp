#include "scenario/Scenario.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/ScenarioSession.h"
#include "scenario/ScenarioVehicles.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

using nlohmann::json;

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

/// A 32-bit key: a number, a numeric text ("0x5cea9d46", "42"), or a name, hashed with Hash32.
uint32_t Key(const json& value, const std::string& where) {
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (number > std::numeric_limits<uint32_t>::max()) Fail(where, "key out of range");
        return static_cast<uint32_t>(number);
    }
    if (value.is_number_integer()) Fail(where, "a key is never negative");
    if (!value.is_string()) Fail(where, "expected a key (number or text)");
    const std::string text = value.get<std::string>();
    if (text.empty()) Fail(where, "empty key");
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    uint32_t number = 0;
    auto [stop, error] = std::from_chars(begin, end, number, hex ? 16 : 10);
    if (error == std::errc() && stop == end) return number;
    if (hex || error == std::errc::result_out_of_range) Fail(where, "bad number '" + text + "'");
    return Hash32(text);
}

uint32_t ClassKey(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (!text.empty() && !(text[0] >= '0' && text[0] <= '9')) return TheWorld().attributes.ClassKey(text);
    }
    return Key(value, where);
}

int64_t Integer(const json& value, int64_t low, int64_t high, const std::string& where) {
    int64_t number = 0;
    if (value.is_number_integer()) number = value.get<int64_t>();
    else if (value.is_boolean()) number = value.get<bool>() ? 1 : 0;
    else if (value.is_string()) number = Key(value, where);  // hex texts for flag words
    else Fail(where, "expected an integer");
    if (number < low || number > high) Fail(where, "value " + std::to_string(number) + " out of range");
    return number;
}

float Single(const json& value, const std::string& where) {
    if (!value.is_number()) Fail(where, "expected a number");
    double number = value.get<double>();
    if (!std::isfinite(number)) Fail(where, "not a finite number");
    return static_cast<float>(number);
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string()) Fail(where, "expected a text");
    return value.get<std::string>();
}

const json* Member(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

template <typename T>
void Store(HostAttribute::Cell& cell, T value) {
    std::memcpy(cell.bytes.data(), &value, sizeof value);
}

/// Writes one element from its scenario value.
void SetElement(HostAttribute& attribute, uint32_t index, const json& value, const std::string& where) {
    switch (attribute.type) {
        case AttributeType::Bool: Store<uint8_t>(attribute.cells[index], value.is_boolean() ? value.get<bool>() : Integer(value, 0, 1, where) != 0); return;
        case AttributeType::Byte: Store(attribute.cells[index], static_cast<uint8_t>(Integer(value, 0, 255, where))); return;
        case AttributeType::Int16: Store(attribute.cells[index], static_cast<int16_t>(Integer(value, -32768, 32767, where))); return;
        case AttributeType::UInt16: Store(attribute.cells[index], static_cast<uint16_t>(Integer(value, 0, 65535, where))); return;
        case AttributeType::Int32:
            Store(attribute.cells[index], static_cast<int32_t>(Integer(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), where)));
            return;
        case AttributeType::UInt32: Store(attribute.cells[index], static_cast<uint32_t>(Integer(value, 0, std::numeric_limits<uint32_t>::max(), where))); return;
        case AttributeType::Float: Store(attribute.cells[index], Single(value, where)); return;
        case AttributeType::Text: {
            // A null value stores a null text address.
            const char* address = nullptr;
            if (!value.is_null()) {
                attribute.texts[index] = Text(value, where);
                address = attribute.texts[index].c_str();
            }
            Store(attribute.cells[index], address);
            return;
        }
        case AttributeType::Vector: {
            if (!value.is_array() || value.size() != 3) Fail(where, "a vector is [x, y, z]");
            auto* vector = static_cast<HostVector3*>(attribute.values[index]);
            vector->x = Single(value[0], where);
            vector->y = Single(value[1], where);
            vector->z = Single(value[2], where);
            return;
        }
        case AttributeType::CollectionKey: static_cast<HostCollectionKey*>(attribute.values[index])->key = Key(value, where); return;
        case AttributeType::StringKey: {
            auto* key = static_cast<HostStringKey*>(attribute.values[index]);
            key->text = Text(value, where);
            key->key = Hash32(key->text);
            return;
        }
        case AttributeType::Word:
            static_cast<HostWord*>(attribute.values[index])->bits = static_cast<uint32_t>(Integer(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), where));
            return;
        case AttributeType::BlackBoardSlot: {
            if (!value.is_object()) Fail(where, "a blackboard slot is {\"channel\", \"board\", \"flags\"}");
            auto* slot = static_cast<HostBlackBoardSlot*>(attribute.values[index]);
            if (const json* channel = Member(value, "channel")) slot->channel = static_cast<int32_t>(Integer(*channel, 0, std::numeric_limits<int32_t>::max(), where + ".channel"));
            if (const json* board = Member(value, "board")) {
                slot->boardName = board->is_string() ? board->get<std::string>() : std::string();
                slot->boardKey = Key(*board, where + ".board");
            }
            if (const json* flags = Member(value, "flags")) slot->flags = static_cast<uint32_t>(Integer(*flags, 0, std::numeric_limits<uint32_t>::max(), where + ".flags"));
            return;
        }
        case AttributeType::BehaviorSlot: {
            if (!value.is_object()) Fail(where, "a behaviour slot is {\"channel\", \"type\", \"flags\"}");
            auto* slot = static_cast<HostBehaviorSlot*>(attribute.values[index]);
            if (const json* channel = Member(value, "channel")) {
                slot->channelName = Text(*channel, where + ".channel");
                slot->channelKey = Hash32(slot->channelName);
            }
            if (const json* type = Member(value, "type")) {
                slot->typeName = Text(*type, where + ".type");
                slot->typeKey = Hash32(slot->typeName);
            }
            if (const json* flags = Member(value, "flags")) slot->flags = static_cast<uint32_t>(Integer(*flags, 0, std::numeric_limits<uint32_t>::max(), where + ".flags"));
            return;
        }
    }
}

void LoadAttribute(HostRecord& record, const json& entry, const std::string& where, ScenarioSummary& summary) {
    if (!entry.is_object()) Fail(where, "an attribute is an object");
    const json* keyField = Member(entry, "key");
    const json* typeField = Member(entry, "type");
    if (keyField == nullptr || typeField == nullptr) Fail(where, "an attribute needs \"key\" and \"type\"");
    uint32_t key = Key(*keyField, where + ".key");
    AttributeType type{};
    if (!ParseAttributeType(Text(*typeField, where + ".type"), type)) Fail(where + ".type", "unknown type '" + typeField->get<std::string>() + "'");
    json values = json::array();
    if (const json* many = Member(entry, "values")) {
        if (!many->is_array()) Fail(where + ".values", "expected an array");
        values = *many;
    } else if (const json* one = Member(entry, "value")) {
        values.push_back(*one);
    } else {
        Fail(where, "an attribute needs \"value\" or \"values\"");
    }
    if (values.size() > 0x10000) Fail(where, "too many values");
    if (record.Local(key) != nullptr) Fail(where, "attribute given twice");
    HostAttribute& attribute = TheWorld().attributes.AddAttribute(record, key, type, static_cast<uint32_t>(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i) SetElement(attribute, i, values[i], where + ".values[" + std::to_string(i) + "]");
    ++summary.attributes;
}

void LoadClasses(const json& classes, ScenarioSummary& summary) {
    if (!classes.is_array()) Fail("classes", "expected an array");
    AttributeDatabase& db = TheWorld().attributes;
    for (size_t i = 0; i < classes.size(); ++i) {
        const std::string where = "classes[" + std::to_string(i) + "]";
        const json& entry = classes[i];
        if (!entry.is_object() || Member(entry, "name") == nullptr) Fail(where, "a class needs a \"name\"");
        std::string name = Text(entry["name"], where + ".name");
        uint32_t key = Member(entry, "key") ? Key(entry["key"], where + ".key") : 0;
        uint32_t base = Member(entry, "base") ? ClassKey(entry["base"], where + ".base") : 0;
        db.DeclareClass(name, key, base);
        ++summary.classes;
    }
}

void LoadRecords(const json& records, ScenarioSummary& summary) {
    if (!records.is_array()) Fail("records", "expected an array");
    AttributeDatabase& db = TheWorld().attributes;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string where = "records[" + std::to_string(i) + "]";
        const json& entry = records[i];
        if (!entry.is_object() || Member(entry, "key") == nullptr) Fail(where, "a record needs a \"key\"");
        uint32_t classKey = Member(entry, "class") ? ClassKey(entry["class"], where + ".class") : db.ClassKey("gameplay");
        uint32_t collectionKey = Key(entry["key"], where + ".key");
        if (db.Find(classKey, collectionKey) != nullptr) Fail(where, "record given twice");
        HostRecord& record = db.AddRecord(classKey, collectionKey);
        record.name = Member(entry, "name") ? Text(entry["name"], where + ".name")
                      : entry["key"].is_string() ? entry["key"].get<std::string>() : std::string();
        if (const json* parent = Member(entry, "parent")) record.parentKey = Key(*parent, where + ".parent");
        if (const json* dynamic = Member(entry, "dynamic")) record.dynamic = dynamic->is_boolean() && dynamic->get<bool>();
        if (const json* attributes = Member(entry, "attributes")) {
            if (!attributes->is_array()) Fail(where + ".attributes", "expected an array");
            for (size_t a = 0; a < attributes->size(); ++a)
                LoadAttribute(record, (*attributes)[a], where + ".attributes[" + std::to_string(a) + "]", summary);
        }
        ++summary.records;
    }
}

void LoadInstances(const json& instances, ScenarioSummary& summary) {
    if (!instances.is_array()) Fail("instances", "expected an array");
    World& world = TheWorld();
    for (size_t i = 0; i < instances.size(); ++i) {
        const std::string where = "instances[" + std::to_string(i) + "]";
        const json& entry = instances[i];
        if (!entry.is_object() || Member(entry, "key") == nullptr) Fail(where, "an instance needs a \"key\" (its record's collection key)");
        uint32_t collectionKey = Key(entry["key"], where + ".key");
        // Without a class, the instance takes its record's class (gameplay when there is none).
        HostRecord* record = world.attributes.FindAnyClass(collectionKey);
        uint32_t classKey = Member(entry, "class") ? ClassKey(entry["class"], where + ".class")
                            : record != nullptr ? record->classKey : world.attributes.ClassKey("gameplay");
        if (world.instances.Find(collectionKey) != nullptr) Fail(where, "instance placed twice");
        int32_t type = kMarker;
        if (const json* typeField = Member(entry, "type")) {
            std::string text = typeField->is_string() ? typeField->get<std::string>() : typeField->dump();
            if (!ParseObjType(text, type)) Fail(where + ".type", "unknown object type '" + text + "'");
        }
        HostInstance& instance = world.instances.Place(classKey, collectionKey, type);
        if (const json* flags = Member(entry, "flags")) instance.flags = static_cast<uint32_t>(Integer(*flags, 0, std::numeric_limits<uint32_t>::max(), where + ".flags"));
        instance.explicitFlags = instance.flags;
        if (const json* loaded = Member(entry, "loaded")) instance.loaded = !loaded->is_boolean() || loaded->get<bool>();
        if (const json* connections = Member(entry, "connections")) {
            if (!connections->is_array()) Fail(where + ".connections", "expected an array");
            for (size_t c = 0; c < connections->size(); ++c)
                instance.connectionKeys.push_back(Key((*connections)[c], where + ".connections[" + std::to_string(c) + "]"));
        }
        if (const json* behaviors = Member(entry, "behaviors")) {
            if (!behaviors->is_array()) Fail(where + ".behaviors", "expected an array");
            auto* owner = world.objects.MakePermanent<HostBehaviorOwner>();
            owner->name = entry["key"].is_string() ? entry["key"].get<std::string>() : std::to_string(collectionKey);
            for (size_t b = 0; b < behaviors->size(); ++b) owner->behaviors.push_back(Text((*behaviors)[b], where + ".behaviors[" + std::to_string(b) + "]"));
            instance.owner = owner;
        }
        ++summary.instances;
    }
    summary.connections = world.instances.Reconnect();
}

}  // namespace

std::string ScenarioSummary::Text() const {
    std::ostringstream out;
    out << "Scenario " << name << ": " << classes << " classes, " << records << " records, " << attributes << " attributes, "
        << instances << " instances, " << connections << " connections";
    return out.str();
}

namespace {
ScenarioSummary Load(const json& document, const std::string& name, const std::string& origin) {
    if (!document.is_object()) throw ScenarioError(origin + ": a scenario is a JSON object");
    ScenarioSummary summary;
    summary.name = Member(document, "name") && document["name"].is_string() ? document["name"].get<std::string>() : name;
    try {
        if (const json* world = Member(document, "world")) {
            if (const json* delay = Member(*world, "loadDelayFrames"))
                TheWorld().attributes.loadDelayFrames = static_cast<int>(Integer(*delay, 0, 1000, "world.loadDelayFrames"));
        }
        if (const json* classes = Member(document, "classes")) LoadClasses(*classes, summary);
        if (const json* records = Member(document, "records")) LoadRecords(*records, summary);
        if (const json* instances = Member(document, "instances")) LoadInstances(*instances, summary);
        summary.session = LoadScenarioSession(document);
        summary.vehicles = LoadScenarioVehicles(document);
    } catch (const ScenarioError& error) {
        throw ScenarioError(origin + ": " + error.what());
    } catch (const json::exception& error) {
        throw ScenarioError(origin + ": " + error.what());
    }
    return summary;
}
}  // namespace

uint32_t ScenarioKey(const json& value, const std::string& where) { return Key(value, where); }

ScenarioSummary LoadScenario(const json& document, const std::string& name) { return Load(document, name, name); }

ScenarioSummary LoadScenarioFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw ScenarioError(path + ": cannot open the scenario file");
    json document;
    try {
        document = json::parse(file);
    } catch (const json::parse_error& error) {
        throw ScenarioError(path + ": not valid JSON: " + error.what());
    }
    std::string name = path;
    auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
    return Load(document, name, path);
}

}  // namespace gchost
