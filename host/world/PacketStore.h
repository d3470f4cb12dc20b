#pragma once
// The engine side of every packet and record class the module fills: live standings,
// final results, accolades, time-out packets, result-line details, arbitration records,
// time spans and event descriptions. One record kind serves them all: a read returns the
// last write, lines and held records belong to their record, record-valued reads hand out
// new copies that the caller owns. A packet handed over (Respond, Arbitrate) is copied at
// once into a detached RecordData, since the module releases its objects right after.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "world/Objects.h"

namespace gchost {

/// One stored value: a flag, an integer (any width), a real number (single or double) or a text.
using FieldValue = std::variant<bool, int64_t, double, std::string>;

/// A detached copy of a record and everything it holds.
struct RecordData {
    std::string className;
    std::map<std::string, FieldValue> fields;  // the last write of each field and text
    std::map<std::string, RecordData> parts;   // held records: time spans, vehicle, figures
    std::vector<RecordData> lines;             // lines, reward lines or power-ups, in order

    [[nodiscard]] bool Has(const std::string& name) const { return fields.count(name) != 0; }
    [[nodiscard]] int64_t Int(const std::string& name) const;
    [[nodiscard]] double Real(const std::string& name) const;
    [[nodiscard]] bool Flag(const std::string& name) const;
    [[nodiscard]] std::string Text(const std::string& name) const;
    [[nodiscard]] const RecordData* Part(const std::string& slot) const;
};

/// The record packed into one string: its class, names and values, each value in the bytes of
/// its type and each text after its length, so that a packet kept until the run's account is
/// written takes about the bytes of what the account tells of it.
std::string Pack(const RecordData& record);
/// The record a string of Pack holds.
RecordData Unpack(std::string_view packed);
/// Whether a packet of the class holds final results ("Interop.RouteArbitratedPacket" and its
/// kin, not their entrant lines).
bool IsFinalResults(std::string_view className);

/// Readable text, one value a line, held records and lines indented below their record.
std::string ToText(const RecordData& record);
/// {"class": ..., "fields": {...}, "parts": {...}, "lines": [...]}.
nlohmann::json ToJson(const RecordData& record);

/// A live engine record.
struct PacketRecord final : HostObject {
    GCHOST_OBJECT_KIND("PacketRecord")
    std::string className;
    std::map<std::string, FieldValue> fields;
    std::map<std::string, void*> parts;  // owned by this record
    std::vector<void*> lines;            // owned by this record
};

/// The host's own callback object for packet requests; it keeps what it was answered.
struct HostCallback final : HostObject {
    GCHOST_OBJECT_KIND("Interop.ICallback")
    std::vector<std::optional<RecordData>> received;  // nullopt: answered with no packet
    /// Whether its answers are also kept with the run's packets (PacketState::responses): a
    /// request the host makes for a look of its own is answered to it alone.
    bool keptWithPackets = true;
};

/// A packet handed over to a callback, kept packed (a run keeps every one until its account).
struct PacketResponse {
    std::string callbackClass;            // "Interop.ICallback" or "Interop.LivePacketRequester"
    void* callback = nullptr;
    std::optional<std::string> packed;    // the packet as Pack writes it; nullopt for a null or unknown packet

    /// The packet; nullopt for a null or unknown packet.
    [[nodiscard]] std::optional<RecordData> Packet() const;
    /// The packet's class; empty for a null or unknown packet.
    [[nodiscard]] std::string_view PacketClass() const;
};

struct PacketState {
    std::map<std::string, size_t, std::less<>> made;      // per class, copies included
    std::map<std::string, size_t, std::less<>> released;  // per class, by the release functions
    size_t nullReleases = 0;                              // release calls with a null pointer
    std::vector<PacketResponse> responses;                // every answer, in order
    std::function<void(const PacketResponse&)> onRespond;
};

/// The live record at the address, or null.
PacketRecord* FindRecord(void* pointer);
/// A detached copy of the record at the address; nullopt for null or an unknown address.
std::optional<RecordData> CopyPacket(void* packet);
/// Live records of a class (all classes for an empty name).
size_t LiveRecords(std::string_view className = {});
/// A new callback object for a request; released with ReleaseCallback.
void* MakeCallback();
HostCallback* FindCallback(void* pointer);
void ReleaseCallback(void* pointer);
/// A new record of a class, as its engine constructor makes it (for host-side fills).
void* MakeRecord(const char* className);

/// The operations behind the engine functions of the packet classes. Each accepts a null
/// or unknown record and then does nothing and answers zero or null.
namespace packetstore {
void ReleaseRecord(void* self, const char* function);
void StoreField(void* self, const char* field, FieldValue value);
const FieldValue* LoadField(void* self, const char* field);
void SetText(void* self, const char* field, const char* text);  // a null text is stored empty
void ResetRecord(void* self);                   // values cleared, lines dropped, held records emptied
void* AppendLine(void* self, const char* lineClass);
void* HeldPart(void* self, const char* slot, const char* partClass);   // made on first use, kept
void* FreshPart(void* self, const char* slot, const char* partClass);  // replaces the held record
void SetPart(void* self, const char* slot, void* value);              // copies the given record
void* CopyOfPart(void* self, const char* slot, const char* partClass); // a new copy, caller owns
void AppendCopy(void* self, void* part);
void Respond(void* callback, const char* callbackClass, void* packet);

template <typename T>
void SetField(void* self, const char* field, T value) {
    if constexpr (std::is_same_v<T, uint8_t>) StoreField(self, field, FieldValue{value != 0});
    else if constexpr (std::is_floating_point_v<T>) StoreField(self, field, FieldValue{static_cast<double>(value)});
    else StoreField(self, field, FieldValue{static_cast<int64_t>(value)});
}
/// A Boolean the module passes as 0 or 1 in a 32-bit word: any nonzero word is true.
inline void SetFlag(void* self, const char* field, int32_t word) { StoreField(self, field, FieldValue{word != 0}); }
template <typename T>
T GetField(void* self, const char* field) {
    const FieldValue* value = LoadField(self, field);
    if (value == nullptr) return T{};
    if (const auto* flag = std::get_if<bool>(value)) return static_cast<T>(*flag ? 1 : 0);
    if (const auto* number = std::get_if<int64_t>(value)) return static_cast<T>(*number);
    if (const auto* real = std::get_if<double>(value)) {
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(*real);
        } else {
            // A real read through an integer getter of another class: clamped, NaN as 0.
            if (!(*real == *real)) return T{};
            if (*real <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
            if (*real >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
            return static_cast<T>(*real);
        }
    }
    return T{};
}
}  // namespace packetstore

}  // namespace gchost
