/*
 * Turns a scenario, given as a parsed JSON document, a text or a file path, into contents of
 * TheWorld() and a summary with counts, session, vehicles and script. A file passes through
 * ReadScenarioFile, Parse and Load; a text starts at Parse, a document at Load. Load fills the
 * world section by section in a fixed order, because later sections look up what earlier ones
 * added: records name classes, and instances take the class of their record. Checks that span
 * sections run last. Faults leave as ScenarioError with the origin in front, and a throw leaves in
 * the world what was added before it.
 */
#include "scenario/Scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "scenario/ScenarioAttributes.h"
#include "scenario/ScenarioConsistency.h"
#include "scenario/ScenarioFields.h"
#include "scenario/ScenarioReferences.h"
#include "scenario/ScenarioSession.h"
#include "scenario/ScenarioVehicles.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

using nlohmann::json;

namespace {

using namespace scenario;

/// A class: a declared class's name, or a key.
uint32_t ClassKey(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The first character decides: a text such as "gameplay" is looked up as a class name,
        // while an empty text or one that starts with a digit goes to Key. A class whose name
        // starts with a digit can therefore not be referred to by that name.
        if (!text.empty() && !(text[0] >= '0' && text[0] <= '9')) return TheWorld().attributes.ClassKey(text);
    }
    return Key(value, where);
}

// Held as int64_t so that one range can span both the negative int32 values and the upper half of
// uint32.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kUInt32Max = std::numeric_limits<uint32_t>::max();

// Copies the object bytes of the value to the start of the cell. T sets how many bytes are
// written, so callers cast to the exact type the attribute is read as; bytes past sizeof(T) stay
// as they were.
template <typename T>
void Store(HostAttribute::Cell& cell, T value) {
    std::memcpy(cell.bytes.data(), &value, sizeof value);
}

/// Writes one element from its scenario value.
void SetElement(HostAttribute& attribute, uint32_t index, const json& value, const std::string& where) {
    // Plain types are written into the cell itself; the class types are written into the object
    // that values[index] points to. The casts below rest on that object being of the class that
    // goes with attribute.type, so a new type needs both its object and its case here.
    switch (attribute.type) {
        // Takes true and false as well as the integers 0 and 1.
        case AttributeType::Bool: Store<uint8_t>(attribute.cells[index], value.is_boolean() ? value.get<bool>() : Integer(value, 0, 1, where) != 0); return;
        // For this and the next integer types, the bounds handed to Integer are those of the
        // stored type, so the narrowing cast keeps the value.
        case AttributeType::Byte: Store(attribute.cells[index], static_cast<uint8_t>(Integer(value, 0, 255, where))); return;
        case AttributeType::Int16: Store(attribute.cells[index], static_cast<int16_t>(Integer(value, -32768, 32767, where))); return;
        case AttributeType::UInt16: Store(attribute.cells[index], static_cast<uint16_t>(Integer(value, 0, 65535, where))); return;
        case AttributeType::Int32: Store(attribute.cells[index], IntegerOf<int32_t>(value, where)); return;
        case AttributeType::UInt32: Store(attribute.cells[index], IntegerOf<uint32_t>(value, where)); return;
        case AttributeType::Float: Store(attribute.cells[index], Single(value, where)); return;
        case AttributeType::Text: {
            // A null value stores a null text address.
            const char* address = nullptr;
            if (!value.is_null()) {
                // The cell will hold the address of this string's characters, so the string must
                // live in texts, not in a local, and must not be moved or reassigned while the
                // module may read the cell.
                attribute.texts[index] = ModuleText(value, where);
                address = attribute.texts[index].c_str();
            }
            Store(attribute.cells[index], address);
            return;
        }
        case AttributeType::Vector: {
            float xyz[3];
            // Read into a local array first: the vector is touched only once Triple has returned.
            Triple(value, where, xyz);
            auto* vector = static_cast<HostVector3*>(attribute.values[index]);
            vector->x = xyz[0];
            vector->y = xyz[1];
            vector->z = xyz[2];
            return;
        }
        case AttributeType::CollectionKey: static_cast<HostCollectionKey*>(attribute.values[index])->key = Key(value, where); return;
        case AttributeType::StringKey: {
            auto* key = static_cast<HostStringKey*>(attribute.values[index]);
            key->text = Text(value, where);
            // Hashed from the stored text, so that text and key agree; the pair is then entered in
            // keyNames, which leads from the key back to the text.
            key->key = Hash32(key->text);
            TheWorld().keyNames.emplace(key->key, key->text);
            return;
        }
        case AttributeType::Word:
            // Signed and unsigned spellings are both accepted and end as the same 32 bits: -1 and
            // 4294967295 both store 0xFFFFFFFF.
            static_cast<HostWord*>(attribute.values[index])->bits = static_cast<uint32_t>(Integer(value, kInt32Min, kUInt32Max, where));
            return;
        case AttributeType::BlackBoardSlot: {
            // Each of the three fields is optional; one left out keeps the value the slot already
            // has.
            const Fields fields(value, where, {"channel", "board", "flags"});
            auto* slot = static_cast<HostBlackBoardSlot*>(attribute.values[index]);
            if (const json* channel = fields.Find("channel")) slot->channel = static_cast<int32_t>(Integer(*channel, 0, INT32_MAX, fields.Where("channel")));
            if (const json* board = fields.Find("board")) {
                // Only a text gives the board a name. A board given as a number empties the name,
                // and the key below is set in both cases.
                slot->boardName = board->is_string() ? board->get<std::string>() : std::string();
                slot->boardKey = Key(*board, fields.Where("board"));
            }
            fields.Read("flags", slot->flags);
            return;
        }
        case AttributeType::BehaviorSlot: {
            const Fields fields(value, where, {"channel", "type", "flags"});
            auto* slot = static_cast<HostBehaviorSlot*>(attribute.values[index]);
            // Name and hash change together: the hash is taken only when Read reports that the
            // field was there, so an absent field leaves both alone.
            if (fields.Read("channel", slot->channelName)) slot->channelKey = Hash32(slot->channelName);
            if (fields.Read("type", slot->typeName)) slot->typeKey = Hash32(slot->typeName);
            fields.Read("flags", slot->flags);
            return;
        }
    }
}

