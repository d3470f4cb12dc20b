#pragma once
// What carries the peer link's datagrams: it sends one to a port on 127.0.0.1, hands over the
// next that waits, and waits a while for one to come. The link's own is a non-blocking UDP
// socket bound on 127.0.0.1 (OpenUdp); a test may hand the link a simulated network instead,
// together with a clock of its own (PeerLink's constructor), so that whole linked runs play on
// virtual time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace gchost {

class Datagrams {
public:
    /// A datagram taken: its whole length (longer than the buffer when only its start fitted)
    /// and the port it came from on 127.0.0.1 (nothing: from another address).
    struct Received {
        size_t length = 0;
        std::optional<uint16_t> from;
    };

    virtual ~Datagrams() = default;
    /// The port this end is bound to.
    [[nodiscard]] virtual uint16_t Port() const = 0;
    /// Sends one datagram to 127.0.0.1:port now; false when it was refused.
    virtual bool SendTo(uint16_t port, std::span<const uint8_t> datagram) = 0;
    /// Copies the next waiting datagram into the buffer (as much of it as fits); nothing when
    /// none waits.
    virtual std::optional<Received> Receive(std::span<uint8_t> buffer) = 0;
    /// Returns once a datagram waits, or at the latest after `timeout`.
    virtual void Wait(std::chrono::milliseconds timeout) = 0;
};

/// A non-blocking UDP socket bound on 127.0.0.1 at the port (0 picks a free one).
/// std::runtime_error when the port cannot be bound.
std::unique_ptr<Datagrams> OpenUdp(uint16_t port);

}  // namespace gchost
