/*
 * Keeps the module's packet records as live objects addressed by raw pointer, and turns them into
 * detached copies, packed strings, text or JSON. The engine operations in packetstore look an
 * address up in the world's object store before touching the record behind it, so a null or dead
 * address ends the call early. Live records link to their parts and lines by address and own them,
 * while RecordData holds the same tree by value and outlives the engine objects. An answered
 * packet goes from live record through Snapshot to RecordData, then through Pack into the world's
 * list of responses, and PacketResponse unpacks it again on request.
 */
#include "world/PacketStore.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "runtime/HostApp.h"
#include "runtime/PrintableText.h"
#include "world/World.h"

namespace gchost {

namespace {

PacketState& Store() { return TheWorld().packets; }

// Clones and host-side fills come through here too, so the made count of a class includes copies.
// The caller must link the new record into a parent or hand it out, since nothing else will
// release it before the object store is cleared.
PacketRecord* NewRecord(const std::string& className) {
    auto* record = TheWorld().objects.Make<PacketRecord>();
    record->className = className;
    ++Store().made[className];
    return record;
}

/// Drops a record with everything it holds.
void DestroyTree(void* pointer) {
    // An address that is no longer live ends the recursion here without counting a bad release.
    PacketRecord* record = FindRecord(pointer);
    if (record == nullptr) return;
    // The children are gathered and the record's own links emptied before any child goes, so the
    // record never lists addresses that are being released. The record itself is released last.
    std::vector<void*> children = record->lines;
    for (const auto& [slot, part] : record->parts) children.push_back(part);
    record->lines.clear();
    record->parts.clear();
    for (void* child : children) DestroyTree(child);
    TheWorld().objects.Release<PacketRecord>(pointer);
}

/// A new live record with the same content as the source, held parts and lines copied too.
PacketRecord* Clone(const PacketRecord& source) {
    PacketRecord* copy = NewRecord(source.className);
    copy->fields = source.fields;
    // A link whose address no longer names a live record is skipped, so the copy can hold fewer
    // parts or lines than the source lists. Each level gets new addresses and shares nothing with
    // the source.
    for (const auto& [slot, part] : source.parts)
        if (const PacketRecord* held = FindRecord(part)) copy->parts[slot] = Clone(*held);
    for (void* line : source.lines)
        if (const PacketRecord* held = FindRecord(line)) copy->lines.push_back(Clone(*held));
    return copy;
}

// Lines are destroyed but held parts are only emptied, level by level. A part pointer the module
// got earlier therefore stays valid after a reset, while a line pointer does not.
void ClearContent(PacketRecord& record) {
    record.fields.clear();
    for (void* line : record.lines) DestroyTree(line);
    record.lines.clear();
    for (const auto& [slot, part] : record.parts)
        if (PacketRecord* held = FindRecord(part)) ClearContent(*held);
}

// Builds plain values and makes no engine objects, so neither the made counts nor the live counts
// change. Links to dead records are left out, as in Clone.
RecordData Snapshot(const PacketRecord& record) {
    RecordData data;
    data.className = record.className;
    data.fields = record.fields;
    for (const auto& [slot, part] : record.parts)
        if (const PacketRecord* held = FindRecord(part)) data.parts.emplace(slot, Snapshot(*held));
    for (void* line : record.lines)
        if (const PacketRecord* held = FindRecord(line)) data.lines.push_back(Snapshot(*held));
    return data;
}

std::string ValueText(const FieldValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[40];
        // Nine significant digits are enough to tell any two single-precision values apart. A
        // float 0.1 stored as a double prints as 0.100000001.
        std::snprintf(buffer, sizeof buffer, "%.9g", *real);
        return buffer;
    }
    return "\"" + Latin1ToUtf8(std::get<std::string>(value)) + "\"";  // the module's text
}

/// Appends one line of the text: the module's names and texts in it as printable text.
void AppendLine(std::string& out, const std::string& line) {
    out += Printable(line);
    out += '\n';
}

// Writes fields, then parts, then lines, and recurses with two more spaces so that content sits
// below its heading. Parts and fields come in name order because the maps are sorted; lines keep
// their order and are numbered from 1.
void AppendText(const RecordData& record, const std::string& indent, std::string& out) {
    for (const auto& [name, value] : record.fields) AppendLine(out, indent + Latin1ToUtf8(name) + " = " + ValueText(value));
    for (const auto& [slot, part] : record.parts) {
        AppendLine(out, indent + Latin1ToUtf8(slot) + ": " + Latin1ToUtf8(part.className));
        AppendText(part, indent + "  ", out);
    }
    for (size_t i = 0; i < record.lines.size(); ++i) {
        AppendLine(out, indent + "line " + std::to_string(i + 1) + ": " + Latin1ToUtf8(record.lines[i].className));
        AppendText(record.lines[i], indent + "  ", out);
    }
}

// Packed records: a text is its length (4 bytes) and its bytes; a record is its class, its
// fields (their count, then each name, kind and value), its parts (their count, then each
// slot and record) and its lines (their count, then each record).
enum class PackedKind : char { Flag, Integer, Real, Text };

// Copies the value's bytes in the machine's own order and width, without a type mark. The reader
// must ask for exactly the same type at the same place, or everything after it is read out of
// step.
template <typename T>
void PutRaw(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}
// The length goes first, so a text may contain zero bytes and needs no terminator. "abc" takes 4 +
// 3 = 7 bytes.
void PutText(std::string& out, std::string_view text) {
    PutRaw(out, static_cast<uint32_t>(text.size()));
    out += text;
}
// The class must stay first, because PacketClass reads only that text. A record of class "X" with
// nothing in it takes 5 bytes for the class and 4 for each of the three counts, 17 in all.
void PutRecord(std::string& out, const RecordData& record) {
    PutText(out, record.className);
    PutRaw(out, static_cast<uint32_t>(record.fields.size()));
    for (const auto& [name, value] : record.fields) {
        PutText(out, name);
        // Each value follows a one-byte kind that tells the reader its width. An integer field
        // named "ab" takes 6 bytes for the name, 1 for the kind and 8 for the value, 15 in all.
        if (const auto* flag = std::get_if<bool>(&value)) out += static_cast<char>(PackedKind::Flag), out += static_cast<char>(*flag);
        else if (const auto* number = std::get_if<int64_t>(&value)) out += static_cast<char>(PackedKind::Integer), PutRaw(out, *number);
        else if (const auto* real = std::get_if<double>(&value)) out += static_cast<char>(PackedKind::Real), PutRaw(out, *real);
        else out += static_cast<char>(PackedKind::Text), PutText(out, std::get<std::string>(value));
    }
    PutRaw(out, static_cast<uint32_t>(record.parts.size()));
    for (const auto& [slot, part] : record.parts) {
        PutText(out, slot);
        PutRecord(out, part);
    }
    PutRaw(out, static_cast<uint32_t>(record.lines.size()));
    for (const RecordData& line : record.lines) PutRecord(out, line);
}

/// Reads what PutRecord wrote, from the front of `in`.
class PackedReader {
public:
    // Holds only a view that shrinks from the front with each read, so the packed bytes must
    // outlive the reader. The reads must follow the order of the writes in PutRecord.
    explicit PackedReader(std::string_view in) : in_(in) {}
    template <typename T>
    T Raw() {
        T value{};
        // The input has to be the whole output of Pack; this states that precondition and does not
        // handle a short string.
        assert(in_.size() >= sizeof value && "a packed record is whole");
        std::memcpy(&value, in_.data(), sizeof value);
        in_.remove_prefix(sizeof value);
        return value;
    }
    // Returns a view into the packed bytes, not a copy. Record turns it into owned strings, so an
    // unpacked record does not depend on the input.
    std::string_view Text() {
        const auto length = Raw<uint32_t>();
        assert(in_.size() >= length && "a packed record is whole");
        const std::string_view text = in_.substr(0, length);
        in_.remove_prefix(length);
        return text;
    }
    RecordData Record() {
        RecordData record;
        record.className = Text();
        for (auto fields = Raw<uint32_t>(); fields > 0; --fields) {
            std::string name(Text());
            const auto kind = static_cast<PackedKind>(Raw<char>());
            // Only the chosen branch runs, so just the bytes of that one kind are consumed. A kind
            // that is not one of the first three is read as text.
            FieldValue value = kind == PackedKind::Flag      ? FieldValue{Raw<char>() != 0}
                               : kind == PackedKind::Integer ? FieldValue{Raw<int64_t>()}
                               : kind == PackedKind::Real    ? FieldValue{Raw<double>()}
                                                             : FieldValue{std::string(Text())};
            record.fields.emplace_hint(record.fields.end(), std::move(name), std::move(value));  // packed in order
        }
        for (auto parts = Raw<uint32_t>(); parts > 0; --parts) {
            // The slot is read in its own statement because the order in which call arguments are
            // evaluated is not fixed, and the slot's bytes come before the record's.
            std::string slot(Text());
            record.parts.emplace_hint(record.parts.end(), std::move(slot), Record());
        }
        for (auto lines = Raw<uint32_t>(); lines > 0; --lines) record.lines.push_back(Record());
        return record;
    }

private:
    std::string_view in_;
};

}  // namespace