// Adds one attribute to the record. Key, type, count and duplicates are checked before
// AddAttribute; the values themselves are checked as SetElement writes them, when the attribute
// already exists.
void LoadAttribute(HostRecord& record, const json& entry, const std::string& where, ScenarioSummary& summary) {
    const Fields fields(entry, where, {"key", "type", "value", "values"});
    const uint32_t key = Key(fields.Need("key"), fields.Where("key"));
    AttributeType type{};
    const std::string typeName = Text(fields.Need("type"), fields.Where("type"));
    if (!ParseAttributeType(typeName, type)) Fail(fields.Where("type"), "unknown type " + Shown(json(typeName)));
    // The module reads each of its attributes as one type: another would be read as what it is
    // not. A key it never reads is a misspelt one: the attribute would be there for no one.
    const std::optional<AttributeType> read = ModuleAttributeType(key);
    if (!read) {
        std::vector<std::string> known;
        for (const ReadAttribute& attribute : ModuleAttributes()) known.push_back(HexKey(attribute.key));
        Fail(fields.Where("key"), "the module reads no attribute " + HexKey(key) + " (docs/scenarios.md, \"Records the module reads\"); the nearest it reads is " +
                                      Shown(json(Nearest(HexKey(key), known))));
    }
    if (*read != type) {
        Fail(fields.Where("type"),
             "the module reads attribute " + HexKey(key) + " as " + Shown(json(AttributeTypeName(*read))) + ", not " + Shown(json(typeName)));
    }
    const json* many = fields.Find("values");
    const json* one = fields.Find("value");
    // The two tests are equal when both fields are missing and also when both are given, so this
    // one comparison refuses both cases.
    if ((many == nullptr) == (one == nullptr)) Fail(where, "an attribute has either \"value\" or \"values\"");
    const std::string valuesWhere = fields.Where(many ? "values" : "value");
    // Called for its check alone, before size() is taken, since a JSON object has a size too.
    if (many) List(*many, valuesWhere);
    const size_t count = many ? many->size() : 1;
    // Exactly 65536 values pass and 65537 are refused, which also keeps the cast to uint32_t below
    // exact. An empty list passes and gives an attribute with no elements.
    if (count > 0x10000) Fail(valuesWhere, "more than 65536 values");
    if (record.Local(key) != nullptr) Fail(where, "attribute given twice");
    HostAttribute& attribute = TheWorld().attributes.AddAttribute(record, key, type, static_cast<uint32_t>(count));
    // A single value is an attribute of one element; in a list, the index goes into the location
    // too, so that a message points at the faulty element.
    if (one) SetElement(attribute, 0, *one, valuesWhere);
    else
        for (uint32_t i = 0; i < count; ++i) SetElement(attribute, i, (*many)[i], Item(valuesWhere, i));
    ++summary.attributes;
}

