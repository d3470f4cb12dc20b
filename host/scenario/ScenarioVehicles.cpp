/*
 * Reads the vehicle kinds, vehicles and triggers of a scenario into the moving part of the world,
 * in that order. A vehicle may carry a drive, which becomes a script of a path, a speed profile
 * and jumps; the path comes from listed points or from a layout record, whose start, checkpoints
 * and finish are followed by key to the records that hold their positions. Those records must
 * therefore be loaded beforehand. Once a vehicle's fields and drive are read, it is warped to its
 * final place. Triggers are only checked and queued here as planned entries.
 */
#include "scenario/ScenarioVehicles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioFields.h"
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

using namespace scenario;

/// A coordinate or speed: a finite number of a sane size.
float Number(const json& value, const std::string& where) {
    const float number = Single(value, where);
    // The limit itself is allowed: 1e9 and -1e9 pass, while 2e9 is refused.
    if (std::abs(number) > 1e9f) Fail(where, Shown(value) + " is beyond 1e9");
    return number;
}

Point3 Vector(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 3) Fail(where, "expected [x, y, z], not " + Shown(value));
    return {Number(value[0], Item(where, 0)), Number(value[1], Item(where, 1)), Number(value[2], Item(where, 2))};
}

/// A drive's speed: a car drives its route forwards only. A negative speed would drive it
/// backwards past the route's start, where it stops short of every trigger ahead of it.
float DriveSpeed(const json& value, const std::string& where) {
    const float speed = Number(value, where);
    if (speed < 0.0f)
        Fail(where, Shown(value) + " is a negative speed (a car drives its route forwards; to drive it the other way, list its points in the other order)");
    return speed;
}

/// A pair [a, b] of numbers.
std::pair<float, float> Pair(const json& value, const std::string& where, const char* shape) {
    if (!value.is_array() || value.size() != 2) Fail(where, std::string("expected ") + shape + ", not " + Shown(value));
    return {Number(value[0], Item(where, 0)), Number(value[1], Item(where, 1))};
}

// Searches all classes, since the callers hold only a key. It fails instead of returning null, so
// a caller can use the reference at once.
HostRecord& RecordOf(uint32_t key, const std::string& where) {
    HostRecord* record = TheWorld().attributes.FindAnyClass(key);
    if (record == nullptr) Fail(where, "no record with key " + std::to_string(key));
    return *record;
}

// Gives null both for a missing attribute and for one of another type. SimPosition and KeyAt cast
// the untyped values without a check of their own, so they depend on this type test.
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
    // Negates x and swaps the other two axes: a render position of (10, 20, 3) becomes (-10, 3,
    // 20).
    return {-v->x, v->z, v->y};
}

// The index is not checked here. Callers first make sure that the list is not empty, or loop up to
// its size.
uint32_t KeyAt(HostAttribute& attribute, size_t index) { return static_cast<const HostCollectionKey*>(attribute.values[index])->key; }

/// Start location, checkpoints and finish of a layout record; whether it has laps.
Polyline LayoutPath(uint32_t layoutKey, const std::string& where) {
    // The points are pushed in driving order: start, checkpoints, finish. Only the start is
    // required, so a layout with nothing else gives a single point, which LoadDrive then refuses.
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
        // The lap count is stored as raw bytes in a cell, not behind a value pointer like the
        // keys. Copying the bytes avoids reading them through an int32_t pointer of the wrong type
        // or alignment.
        std::memcpy(&count, laps->cells.front().bytes.data(), sizeof count);
        // A count of 3 closes the path so that it leads back to the start; a count of 0 leaves it
        // open.
        path.closed = count > 0;
    }
    return path;
}

void LoadKind(const json& entry, const std::string& where) {
    const Fields fields(entry, where, {"name", "tier", "rating", "manufacturer", "model", "topSpeed", "acceleration", "handling", "durability"});
    const std::string name = ModuleText(fields.Need("name"), fields.Where("name"));
    VehicleKind kind;
    // The name serves as the model text unless the entry gives a "model", which replaces it below.
    kind.model = name;
    fields.Read("tier", kind.tier);
    if (const json* v = fields.Find("rating")) kind.rating = Number(*v, fields.Where("rating"));
    fields.ReadModuleText("manufacturer", kind.manufacturer);
    fields.ReadModuleText("model", kind.model);
    fields.Read("topSpeed", kind.topSpeed);
    fields.Read("acceleration", kind.acceleration);
    fields.Read("handling", kind.handling);
    fields.Read("durability", kind.durability);
    // The table is keyed by the name, not by the model. A second entry with the same name replaces
    // the first one whole, without merging fields.
    TheWorld().moving.vehicles.kinds[name] = kind;
}

