/*
 * Turns an arbitration record or a verdict into a flat little-endian byte body for a peer, and
 * back again. A record is a tree, so it is written depth first as counted strings, tagged fields,
 * then nested parts and lines, and the reader takes the same steps in the same order. Encoder and
 * decoder share the depth limit, the size limit and the tags, so a change to one side's layout
 * needs the same change on the other. A verdict is flat: a head of three words, then four words
 * for each entrant. Whatever does not fit or does not parse gives nothing rather than a partial
 * result.
 */
#include "net/ArbitrationRelay.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cstring>
#include <string>

#include "net/GameplayRecord.h"

namespace gchost {

namespace {

// The root has depth 0 and only a depth above this is refused, so five nested levels pass.
constexpr int kMaxRelayDepth = 4;  // a record, its held records and lines, and theirs
// These values travel in the body as the byte before each field's value. Renumbering them breaks
// the exchange with a host built with the old ones.
enum RelayFieldType : uint8_t { kRelayFlag = 0, kRelayInteger = 1, kRelayReal = 2, kRelayText = 3 };

class RelayWriter {
public:
    std::vector<uint8_t> bytes;
    // Once false it stays false, and the bytes must then be thrown away: writing may go on after a
    // failure, so they can hold a truncated count.
    bool ok = true;

