/*
 * Builds and reads records byte by byte with shifts, so the layout does not depend on the
 * machine's byte order. The readers check the bounds first and give nothing rather than read past
 * the end.
 */
#include "net/GameplayRecord.h"

namespace gchost {

void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
    // The lowest byte goes first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendLittleEndian64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::optional<uint32_t> ReadLittleEndian32(std::span<const uint8_t> bytes, size_t offset) {
    // The offset is compared first because the unsigned subtraction would wrap past the end. Of 16
    // bytes, offset 12 is read and 13 gives nothing.
    if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

std::optional<uint64_t> ReadLittleEndian64(std::span<const uint8_t> bytes, size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 8) return std::nullopt;
    uint64_t value = 0;
    // The cast comes before the shift: a byte promotes to int, which cannot be shifted by 32 or
    // more.
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
    return value;
}

std::vector<uint8_t> MakeGameplayRecord(uint32_t port, uint32_t kind, std::span<const uint8_t> payload) {
    std::vector<uint8_t> record;
    record.reserve(kGameplayRecordHeader + payload.size());
    AppendLittleEndian32(record, port);
    AppendLittleEndian32(record, kind);
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

std::optional<GameplayRecordHeader> ReadGameplayRecordHeader(std::span<const uint8_t> record) {
    auto port = ReadLittleEndian32(record, 0);
    auto kind = ReadLittleEndian32(record, 4);
    if (!port || !kind) return std::nullopt;
    return GameplayRecordHeader{*port, *kind};
}

}  // namespace gchost