// Builds the script in a local and hands it to the car only when everything has been read, so a
// bad value leaves the car without a half-filled script.
void LoadDrive(HostVehicle& car, const json& drive, const std::string& where) {
    const Fields fields(drive, where, {"waypoints", "layout", "speed", "loop", "jumps"});
    DriveScript script;
    const json* waypoints = fields.Find("waypoints");
    const json* layout = fields.Find("layout");
    // The two tests are equal when both sources are missing and also when both are given, so this
    // one comparison refuses either case.
    if ((waypoints == nullptr) == (layout == nullptr)) Fail(where, "a drive has either \"waypoints\" or a \"layout\"");
    if (waypoints != nullptr) {
        const std::string at = fields.Where("waypoints");
        for (size_t i = 0; i < List(*waypoints, at).size(); ++i) script.path.points.push_back(Vector((*waypoints)[i], Item(at, i)));
    } else {
        script.path = LayoutPath(Key(*layout, fields.Where("layout")), fields.Where("layout"));
    }
    if (script.path.points.size() < 2) Fail(where, "a drive needs at least two points");
    // Without "loop", the drive follows the path: a layout with laps loops, while plain waypoints
    // do not.
    if (!fields.Read("loop", script.loop)) script.loop = script.path.closed;
    // Looping always closes the path, but "loop": false does not open one. A layout with laps then
    // keeps closed as true while loop is false.
    script.path.closed = script.path.closed || script.loop;
    const json& speed = fields.Need("speed");
    const std::string speedWhere = fields.Where("speed");
    if (speed.is_array()) {
        if (speed.empty()) Fail(speedWhere, "expected a speed or a list of [distance, speed], not []");
        for (size_t i = 0; i < speed.size(); ++i) {
            const auto point = Pair(speed[i], Item(speedWhere, i), "[distance, speed]");
            // Called only for its check that the speed is not negative; the value is already in
            // the pair.
            DriveSpeed(speed[i][1], Item(Item(speedWhere, i), 1));
            // Only a drop in distance is refused. After [50, 20], the point [50, 5] is accepted
            // and [40, 5] is not.
            if (!script.speedProfile.empty() && point.first < script.speedProfile.back().first) Fail(Item(speedWhere, i), "distances must rise");
            script.speedProfile.push_back(point);
        }
    } else {
        // A single speed becomes a profile of one point at distance 0. As an empty list is refused
        // above, a loaded script has at least one profile point.
        script.speedProfile.emplace_back(0.0f, DriveSpeed(speed, speedWhere));
    }
    if (const json* jumps = fields.Find("jumps")) {
        const std::string at = fields.Where("jumps");
        for (size_t i = 0; i < List(*jumps, at).size(); ++i) script.jumps.push_back(Pair((*jumps)[i], Item(at, i), "[from, to]"));
    }
    car.script = std::move(script);
    car.hasScript = true;
    Point3 direction{};
    // Puts the car at the start of its path, facing along it. This overrides any "position" and
    // "direction" the vehicle entry gave.
    car.script.path.At(0.0f, car.position, direction);
    car.direction = direction;
}

