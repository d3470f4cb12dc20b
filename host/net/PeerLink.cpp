#include "net/PeerLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "world/World.h"

namespace gchost {

struct PeerLink::Socket {
    int fd = -1;
    uint16_t port = 0;
    std::vector<uint16_t> peers;
    PeerLinkCounts counts;

    ~Socket() {
        if (fd >= 0) ::close(fd);
    }

    void Send(std::span<const uint8_t> record) {
        if (record.size() > kMaxRecord) {
            ++counts.droppedOversize;
            return;
        }
        if (record.empty()) {
            ++counts.droppedEmpty;
            return;
        }
        ++counts.sent;
        for (uint16_t peer : peers) {
            sockaddr_in to = Loopback(peer);
            ssize_t n;
            do {
                n = ::sendto(fd, record.data(), record.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            } while (n < 0 && errno == EINTR);
            if (n != static_cast<ssize_t>(record.size())) ++counts.sendFailures;
        }
    }

    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    bool IsPeer(const sockaddr_in& from) const {
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) return false;
        const uint16_t source = ntohs(from.sin_port);
        return source != port && std::find(peers.begin(), peers.end(), source) != peers.end();
    }
};

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("peer link: " + what + ": " + std::strerror(errno));
}

}  // namespace

PeerLink::PeerLink(uint16_t listenPort) : socket_(std::make_shared<Socket>()) {
    Socket& s = *socket_;
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.fd < 0) Fail("cannot open a socket");
    // Room for bursts between two polls; the kernel may cap the size, which is fine.
    int buffer = 1 << 20;
    ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address = Socket::Loopback(listenPort);
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("cannot listen on 127.0.0.1:" + std::to_string(listenPort));
    socklen_t length = sizeof address;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) Fail("cannot read the bound port");
    s.port = ntohs(address.sin_port);
}

PeerLink::PeerLink(uint16_t listenPort, const std::vector<uint16_t>& peerPorts) : PeerLink(listenPort) {
    SetPeers(peerPorts);
}

PeerLink::~PeerLink() = default;

uint16_t PeerLink::Port() const { return socket_->port; }

void PeerLink::SetPeers(const std::vector<uint16_t>& peerPorts) {
    std::vector<uint16_t> peers;
    for (uint16_t peer : peerPorts) {
        if (peer == 0) throw std::invalid_argument("peer link: peer port 0");
        if (peer != socket_->port && std::find(peers.begin(), peers.end(), peer) == peers.end()) peers.push_back(peer);
    }
    socket_->peers = std::move(peers);
}

const std::vector<uint16_t>& PeerLink::Peers() const { return socket_->peers; }

void PeerLink::Send(std::span<const uint8_t> record) { socket_->Send(record); }

size_t PeerLink::Poll(NetState& net) {
    Socket& s = *socket_;
    // One more byte than a record may have, so that MSG_TRUNC reports any longer datagram.
    uint8_t buffer[kMaxRecord + 1];
    size_t queued = 0;
    // Bounded per poll, so that a flooding peer cannot hold the frame.
    for (size_t attempt = 0; attempt < kMaxWaiting; ++attempt) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = ::recvfrom(s.fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // EAGAIN: nothing more waits; any other error ends this poll as well
        }
        if (!s.IsPeer(from)) {
            ++s.counts.droppedStranger;
        } else if (static_cast<size_t>(n) > kMaxRecord) {
            ++s.counts.droppedOversize;
        } else if (n == 0) {
            ++s.counts.droppedEmpty;
        } else if (net.incoming.size() >= kMaxWaiting) {
            ++s.counts.droppedQueueFull;
        } else {
            net.incoming.emplace_back(buffer, buffer + n);
            ++s.counts.received;
            ++queued;
        }
    }
    return queued;
}

void PeerLink::Attach(NetState& net) {
    std::weak_ptr<Socket> weak = socket_;
    net.onSend = [weak](const std::vector<uint8_t>& record) {
        if (auto socket = weak.lock()) socket->Send(record);
    };
}

const PeerLinkCounts& PeerLink::Counts() const { return socket_->counts; }

}  // namespace gchost
