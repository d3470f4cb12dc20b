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
//
// Each host also tells its peers the verdict its stand-in holds for a session (a route's or a
// team escape's: a pursuit's is about its own player alone), so that linked hosts compare the
// verdicts themselves. The body: the session (int64_t), the verdict's kind (uint64_t: 1 route,
// 2 team escape), the count of its entrants (uint64_t), then each entrant's persona id, rank,
// finish reason and duration in milliseconds (64 bits each), in the verdict's order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/PacketStore.h"

namespace gchost {

inline constexpr size_t kMaxRelayedRecord = 4096;

struct RelayedArbitration {
    int64_t eventSessionId = 0;
    uint32_t eventKey = 0;  // 0: not named
    RecordData record;
};

/// A verdict as a host holds it: what each entrant's result says, in the verdict's order.
struct HeldVerdict {
    struct Entrant {
        int64_t personaId = 0;
        int64_t ranking = 0;
        int64_t finishReason = 0;
        uint64_t durationInMilliseconds = 0;
        bool operator==(const Entrant&) const = default;
    };
    int64_t eventSessionId = 0;
    std::string root;  // "RouteEventResult" or "TeamEscapeEventResult"
    std::vector<Entrant> entrants;
    bool operator==(const HeldVerdict&) const = default;
};

/// The body that tells a verdict; nothing for a verdict of another kind or one too long.
std::optional<std::vector<uint8_t>> EncodeVerdict(const HeldVerdict& verdict);
/// The verdict a body tells; nothing for a body that is not one.
std::optional<HeldVerdict> DecodeVerdict(std::span<const uint8_t> body);

/// The body for a record; nothing when it would be longer than kMaxRelayedRecord or nest
/// deeper than the reader accepts.
std::optional<std::vector<uint8_t>> EncodeArbitration(int64_t eventSessionId, const RecordData& record, uint32_t eventKey = 0);
/// The session and record of a body; nothing for a body that is not one.
std::optional<RelayedArbitration> DecodeArbitration(std::span<const uint8_t> body);

}  // namespace gchost