// The car is added to the world as soon as its name, position and direction are known, and the
// remaining fields are written to it there. A later bad value therefore leaves the car in the
// list.
void LoadVehicle(const json& entry, const std::string& where) {
    const Fields fields(entry, where, {"name", "position", "direction", "speed", "loadingFrames", "pinned", "drive"});
    const std::string name = ModuleText(fields.Need("name"), fields.Where("name"));
    Point3 position{}, direction{0.0f, 0.0f, 1.0f};
    if (const json* v = fields.Find("position")) position = Vector(*v, fields.Where("position"));
    if (const json* v = fields.Find("direction")) direction = Vector(*v, fields.Where("direction"));
    HostVehicle* car = TheWorld().moving.vehicles.Add(name, position, direction);
    // Uses Number and not DriveSpeed, so a negative speed is accepted here, unlike in a drive.
    if (const json* v = fields.Find("speed")) car->speed = Number(*v, fields.Where("speed"));
    if (const json* v = fields.Find("loadingFrames")) car->loadingFrames = static_cast<int>(Integer(*v, 0, 100000, fields.Where("loadingFrames")));
    // A given "pinned" sets all three flags to the same value, whether true or false; without it
    // none of them is touched.
    if (fields.Read("pinned", car->pinned)) car->staging = car->stagedByEngine = car->pinned;
    if (const json* drive = fields.Find("drive")) LoadDrive(*car, *drive, fields.Where("drive"));
    // Has to come last, because LoadDrive may have moved and turned the car. The speed is the
    // vehicle's own, since a drive fills only the profile and leaves this field alone.
    WarpVehicle(*car, car->position, car->direction, car->speed);
}

/// A gameplay trigger: its key, its shape ("cylinder", "box", "plane" or the TriggerType's
/// number, passed on as it is), position, size, parameter and whether it starts enabled.
void LoadTrigger(const json& entry, const std::string& where) {
    const Fields fields(entry, where, {"key", "type", "position", "size", "parameter", "enabled"});
    ScenarioTrigger planned;
    // The place is kept with the trigger, so that it is still known after this entry has been
    // read.
    planned.where = where;
    planned.key = Key(fields.Need("key"), fields.Where("key"));
    if (const json* type = fields.Find("type")) {
        static const char* const kShapes[] = {"cylinder", "box", "plane"};
        // Tells a shape name from a number by the first character: a string that starts with a
        // digit goes to IntegerOf like a plain number. The cast is needed because isdigit is
        // undefined for negative char values.
        if (type->is_string() && !std::isdigit(static_cast<unsigned char>(type->get_ref<const std::string&>().c_str()[0]))) {
            const std::string& shape = type->get_ref<const std::string&>();
            planned.type = 0;
            // The type is the place in the list plus one, so "box" at index 1 gives 2. That leaves
            // 0 free to mean that no name matched.
            for (int32_t i = 0; i < 3; ++i)
                if (shape == kShapes[i]) planned.type = i + 1;
            if (planned.type == 0) Fail(fields.Where("type"), "one of cylinder, box or plane (or a number), not " + Shown(*type));
        } else {
            // A number is held only to the range of int32_t, not to the three named shapes.
            planned.type = IntegerOf<int32_t>(*type, fields.Where("type"));
        }
    }
    if (const json* v = fields.Find("position")) planned.position = Vector(*v, fields.Where("position"));
    if (const json* v = fields.Find("size")) {
        planned.size = Vector(*v, fields.Where("size"));
        // An extent of zero passes; one negative component is enough to refuse the whole size.
        if (std::any_of(planned.size.begin(), planned.size.end(), [](float extent) { return extent < 0.0f; }))
            Fail(fields.Where("size"), Shown(*v) + " has a negative extent: a trigger's radius, extents or half-width are never negative");
    }
    if (const json* v = fields.Find("parameter")) planned.parameter = Number(*v, fields.Where("parameter"));
    fields.Read("enabled", planned.enabled);
    TheWorld().moving.collision.gameplayTriggers.push_back(planned);
}

}  // namespace

size_t LoadScenarioVehicles(const json& document) {
    if (!document.is_object()) return 0;
    // Kinds go first, so that the kinds this document defines are in the table before a car is
    // added by name.
    if (auto kinds = document.find("vehicleKinds"); kinds != document.end())
        for (size_t i = 0; i < List(*kinds, "vehicleKinds").size(); ++i) LoadKind((*kinds)[i], Item("vehicleKinds", i));
    size_t count = 0;
    // Only vehicles are counted for the result; kinds and triggers are not.
    if (auto vehicles = document.find("vehicles"); vehicles != document.end())
        for (size_t i = 0; i < List(*vehicles, "vehicles").size(); ++i, ++count) LoadVehicle((*vehicles)[i], Item("vehicles", i));
    if (auto triggers = document.find("triggers"); triggers != document.end())
        for (size_t i = 0; i < List(*triggers, "triggers").size(); ++i) LoadTrigger((*triggers)[i], Item("triggers", i));
    return count;
}

}  // namespace gchost
