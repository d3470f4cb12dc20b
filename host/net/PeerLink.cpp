#include "net/PeerLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "world/World.h"

namespace gchost {

namespace {

constexpr uint8_t kRecordTag = 'R';
constexpr uint8_t kFrameTag = 'F';
constexpr uint8_t kDoneTag = 'D';
constexpr uint8_t kArbitrationTag = 'A';
constexpr uint8_t kLostTag = 'L';

// What a wait is for: a frame, or (Finish) every peer done.
constexpr int64_t kAwaitDone = INT64_MAX;

using Clock = std::chrono::steady_clock;

int64_t ReadInt64(const uint8_t* bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(bits);
}

void AppendInt64(std::vector<uint8_t>& datagram, int64_t value) {
    for (int i = 0; i < 8; ++i) datagram.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

/// A run's name: 64 random bits, mixed with the clock and the process id in case the random
/// source is a fixed sequence, so that two runs started on one port, one after the other or
/// at once, differ. Never 0 (an 'L' names run 0 when its sender heard none).
uint64_t NewRun() {
    std::random_device source;
    uint64_t run = (static_cast<uint64_t>(source()) << 32) ^ source();
    run ^= static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    run ^= static_cast<uint64_t>(::getpid()) << 40;
    return run != 0 ? run : 1;
}

/// A frame as stored, for comparisons: "unheard" before every frame, even -1.
int64_t Comparable(int64_t frame) { return frame == PeerState::kUnheard ? -2 : frame; }

}  // namespace

struct PeerLink::Socket {
    int fd = -1;
    uint16_t port = 0;
    std::vector<uint16_t> ports;
    std::vector<PeerState> peers;       // parallel to ports
    std::vector<Clock::time_point> progressed;  // when each peer last made progress
    std::vector<Clock::time_point> toldLost;    // when each lost peer was last told so
    std::vector<uint64_t> heardRun;             // the run last heard on each peer's port (0: none), which an 'L' gives up
    PeerLinkCounts counts;
    int64_t finished = PeerState::kUnheard;  // this host's last announcement
    uint64_t run = NewRun();                 // this host's run
    std::optional<int64_t> persona;          // this host's local player, once known
    bool done = false;
    std::function<bool()> stop;              // ends every wait early when it answers true
    std::function<Clock::time_point()> clock;  // the waits' clock; steady_clock when unset
    int64_t awaiting = PeerState::kUnheard;    // what the current wait is for (a frame, kAwaitDone)
    Clock::time_point awaitingSince;           // and since when

    [[nodiscard]] Clock::time_point Now() const { return clock ? clock() : Clock::now(); }