std::string Pack(const RecordData& record) {
    std::string packed;
    PutRecord(packed, record);
    packed.shrink_to_fit();  // kept until the run's account
    return packed;
}

RecordData Unpack(std::string_view packed) { return PackedReader(packed).Record(); }

bool IsFinalResults(std::string_view className) {
    // An entrant line's class also ends with "ArbitratedPacket", so the longer ending has to be
    // excluded separately.
    return className.ends_with("ArbitratedPacket") && !className.ends_with("EntrantArbitratedPacket");
}

std::optional<RecordData> PacketResponse::Packet() const {
    // Unpacks afresh on each call, so keep the result when reading several values from it.
    if (!packed) return std::nullopt;
    return Unpack(*packed);
}

// Reads the leading class text without unpacking the rest. The view points into this response's
// packed string and is good only while that string stays unchanged and in place.
std::string_view PacketResponse::PacketClass() const { return packed ? PackedReader(*packed).Text() : std::string_view(); }

// ---- RecordData ----

int64_t RecordData::Int(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end()) return 0;
    // A flag reads as 1 or 0, but a real is not converted: a stored 7.9 answers 0, just like a
    // missing field.
    if (const auto* number = std::get_if<int64_t>(&it->second)) return *number;
    if (const auto* flag = std::get_if<bool>(&it->second)) return *flag ? 1 : 0;
    return 0;
}
double RecordData::Real(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end()) return 0;
    if (const auto* real = std::get_if<double>(&it->second)) return *real;
    // Integers widen to double, and beyond 2^53 they may be rounded. Flags and texts answer 0.
    if (const auto* number = std::get_if<int64_t>(&it->second)) return static_cast<double>(*number);
    return 0;
}
bool RecordData::Flag(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end()) return false;
    // Only a stored flag counts; an integer 1 answers false.
    if (const auto* flag = std::get_if<bool>(&it->second)) return *flag;
    return false;
}
std::string RecordData::Text(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end()) return {};
    // A missing field, a value of another type and a stored empty text all answer empty; Has tells
    // a missing field from the others.
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return {};
}
// The pointer leads into this record's own map, so it must not be used after the RecordData is
// gone.
const RecordData* RecordData::Part(const std::string& slot) const {
    auto it = parts.find(slot);
    return it == parts.end() ? nullptr : &it->second;
}

