#pragma once
// The link between this host and the other players' hosts on the same machine: gameplay
// records travel as UDP datagrams over 127.0.0.1, one record per datagram.
//
// Every record the module sends goes to every peer, never back to this host. Records from
// the peers are queued in NetState::incoming for the module's next fetch. The socket is
// non-blocking and polled once per frame on the host's thread; nothing here blocks.
//
// Outside data is checked: a record longer than 1024 bytes or an empty one is dropped
// (the empty record would read as "nothing waits" to the module), so is a datagram from
// an address that is not one of the peers, and so is anything beyond the bounded queue.
// Each drop is counted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/GameplayRecord.h"

namespace gchost {

struct NetState;

struct PeerLinkCounts {
    uint64_t sent = 0;              // records handed to the peers
    uint64_t received = 0;          // records queued for the module
    uint64_t droppedOversize = 0;   // longer than 1024 bytes, sent or received
    uint64_t droppedEmpty = 0;      // zero-length records, sent or received
    uint64_t droppedStranger = 0;   // datagrams from an address that is not a peer
    uint64_t droppedQueueFull = 0;  // received while the incoming queue was full
    uint64_t sendFailures = 0;      // datagrams the socket refused (one per peer)
};

class PeerLink {
public:
    static constexpr size_t kMaxRecord = kMaxGameplayRecord;
    /// Records that may wait for the module's fetch; more are dropped.
    static constexpr size_t kMaxWaiting = 4096;

    /// Binds 127.0.0.1 at the port (0 picks a free one). Throws std::runtime_error when the
    /// port cannot be bound.
    explicit PeerLink(uint16_t listenPort);
    PeerLink(uint16_t listenPort, const std::vector<uint16_t>& peerPorts);
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    /// The port this host listens on.
    [[nodiscard]] uint16_t Port() const;
    /// The peers' ports: duplicates and this host's own port are left out. Port 0 is the
    /// std::invalid_argument error.
    void SetPeers(const std::vector<uint16_t>& peerPorts);
    [[nodiscard]] const std::vector<uint16_t>& Peers() const;

    /// Sends one record to every peer now.
    void Send(std::span<const uint8_t> record);
    /// Moves every waiting datagram into net.incoming; returns the number queued.
    size_t Poll(NetState& net);
    /// Routes net.onSend to this link. The route goes quiet once the link is destroyed.
    void Attach(NetState& net);

    [[nodiscard]] const PeerLinkCounts& Counts() const;

private:
    struct Socket;
    std::shared_ptr<Socket> socket_;
};

}  // namespace gchost
