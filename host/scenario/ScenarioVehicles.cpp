#include "scenario/ScenarioVehicles.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

using nlohmann::json;

namespace {

// Attribute keys of a layout record the drive reads.
constexpr uint32_t kPosition = 0x9f743a0e;
constexpr uint32_t kStartLocation = 0xebcdc4ee;
constexpr uint32_t kCheckpoints = 0x18c1a5e6;
constexpr uint32_t kFinish = 0x9bcabfef;
constexpr uint32_t kLaps = 0x0ebdc165;

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

const json* Member(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

float Number(const json& value, const std::string& where) {
    if (!value.is_number()) Fail(where, "expected a number");
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::abs(number) > 1e9) Fail(where, "not a usable number");
    return static_cast<float>(number);
}

int64_t Integer(const json& value, int64_t low, int64_t high, const std::string& where) {
    if (!value.is_number_integer()) Fail(where, "expected an integer");
    const int64_t number = value.get<int64_t>();
    if (number < low || number > high) Fail(where, "value " + std::to_string(number) + " out of range");
    return number;
}

Point3 Vector(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 3) Fail(where, "a vector is [x, y, z]");
    return {Number(value[0], where), Number(value[1], where), Number(value[2], where)};
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string()) Fail(where, "expected a text");
    return value.get<std::string>();
}

/// A record key as the records section writes it: a number, a numeric text, or a name.
uint32_t Key(const json& value, const std::string& where) {
    if (value.is_number_unsigned() && value.get<uint64_t>() <= std::numeric_limits<uint32_t>::max()) return value.get<uint32_t>();
    const std::string text = Text(value, where);
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint32_t number = 0;
    auto [stop, error] = std::from_chars(text.data() + (hex ? 2 : 0), text.data() + text.size(), number, hex ? 16 : 10);
    if (!text.empty() && error == std::errc() && stop == text.data() + text.size()) return number;
    if (hex) Fail(where, "bad number '" + text + "'");
    return Hash32(text);
}

HostRecord& RecordOf(uint32_t key, const std::string& where) {
    HostRecord* record = TheWorld().attributes.FindAnyClass(key);
    if (record == nullptr) Fail(where, "no record with key " + std::to_string(key));
    return *record;
}

HostAttribute* Attribute(HostRecord& record, uint32_t key, AttributeType type) {
    HostAttribute* attribute = TheWorld().attributes.Lookup(record, key);
    return attribute != nullptr && attribute->type == type ? attribute : nullptr;
}

/// The record's position, converted from render to simulation coordinates.
Point3 SimPosition(uint32_t key, const std::string& where) {
    HostRecord& record = RecordOf(key, where);
    HostAttribute* position = Attribute(record, kPosition, AttributeType::Vector);
    if (position == nullptr || position->values.empty()) Fail(where, "the record has no position");
    const auto* v = static_cast<const HostVector3*>(position->values.front());
    return {-v->x, v->z, v->y};
}

uint32_t KeyAt(HostAttribute& attribute, size_t index) { return static_cast<const HostCollectionKey*>(attribute.values[index])->key; }

/// Start location, checkpoints and finish of a layout record; whether it has laps.
Polyline LayoutPath(uint32_t layoutKey, const std::string& where) {
    HostRecord& layout = RecordOf(layoutKey, where);
    Polyline path;
    HostAttribute* start = Attribute(layout, kStartLocation, AttributeType::CollectionKey);
    if (start == nullptr || start->values.empty()) Fail(where, "the layout has no start location");
    path.points.push_back(SimPosition(KeyAt(*start, 0), where + ".start"));
    if (HostAttribute* checkpoints = Attribute(layout, kCheckpoints, AttributeType::CollectionKey))
        for (size_t i = 0; i < checkpoints->values.size(); ++i)
            path.points.push_back(SimPosition(KeyAt(*checkpoints, i), where + ".checkpoint[" + std::to_string(i) + "]"));
    if (HostAttribute* finish = Attribute(layout, kFinish, AttributeType::CollectionKey); finish != nullptr && !finish->values.empty())
        path.points.push_back(SimPosition(KeyAt(*finish, 0), where + ".finish"));
    if (HostAttribute* laps = Attribute(layout, kLaps, AttributeType::Int32); laps != nullptr && !laps->cells.empty()) {
        int32_t count = 0;
        std::memcpy(&count, laps->cells.front().bytes.data(), sizeof count);
        path.closed = count > 0;
    }
    return path;
}

