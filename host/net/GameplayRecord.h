#pragma once
// The gameplay record that players' machines exchange: UInt32 port, UInt32 kind, then the
// message's own payload, every integer little-endian, at most 1024 bytes. The record has no
// length field of its own; its length travels beside it (one datagram per record).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gchost {

constexpr size_t kMaxGameplayRecord = 1024;
constexpr size_t kGameplayRecordHeader = 8;

struct GameplayRecordHeader {
    uint32_t port = 0;
    uint32_t kind = 0;
};

/// Appends a little-endian 32-bit or 64-bit integer.
void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value);
void AppendLittleEndian64(std::vector<uint8_t>& out, uint64_t value);
/// Reads a little-endian integer at an offset; nothing when the bytes are too few.
std::optional<uint32_t> ReadLittleEndian32(std::span<const uint8_t> bytes, size_t offset);
std::optional<uint64_t> ReadLittleEndian64(std::span<const uint8_t> bytes, size_t offset);

/// A record of port, kind and payload.
std::vector<uint8_t> MakeGameplayRecord(uint32_t port, uint32_t kind, std::span<const uint8_t> payload = {});
/// The port and kind of a record; nothing when it is shorter than the header.
std::optional<GameplayRecordHeader> ReadGameplayRecordHeader(std::span<const uint8_t> record);

}  // namespace gchost