void LoadClasses(const json& classes, ScenarioSummary& summary) {
    AttributeDatabase& db = TheWorld().attributes;
    for (size_t i = 0; i < List(classes, "classes").size(); ++i) {
        const Fields fields(classes[i], Item("classes", i), {"name", "key", "base"});
        const std::string name = Text(fields.Need("name"), fields.Where("name"));
        // A key or base that is left out reaches DeclareClass as 0.
        uint32_t key = 0;
        if (const json* v = fields.Find("key")) key = Key(*v, fields.Where("key"));
        uint32_t base = 0;
        if (const json* v = fields.Find("base")) base = ClassKey(*v, fields.Where("base"));
        db.DeclareClass(name, key, base);
        ++summary.classes;
    }
}

/// Loads the records; returns them in the document's order.
std::vector<HostRecord*> LoadRecords(const json& records, ScenarioSummary& summary) {
    AttributeDatabase& db = TheWorld().attributes;
    // Filled in document order, because the consistency check in Load gets these pointers next to
    // the document. They are used after the whole section is loaded, so the database must keep
    // earlier records at their addresses while it adds more.
    std::vector<HostRecord*> loaded;
    for (size_t i = 0; i < List(records, "records").size(); ++i) {
        const Fields fields(records[i], Item("records", i), {"key", "class", "name", "parent", "dynamic", "attributes"});
        const json& keyField = fields.Need("key");
        const uint32_t collectionKey = Key(keyField, fields.Where("key"));
        const json* classField = fields.Find("class");
        const uint32_t classKey = classField ? ClassKey(*classField, fields.Where("class")) : db.ClassKey("gameplay");
        // Class and key together identify a record here: the same key under two different classes
        // is not a duplicate.
        if (db.Find(classKey, collectionKey) != nullptr) Fail(fields.Where(), "record given twice");
        HostRecord& record = db.AddRecord(classKey, collectionKey);
        // Without a name of its own, a record takes the text of its key. A key given as a number
        // leaves the name as AddRecord made it.
        if (!fields.ReadModuleText("name", record.name) && keyField.is_string()) record.name = ModuleText(keyField, fields.Where("key"));
        // Only the key is stored and no lookup happens here, so a parent may stand later in the
        // list than its child.
        if (const json* parent = fields.Find("parent")) record.parentKey = Key(*parent, fields.Where("parent"));
        fields.Read("dynamic", record.dynamic);
        if (const json* attributes = fields.Find("attributes")) {
            const std::string where = fields.Where("attributes");
            for (size_t a = 0; a < List(*attributes, where).size(); ++a) LoadAttribute(record, (*attributes)[a], Item(where, a), summary);
        }
        ++summary.records;
        loaded.push_back(&record);
    }
    return loaded;
}