void LoadKind(const json& entry, const std::string& where) {
    if (!entry.is_object()) Fail(where, "a vehicle kind is an object");
    const json* name = Member(entry, "name");
    if (name == nullptr) Fail(where, "a vehicle kind has a name");
    VehicleKind kind;
    kind.model = Text(*name, where + ".name");
    if (const json* v = Member(entry, "tier")) kind.tier = static_cast<uint32_t>(Integer(*v, 0, std::numeric_limits<uint32_t>::max(), where + ".tier"));
    if (const json* v = Member(entry, "rating")) kind.rating = Number(*v, where + ".rating");
    if (const json* v = Member(entry, "manufacturer")) kind.manufacturer = Text(*v, where + ".manufacturer");
    if (const json* v = Member(entry, "model")) kind.model = Text(*v, where + ".model");
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (const json* v = Member(entry, "topSpeed")) kind.topSpeed = static_cast<int32_t>(Integer(*v, lo, hi, where + ".topSpeed"));
    if (const json* v = Member(entry, "acceleration")) kind.acceleration = static_cast<int32_t>(Integer(*v, lo, hi, where + ".acceleration"));
    if (const json* v = Member(entry, "handling")) kind.handling = static_cast<int32_t>(Integer(*v, lo, hi, where + ".handling"));
    if (const json* v = Member(entry, "durability")) kind.durability = static_cast<int32_t>(Integer(*v, lo, hi, where + ".durability"));
    TheWorld().moving.vehicles.kinds[name->get<std::string>()] = kind;
}

void LoadDrive(HostVehicle& car, const json& drive, const std::string& where) {
    if (!drive.is_object()) Fail(where, "a drive is an object");
    DriveScript script;
    const json* waypoints = Member(drive, "waypoints");
    const json* layout = Member(drive, "layout");
    if ((waypoints == nullptr) == (layout == nullptr)) Fail(where, "a drive has either waypoints or a layout");
    if (waypoints != nullptr) {
        if (!waypoints->is_array()) Fail(where + ".waypoints", "expected a list of vectors");
        for (size_t i = 0; i < waypoints->size(); ++i) script.path.points.push_back(Vector((*waypoints)[i], where + ".waypoints[" + std::to_string(i) + "]"));
    } else {
        script.path = LayoutPath(Key(*layout, where + ".layout"), where + ".layout");
    }
    if (script.path.points.size() < 2) Fail(where, "a drive needs at least two points");
    if (const json* loop = Member(drive, "loop")) {
        if (!loop->is_boolean()) Fail(where + ".loop", "expected true or false");
        script.loop = loop->get<bool>();
    } else {
        script.loop = script.path.closed;
    }
    script.path.closed = script.path.closed || script.loop;
    const json* speed = Member(drive, "speed");
    if (speed == nullptr) Fail(where, "a drive has a speed");
    if (speed->is_number()) {
        script.speedProfile.emplace_back(0.0f, Number(*speed, where + ".speed"));
    } else if (speed->is_array() && !speed->empty()) {
        for (size_t i = 0; i < speed->size(); ++i) {
            const json& pair = (*speed)[i];
            const std::string at = where + ".speed[" + std::to_string(i) + "]";
            if (!pair.is_array() || pair.size() != 2) Fail(at, "a speed point is [distance, speed]");
            const float distance = Number(pair[0], at);
            if (!script.speedProfile.empty() && distance < script.speedProfile.back().first) Fail(at, "distances must rise");
            script.speedProfile.emplace_back(distance, Number(pair[1], at));
        }
    } else {
        Fail(where + ".speed", "expected a speed or a list of [distance, speed]");
    }
    if (const json* jumps = Member(drive, "jumps")) {
        if (!jumps->is_array()) Fail(where + ".jumps", "expected a list of [from, to]");
        for (size_t i = 0; i < jumps->size(); ++i) {
            const json& pair = (*jumps)[i];
            const std::string at = where + ".jumps[" + std::to_string(i) + "]";
            if (!pair.is_array() || pair.size() != 2) Fail(at, "a jump is [from, to]");
            script.jumps.emplace_back(Number(pair[0], at), Number(pair[1], at));
        }
    }
    car.script = std::move(script);
    car.hasScript = true;
    Point3 direction{};
    car.script.path.At(0.0f, car.position, direction);
    car.direction = direction;
}