std::string ToText(const RecordData& record) {
    std::string out;
    AppendLine(out, Latin1ToUtf8(record.className));
    AppendText(record, "  ", out);
    return out;
}

nlohmann::json ToJson(const RecordData& record) {
    nlohmann::json out;
    out["class"] = record.className;
    // Starting from an explicit object makes a record without fields give {} rather than null;
    // parts and the lines array are started the same way.
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& field : record.fields)  // by pair: clang 14 cannot capture a structured binding
        std::visit(
            [&](const auto& v) {
                // The JSON library expects strings in UTF-8, so text values are converted while
                // flags and numbers go in with their own type.
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) fields[field.first] = Latin1ToUtf8(v);  // the module's text
                else fields[field.first] = v;
            },
            field.second);
    out["fields"] = std::move(fields);
    nlohmann::json parts = nlohmann::json::object();
    for (const auto& [slot, part] : record.parts) parts[slot] = ToJson(part);
    out["parts"] = std::move(parts);
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : record.lines) lines.push_back(ToJson(line));
    out["lines"] = std::move(lines);
    return out;
}

// ---- lookups ----

PacketRecord* FindRecord(void* pointer) { return TheWorld().objects.Get<PacketRecord>(pointer); }

std::optional<RecordData> CopyPacket(void* packet) {
    const PacketRecord* record = FindRecord(packet);
    if (record == nullptr) return std::nullopt;
    return Snapshot(*record);
}

size_t LiveRecords(std::string_view className) {
    size_t live = 0;
    // Walks the whole object table and counts held parts and lines as well as top-level records.
    TheWorld().objects.ForEach([&](const HostObject& object) {
        if (object.Is<PacketRecord>() && (className.empty() || static_cast<const PacketRecord&>(object).className == className)) ++live;
    });
    return live;
}

void* MakeCallback() { return TheWorld().objects.Make<HostCallback>(); }
HostCallback* FindCallback(void* pointer) { return TheWorld().objects.Get<HostCallback>(pointer); }
// Null is ignored, while an address that is not a live callback counts as a bad release in the
// object store.
void ReleaseCallback(void* pointer) { TheWorld().objects.Release<HostCallback>(pointer); }
void* MakeRecord(const char* className) { return NewRecord(className); }

// ---- engine operations ----

namespace packetstore {

void ReleaseRecord(void* self, const char* function) {
    (void)function;
    if (self == nullptr) {
        ++Store().nullReleases;
        return;
    }
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) {
        TheWorld().objects.Release<PacketRecord>(self);  // counted as a bad release
        return;
    }
    // Counted before the tree goes, since the class name is read from the record. Only the record
    // named in the call counts here: releasing one with two lines adds 1, while the object store
    // counts 3 releases.
    ++Store().released[record->className];
    DestroyTree(self);
}