void LoadInstances(const json& instances, ScenarioSummary& summary) {
    World& world = TheWorld();
    for (size_t i = 0; i < List(instances, "instances").size(); ++i) {
        const Fields fields(instances[i], Item("instances", i), {"key", "class", "type", "flags", "loaded", "connections", "behaviors"});
        const json& keyField = fields.Need("key");
        const uint32_t collectionKey = Key(keyField, fields.Where("key"));
        // Without a class, the instance takes its record's class (gameplay when there is none).
        HostRecord* record = world.attributes.FindAnyClass(collectionKey);
        const json* classField = fields.Find("class");
        const uint32_t classKey = classField ? ClassKey(*classField, fields.Where("class"))
                                  : record != nullptr ? record->classKey : world.attributes.ClassKey("gameplay");
        // Unlike records, instances are told apart by the collection key alone: a second one under
        // another class is refused as well.
        if (world.instances.Find(collectionKey) != nullptr) Fail(fields.Where(), "instance placed twice");
        int32_t type = kMarker;
        if (const json* typeField = fields.Find("type")) {
            // A type that is not a text is turned into its shown form, so that ParseObjType
            // handles both in one way.
            const std::string text = typeField->is_string() ? typeField->get<std::string>() : Shown(*typeField);
            if (!ParseObjType(text, type)) Fail(fields.Where("type"), "unknown object type " + Shown(*typeField));
        }
        HostInstance& instance = world.instances.Place(classKey, collectionKey, type);
        fields.Read("flags", instance.flags);
        // Copied after the read, so it holds the flags the scenario gave, or the default when it
        // gave none, apart from later changes to flags.
        instance.explicitFlags = instance.flags;
        fields.Read("loaded", instance.loaded);
        if (const json* connections = fields.Find("connections")) {
            const std::string where = fields.Where("connections");
            // Only keys are collected here, as the instance at the other end may not be placed
            // yet: the first entry may name the fourth.
            for (size_t c = 0; c < List(*connections, where).size(); ++c)
                instance.connectionKeys.push_back(Key((*connections)[c], Item(where, c)));
        }
        if (const json* behaviors = fields.Find("behaviors")) {
            const std::string where = fields.Where("behaviors");
            // Made through world.objects, while the instance holds just a plain pointer to it. An
            // empty list of behaviors still gives the instance an owner.
            auto* owner = world.objects.MakePermanent<HostBehaviorOwner>();
            // A key that is not a text becomes a decimal name: 255 gives "255".
            owner->name = keyField.is_string() ? keyField.get<std::string>() : std::to_string(collectionKey);
            for (size_t b = 0; b < List(*behaviors, where).size(); ++b) owner->behaviors.push_back(Text((*behaviors)[b], Item(where, b)));
            instance.owner = owner;
        }
        ++summary.instances;
    }
    // Runs once, after the loop, when every instance of the section is in place and the collected
    // keys can be resolved.
    summary.connections = world.instances.Reconnect();
}

}  // namespace

std::string ScenarioSummary::Text() const {
    std::ostringstream out;
    out << "Scenario " << name << ": " << classes << " classes, " << records << " records, " << attributes << " attributes, "
        << instances << " instances, " << connections << " connections";
    return out.str();
}

int64_t ScenarioSummary::RunFrames() const {
    // A frame count in the scenario wins, even if something is timed later than it.
    if (frames) return *frames;
    // Playing frame n takes n + 1 frames, as the count starts at 0: with the last timed frame at
    // 5000, the run has 5001 frames unless the default is longer.
    return std::max(kDefaultScenarioFrames, lastTimedFrame + 1);
}