    ~Socket() {
        if (fd >= 0) ::close(fd);
    }

    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    /// Sends a datagram to one peer; false when the socket refused it.
    bool SendTo(size_t peer, std::span<const uint8_t> datagram) {
        sockaddr_in to = Loopback(ports[peer]);
        ssize_t n;
        do {
            n = ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(datagram.size());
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
        std::vector<uint8_t> datagram{kRecordTag};
        datagram.insert(datagram.end(), record.begin(), record.end());
        for (size_t i = 0; i < ports.size(); ++i) {
            if (Out(i)) continue;
            if (SendTo(i, datagram)) ++peers[i].sent;
            else ++counts.sendFailures;
        }
    }

    void SendArbitration(std::span<const uint8_t> body) {
        if (body.size() > kMaxArbitration) {
            ++counts.droppedOversize;
            return;
        }
        std::vector<uint8_t> datagram{kArbitrationTag};
        datagram.insert(datagram.end(), body.begin(), body.end());
        for (size_t i = 0; i < ports.size(); ++i)
            if (!Out(i) && !SendTo(i, datagram)) ++counts.sendFailures;
    }

    /// Whether a peer is out of the link: lost, refused, started again or gone.
    [[nodiscard]] bool Out(size_t peer) const { return !peers[peer].Linked(); }

    /// Refuses a peer that plays this machine's own player.
    void Refuse(PeerState& peer) {
        peer.refused = true;
        peer.persona.reset();
    }

    /// This host's latest announcement, to every peer still in its run.
    void Announce() {
        std::vector<uint8_t> datagram{kDoneTag};
        if (!done) {
            datagram = {kFrameTag};
            AppendInt64(datagram, finished);
            AppendInt64(datagram, static_cast<int64_t>(run));
            if (persona) AppendInt64(datagram, *persona);
        }
        // A refused peer still hears the announcements: it learns the persona it clashes with.
        for (size_t i = 0; i < ports.size(); ++i)
            if (!peers[i].lost && !peers[i].restarted && !peers[i].gaveUp && !SendTo(i, datagram)) ++counts.sendFailures;
    }

    /// Tells a lost (or restarted) peer that this host has given up the run last heard on its
    /// port, so that it waits for this host no more; not one that gave this host up first.
    void TellLost(size_t peer) {
        if (peers[peer].gaveUp) return;
        std::vector<uint8_t> datagram{kLostTag};
        AppendInt64(datagram, std::max<int64_t>(finished, -1));
        AppendInt64(datagram, static_cast<int64_t>(heardRun[peer]));
        if (!SendTo(peer, datagram)) ++counts.sendFailures;
    }

    /// The peer a datagram came from, or nothing for a stranger.
    std::optional<size_t> PeerOf(const sockaddr_in& from) const {
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) return std::nullopt;
        const uint16_t source = ntohs(from.sin_port);
        if (source == port) return std::nullopt;
        auto it = std::find(ports.begin(), ports.end(), source);
        if (it == ports.end()) return std::nullopt;
        return static_cast<size_t>(it - ports.begin());
    }

    size_t Poll(NetState& net) {
        // The tag, then one more byte than a record or a relayed arbitration record may have,
        // so that MSG_TRUNC reports any longer datagram.
        uint8_t buffer[1 + std::max(kMaxRecord, kMaxArbitration) + 1];
        size_t queued = 0;
        // Bounded per poll, so that a flooding peer cannot hold the frame.
        for (size_t attempt = 0; attempt < kMaxWaiting; ++attempt) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;  // EAGAIN: nothing more waits; any other error ends this poll as well
            }
            const std::optional<size_t> peer = PeerOf(from);
            if (!peer || Out(*peer)) {
                ++counts.droppedStranger;
                // A peer given up that still announces frames has not heard, or is a new run
                // on its port: the run that announces is told (the announcements come every
                // kRepeat).
                if (peer && IsAnnouncement(buffer, n) && (peers[*peer].lost || peers[*peer].restarted) &&
                    Now() - toldLost[*peer] >= kRepeat) {
                    heardRun[*peer] = RunOf(buffer);
                    toldLost[*peer] = Now();
                    TellLost(*peer);
                }
                continue;
            }
            // A longer datagram than the buffer was cut short, and is still too long for its kind.
            const size_t length = std::min(static_cast<size_t>(n), sizeof buffer);
            if (Take(*peer, std::span<const uint8_t>(buffer, length), net)) {
                progressed[*peer] = Now();
                queued += n > 0 && buffer[0] == kRecordTag;
            }
        }
        return queued;
    }

    /// Whether the first `length` bytes of `datagram` are a well-formed 'F'; RunOf reads its run.
    static bool IsAnnouncement(const uint8_t* datagram, ssize_t length) {
        return (length == kAnnouncement || length == kAnnouncement + 8) && datagram[0] == kFrameTag;
    }
    static uint64_t RunOf(const uint8_t* datagram) { return static_cast<uint64_t>(ReadInt64(datagram + 9)); }
    /// The length of an 'F' without a persona, and of an 'L': the tag, a frame and a run.
    static constexpr ssize_t kAnnouncement = 17;