void LoadVehicle(const json& entry, const std::string& where) {
    if (!entry.is_object()) Fail(where, "a vehicle is an object");
    const json* name = Member(entry, "name");
    if (name == nullptr) Fail(where, "a vehicle has a name");
    Point3 position{}, direction{0.0f, 0.0f, 1.0f};
    if (const json* v = Member(entry, "position")) position = Vector(*v, where + ".position");
    if (const json* v = Member(entry, "direction")) direction = Vector(*v, where + ".direction");
    HostVehicle* car = TheWorld().moving.vehicles.Add(Text(*name, where + ".name"), position, direction);
    if (const json* v = Member(entry, "speed")) car->speed = Number(*v, where + ".speed");
    if (const json* v = Member(entry, "loadingFrames")) car->loadingFrames = static_cast<int>(Integer(*v, 0, 100000, where + ".loadingFrames"));
    if (const json* v = Member(entry, "pinned")) {
        if (!v->is_boolean()) Fail(where + ".pinned", "expected true or false");
        car->pinned = car->staging = v->get<bool>();
    }
    if (const json* drive = Member(entry, "drive")) LoadDrive(*car, *drive, where + ".drive");
    WarpVehicle(*car, car->position, car->direction, car->speed);
}

/// A gameplay trigger: its key, its shape ("cylinder", "box", "plane" or the TriggerType's
/// number, passed on as it is), position, size, parameter and whether it starts enabled.
void LoadTrigger(const json& entry, const std::string& where) {
    if (!entry.is_object()) Fail(where, "a trigger is an object");
    ScenarioTrigger planned;
    const json* key = Member(entry, "key");
    if (key == nullptr) Fail(where, "a trigger has the key of its world record");
    planned.key = Key(*key, where + ".key");
    if (const json* type = Member(entry, "type")) {
        static const char* const kShapes[] = {"cylinder", "box", "plane"};
        if (type->is_string()) {
            const std::string shape = type->get<std::string>();
            planned.type = 0;
            for (int32_t i = 0; i < 3; ++i)
                if (shape == kShapes[i]) planned.type = i + 1;
            if (planned.type == 0) Fail(where + ".type", "one of cylinder, box or plane (or a number)");
        } else {
            planned.type = static_cast<int32_t>(Integer(*type, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), where + ".type"));
        }
    }
    if (const json* v = Member(entry, "position")) planned.position = Vector(*v, where + ".position");
    if (const json* v = Member(entry, "size")) planned.size = Vector(*v, where + ".size");
    if (const json* v = Member(entry, "parameter")) planned.parameter = Number(*v, where + ".parameter");
    if (const json* v = Member(entry, "enabled")) {
        if (!v->is_boolean()) Fail(where + ".enabled", "expected true or false");
        planned.enabled = v->get<bool>();
    }
    TheWorld().moving.collision.gameplayTriggers.push_back(planned);
}

}  // namespace

size_t LoadScenarioVehicles(const json& document) {
    if (!document.is_object()) return 0;
    if (const json* kinds = Member(document, "vehicleKinds")) {
        if (!kinds->is_array()) Fail("vehicleKinds", "expected a list");
        for (size_t i = 0; i < kinds->size(); ++i) LoadKind((*kinds)[i], "vehicleKinds[" + std::to_string(i) + "]");
    }
    size_t count = 0;
    if (const json* vehicles = Member(document, "vehicles")) {
        if (!vehicles->is_array()) Fail("vehicles", "expected a list");
        for (size_t i = 0; i < vehicles->size(); ++i, ++count) LoadVehicle((*vehicles)[i], "vehicles[" + std::to_string(i) + "]");
    }
    if (const json* triggers = Member(document, "triggers")) {
        if (!triggers->is_array()) Fail("triggers", "expected a list");
        for (size_t i = 0; i < triggers->size(); ++i) LoadTrigger((*triggers)[i], "triggers[" + std::to_string(i) + "]");
    }
    return count;
}

}  // namespace gchost