namespace {
// Runs the sections in order and gathers the summary. The name is a default that the document's
// own "name" replaces; the origin appears only in error messages.
ScenarioSummary Load(const json& document, const std::string& name, const std::string& origin) {
    ScenarioSummary summary;
    summary.name = name;
    try {
        const Fields top(document, "", {"name", "frames", "world", "classes", "records", "instances", "eventDefinitions", "entrants",
                                        "localization", "session", "vehicleKinds", "vehicles", "triggers", "server", "script", "runsLinked"});
        top.Read("name", summary.name);
        top.Read("runsLinked", summary.runsLinked);
        if (const json* frames = top.Find("frames")) summary.frames = FrameNumber(*frames, "frames");
        if (const json* world = top.Find("world")) {
            const Fields fields(*world, "world", {"loadDelayFrames"});
            if (const json* delay = fields.Find("loadDelayFrames"))
                TheWorld().attributes.loadDelayFrames = static_cast<int>(Integer(*delay, 0, 1000, fields.Where("loadDelayFrames")));
        }
        if (const json* classes = top.Find("classes")) LoadClasses(*classes, summary);
        // Stays empty when there is no "records" section; the consistency check below then gets an
        // empty list.
        std::vector<HostRecord*> records;
        if (const json* section = top.Find("records")) records = LoadRecords(*section, summary);
        if (const json* instances = top.Find("instances")) LoadInstances(*instances, summary);
        summary.classNames = CheckRecordKeys(document);
        summary.session = LoadScenarioSession(document);
        summary.vehicles = LoadScenarioVehicles(document);
        if (const json* server = top.Find("server")) {
            TheWorld().server.Configure(*server);
            // A reference into the world's server, not a copy, so the script must not be changed
            // while the loop runs.
            const std::vector<ServerNotice>& notices = TheWorld().server.script;
            for (size_t i = 0; i < notices.size(); ++i) {
                if (notices[i].frame > kMostFrames) {
                    const std::string where = Item("server.script", i) + ".frame";
                    // Called for its refusal, not its result: it gets the value as written in the
                    // document, and the path to name in the message. This relies on notices
                    // keeping the order of the "script" list, as the same index is used for both.
                    FrameNumber((*server)["script"][i]["frame"], where);
                }
                // Server notices and script actions raise the same maximum: a notice at frame 120
                // and an action at frame 300 leave 300, which RunFrames then uses.
                summary.lastTimedFrame = std::max(summary.lastTimedFrame, notices[i].frame);
            }
        }
        if (const json* script = top.Find("script")) {
            summary.script = ReadScript(*script);
            for (const ScriptAction& action : *summary.script) summary.lastTimedFrame = std::max(summary.lastTimedFrame, action.frame);
        }
        // These two come last because they compare sections with one another and need all of them
        // read.
        CheckScenarioReferences(document);
        // A missing script is passed as an empty span. A present one is viewed inside the summary,
        // without a copy, for the length of the call.
        CheckScenarioConsistency(document, records, summary.script ? std::span<const ScriptAction>(*summary.script) : std::span<const ScriptAction>());
    } catch (const ScenarioError& error) {
        throw ScenarioError(origin + ": " + error.what());
    } catch (const json::exception& error) {
        // Faults of the JSON library, such as a wrong type on access, are turned into
        // ScenarioError too, so that callers have one type to catch.
        throw ScenarioError(origin + ": " + error.what());
    }
    return summary;
}
}  // namespace

// The name also serves as the origin of messages, since a document handed over directly has no
// path.
ScenarioSummary LoadScenario(const json& document, const std::string& name) { return Load(document, name, name); }

namespace {
/// Refuses a text whose values nest deeper than kDeepestScenarioNesting, before any parser
/// builds a level of it: one pass over the brackets outside the texts. A text that is no
/// valid JSON passes on to the parser, which says what is wrong with it.
void RefuseDeepNesting(const std::string& text) {
    // The offset lineStart is that of the current line's first byte, so a column is i - lineStart
    // + 1: byte 12 in a line that starts at byte 10 is column 3.
    size_t depth = 0, line = 1, lineStart = 0;
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            // Skipping the next character keeps an escaped quote from ending the text, which would
            // make brackets inside it count. A backslash as the last byte just ends the loop.
            if (c == '\\') ++i;  // an escaped character, a quote included
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            // Incremented before the comparison, so a value at exactly the limit passes and the
            // next level is refused.
            if (++depth > kDeepestScenarioNesting)
                throw ScenarioError("values nest more than " + std::to_string(kDeepestScenarioNesting) + " levels deep (line " +
                                    std::to_string(line) + ", column " + std::to_string(i - lineStart + 1) +
                                    "), the most a scenario allows");
        } else if (c == ']' || c == '}') {
            // The depth is unsigned and would wrap below zero on a surplus closing bracket. Such a
            // bracket, or one of the wrong kind, is left for the parser to report.
            if (depth > 0) --depth;
        }
        // Outside the chain above, so that line breaks count in both states.
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
}

/// Refuses a text that holds a NUL byte anywhere: JSON text holds none, and the reader would
/// take one outside a text for the end of the document, playing what comes before it.
void RefuseNul(const std::string& text) {
    // The search goes by the string's stored length, so it finds a NUL that C string functions
    // would stop at.
    const size_t at = text.find('\0');
    if (at == std::string::npos) return;
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    // At offset 0, at - 1 would wrap to npos and rfind would search the whole text, finding a line
    // break after the NUL instead of before it.
    const size_t lineStart = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const size_t column = lineStart == std::string::npos ? at + 1 : at - lineStart;
    throw ScenarioError("holds a NUL byte (line " + std::to_string(line) + ", column " + std::to_string(column) +
                        "), which no JSON text holds");
}

