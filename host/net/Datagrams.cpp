/*
 * Carries datagrams over one UDP socket on the loopback address, which the constructor opens and
 * binds and the destructor closes. Sends and reads do not block, so a caller reads until nothing
 * is left and then waits. Failures while opening throw; later ones show only as false or as no
 * datagram.
 */
#include "net/Datagrams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace gchost {

namespace {

// Reads errno, so a caller that closes the socket first must put the failed call's value back.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("peer link: " + what + ": " + std::strerror(errno));
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

class UdpDatagrams final : public Datagrams {
public:
    explicit UdpDatagrams(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) Fail("cannot open a socket");
        // Room for bursts between two polls; the kernel may cap the size, which is fine.
        int buffer = 1 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in address = Loopback(port);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // close may overwrite errno, so bind's error is kept for the message. The destructor
            // does not run when a constructor throws, so the socket is closed here.
            const int error = errno;
            ::close(fd_);
            errno = error;
            Fail("cannot listen on 127.0.0.1:" + std::to_string(port));
        }
        socklen_t length = sizeof address;
        // With port 0 the kernel picks the number, and only the bound address tells which.
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            const int error = errno;
            ::close(fd_);
            errno = error;
            Fail("cannot read the bound port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~UdpDatagrams() override { ::close(fd_); }
    UdpDatagrams(const UdpDatagrams&) = delete;
    UdpDatagrams& operator=(const UdpDatagrams&) = delete;

    [[nodiscard]] uint16_t Port() const override { return port_; }

    bool SendTo(uint16_t port, std::span<const uint8_t> datagram) override {
        sockaddr_in to = Loopback(port);
        ssize_t n;
        do {
            n = ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (n < 0 && errno == EINTR);
        // Only an interrupted send is tried again; any other error leaves n at -1 and gives false.
        return n == static_cast<ssize_t>(datagram.size());
    }

    std::optional<Received> Receive(std::span<uint8_t> buffer) override {
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            // MSG_TRUNC returns the datagram's real length: 1500 bytes read into a buffer of 1000
            // give 1500, with 1000 copied and the rest gone. A caller must cap the length before
            // using it on the buffer.
            const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;  // EAGAIN: nothing more waits; any other error ends the reading as well
            }
            Received received;
            received.length = static_cast<size_t>(n);
            // The datagram is already off the queue, so one from elsewhere is still handed over,
            // without a port.
            if (from.sin_family == AF_INET && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) received.from = ntohs(from.sin_port);
            return received;
        }
    }

    void Wait(std::chrono::milliseconds timeout) override {
        // The result is ignored: a timeout, a signal and a waiting datagram all look alike, so the
        // caller has to try a read.
        pollfd waiting{fd_, POLLIN, 0};
        ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<Datagrams> OpenUdp(uint16_t port) { return std::make_unique<UdpDatagrams>(port); }

}  // namespace gchost