    // Counts and text lengths take two bytes, low byte first: 300 goes out as 0x2C 0x01. Above
    // 65535 the high bits would be lost, so the body is marked unusable.
    void Count(size_t n) {
        if (n > UINT16_MAX) ok = false;
        bytes.push_back(static_cast<uint8_t>(n));
        bytes.push_back(static_cast<uint8_t>(n >> 8));
    }
    void Text(const std::string& text) {
        Count(text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void Record(const RecordData& record, int depth) {
        // Tested on entering each record, so an oversized or too deep tree stops descending early.
        // Fields written after this test can still pass the size limit, which is why
        // EncodeArbitration checks it again.
        if (depth > kMaxRelayDepth || bytes.size() > kMaxRelayedRecord) {
            ok = false;
            return;
        }
        Text(record.className);
        Count(record.fields.size());
        for (const auto& [name, value] : record.fields) {
            Text(name);
            if (const bool* flag = std::get_if<bool>(&value)) {
                bytes.push_back(kRelayFlag);
                bytes.push_back(*flag ? 1 : 0);
            } else if (const int64_t* integer = std::get_if<int64_t>(&value)) {
                bytes.push_back(kRelayInteger);
                AppendLittleEndian64(bytes, static_cast<uint64_t>(*integer));
            } else if (const double* real = std::get_if<double>(&value)) {
                bytes.push_back(kRelayReal);
                // The bit pattern is sent, not a decimal form, so the peer gets back the same
                // double, negative zero included.
                AppendLittleEndian64(bytes, std::bit_cast<uint64_t>(*real));
            } else {
                bytes.push_back(kRelayText);
                Text(std::get<std::string>(value));
            }
        }
        Count(record.parts.size());
        for (const auto& [slot, part] : record.parts) {
            Text(slot);
            Record(part, depth + 1);
        }
        Count(record.lines.size());
        for (const RecordData& line : record.lines) Record(line, depth + 1);
    }
};

// Walks a body from front to back. The position never passes the end, so the subtractions from the
// size cannot wrap. A failed read may already have consumed a length, so the caller has to give up
// the whole body.
class RelayReader {
public:
    explicit RelayReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    [[nodiscard]] bool AtEnd() const { return at_ == bytes_.size(); }

    std::optional<uint64_t> Word() {
        auto value = ReadLittleEndian64(bytes_, at_);
        if (value) at_ += 8;
        return value;
    }
    std::optional<uint32_t> Key() {
        auto value = ReadLittleEndian32(bytes_, at_);
        if (value) at_ += 4;
        return value;
    }
    std::optional<size_t> Count() {
        if (bytes_.size() - at_ < 2) return std::nullopt;
        const size_t n = bytes_[at_] | (static_cast<size_t>(bytes_[at_ + 1]) << 8);
        at_ += 2;
        return n;
    }
    std::optional<uint8_t> Byte() {
        if (at_ == bytes_.size()) return std::nullopt;
        return bytes_[at_++];
    }
    std::optional<std::string> Text() {
        const auto n = Count();
        if (!n || bytes_.size() - at_ < *n) return std::nullopt;
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), *n);
        at_ += *n;
        return text;
    }
    // Mirrors RelayWriter::Record step by step. On false the record may be partly filled, and
    // DecodeArbitration then drops it.
    bool Record(RecordData& record, int depth) {
        if (depth > kMaxRelayDepth) return false;
        auto className = Text();
        if (!className) return false;
        record.className = std::move(*className);
        auto fields = Count();
        if (!fields) return false;
        for (size_t i = 0; i < *fields; ++i) {
            auto name = Text();
            auto type = Byte();
            if (!name || !type) return false;
            FieldValue value;
            if (*type == kRelayFlag) {
                auto flag = Byte();
                // Only 0 and 1 are what the writer produces for a flag; another byte means the
                // body is not one of its own.
                if (!flag || *flag > 1) return false;
                value = *flag == 1;
            } else if (*type == kRelayInteger || *type == kRelayReal) {
                auto word = Word();
                if (!word) return false;
                if (*type == kRelayInteger) value = static_cast<int64_t>(*word);
                else value = std::bit_cast<double>(*word);
            } else if (*type == kRelayText) {
                auto text = Text();
                if (!text) return false;
                value = std::move(*text);
            } else {
                return false;
            }
            // A name that comes twice keeps its last value; a repeated slot below does the same.
            record.fields[std::move(*name)] = std::move(value);
        }
        auto parts = Count();
        if (!parts) return false;
        for (size_t i = 0; i < *parts; ++i) {
            auto slot = Text();
            if (!slot) return false;
            RecordData part;
            if (!Record(part, depth + 1)) return false;
            record.parts[std::move(*slot)] = std::move(part);
        }
        auto lines = Count();
        if (!lines) return false;
        for (size_t i = 0; i < *lines; ++i) {
            RecordData line;
            if (!Record(line, depth + 1)) return false;
            record.lines.push_back(std::move(line));
        }
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<uint8_t>> EncodeArbitration(int64_t eventSessionId, const RecordData& record, uint32_t eventKey) {
    RelayWriter writer;
    AppendLittleEndian64(writer.bytes, static_cast<uint64_t>(eventSessionId));
    AppendLittleEndian32(writer.bytes, eventKey);
    writer.Record(record, 0);
    if (!writer.ok || writer.bytes.size() > kMaxRelayedRecord) return std::nullopt;
    // The move is spelled out because a member of a local is not moved implicitly on return;
    // without it the bytes would be copied.
    return std::move(writer.bytes);
}

std::optional<RelayedArbitration> DecodeArbitration(std::span<const uint8_t> body) {
    if (body.size() > kMaxRelayedRecord) return std::nullopt;
    RelayReader reader(body);
    RelayedArbitration relayed;
    const auto session = reader.Word();
    if (!session) return std::nullopt;
    relayed.eventSessionId = static_cast<int64_t>(*session);
    const auto key = reader.Key();
    if (!key) return std::nullopt;
    relayed.eventKey = *key;
    // Bytes left over after the root record refuse the body too.
    if (!reader.Record(relayed.record, 0) || !reader.AtEnd()) return std::nullopt;
    return relayed;
}

namespace {

// A root's place in this table plus one is its kind on the wire, so entries may be appended but
// not reordered.
constexpr const char* kVerdictRoots[] = {"RouteEventResult", "TeamEscapeEventResult"};  // kinds 1 and 2
constexpr size_t kVerdictHead = 3 * 8;   // session, kind, count
constexpr size_t kVerdictEntrant = 4 * 8;

}  // namespace

std::optional<std::vector<uint8_t>> EncodeVerdict(const HeldVerdict& verdict) {
    const auto root = std::find(std::begin(kVerdictRoots), std::end(kVerdictRoots), verdict.root);
    // Dividing the room left after the head gives the most entrants that fit, without multiplying
    // a count that could overflow.
    if (root == std::end(kVerdictRoots) || verdict.entrants.size() > (kMaxRelayedRecord - kVerdictHead) / kVerdictEntrant)
        return std::nullopt;
    std::vector<uint8_t> body;
    AppendLittleEndian64(body, static_cast<uint64_t>(verdict.eventSessionId));
    AppendLittleEndian64(body, static_cast<uint64_t>(root - std::begin(kVerdictRoots)) + 1);
    AppendLittleEndian64(body, verdict.entrants.size());
    for (const HeldVerdict::Entrant& entrant : verdict.entrants) {
        AppendLittleEndian64(body, static_cast<uint64_t>(entrant.personaId));
        AppendLittleEndian64(body, static_cast<uint64_t>(entrant.ranking));
        AppendLittleEndian64(body, static_cast<uint64_t>(entrant.finishReason));
        AppendLittleEndian64(body, entrant.durationInMilliseconds);
    }
    return body;
}

std::optional<HeldVerdict> DecodeVerdict(std::span<const uint8_t> body) {
    if (body.size() < kVerdictHead || body.size() > kMaxRelayedRecord) return std::nullopt;
    // The size check above guarantees the 24 bytes of the head, so these reads have a value.
    const uint64_t kind = *ReadLittleEndian64(body, 8);
    const uint64_t count = *ReadLittleEndian64(body, 16);
    // The count must match the length exactly. With 88 bytes, (88 - 24) / 32 gives 2 entrants and
    // no remainder; 90 bytes also divide to 2 but leave 2 over and are refused. Comparing against
    // the quotient keeps a huge count from overflowing.
    if (kind < 1 || kind > std::size(kVerdictRoots) || count != (body.size() - kVerdictHead) / kVerdictEntrant ||
        (body.size() - kVerdictHead) % kVerdictEntrant != 0)
        return std::nullopt;
    HeldVerdict verdict;
    verdict.eventSessionId = static_cast<int64_t>(*ReadLittleEndian64(body, 0));
    verdict.root = kVerdictRoots[kind - 1];
    for (size_t at = kVerdictHead; at < body.size(); at += kVerdictEntrant)
        verdict.entrants.push_back({static_cast<int64_t>(*ReadLittleEndian64(body, at)), static_cast<int64_t>(*ReadLittleEndian64(body, at + 8)),
                                    static_cast<int64_t>(*ReadLittleEndian64(body, at + 16)), *ReadLittleEndian64(body, at + 24)});
    return verdict;
}

}  // namespace gchost
