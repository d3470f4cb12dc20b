#pragma once
// Arbitration records relayed between linked hosts. One game server arbitrates a session for
// every player's machine; linked reference hosts each run a stand-in of their own, so each
// relays the arbitration records its module hands over to its peers, and each stand-in
// builds its verdict from its own records and the peers' (server/GameServer.h).
//
// The body: the event session id (int64_t), the key of the event the sender plays under that
// session (uint32_t, 0 when it knows none), then the record: its class name, its fields
// (name, a type byte 0 flag, 1 integer, 2 real, 3 text, and the value), its held records
// (slot and record) and its lines (records), each list preceded by its count (uint16_t),
// each text by its length (uint16_t); integers and reals little-endian, 64 bits. Outside
// data is checked: a body that is cut short, runs on, nests deeper than four levels or is
// longer than kMaxRelayedRecord reads as nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "world/PacketStore.h"

namespace gchost {

inline constexpr size_t kMaxRelayedRecord = 4096;

struct RelayedArbitration {
    int64_t eventSessionId = 0;
    uint32_t eventKey = 0;  // 0: not named
    RecordData record;
};

/// The body for a record; nothing when it would be longer than kMaxRelayedRecord or nest
/// deeper than the reader accepts.
std::optional<std::vector<uint8_t>> EncodeArbitration(int64_t eventSessionId, const RecordData& record, uint32_t eventKey = 0);
/// The session and record of a body; nothing for a body that is not one.
std::optional<RelayedArbitration> DecodeArbitration(std::span<const uint8_t> body);

}  // namespace gchost