    /// Takes in one datagram of a peer still in the link. True when it is progress: a
    /// record queued, a new frame, done.
    bool Take(size_t peer, std::span<const uint8_t> datagram, NetState& net) {
        PeerState& state = peers[peer];
        const size_t length = datagram.size();
        const uint8_t tag = length > 0 ? datagram[0] : 0;
        if (tag == kRecordTag && length > 1) {
            if (length - 1 > kMaxRecord) ++counts.droppedOversize;
            else if (net.incoming.size() >= kMaxWaiting) ++counts.droppedQueueFull;
            else {
                net.incoming.emplace_back(datagram.begin() + 1, datagram.end());
                ++counts.received;
                ++state.received;
                return true;
            }
            return false;
        }
        if (tag == kRecordTag && length == 1) {
            ++counts.droppedEmpty;
            return false;
        }
        if (tag == kArbitrationTag && length > 1) {
            if (length - 1 > kMaxArbitration) ++counts.droppedOversize;
            else if (net.onRelayed) net.onRelayed(ports[peer], datagram.subspan(1));
            return false;  // relayed within a frame whose announcement is the progress
        }
        if (tag == kDoneTag && length == 1) {
            const bool news = !state.done;
            state.done = true;
            return news;
        }
        // The frames: a peer's first word is -1 (ready); from then on it counts up one frame
        // at a time, waiting for this host after each. No frame is below -1.
        const bool frameShaped = IsAnnouncement(datagram.data(), static_cast<ssize_t>(length)) ||
                                 (tag == kLostTag && length == static_cast<size_t>(kAnnouncement));
        const int64_t frame = frameShaped ? ReadInt64(datagram.data() + 1) : 0;
        if (!frameShaped || frame < -1) {
            ++counts.droppedMalformed;
            return false;
        }
        const uint64_t runNamed = RunOf(datagram.data());
        if (tag == kLostTag) {
            // One meant for an earlier run on this host's port.
            if (runNamed != run) {
                ++counts.droppedOtherRun;
                return false;
            }
            state.gaveUp = true;
            state.gaveUpAfter = frame;
            return false;
        }
        // Another run than the peer's: its start is a new run on the peer's port, whatever
        // player it names (the run this host shared with the peer is over); any later frame of
        // it is dropped.
        if (state.run && runNamed != *state.run) {
            if (frame != -1) {
                ++counts.droppedOtherRun;
                return false;
            }
            state.restarted = true;
            heardRun[peer] = runNamed;
            return false;
        }
        // An older frame is a repeat (the start of the peer's own run among them); one further
        // ahead of this host's last announcement than the pacing allows cannot be true (once
        // this host is done, no peer waits for it any more).
        if (!done && frame > Comparable(finished) + kMaxFramesAhead) {
            ++counts.droppedFrameLeap;
            return false;
        }
        const std::optional<int64_t> claimed =
            length > static_cast<size_t>(kAnnouncement) ? std::optional(ReadInt64(datagram.data() + kAnnouncement)) : std::nullopt;
        if (claimed && claimed == persona) {
            ++counts.droppedOwnPersona;
            Refuse(state);
            return false;
        }
        if (claimed && state.persona && claimed != state.persona) {
            ++counts.droppedOtherPersona;
            return false;
        }
        if (claimed) state.persona = claimed;
        state.run = runNamed;
        heardRun[peer] = runNamed;
        if (frame <= Comparable(state.finished)) return false;
        state.finished = frame;
        return true;
    }