// A write replaces both the value and its type, so a field first stored as an integer can later
// hold a text.
void StoreField(void* self, const char* field, FieldValue value) {
    if (PacketRecord* record = FindRecord(self)) record->fields[field] = std::move(value);
}

// The pointer leads into the live record, so read it at once: a reset or release of the record
// ends its life.
const FieldValue* LoadField(void* self, const char* field) {
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) return nullptr;
    auto it = record->fields.find(field);
    return it == record->fields.end() ? nullptr : &it->second;
}

void SetText(void* self, const char* field, const char* text) {
    // A std::string must not be built from a null pointer, so null becomes an empty text.
    StoreField(self, field, FieldValue{std::string(text != nullptr ? text : "")});
}

void ResetRecord(void* self) {
    if (PacketRecord* record = FindRecord(self)) ClearContent(*record);
}

// The returned line belongs to the record and dies with it or at its next reset.
void* AppendLine(void* self, const char* lineClass) {
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) return nullptr;
    PacketRecord* line = NewRecord(lineClass);
    record->lines.push_back(line);
    return line;
}

void* HeldPart(void* self, const char* slot, const char* partClass) {
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) return nullptr;
    auto it = record->parts.find(slot);
    // Repeated calls answer the same address, and partClass matters only when a part is made. A
    // slot whose record is no longer live gets a new one.
    if (it != record->parts.end() && FindRecord(it->second) != nullptr) return it->second;
    PacketRecord* part = NewRecord(partClass);
    record->parts[slot] = part;
    return part;
}

void* FreshPart(void* self, const char* slot, const char* partClass) {
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) return nullptr;
    auto it = record->parts.find(slot);
    if (it != record->parts.end()) {
        // The address is saved before the erase invalidates the iterator, and the slot is unlinked
        // before its record is destroyed.
        void* old = it->second;
        record->parts.erase(it);
        DestroyTree(old);
    }
    PacketRecord* part = NewRecord(partClass);
    record->parts[slot] = part;
    return part;
}

void SetPart(void* self, const char* slot, void* value) {
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) return;
    auto it = record->parts.find(slot);
    void* old = it == record->parts.end() ? nullptr : it->second;
    // Handing a slot the record it already holds changes nothing, so the part keeps its address.
    if (value != nullptr && value == old) return;
    const PacketRecord* source = FindRecord(value);
    if (value != nullptr && source == nullptr) return;  // an unknown record changes nothing
    // Copy first: the given record may lie inside the one it replaces.
    PacketRecord* copy = source != nullptr ? Clone(*source) : nullptr;
    // A null value gets here with no copy, so the old part is dropped and the slot stays absent.
    if (old != nullptr) {
        record->parts.erase(slot);
        DestroyTree(old);
    }
    if (copy != nullptr) record->parts[slot] = copy;
}

// The result is linked to no record, so the caller has to release it. With nothing live in the
// slot the caller gets an empty record, and the slot itself is left as it was.
void* CopyOfPart(void* self, const char* slot, const char* partClass) {
    PacketRecord* record = FindRecord(self);
    if (record == nullptr) return nullptr;
    auto it = record->parts.find(slot);
    if (it != record->parts.end())
        if (const PacketRecord* held = FindRecord(it->second)) return Clone(*held);
    return NewRecord(partClass);
}

void AppendCopy(void* self, void* part) {
    PacketRecord* record = FindRecord(self);
    const PacketRecord* source = FindRecord(part);
    if (record == nullptr || source == nullptr) return;
    // The clone is complete before the list grows, so a record appended to itself gains a copy of
    // its state before the call.
    record->lines.push_back(Clone(*source));
}

void Respond(void* callback, const char* callbackClass, void* packet) {
    if (callback == nullptr) return;
    std::optional<RecordData> copy = CopyPacket(packet);
    HostCallback* own = FindCallback(callback);
    // A host callback that opted out gets its answer alone: nothing joins the responses and
    // onRespond is not called. A callback that is not the host's own goes on to be kept.
    if (own != nullptr && !own->keptWithPackets) {
        own->received.push_back(std::move(copy));
        return;
    }
    // Packing must come before the move below, which would leave nothing dependable in the copy to
    // pack.
    PacketResponse response{callbackClass, callback, copy ? std::optional<std::string>(Pack(*copy)) : std::nullopt};
    if (own != nullptr) own->received.push_back(std::move(copy));
    Store().responses.push_back(std::move(response));
    // The response is already in the list when the hook runs. The hook gets a reference to that
    // element, which holds only until the list grows, so it should copy what it wants to keep.
    if (Store().onRespond) Store().onRespond(Store().responses.back());
}

}  // namespace packetstore

}  // namespace gchost