/// Parses a scenario text; errors start with the origin.
json Parse(const std::string& text, const std::string& origin) {
    try {
        // The order matters: both scans are plain loops over the bytes and must pass before the
        // two readers below see the text, so that these meet neither a NUL nor nesting beyond the
        // limit.
        RefuseNul(text);
        RefuseDeepNesting(text);
        RefuseBadJson(text);
        return json::parse(text);
    } catch (const ScenarioError& error) {
        throw ScenarioError(origin + ": " + error.what());
    } catch (const json::exception& error) {  // a fault the first reading let pass: its text, cut
        throw ScenarioError(origin + ": not valid JSON: " + Shown(json(error.what())));
    }
}

/// The bytes of a scenario file, at most kMostScenarioBytes of them: a larger file, or a
/// stream that goes on (a device, a pipe), is refused once one byte more has been read. A
/// directory or a file that cannot be read is refused with the system's reason.
std::string ReadScenarioFile(const std::string& path) {
    // Leaves by throwing each time, so the code after a call to it can count on the condition
    // tested before it.
    auto refuse = [&path](const std::string& what) { throw ScenarioError(path + ": " + what); };
    auto tooLarge = [&refuse] {
        // The shift by 20 divides by 1048576, rounding down to whole MiB: 16777216 bytes would
        // show as 16.
        refuse("the file is larger than " + std::to_string(kMostScenarioBytes) + " bytes (" +
               std::to_string(kMostScenarioBytes >> 20) + " MiB), the most a scenario file may hold");
    };
    // Opening a FIFO waits for its writer; a signal that interrupts the wait (EINTR) fails the
    // reading, as any other reason does.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) refuse(std::string("cannot open the scenario file: ") + std::strerror(errno));
    // Closes the descriptor on every way out, the throws of refuse included. It is set up after
    // the check above, so it holds only a descriptor that was opened.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer is about the very file that is
    // read below, even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0) refuse(std::string("cannot read the scenario file: ") + std::strerror(errno));
    // Opening a directory for reading succeeds, so it has to be told apart here; otherwise the
    // first read would fail with a less direct message.
    if (S_ISDIR(status.st_mode)) refuse("is a directory, not a scenario file");
    // Only a regular file's size is a measure of what it holds. This spares reading a large one;
    // the loop still checks, since a file may grow and pipes report no usable size.
    if (S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > kMostScenarioBytes) tooLarge();
    std::string bytes;
    constexpr size_t kChunk = 64 * 1024;
    while (true) {
        const size_t held = bytes.size();
        // At most kMostScenarioBytes are held at this point, so the subtraction cannot wrap and at
        // least one byte is asked for; a read of 0 thus means the end. With exactly the limit
        // held, one byte is asked for: 0 returns the file, 1 refuses it.
        const size_t wanted = std::min(kChunk, kMostScenarioBytes + 1 - held);  // one byte more tells a larger file
        bytes.resize(held + wanted);
        const ssize_t got = ::read(fd, bytes.data() + held, wanted);
        if (got < 0) refuse(std::string("cannot read the scenario file: ") + std::strerror(errno));
        // Cuts off what the read did not fill: a read may bring fewer bytes than asked for, from a
        // pipe above all, without being the last.
        bytes.resize(held + static_cast<size_t>(got));
        if (got == 0) return bytes;
        // Keeps the bound that the next round's subtraction relies on.
        if (bytes.size() > kMostScenarioBytes) tooLarge();
    }
}
}  // namespace

ScenarioSummary LoadScenarioText(const std::string& text, const std::string& name) { return Load(Parse(text, name), name, name); }

ScenarioSummary LoadScenarioFile(const std::string& path) {
    // The reading is done before Parse is entered, so its errors, which already start with the
    // path, do not get it a second time.
    const json document = Parse(ReadScenarioFile(path), path);
    std::string name = path;
    auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The path "runs/demo.json" becomes "demo.json" and then "demo". The size test leaves a file
    // called just ".json" its name, which would otherwise be empty.
    if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
    // The short name goes into the summary, while the full path stays in front of any message.
    return Load(document, name, path);
}

}  // namespace gchost