    /// Waits until `ready` holds for every peer; see AwaitFrame.
    template <typename Ready>
    std::vector<uint16_t> Await(int64_t target, NetState& net, std::chrono::milliseconds patience, Ready ready) {
        if (target != awaiting) {
            awaiting = target;
            awaitingSince = Now();
        }
        Clock::time_point repeatAt = Now();
        for (;;) {
            if (Now() >= repeatAt) {
                Announce();
                repeatAt = Now() + (Now() - awaitingSince < kQuickRepeats ? kRepeat : kSlowRepeat);
            }
            Poll(net);
            const Clock::time_point now = Now();
            std::vector<uint16_t> awaited;
            bool silent = false;
            for (size_t i = 0; i < peers.size(); ++i) {
                if (Out(i) || ready(peers[i])) continue;
                awaited.push_back(ports[i]);
                silent = silent || now - std::max(progressed[i], awaitingSince) > patience;
            }
            if (awaited.empty() || silent || (stop && stop())) return awaited;
            pollfd waiting{fd, POLLIN, 0};
            ::poll(&waiting, 1, 5);
        }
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

PeerLink::~PeerLink() {
    // A refused peer may have missed every announcement that named this host's player (sent
    // before it listened): it hears one more before the word that this host is done, so that it
    // refuses this host in turn rather than take it for a peer that left.
    if (std::any_of(socket_->peers.begin(), socket_->peers.end(), [](const PeerState& peer) { return peer.refused; }))
        socket_->Announce();
    socket_->done = true;
    socket_->Announce();
    for (size_t i = 0; i < socket_->peers.size(); ++i)
        if (socket_->peers[i].lost || socket_->peers[i].restarted) socket_->TellLost(i);
}

uint16_t PeerLink::Port() const { return socket_->port; }

uint64_t PeerLink::Run() const { return socket_->run; }

void PeerLink::SetPeers(const std::vector<uint16_t>& peerPorts) {
    std::vector<uint16_t> peers;
    for (uint16_t peer : peerPorts) {
        if (peer == 0) throw std::invalid_argument("peer link: peer port 0");
        if (peer != socket_->port && std::find(peers.begin(), peers.end(), peer) == peers.end()) peers.push_back(peer);
    }
    socket_->ports = std::move(peers);
    socket_->peers.assign(socket_->ports.size(), PeerState{});
    for (size_t i = 0; i < socket_->ports.size(); ++i) socket_->peers[i].port = socket_->ports[i];
    socket_->progressed.assign(socket_->ports.size(), Clock::time_point{});
    socket_->toldLost.assign(socket_->ports.size(), Clock::time_point{});
    socket_->heardRun.assign(socket_->ports.size(), 0);
}

const std::vector<uint16_t>& PeerLink::Peers() const { return socket_->ports; }

void PeerLink::Send(std::span<const uint8_t> record) { socket_->Send(record); }

void PeerLink::SendArbitration(std::span<const uint8_t> body) { socket_->SendArbitration(body); }

size_t PeerLink::Poll(NetState& net) { return socket_->Poll(net); }

void PeerLink::Attach(NetState& net) {
    std::weak_ptr<Socket> weak = socket_;
    net.onSend = [weak](const std::vector<uint8_t>& record) {
        if (auto socket = weak.lock()) socket->Send(record);
    };
}

void PeerLink::SetLocalPersona(int64_t persona) {
    socket_->persona = persona;
    for (PeerState& peer : socket_->peers)
        if (peer.persona == persona) socket_->Refuse(peer);
}

void PeerLink::SetStop(std::function<bool()> stop) { socket_->stop = std::move(stop); }

void PeerLink::SetClock(std::function<std::chrono::steady_clock::time_point()> now) { socket_->clock = std::move(now); }

bool PeerLink::Lose(uint16_t port) {
    const auto it = std::find(socket_->ports.begin(), socket_->ports.end(), port);
    if (it == socket_->ports.end()) return false;
    const size_t peer = static_cast<size_t>(it - socket_->ports.begin());
    socket_->peers[peer].lost = true;
    socket_->toldLost[peer] = socket_->Now();
    socket_->TellLost(peer);
    return true;
}

std::vector<uint16_t> PeerLink::AwaitFrame(int64_t frame, NetState& net, std::chrono::milliseconds patience) {
    socket_->finished = std::max(socket_->finished, frame);
    return socket_->Await(frame, net, patience, [frame](const PeerState& peer) { return peer.done || peer.finished >= frame; });
}

std::vector<uint16_t> PeerLink::Finish(NetState& net, std::chrono::milliseconds patience) {
    socket_->done = true;
    return socket_->Await(kAwaitDone, net, patience, [](const PeerState& peer) { return peer.done; });
}

const PeerLinkCounts& PeerLink::Counts() const { return socket_->counts; }

const std::vector<PeerState>& PeerLink::PeerStates() const { return socket_->peers; }

}  // namespace gchost
