#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <set>
#include <string>
#include <optional>
#include <thread>
#include <tuple>

#include "engine/EngineFunctions.h"
#include "linked/LinkedRun.h"
#include "net/ArbitrationRelay.h"
#include "net/GameplayRecord.h"
#include "net/PeerLink.h"
#include "world/World.h"

namespace gchost {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Record(uint32_t kind, size_t length) {
    Bytes payload(length - kGameplayRecordHeader);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + kind);
    return MakeGameplayRecord(0x47504C59, kind, payload);
}

/// Polls until `count` records wait in `net` or a generous time has passed (loopback
/// delivery is normally done when sendto returns).
void PollFor(PeerLink& link, NetState& net, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (net.incoming.size() < count && std::chrono::steady_clock::now() < deadline) {
        link.Poll(net);
        if (net.incoming.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// Polls a little longer, to see that nothing more arrives.
void Settle(PeerLink& link, NetState& net) {
    for (int i = 0; i < 20; ++i) {
        link.Poll(net);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// A plain UDP socket on 127.0.0.1, to send datagrams the link must refuse.
struct RawSocket {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t port = 0;
    RawSocket() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RawSocket() { ::close(fd); }
    /// The datagrams that wait for it.
    std::vector<Bytes> Received() const {
        std::vector<Bytes> datagrams;
        uint8_t buffer[2048];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) datagrams.emplace_back(buffer, buffer + n);
        return datagrams;
    }
    void SendTo(uint16_t to, const Bytes& bytes) const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(to);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
                  static_cast<ssize_t>(bytes.size()));
    }
};

/// The links start together: each has heard the others' runs.
void StartTogether(const std::vector<PeerLink*>& links) {
    std::vector<std::thread> starts;
    for (PeerLink* link : links)
        starts.emplace_back([link] {
            NetState net;
            EXPECT_TRUE(link->AwaitFrame(-1, net, std::chrono::seconds(5)).empty());
        });
    for (std::thread& start : starts) start.join();
}

/// Three hosts on free ports, each peered with the other two, started together.
struct Mesh : ::testing::Test {
    PeerLink a{0}, b{0}, c{0};
    NetState netA, netB, netC;
    void SetUp() override {
        a.SetPeers({b.Port(), c.Port()});
        b.SetPeers({a.Port(), c.Port()});
        c.SetPeers({a.Port(), b.Port()});
        StartTogether({&a, &b, &c});
    }
};

TEST_F(Mesh, RecordsReachEveryOtherPeerInOrderAndNeverTheSender) {
    const std::vector<Bytes> records = {Record(1, 16), Record(2, 20), Record(3, 24), Record(4, kMaxGameplayRecord)};
    for (const auto& r : records) a.Send(r);
    PollFor(b, netB, records.size());
    PollFor(c, netC, records.size());
    Settle(a, netA);
    EXPECT_EQ(std::vector<Bytes>(netB.incoming.begin(), netB.incoming.end()), records);
    EXPECT_EQ(std::vector<Bytes>(netC.incoming.begin(), netC.incoming.end()), records);
    EXPECT_TRUE(netA.incoming.empty());
    EXPECT_EQ(a.Counts().sent, records.size());
    EXPECT_EQ(b.Counts().received, records.size());
    EXPECT_EQ(a.Counts().sendFailures, 0u);
}

TEST_F(Mesh, RecordsOfTwoSendersKeepEachSendersOrder) {
    a.Send(Record(1, 16));
    b.Send(Record(2, 16));
    a.Send(Record(3, 16));
    b.Send(Record(4, 16));
    PollFor(c, netC, 4);
    std::vector<uint32_t> fromA, fromB;
    for (const auto& r : netC.incoming) {
        uint32_t kind = ReadGameplayRecordHeader(r)->kind;
        (kind % 2 ? fromA : fromB).push_back(kind);
    }
    EXPECT_EQ(fromA, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(fromB, (std::vector<uint32_t>{2, 4}));
}

// The module's send goes through the engine function into NetState and out over the
// link; on the other side the module's fetch takes the received record.
TEST_F(Mesh, ModuleSendAndFetchTravelThroughTheEngineFunctions) {
    ResetWorld();
    a.Attach(TheWorld().net);
    const Bytes record = Record(9, 24);
    engine::GameCore__Net__SendGameplayMessage__262(record.data(), static_cast<int32_t>(record.size()));
    EXPECT_EQ(TheWorld().net.sent, std::vector<Bytes>{record});
    PollFor(b, netB, 1);
    ASSERT_EQ(netB.incoming.size(), 1u);

    ResetWorld();
    b.Attach(TheWorld().net);
    c.Send(record);
    PollFor(b, TheWorld().net, 1);
    uint8_t buffer[kMaxGameplayRecord];
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, sizeof buffer), 24);
    EXPECT_EQ(Bytes(buffer, buffer + 24), record);
    EXPECT_EQ(engine::GameCore__Net__RecvGameplayMessage__263(buffer, sizeof buffer), 0);
    ResetWorld();
}

TEST_F(Mesh, RouteGoesQuietWhenTheLinkIsGone) {
    NetState net;
    {
        PeerLink gone{0};
        gone.SetPeers({b.Port()});
        gone.Attach(net);
    }
    ASSERT_TRUE(net.onSend);
    net.onSend(Record(1, 16));  // no link left: nothing happens
    Settle(b, netB);
    EXPECT_TRUE(netB.incoming.empty());
}

// An arbitration record relayed to the peers arrives whole, with the port of the host that
// relayed it, and goes to none of the module's records.
TEST_F(Mesh, ArbitrationRecordsAreRelayedWholeToEveryOtherPeer) {
    RecordData record;
    record.className = "GameCore.Arbitration.RoutePacket";
    record.fields = {{"PersonaId", int64_t{-42}}, {"Rank", int64_t{2}}, {"TopSpeed", 201.25}, {"Name", std::string("R\0x", 3)},
                     {"PerfectStart", true}};
    record.parts["Vehicle"].className = "Interop.VehicleInfo";
    record.parts["Vehicle"].fields = {{"CarId", int64_t{7}}};
    record.lines.resize(2);
    record.lines[1].className = "Line";
    record.lines[1].lines.resize(1);
    record.lines[1].lines[0].fields = {{"Deep", -0.0}};
    const auto body = EncodeArbitration(900, record);
    ASSERT_TRUE(body);
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> relayed[3];  // what netA, netB and netC were handed
    NetState* nets[3] = {&netA, &netB, &netC};
    for (size_t i = 0; i < 3; ++i)
        nets[i]->onRelayed = [&to = relayed[i]](uint16_t peer, std::span<const uint8_t> body) { to.emplace_back(peer, std::vector<uint8_t>(body.begin(), body.end())); };
    a.SendArbitration(*body);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((relayed[1].empty() || relayed[2].empty()) && std::chrono::steady_clock::now() < deadline) {
        b.Poll(netB);
        c.Poll(netC);
    }
    Settle(a, netA);
    for (size_t i : {1, 2}) {
        ASSERT_EQ(relayed[i].size(), 1u);
        EXPECT_EQ(relayed[i][0].first, a.Port());
        const auto decoded = DecodeArbitration(relayed[i][0].second);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->eventSessionId, 900);
        EXPECT_EQ(ToJson(decoded->record), ToJson(record));
        EXPECT_TRUE(nets[i]->incoming.empty());
    }
    EXPECT_TRUE(relayed[0].empty());
}

// Relayed bodies come from outside: one cut short, one that runs on, one with a bad type or
// flag, one nested too deep or too long is no record.
TEST(ArbitrationRelay, BodiesThatAreNoRecordReadAsNothing) {
    RecordData record;
    record.className = "GameCore.Arbitration.RoutePacket";
    record.fields = {{"Flag", false}};
    const std::vector<uint8_t> body = *EncodeArbitration(1, record);
    ASSERT_TRUE(DecodeArbitration(body));
    for (size_t cut = 0; cut < body.size(); ++cut)
        EXPECT_FALSE(DecodeArbitration(std::span(body.data(), cut))) << "cut at " << cut;
    std::vector<uint8_t> longer = body;
    longer.push_back(0);
    EXPECT_FALSE(DecodeArbitration(longer));
    std::vector<uint8_t> flag = body;  // the flag's type and value bytes, then two empty counts
    flag[flag.size() - 5] = 2;
    EXPECT_FALSE(DecodeArbitration(flag));
    std::vector<uint8_t> type = body;
    type[type.size() - 6] = 9;
    EXPECT_FALSE(DecodeArbitration(type));
    RecordData deep;
    RecordData* level = &deep;
    for (int i = 0; i < 6; ++i) level = &level->lines.emplace_back();
    EXPECT_FALSE(EncodeArbitration(1, deep));
    RecordData big;
    big.fields["Text"] = std::string(kMaxRelayedRecord, 'x');
    EXPECT_FALSE(EncodeArbitration(1, big));
    EXPECT_FALSE(DecodeArbitration(std::vector<uint8_t>(kMaxRelayedRecord + 1, 0)));
}

// A verdict a peer tells it holds comes from outside too: it reads back as it was told, and a
// body cut short, one that runs on, of another kind or whose count is not its entrants' is none.
// A pursuit's verdict, about its own player alone, is not told.
TEST(ArbitrationRelay, AVerdictToldReadsBackAsItWasAndOtherBodiesAsNothing) {
    const HeldVerdict verdict{900, "TeamEscapeEventResult", {{4294967302, 1, 6, 31433}, {4294967301, 2, 0x40a, 4294967295u}}};
    const std::vector<uint8_t> body = *EncodeVerdict(verdict);
    EXPECT_EQ(DecodeVerdict(body), verdict);
    for (size_t cut = 0; cut < body.size(); ++cut) EXPECT_FALSE(DecodeVerdict(std::span(body.data(), cut))) << "cut at " << cut;
    std::vector<uint8_t> longer = body;
    longer.push_back(0);
    EXPECT_FALSE(DecodeVerdict(longer));
    for (uint8_t kind : {0, 3}) {
        std::vector<uint8_t> other = body;
        other[8] = kind;
        EXPECT_FALSE(DecodeVerdict(other)) << "kind " << int{kind};
    }
    std::vector<uint8_t> counted = body;
    counted[16] = 3;
    EXPECT_FALSE(DecodeVerdict(counted));
    EXPECT_FALSE(EncodeVerdict({900, "PursuitEventResult", {}}));
    EXPECT_FALSE(DecodeVerdict(std::vector<uint8_t>(kMaxRelayedRecord + 1, 0)));
}

TEST(PeerLink, OversizeAndEmptyRecordsAreDroppedAndCounted) {
    PeerLink a{0}, b{0};
    a.SetPeers({b.Port()});
    b.SetPeers({a.Port()});
    StartTogether({&a, &b});
    NetState net;
    a.Send(Record(1, kMaxGameplayRecord + 1));
    a.Send(Bytes{});
    a.Send(Record(2, 16));
    PollFor(b, net, 1);
    Settle(b, net);
    ASSERT_EQ(net.incoming.size(), 1u);
    EXPECT_EQ(net.incoming.front(), Record(2, 16));
    EXPECT_EQ(a.Counts().droppedOversize, 1u);
    EXPECT_EQ(a.Counts().droppedEmpty, 1u);
    EXPECT_EQ(a.Counts().sent, 1u);
}


/// The run the raw peers announce, and a later run on their port (a run's start is taken to
/// be its number, unless given).
constexpr uint64_t kPeerRun = 0x5EED0001, kOtherRun = 0x5EED0002;

void AppendLittleEndian(Bytes& datagram, uint64_t value) {
    for (int i = 0; i < 8; ++i) datagram.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

/// The head of an announcement: its tag, a frame, the sender's run and the layout's number.
Bytes Head(char tag, int64_t frame, uint64_t run, std::optional<uint64_t> started, uint32_t layout = PeerLink::kLayout) {
    Bytes datagram{static_cast<uint8_t>(tag)};
    AppendLittleEndian(datagram, static_cast<uint64_t>(frame));
    AppendLittleEndian(datagram, run);
    AppendLittleEndian(datagram, started.value_or(run));
    for (int i = 0; i < 4; ++i) datagram.push_back(static_cast<uint8_t>(layout >> (8 * i)));
    return datagram;
}

/// What an announcement says besides its frame and run.
struct Told {
    uint64_t sent = 0, acked = 0;       // the sender's records sent, and this host's taken
    int64_t session = 0;                // the event it plays
    uint64_t key = 0;
    int64_t laps = 0;                   // and its laps, digests and players
    uint64_t route = 0, records = 0, script = 0;
    std::optional<std::vector<int64_t>> entrants{};
    std::vector<int64_t> left{}, lost{};
    bool over = false;
    std::optional<uint64_t> started;    // its run's start, if not its number
    uint64_t reason = 0, awaited = 0;   // why it is done, and whom it waited for
    uint64_t patience = 0;              // its patience in milliseconds (0: untold)
    bool waitsForAnother = false;       // it waits for another peer than this host
};

/// A frame announcement as one datagram of the link, by a run, with the persona of the
/// sender's player when it has one.
Bytes Announcement(int64_t frame, std::optional<int64_t> persona = std::nullopt, uint64_t run = kPeerRun, Told told = {}) {
    Bytes datagram = Head('F', frame, run, told.started);
    AppendLittleEndian(datagram, told.sent);
    AppendLittleEndian(datagram, told.acked);
    AppendLittleEndian(datagram, told.patience);
    AppendLittleEndian(datagram, static_cast<uint64_t>(told.session));
    AppendLittleEndian(datagram, told.key);
    AppendLittleEndian(datagram, static_cast<uint64_t>(told.laps));
    AppendLittleEndian(datagram, told.route);
    AppendLittleEndian(datagram, told.records);
    AppendLittleEndian(datagram, told.script);
    AppendLittleEndian(datagram, (told.entrants ? 1u : 0u) | (told.over ? 2u : 0u) | (told.waitsForAnother ? 4u : 0u));
    std::vector<int64_t> entrants = told.entrants.value_or(std::vector<int64_t>{});
    for (const std::vector<int64_t>* list : {&entrants, &told.left, &told.lost}) AppendLittleEndian(datagram, list->size());
    for (const std::vector<int64_t>* list : {&entrants, &told.left, &told.lost})
        for (int64_t player : *list) AppendLittleEndian(datagram, static_cast<uint64_t>(player));
    if (persona) AppendLittleEndian(datagram, static_cast<uint64_t>(*persona));
    return datagram;
}

/// The word that the sender is done.
Bytes Done(int64_t frame, uint64_t run = kPeerRun, Told told = {}) {
    Bytes datagram = Head('D', frame, run, told.started);
    AppendLittleEndian(datagram, told.sent);
    AppendLittleEndian(datagram, told.acked);
    AppendLittleEndian(datagram, told.reason);
    AppendLittleEndian(datagram, told.awaited);
    return datagram;
}

/// The word that the sender (run `from`), having finished `frame`, has given up that run of
/// this host's port.
Bytes GivenUp(int64_t frame, uint64_t run, uint64_t from = kPeerRun, std::optional<uint64_t> started = std::nullopt) {
    Bytes datagram = Head('L', frame, from, started);
    AppendLittleEndian(datagram, run);
    return datagram;
}

/// The word a link sends a peer it gave up.
Bytes GivenUpBy(const PeerLink& link, int64_t frame, uint64_t run) { return GivenUp(frame, run, link.Run(), link.Started()); }

/// A record as one datagram of the link: the sender's run and the record's place in its count.
Bytes Datagram(const Bytes& record, uint64_t place = 1, uint64_t run = kPeerRun, char tag = 'R') {
    Bytes datagram{static_cast<uint8_t>(tag)};
    AppendLittleEndian(datagram, run);
    AppendLittleEndian(datagram, place);
    datagram.insert(datagram.end(), record.begin(), record.end());
    return datagram;
}

// What arrives from outside: a peer (or anyone) may send any datagram.
TEST(PeerLink, ReceivedDatagramsAreChecked) {
    PeerLink link{0};
    RawSocket peer, stranger;
    link.SetPeers({peer.port});
    NetState net;
    const Bytes longest = Record(1, kMaxGameplayRecord);
    peer.SendTo(link.Port(), Announcement(-1));                                // the peer's run
    peer.SendTo(link.Port(), Datagram(Record(2, kMaxGameplayRecord + 1)));  // oversize
    peer.SendTo(link.Port(), Bytes(64 * 1024 - 100, 'R'));                 // far oversize
    peer.SendTo(link.Port(), Datagram(Bytes{}));                            // empty record
    peer.SendTo(link.Port(), Bytes{});                                      // no datagram kind
    peer.SendTo(link.Port(), Bytes{'X', 1, 2, 3});                          // unknown kind
    peer.SendTo(link.Port(), Bytes{'F', 1, 2});                             // a short announcement
    stranger.SendTo(link.Port(), Datagram(Record(3, 16)));                  // not a peer
    peer.SendTo(link.Port(), Datagram(Bytes{1, 2, 3}));                     // short, but the module's to judge
    peer.SendTo(link.Port(), Datagram(longest, 2));
    PollFor(link, net, 2);
    Settle(link, net);
    ASSERT_EQ(net.incoming.size(), 2u);
    EXPECT_EQ(net.incoming[0], (Bytes{1, 2, 3}));
    EXPECT_EQ(net.incoming[1], longest);
    EXPECT_EQ(link.Counts().droppedOversize, 2u);
    EXPECT_EQ(link.Counts().droppedEmpty, 1u);
    EXPECT_EQ(link.Counts().droppedMalformed, 3u);
    EXPECT_EQ(link.Counts().droppedStranger, 1u);
    EXPECT_EQ(link.PeerStates()[0].received, 2u);
    EXPECT_EQ(link.PeerStates()[0].finished, -1);
}

// A peer's word that it gave this host up names the frame it had finished, whatever number it
// carries: the line that reports it counts that frame as the peer counts its own, the last a
// frame number can hold among them, and never wraps to a negative one.
TEST(PeerLink, AWordThatThisHostWasGivenUpIsReportedWhateverFrameItNames) {
    for (const int64_t frame : {int64_t{1000}, INT64_MAX}) {
        SCOPED_TRACE(frame);
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        NetState net;
        peer.SendTo(link.Port(), Announcement(-1));
        peer.SendTo(link.Port(), GivenUp(frame, link.Run()));
        for (int i = 0; i < 2000 && !link.PeerStates()[0].gaveUp; ++i) {
            link.Poll(net);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(link.PeerStates()[0].gaveUp);
        const std::string after = frame == INT64_MAX ? "9223372036854775808" : "1001";
        try {
            RefuseLateJoin(link);
            ADD_FAILURE() << "the run went on";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("gave up this port's earlier host after its frame " + after + ":"), std::string::npos) << error.what();
        }
        EXPECT_NE(GaveUpText(link.PeerStates()[0]).find("gave this host up after its frame " + after), std::string::npos);
    }
}

// What an 'F' says of the event its sender plays is read whole, every list in ascending order,
// whatever the number of players; one whose counts do not fit its length is malformed, also
// counts meant to overflow the sum; and an event of more players than the longest datagram
// holds cannot be announced.
TEST(PeerLink, AnAnnouncementSaysTheEventItPlaysWhole) {
    PeerLink link{0};
    RawSocket peer;
    link.SetPeers({peer.port});
    NetState net;
    Told told;
    told.session = 900, told.key = 0xda25ae8e, told.laps = 3, told.route = 0x1111, told.records = 0x2222, told.script = 0x3333;
    told.entrants = std::vector<int64_t>{};
    for (int64_t i = 500; i > 0; --i) told.entrants->push_back(4294966000 + i);  // far more than a layout-5 'F' carried
    told.left = {4294966499, 4294966010};
    told.lost = {4294966007};
    told.over = true;
    peer.SendTo(link.Port(), Announcement(-1, 5, kPeerRun, told));
    Bytes overrun = Announcement(-1, 5, kPeerRun, told);
    overrun.pop_back();  // its persona cut short: the lists no longer fit
    // Counts of 2^63, 2^63 and 1 (at 109, 117 and 125): a sum that wraps to 1 would fit the one
    // player's room after them.
    Bytes overflowing = Announcement(-1, std::nullopt, kPeerRun, Told{});
    overflowing[109 + 7] = overflowing[117 + 7] = 0x80;
    overflowing[125] = 1;
    overflowing.resize(overflowing.size() + 8);
    peer.SendTo(link.Port(), overrun);
    peer.SendTo(link.Port(), overflowing);
    Settle(link, net);
    const PeerState& state = link.PeerStates()[0];
    ASSERT_EQ(state.eventFrame, -1);
    const PlayedEvent& said = state.event;
    EXPECT_EQ(said.session, 900);
    EXPECT_EQ(said.key, 0xda25ae8eu);
    EXPECT_EQ(said.laps, 3);
    EXPECT_EQ(std::tie(said.route, said.records, said.script), std::make_tuple(0x1111ull, 0x2222ull, 0x3333ull));
    ASSERT_TRUE(said.entrants);
    EXPECT_EQ(said.entrants->size(), 500u);
    EXPECT_TRUE(std::is_sorted(said.entrants->begin(), said.entrants->end()));
    EXPECT_EQ(said.left, (std::vector<int64_t>{4294966010, 4294966499}));
    EXPECT_EQ(said.lost, (std::vector<int64_t>{4294966007}));
    EXPECT_TRUE(said.over);
    EXPECT_EQ(state.persona, 5);
    EXPECT_EQ(link.Counts().droppedMalformed, 2u);

    PlayedEvent crowded;
    crowded.session = 900;
    crowded.entrants.emplace(PeerLink::kMaxEventPlayers + 1, 4294966000);
    EXPECT_THROW(link.SetEvent(crowded), std::length_error);
    crowded.entrants->pop_back();
    EXPECT_NO_THROW(link.SetEvent(crowded));
}

// Two hosts in step: a record sent in a frame is here once the sender has announced that
// frame; a host that has run its frames is done, and is waited for no more.
TEST(PeerLink, LinkedHostsKeepFramePaceAndFinishTogether) {
    PeerLink a{0}, b{0};
    a.SetPeers({b.Port()});
    b.SetPeers({a.Port()});
    NetState netA, netB;
    constexpr auto kPatience = std::chrono::seconds(10);
    std::thread other([&] {
        // b starts late, sends one record in each of frames 0 and 1, then is done.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(b.AwaitFrame(-1, netB, kPatience).empty());
        for (uint32_t frame = 0; frame < 2; ++frame) {
            b.Send(Record(frame, 16));
            EXPECT_TRUE(b.AwaitFrame(frame, netB, kPatience).empty());
        }
        EXPECT_TRUE(b.Finish(netB, kPatience).empty());
    });
    EXPECT_TRUE(a.AwaitFrame(-1, netA, kPatience).empty()) << "a waits until b is there";
    a.Send(Record(7, 16));  // sent while b listens: not lost
    EXPECT_TRUE(a.AwaitFrame(0, netA, kPatience).empty());
    // b's record of frame 0 came before its announcement (its record of frame 1 may be here
    // too: b goes on once a has announced frame 0).
    EXPECT_GE(netA.incoming.size(), 1u);
    if (!netA.incoming.empty()) {
        EXPECT_EQ(ReadGameplayRecordHeader(netA.incoming.front())->kind, 0u);
    }
    // a runs three frames, b two: a's later frames wait for nobody once b is done.
    for (int64_t frame = 1; frame < 3; ++frame) EXPECT_TRUE(a.AwaitFrame(frame, netA, kPatience).empty());
    EXPECT_TRUE(a.Finish(netA, kPatience).empty());
    other.join();
    EXPECT_EQ(netA.incoming.size(), 2u);
    ASSERT_EQ(netB.incoming.size(), 1u);
    EXPECT_EQ(ReadGameplayRecordHeader(netB.incoming.front())->kind, 7u);
    EXPECT_TRUE(a.PeerStates()[0].done);
    EXPECT_EQ(a.PeerStates()[0].finished, 1);
    EXPECT_EQ(a.PeerStates()[0].sent, 1u);
    EXPECT_EQ(a.PeerStates()[0].received, 2u);
}

TEST(PeerLink, ASilentPeerIsNamedAfterThePatience) {
    PeerLink a{0};
    RawSocket silent;
    a.SetPeers({silent.port});
    NetState net;
    EXPECT_EQ(a.AwaitFrame(-1, net, std::chrono::milliseconds(50)), std::vector<uint16_t>{silent.port});
    EXPECT_EQ(a.Finish(net, std::chrono::milliseconds(50)), std::vector<uint16_t>{silent.port});
}

// A peer waits for this host after every frame, so its frame is never more than one ahead of
// this host's last announcement. One further ahead is forged: it is dropped and changes
// nothing the link keeps of the peer (its frame, its persona), however many come, and the
// host still waits for the peer.
TEST(PeerLink, APeersFrameRunsNoFurtherAheadOfThisHostsThanThePacingAllows) {
    PeerLink link{0};
    RawSocket peer;
    link.SetPeers({peer.port});
    NetState net;
    constexpr int64_t kNone = PeerState::kUnheard;
    const struct {
        int64_t own;       // this host's last announcement before the datagram (kNone: none yet)
        int64_t frame;     // the peer's announcement, with persona 5
        int64_t finished;  // the peer's frame afterwards
    } steps[] = {
        {kNone, 0, kNone},  // before this host is there, a peer can only be ready
        {kNone, -1, -1},
        {-1, 1, -1},
        {-1, 0, 0},
        {0, 1, 1},
        {0, 2, 1},
        {1, INT64_MAX, 1},
        {1, INT64_MIN, 1},  // no frame; taken as an old one
        {1, 0, 1},          // a late repeat leaves it where it is
        {5, 3, 3},          // this host ahead: some of the peer's announcements were lost
        {5, 6, 6},
        {5, 7, 6},
    };
    uint64_t leaps = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "this host at " << step.own << ", the peer says " << step.frame);
        if (step.own != kNone) link.AwaitFrame(step.own, net, std::chrono::milliseconds(1));
        peer.SendTo(link.Port(), Announcement(step.frame, 5));
        Settle(link, net);
        EXPECT_EQ(link.PeerStates()[0].finished, step.finished);
        leaps += step.frame > step.finished;
    }
    EXPECT_EQ(link.Counts().droppedFrameLeap, leaps);
    EXPECT_EQ(link.PeerStates()[0].persona, 5);

    // A flood of announcements, each a little further on (in bounds, had the bound been
    // counted from the previous announcement), and each naming another persona.
    for (int64_t i = 1; i <= 625; ++i) peer.SendTo(link.Port(), Announcement(6 + 32 * i, 99));
    Settle(link, net);
    EXPECT_EQ(link.Counts().droppedFrameLeap, leaps + 625);
    EXPECT_EQ(link.PeerStates()[0].finished, 6);
    EXPECT_EQ(link.PeerStates()[0].persona, 5) << "a dropped announcement changes nothing";
    EXPECT_EQ(link.AwaitFrame(7, net, std::chrono::milliseconds(50)), std::vector<uint16_t>{peer.port});
}

// Whatever a peer's port sends while this host waits for the peer's frame, the peer keeps the
// player it announced first and its frame never runs past the pacing; and once it makes no
// more progress (a new frame, done), however much it repeats or whatever records it sends in
// order, it is given up after the patience, not before. Each sequence is sent over and over, one datagram at each
// reading of the link's clock, which moves 1 ms a reading.
TEST(PeerLink, APeerKeepsItsPlayerAndPaceAndIsGivenUpOnceItMakesNoProgress) {
    using Clock = std::chrono::steady_clock;
    constexpr int64_t kOwn = 3;  // this host waits for the peer's frame 3
    constexpr int64_t kPersona = 5, kLocal = 9;
    constexpr std::chrono::milliseconds kPatience{200}, kSlack{20};
    const Bytes record = Datagram(Record(1, 16));
    const Bytes withoutRun = Announcement(kOwn);
    // Records and relayed arbitration records, each in its sender's order, more than the patience has readings.
    std::vector<Bytes> records, relayed;
    for (uint64_t place = 1; place <= 400; ++place) {
        records.push_back(Datagram(Record(1, 16), place));
        relayed.push_back(Datagram(Bytes{1, 2, 3}, place, kPeerRun, 'A'));
    }
    constexpr uint64_t kThisHost = 0;  // in an 'L' of a sequence: the run of the case's link
    enum End { kGivenUp, kReady, kRestarted, kRefused, kGaveUp };
    const struct {
        const char* name;
        std::vector<Bytes> sequence;
        End end;
    } cases[] = {
        {"repeats its last frame", {Announcement(2, kPersona)}, kGivenUp},
        {"repeats its last frame without its player", {Announcement(2)}, kGivenUp},
        {"speaks for another player", {Announcement(2, 77), Announcement(3, 77), Announcement(-1, 77)}, kGivenUp},
        {"frame 2^63, for another player", {Announcement(INT64_MIN, 77)}, kGivenUp},
        {"frames below the start", {Announcement(-2, kPersona), Announcement(-2, 77), GivenUp(-9, kThisHost)}, kGivenUp},
        {"leaps past the pacing", {Announcement(kOwn + 2, kPersona), Announcement(INT64_MAX, kPersona)}, kGivenUp},
        {"floods records", {record, Announcement(2, kPersona)}, kGivenUp},
        {"relays arbitration records", {Bytes{'A', 1, 2, 3}}, kGivenUp},
        {"relays arbitration records in order", relayed, kGivenUp},
        {"sends records in order", records, kGivenUp},
        {"sends malformed words", {Bytes{}, Bytes{'F', 1}, Bytes{'D', 0}, Bytes{'L'}, Bytes{'R'}, Bytes{'Z', 0}}, kGivenUp},
        {"announces its frame without its run", {Bytes(withoutRun.begin(), withoutRun.begin() + 9)}, kGivenUp},
        {"announces its frame", {Announcement(2, kPersona), Announcement(kOwn, kPersona)}, kReady},
        {"announces its frame without its player", {Announcement(kOwn)}, kReady},
        {"is done", {Done(2)}, kReady},
        {"repeats its start", {Announcement(-1, kPersona)}, kGivenUp},
        {"repeats its start, then announces its frame", {Announcement(-1, kPersona), Announcement(kOwn, kPersona)}, kReady},
        {"announces frames of another run", {Announcement(kOwn, kPersona, kOtherRun)}, kGivenUp},
        {"another run announces its start", {Announcement(-1, kPersona, kOtherRun)}, kRestarted},
        {"another run announces its start for another player", {Announcement(-1, 77, kOtherRun)}, kRestarted},
        {"another run announces its start for this host's player", {Announcement(-1, kLocal, kOtherRun)}, kRestarted},
        {"announces this host's player", {Announcement(kOwn, kLocal)}, kRefused},
        {"gives this host up", {GivenUp(7, kThisHost)}, kGaveUp},
        {"gives up an earlier run on this host's port", {GivenUp(7, kOtherRun)}, kGivenUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        link.SetLocalPersona(kLocal);
        NetState net;
        std::vector<Bytes> sequence = c.sequence;
        for (Bytes& datagram : sequence)
            if (datagram.size() == 37 && datagram[0] == 'L' && std::all_of(datagram.begin() + 29, datagram.end(), [](uint8_t b) { return b == 0; })) {
                datagram.resize(29);
                AppendLittleEndian(datagram, link.Run());
            }
        Clock::time_point now{};
        bool feeding = false;
        size_t next = 0;
        // What the test sees of the peer at each reading: its progress and when it last made
        // some, the furthest frame and the players it was taken to speak for.
        int64_t frame = PeerState::kUnheard, furthest = PeerState::kUnheard;
        bool done = false;
        Clock::time_point progressed{};
        std::set<int64_t> personas;
        link.SetClock([&] {
            now += std::chrono::milliseconds(1);
            const PeerState& state = link.PeerStates()[0];
            if (state.finished != frame || state.done != done) progressed = now;
            frame = state.finished, done = state.done;
            furthest = std::max(furthest, state.finished);
            if (state.persona) personas.insert(*state.persona);
            if (feeding) peer.SendTo(link.Port(), sequence[next++ % sequence.size()]);
            return now;
        });
        // The peer has kept pace up to frame 2.
        for (int64_t f = -1; f < kOwn; ++f) {
            peer.SendTo(link.Port(), Announcement(f, kPersona));
            ASSERT_TRUE(link.AwaitFrame(f, net, kPatience).empty());
        }
        bool stopped = false;  // ends a wait that would go on for ever
        link.SetStop([&] { return stopped = now - progressed > kPatience + kSlack; });
        feeding = true;
        progressed = now;
        const std::vector<uint16_t> awaited = link.AwaitFrame(kOwn, net, kPatience);
        feeding = false;
        const PeerState& state = link.PeerStates()[0];
        EXPECT_EQ(personas, std::set<int64_t>{kPersona});
        EXPECT_LE(furthest, kOwn + PeerLink::kMaxFramesAhead);
        EXPECT_FALSE(stopped) << "still waited for after " << (now - progressed).count() / 1'000'000 << " ms without progress";
        EXPECT_EQ(awaited, c.end == kGivenUp ? std::vector<uint16_t>{peer.port} : std::vector<uint16_t>{});
        if (c.end == kGivenUp) {
            EXPECT_GT(now - progressed, kPatience) << "given up early";
        }
        EXPECT_EQ(c.end == kReady, state.done || state.finished >= kOwn);
        EXPECT_EQ(state.restarted, c.end == kRestarted);
        EXPECT_EQ(state.refused, c.end == kRefused);
        EXPECT_EQ(state.gaveUp, c.end == kGaveUp);
    }
}

// A peer given up hears it when it is lost, again whenever it still announces a frame (it
// missed the word, or a new run on its port announces its start), and when this host ends, so
// that it waits for this host no more. Each word names the run that announced last on the
// peer's port: a new run there hears that it is given up, not its earlier run.
TEST(PeerLink, APeerGivenUpIsToldSoThenAndAtTheEnd) {
    RawSocket peer;
    auto link = std::make_unique<PeerLink>(0);
    link->SetPeers({peer.port});
    NetState net;
    for (int64_t frame = -1; frame <= 1; ++frame) {
        peer.SendTo(link->Port(), Announcement(frame, 5));
        ASSERT_TRUE(link->AwaitFrame(frame, net, std::chrono::seconds(5)).empty());
    }
    peer.Received();
    auto told = [&](uint64_t run) {
        const std::vector<Bytes> heard = peer.Received();
        return std::count(heard.begin(), heard.end(), GivenUpBy(*link, 1, run));
    };
    EXPECT_TRUE(link->Lose(peer.port));
    EXPECT_EQ(told(kPeerRun), 1);
    peer.SendTo(link->Port(), Announcement(-1, 5));
    std::this_thread::sleep_for(PeerLink::kRepeat);
    Settle(*link, net);
    EXPECT_EQ(told(kPeerRun), 1) << "a lost peer that still announces a frame";
    peer.SendTo(link->Port(), Announcement(-1, 6, kOtherRun));
    std::this_thread::sleep_for(PeerLink::kRepeat);
    Settle(*link, net);
    EXPECT_EQ(told(kOtherRun), 1) << "a new run on the lost peer's port";
    const Bytes word = GivenUpBy(*link, 1, kOtherRun);
    link.reset();
    const std::vector<Bytes> last = peer.Received();
    EXPECT_EQ(last, std::vector<Bytes>{word}) << "at the end: no word but that it is lost";
}

// A link cut both ways: this host loses the peer, and the word that it did goes astray. Once
// the network is whole again the peer still hears it (every kSlowRepeat of the waits, naming the
// frame this host had finished when it lost it, however far it has run since), though neither
// announces to the other any more; the peer's word that it gave this host up in turn is taken,
// though this host lost it, and then this host tells it no more. Another run's word is not.
TEST(PeerLink, APeerLostIsToldAgainUntilItSaysItGaveThisHostUpInTurn) {
    RawSocket peer;
    PeerLink link{0};
    link.SetPeers({peer.port});
    NetState net;
    for (int64_t frame = -1; frame <= 1; ++frame) {
        peer.SendTo(link.Port(), Announcement(frame, 5));
        ASSERT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(5)).empty());
    }
    EXPECT_TRUE(link.Lose(peer.port));
    peer.Received();  // astray in the cut
    auto told = [&] {
        const std::vector<Bytes> heard = peer.Received();
        return std::count(heard.begin(), heard.end(), GivenUpBy(link, 1, kPeerRun));
    };
    for (int64_t frame = 2; frame <= 3; ++frame) {
        std::this_thread::sleep_for(PeerLink::kSlowRepeat);
        EXPECT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(5)).empty());
        EXPECT_EQ(told(), 1) << "frame " << frame;
    }
    peer.SendTo(link.Port(), GivenUp(3, link.Run(), kOtherRun));
    peer.SendTo(link.Port(), GivenUp(3, kOtherRun));
    Settle(link, net);
    EXPECT_FALSE(link.PeerStates()[0].gaveUp) << "another run's word, or one of another run of this host";
    peer.SendTo(link.Port(), GivenUp(2, link.Run()));
    Settle(link, net);
    const PeerState& state = link.PeerStates()[0];
    EXPECT_TRUE(state.gaveUp && state.gaveUpOnceLost);
    EXPECT_EQ(state.gaveUpAfter, 2);
    std::this_thread::sleep_for(PeerLink::kSlowRepeat);
    EXPECT_TRUE(link.AwaitFrame(4, net, std::chrono::seconds(5)).empty());
    EXPECT_EQ(told(), 0) << "it gave this host up";
}

// A record a peer has not taken goes out again before each repeat of the announcement that
// counts it: the peer takes that frame only once the record is there, so a record that came after
// it would cost another repeat.
TEST(PeerLink, ARepeatSendsTheRecordsAnAnnouncementCountsBeforeIt) {
    RawSocket peer;
    PeerLink link{0};
    link.SetPeers({peer.port});
    NetState net;
    peer.SendTo(link.Port(), Announcement(-1, 5));
    ASSERT_TRUE(link.AwaitFrame(-1, net, std::chrono::seconds(5)).empty());
    peer.Received();
    link.Send(Record(1, 16));
    EXPECT_EQ(link.AwaitFrame(0, net, std::chrono::milliseconds(150)), std::vector<uint16_t>{peer.port});
    std::string tags;
    for (const Bytes& datagram : peer.Received()) tags += static_cast<char>(datagram[0]);
    ASSERT_GE(tags.size(), 6u) << tags;
    EXPECT_EQ(tags.substr(0, 2), "RF") << "sent, then announced";
    for (size_t i = 2; i < tags.size(); ++i)
        if (tags[i] == 'F') EXPECT_EQ(tags[i - 1], 'R') << "repeat at " << i << " of " << tags;
}

/// Stands between two hosts as a network that delivers a late copy: each host's peer is a
/// socket of the relay that stands for the other host, and what a host sends there reaches
/// the other host from the relay's other socket. Once a host has announced frame 2, the relay
/// delivers a copy of that host's first announcement, its start, once more. It can lose what
/// B says when it is done, as when B's host is killed, and everything while it is cut.
struct Relay {
    RawSocket forA, forB;           // the sockets A and B take for their peer
    uint16_t portA = 0, portB = 0;  // where A and B listen
    std::atomic<bool> stop{false}, loseDoneOfB{false}, cut{false};
    std::thread thread;

    void Start() {
        thread = std::thread([this] {
            std::optional<Bytes> start[2];
            bool replayed[2] = {false, false};
            while (!stop) {
                for (int from = 0; from < 2; ++from) {  // 0: from A (sent to forB) to B; 1: from B to A
                    const RawSocket& in = from == 0 ? forB : forA;
                    const RawSocket& out = from == 0 ? forA : forB;
                    const uint16_t to = from == 0 ? portB : portA;
                    for (const Bytes& datagram : in.Received()) {
                        if (cut || (from == 1 && loseDoneOfB && datagram[0] == 'D')) continue;
                        out.SendTo(to, datagram);
                        if (datagram.size() < 9 || datagram[0] != 'F') continue;
                        const int64_t frame = static_cast<int64_t>(ReadLittleEndian64(datagram, 1).value_or(0));
                        if (frame == -1 && !start[from]) start[from] = datagram;
                        if (frame == 2 && start[from] && !replayed[from]) {
                            out.SendTo(to, *start[from]);
                            replayed[from] = true;
                        }
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Relay() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Two hosts through a network that delivers each one's start again after its frames: the late
// copy is a repeat of the run each host is in, and both run their frames linked. Then B's host
// goes without a word and a new run starts on its port: the new run has a name of its own, A
// takes its start for a new run there, and the word that A gave it up reaches the new run.
TEST(PeerLink, ALateCopyOfAStartIsARepeatAndOnlyAnotherRunStartedOnThePortIsANewRun) {
    Relay relay;
    PeerLink a{0};
    auto b = std::make_unique<PeerLink>(0);
    a.SetPeers({relay.forB.port});
    b->SetPeers({relay.forA.port});
    relay.portA = a.Port();
    relay.portB = b->Port();
    relay.Start();
    NetState netA, netB;
    constexpr auto kPatience = std::chrono::seconds(10);
    constexpr int64_t kFrames = 5;
    std::thread other([&] {
        for (int64_t frame = -1; frame < kFrames; ++frame) b->AwaitFrame(frame, netB, kPatience);
    });
    for (int64_t frame = -1; frame < kFrames; ++frame) EXPECT_TRUE(a.AwaitFrame(frame, netA, kPatience).empty());
    other.join();
    for (const PeerLink* link : {&a, b.get()}) {
        const PeerState& peer = link->PeerStates()[0];
        EXPECT_TRUE(peer.Linked()) << "restarted " << peer.restarted;
        EXPECT_EQ(peer.finished, kFrames - 1);
    }

    const uint16_t port = b->Port();
    const uint64_t first = b->Run();
    relay.loseDoneOfB = true;
    b.reset();
    PeerLink again{port};
    again.SetPeers({relay.forA.port});
    EXPECT_NE(again.Run(), first) << "two runs started on one port";
    NetState netAgain;
    std::thread newRun([&] { EXPECT_TRUE(again.AwaitFrame(-1, netAgain, kPatience).empty()); });
    EXPECT_TRUE(a.AwaitFrame(kFrames, netA, kPatience).empty()) << "the earlier run is awaited no more";
    EXPECT_TRUE(a.PeerStates()[0].restarted);
    EXPECT_TRUE(a.Lose(relay.forB.port));
    newRun.join();
    EXPECT_TRUE(again.PeerStates()[0].gaveUp) << "the new run hears that it cannot join";
}

// A link cut both ways while both hosts wait, for longer than the repeats a host sends a peer
// it does not hear, but less than the patience (10 s): once it is whole again each hears the
// other within the patience, and neither is lost.
TEST(PeerLink, HostsThatHeardNothingOfEachOtherForAWhileHearEachOtherOnceTheLinkIsWhole) {
    Relay relay;
    PeerLink a{0}, b{0};
    a.SetPeers({relay.forB.port});
    b.SetPeers({relay.forA.port});
    relay.portA = a.Port();
    relay.portB = b.Port();
    relay.Start();
    NetState netA, netB;
    constexpr auto kPatience = std::chrono::seconds(10);
    constexpr int64_t kFrames = 6, kCutAt = 3;
    std::thread other([&] {
        for (int64_t frame = -1; frame < kFrames; ++frame) EXPECT_TRUE(b.AwaitFrame(frame, netB, kPatience).empty()) << "frame " << frame;
    });
    std::thread whole;  // makes the link whole again
    for (int64_t frame = -1; frame < kFrames; ++frame) {
        if (frame == kCutAt) {
            relay.cut = true;
            whole = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::seconds(4));
                relay.cut = false;
            });
        }
        EXPECT_TRUE(a.AwaitFrame(frame, netA, kPatience).empty()) << "frame " << frame;
    }
    whole.join();
    other.join();
    for (const PeerLink* link : {&a, &b}) EXPECT_EQ(link->PeerStates()[0].finished, kFrames - 1);
}

// A peer stopped (SIGSTOP) for the whole patience reads nothing meanwhile, and its socket
// keeps only so many datagrams (here the buffer most systems grant without privileges). What
// this host repeats while it waits (its announcement, the records the peer has not taken)
// leaves room for the word that it was given up, which the peer finds when it goes on, however
// long the patience: 30 s, or an operator's 700 s, or 30 s with 16 records of 1 KB sent in the
// frame. The clock moves at each reading; a stranger keeps the waits from sleeping.
TEST(PeerLink, APeerStoppedForThePatienceStillFindsTheWordThatItWasGivenUp) {
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* name;
        std::chrono::seconds patience;
        std::chrono::milliseconds reading;  // how far the clock moves at each
        size_t records;                     // sent in frame 0
    } cases[] = {
        {"30 s", std::chrono::seconds(30), std::chrono::milliseconds(1), 0},
        {"700 s", std::chrono::seconds(700), std::chrono::milliseconds(5), 0},
        {"30 s, with records of 1 KB the peer has not taken", std::chrono::seconds(30), std::chrono::milliseconds(1), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket stopped, stranger;
        int buffer = 212992;
        ASSERT_EQ(::setsockopt(stopped.fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
        PeerLink link{0};
        link.SetPeers({stopped.port});
        NetState net;
        Clock::time_point now{};
        link.SetClock([&] {
            now += c.reading;
            stranger.SendTo(link.Port(), Bytes{'?'});
            return now;
        });
        stopped.SendTo(link.Port(), Announcement(-1, 5));
        ASSERT_TRUE(link.AwaitFrame(-1, net, c.patience).empty());
        for (size_t i = 0; i < c.records; ++i) link.Send(Record(static_cast<uint32_t>(i), 1024));
        EXPECT_EQ(link.AwaitFrame(0, net, c.patience), std::vector<uint16_t>{stopped.port});
        EXPECT_TRUE(link.Lose(stopped.port));
        const std::vector<Bytes> heard = stopped.Received();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), GivenUpBy(link, 0, kPeerRun));
    }
}

// Three hosts: this one has finished frame 1 and waits for B and C; C is stopped, and B, still at
// frame 0, repeats its announcement. A peer that says, of its latest frame, that it waits for
// another peer than this host makes no progress by its own doing: after the patience only C is
// named, and the wait goes on for B until its frame comes, or, when B falls silent itself, until
// its silence since its latest such word has lasted the patience; and whatever B says, once no
// progress of it came for the patience and, for each peer, the longest patience a peer told (1 s
// here, each peer's: 3 s in all). A word of an earlier frame says nothing of it, nor does a word
// that says no such thing. The clock moves 1 ms at each reading; B repeats every 250 ms.
TEST(PeerLink, APeerThatSaysItWaitsForAnotherPeerIsNotSilentForLong) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kPatience{1000};
    const struct {
        const char* name;
        bool waitsForAnother;                 // what B's repeats say
        int64_t frame;                        // of which frame
        std::chrono::milliseconds repeating;  // for how long of the wait (its last repeat at 250 ms here: silent from then)
        bool framed;                          // B announces its frame 1 once C is named
        std::chrono::milliseconds named;      // when B is named, if not framed
    } cases[] = {
        {"B says it waits for another peer", true, 0, std::chrono::milliseconds(60000), true, {}},
        {"B repeats its frame, saying nothing of another peer", false, 0, std::chrono::milliseconds(60000), false, kPatience},
        {"B says so of an earlier frame", true, -1, std::chrono::milliseconds(60000), false, kPatience},
        {"B says so, then falls silent itself", true, 0, std::chrono::milliseconds(300), false, std::chrono::milliseconds(1250)},
        {"B says so for ever", true, 0, std::chrono::milliseconds(60000), false, std::chrono::milliseconds(3000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket b, stopped;
        PeerLink link{0};
        link.SetPeers({b.port, stopped.port});
        NetState net;
        Told told;
        told.patience = 1000;
        for (int64_t frame = -1; frame <= 0; ++frame) {
            b.SendTo(link.Port(), Announcement(frame, 5, kPeerRun, told));
            stopped.SendTo(link.Port(), Announcement(frame, 6, kPeerRun, told));
            ASSERT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(5)).empty());
        }
        Told waiting = told;
        waiting.waitsForAnother = c.waitsForAnother;
        const Clock::time_point began = Clock::now();  // after every progress so far
        Clock::time_point now = began, repeated = began;
        bool bDone = false;  // B has announced its frame 1
        link.SetClock([&] {
            now += std::chrono::milliseconds(1);
            if (bDone) {
                b.SendTo(link.Port(), Announcement(1, 5, kPeerRun, told));
            } else if (now - repeated >= PeerLink::kSlowRepeat && now <= began + c.repeating) {
                repeated = now;
                b.SendTo(link.Port(), Announcement(c.frame, 5, kPeerRun, waiting));
            }
            return now;
        });
        const std::vector<uint16_t> named = link.AwaitFrame(1, net, kPatience);
        if (c.named == kPatience) {
            EXPECT_EQ(named, (std::vector<uint16_t>{b.port, stopped.port}));
            continue;
        }
        EXPECT_EQ(named, std::vector<uint16_t>{stopped.port});
        EXPECT_GT(now - began, kPatience) << "named before the patience";
        EXPECT_TRUE(link.Lose(stopped.port));
        if (!c.framed) {
            EXPECT_EQ(link.AwaitFrame(1, net, kPatience), std::vector<uint16_t>{b.port});
            EXPECT_GT(now - began, c.named) << "named too soon";
            EXPECT_LT(now - began, c.named + std::chrono::milliseconds(100)) << "named too late";
            continue;
        }
        bDone = true;
        EXPECT_TRUE(link.AwaitFrame(1, net, kPatience).empty()) << "the wait goes on for B until its frame comes";
        EXPECT_EQ(link.PeerStates()[0].finished, 1);
    }
}

// This host away (stopped) for longer than a peer's patience, as the peer tells it in its 'F's:
// the peer may have given this host up, until it finishes a frame it could only have run after
// hearing this host again (two past the frame this host had announced by then). Away for less,
// nothing is noted; a patience told below the shortest the link keeps (0.1 s) is read as that. The clock moves 1 ms at each
// reading, and jumps by the time away while this host waits for the peer's frame 2, which the
// peer announces only then; it announces each later frame at once.
TEST(PeerLink, AHostAwayLongerThanAPeersPatienceKnowsThePeerMayHaveGivenItUp) {
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* name;
        uint64_t patience;  // the peer's, in milliseconds
        std::chrono::milliseconds away;
        bool noted;
    } cases[] = {
        {"away 5 s, the peer's patience 1 s", 1000, std::chrono::milliseconds(5000), true},
        {"away 0.5 s, the peer's patience 1 s", 1000, std::chrono::milliseconds(500), false},
        {"away 5 s, the peer telling a patience of 0", 0, std::chrono::milliseconds(5000), true},
        {"away 50 ms, the peer telling a patience of 1 ms", 1, std::chrono::milliseconds(50), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket peer;
        PeerLink link{0};
        link.SetPeers({peer.port});
        NetState net;
        Told told;
        told.patience = c.patience;
        Clock::time_point now{};
        int64_t frame = -1;
        int readings = -1;  // since this host began to wait for frame 2 (-1: before)
        link.SetClock([&] {
            now += std::chrono::milliseconds(1);
            if (readings >= 0 && ++readings == 20) now += c.away;
            // Until this host has taken the peer's frame: a reading of each datagram sends no more.
            if ((readings < 0 || readings > 20) && link.PeerStates()[0].finished < frame)
                peer.SendTo(link.Port(), Announcement(frame, 5, kPeerRun, told));
            return now;
        });
        for (; frame <= 1; ++frame) ASSERT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(30)).empty());
        readings = 0;
        const PeerState& state = link.PeerStates()[0];
        for (; frame <= 4; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            ASSERT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(30)).empty());
            // The peer can finish frames 2 and 3 on what it heard before; frame 4 not.
            EXPECT_EQ(state.awayFor.count() > 0, c.noted && frame < 4);
            if (c.noted && frame < 4) {
                EXPECT_GE(state.awayFor, c.away);
                EXPECT_EQ(state.awayAfter, 2);
            }
        }
    }
}

// This host is stopped for 5 s right after its first announcement, before it first reads the
// link, and before it knows the peer's patience: the peer's start, telling a patience of 1 s,
// waits in its socket meanwhile and is read after the stop. The stop counts from the first
// announcement, and is held against that patience as soon as it is told: the peer may have given
// this host up, until it finishes frame 1 (which it can only run once it heard this host's frame 0).
TEST(PeerLink, AHostAwayBeforeItKnowsAPeersPatienceHoldsItAgainstItOnceTold) {
    using Clock = std::chrono::steady_clock;
    RawSocket peer;
    PeerLink link{0};
    link.SetPeers({peer.port});
    NetState net;
    Told told;
    told.patience = 1000;
    Clock::time_point now{};
    bool away = false;
    link.SetClock([&] {
        now += std::chrono::milliseconds(1);
        if (!away && !peer.Received().empty()) {  // this host's first announcement went out
            away = true;
            now += std::chrono::seconds(5);
            peer.SendTo(link.Port(), Announcement(-1, 5, kPeerRun, told));
        }
        return now;
    });
    ASSERT_TRUE(link.AwaitFrame(-1, net, std::chrono::seconds(30)).empty());
    const PeerState& state = link.PeerStates()[0];
    EXPECT_GE(state.awayFor, std::chrono::seconds(5));
    EXPECT_EQ(state.awayAfter, -1);
    for (int64_t frame = 0; frame <= 1; ++frame) {
        peer.SendTo(link.Port(), Announcement(frame, 5, kPeerRun, told));
        ASSERT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(30)).empty());
        EXPECT_EQ(state.awayFor.count() > 0, frame == 0) << "frame " << frame;
    }
}

// This host stopped while it waits for the peer's frame 1 (the clock jumps at a reading), and
// nothing of the peer came meanwhile: the peer was stopped too (one machine's hosts frozen
// together), or its words were lost on the way. The time this host did not read the link is none
// of the peer's silence: a peer whose frame comes soon after the return is not named, whether the
// absence was longer or shorter than the patience (1 s), and one that stays silent is named once
// this host has listened for the patience, not at its return. The clock moves 1 ms at each
// reading.
TEST(PeerLink, TheTimeThisHostDidNotReadTheLinkIsNoneOfAPeersSilence) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kPatience{1000};
    const struct {
        const char* name;
        std::chrono::milliseconds away;
        std::optional<std::chrono::milliseconds> framed;  // when the peer announces frame 1 after the return (none: never)
    } cases[] = {
        {"away 1.5 s, the peer's frame 0.1 s after the return", std::chrono::milliseconds(1500), std::chrono::milliseconds(100)},
        {"away 0.9 s, the peer's frame 0.2 s after the return", std::chrono::milliseconds(900), std::chrono::milliseconds(200)},
        {"away 1.5 s, the peer silent", std::chrono::milliseconds(1500), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket peer;
        PeerLink link{0};
        link.SetPeers({peer.port});
        NetState net;
        for (int64_t frame = -1; frame <= 0; ++frame) {
            peer.SendTo(link.Port(), Announcement(frame, 5));
            ASSERT_TRUE(link.AwaitFrame(frame, net, std::chrono::seconds(5)).empty());
        }
        Clock::time_point now = Clock::now();  // after every progress so far
        std::optional<Clock::time_point> back;
        int readings = 0;
        bool framed = false;
        link.SetClock([&] {
            now += std::chrono::milliseconds(1);
            if (++readings == 20) {
                now += c.away;
                back = now;
            }
            if (back && c.framed && !framed && now >= *back + *c.framed) {
                framed = true;
                peer.SendTo(link.Port(), Announcement(1, 5));
            }
            return now;
        });
        const std::vector<uint16_t> named = link.AwaitFrame(1, net, kPatience);
        ASSERT_TRUE(back.has_value());
        if (c.framed) {
            EXPECT_TRUE(named.empty()) << "named " << std::chrono::duration_cast<std::chrono::milliseconds>(now - *back).count() << " ms after the return";
            EXPECT_EQ(link.PeerStates()[0].finished, 1);
            continue;
        }
        EXPECT_EQ(named, std::vector<uint16_t>{peer.port});
        EXPECT_GT(now - *back, kPatience - std::chrono::milliseconds(100)) << "named before this host listened for the patience";
    }
}

// Both machines running one player (one scenario started twice): a peer that announces this
// host's own persona, before or after this host knows it, is refused. It is not awaited,
// sent no record and not heard, and its persona is not taken for its player; it still hears
// this host's announcements, so that it refuses this host in turn.
TEST(PeerLink, APeerAnnouncingThisHostsOwnPersonaIsRefused) {
    for (const bool knownBefore : {true, false}) {
        SCOPED_TRACE(knownBefore ? "this host's persona known first" : "the peer's announcement first");
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        NetState net;
        if (knownBefore) link.SetLocalPersona(7);
        peer.SendTo(link.Port(), Announcement(-1, 7));
        Settle(link, net);
        if (!knownBefore) {
            EXPECT_FALSE(link.PeerStates()[0].refused);
            link.SetLocalPersona(7);
        }
        EXPECT_TRUE(link.PeerStates()[0].refused);
        EXPECT_FALSE(link.PeerStates()[0].persona);
        EXPECT_EQ(link.Counts().droppedOwnPersona, knownBefore ? 1u : 0u);
        EXPECT_TRUE(link.AwaitFrame(-1, net, std::chrono::seconds(5)).empty()) << "a refused peer is not awaited";
        link.Send(Record(1, 16));
        peer.SendTo(link.Port(), Datagram(Record(2, 16)));
        Settle(link, net);
        EXPECT_EQ(link.PeerStates()[0].sent, 0u);
        EXPECT_TRUE(net.incoming.empty());
        const std::vector<Bytes> heard = peer.Received();
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const Bytes& datagram) {
            return datagram[0] == 'F' && datagram.size() == 141 && ReadLittleEndian64(datagram, 133) == 7u;
        })) << "this host's announcements name its player";
        EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [](const Bytes& datagram) { return datagram[0] == 'R'; }));
    }
}

// A stop (a signal to the host) ends every wait at once, however patient: the peers still
// awaited are answered, and a host that finishes says it is done without waiting for anyone.
TEST(PeerLink, AStopEndsEveryWaitAtOnce) {
    PeerLink link{0};
    RawSocket silent;
    link.SetPeers({silent.port});
    NetState net;
    bool stop = false;
    link.SetStop([&stop] { return stop; });
    EXPECT_EQ(link.AwaitFrame(-1, net, std::chrono::milliseconds(20)), std::vector<uint16_t>{silent.port});
    stop = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.AwaitFrame(0, net, std::chrono::hours(1)), std::vector<uint16_t>{silent.port});
    EXPECT_EQ(link.Finish(net, std::chrono::hours(1)), std::vector<uint16_t>{silent.port});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const std::vector<Bytes> heard = silent.Received();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back()[0], 'D');
}

// Each host tells its peers whose machine it is; a peer declared lost is waited for no more,
// sent nothing more, and what it still sends is dropped.
TEST(PeerLink, PeersSayTheirPlayerAndALostPeerIsNoLongerAwaitedOrHeard) {
    PeerLink a{0}, b{0};
    a.SetPeers({b.Port()});
    b.SetPeers({a.Port()});
    NetState netA, netB;
    b.SetLocalPersona(4294967302);
    EXPECT_EQ(a.AwaitFrame(-1, netA, std::chrono::milliseconds(20)), std::vector<uint16_t>{b.Port()});
    EXPECT_FALSE(a.PeerStates()[0].persona) << "b has not announced yet";
    std::thread other([&] { b.AwaitFrame(-1, netB, std::chrono::seconds(5)); });
    EXPECT_TRUE(a.AwaitFrame(-1, netA, std::chrono::seconds(5)).empty());
    other.join();
    EXPECT_EQ(a.PeerStates()[0].persona, 4294967302);

    EXPECT_FALSE(a.Lose(1));
    EXPECT_TRUE(a.Lose(b.Port()));
    EXPECT_TRUE(a.PeerStates()[0].lost);
    EXPECT_TRUE(a.AwaitFrame(0, netA, std::chrono::milliseconds(20)).empty()) << "a lost peer is not waited for";
    EXPECT_TRUE(a.Finish(netA, std::chrono::milliseconds(20)).empty());
    const uint64_t failures = a.Counts().sendFailures;
    a.Send(Record(1, 16));
    b.Send(Record(2, 16));
    Settle(b, netB);
    Settle(a, netA);
    EXPECT_TRUE(netB.incoming.empty()) << "nothing is sent to a lost peer";
    EXPECT_EQ(a.PeerStates()[0].sent, 0u);
    EXPECT_EQ(a.Counts().sendFailures, failures);
    EXPECT_TRUE(netA.incoming.empty()) << "what a lost peer sends is dropped";
    EXPECT_GE(a.Counts().droppedStranger, 1u);
}

// docs/abi.md's table of the datagrams between linked hosts names every kind the link takes
// (by its tag, the first byte) and no other: each tag is tried bare and with bodies of 8 and
// 16 bytes, and a kind is taken when any of them is not dropped as malformed.
TEST(PeerLink, TheDocumentedDatagramsAreTheOnesTaken) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/docs/abi.md");
    std::set<uint8_t> documented;
    bool inTable = false;
    for (std::string line; std::getline(file, line);) {
        if (line == "<!-- checked table: peer datagrams -->") inTable = true;
        else if (inTable && line.rfind("| `'", 0) == 0 && line.size() > 5) documented.insert(static_cast<uint8_t>(line[4]));
        else if (inTable && line.rfind('|', 0) != 0) inTable = false;
    }
    ASSERT_FALSE(documented.empty()) << "docs/abi.md has no checked table of peer datagrams";
    PeerLink link{0};
    RawSocket peer;
    link.SetPeers({peer.port});
    NetState net;
    std::set<uint8_t> taken;
    for (int tag = 0; tag < 256; ++tag) {
        link.SetPeers({peer.port});  // afresh: a peer that said it gave this host up is heard no more
        peer.SendTo(link.Port(), Announcement(-1, std::nullopt, kPeerRun + static_cast<uint64_t>(tag)));
        const uint64_t malformed = link.Counts().droppedMalformed;
        peer.SendTo(link.Port(), Bytes{static_cast<uint8_t>(tag)});
        for (size_t body : {8, 16}) {
            Bytes withBody(1 + body, 0xFF);  // as a frame, -1: ready; then a run
            withBody[0] = static_cast<uint8_t>(tag);
            peer.SendTo(link.Port(), withBody);
        }
        // A record behind them: once it is here, so are they (or once it is dropped as a
        // stranger's: a peer that has said it gave this host up is heard no more).
        const Bytes fence = Record(static_cast<uint32_t>(tag) + 1000, 16);
        peer.SendTo(link.Port(), Datagram(fence, 1, kPeerRun + static_cast<uint64_t>(tag)));
        const uint64_t strangers = link.Counts().droppedStranger;
        auto fenced = [&] { return (!net.incoming.empty() && net.incoming.back() == fence) || link.Counts().droppedStranger > strangers; };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fenced() && std::chrono::steady_clock::now() < deadline) link.Poll(net);
        ASSERT_TRUE(fenced());
        if (link.Counts().droppedMalformed - malformed < 3) taken.insert(static_cast<uint8_t>(tag));
        net.incoming.clear();
    }
    EXPECT_EQ(taken, documented);
}

// Runs on a peer's port are ordered by their starts. Once the peer's start (-1) is here,
// and, where it says so, frame 0 shared, one more datagram comes: a later run replaces the
// peer's run while nothing of it was shared and is a new run (restarted) once something was; an
// earlier run's datagram, however late, and one naming run 0 or this host's own run are dropped
// and counted, and so is another layout's announcement.
TEST(PeerLink, RunsOnAPeersPortAreTakenInTheOrderOfTheirStarts) {
    static constexpr uint64_t kEarlier = kPeerRun - 1;  // a start before the peer's run's
    enum Then { kStays, kReplaced, kRestarted };
    struct Case {
        const char* name;
        bool shared;                                   // frame 0 shared first
        std::function<Bytes(const PeerLink&)> datagram;  // what comes then
        Then then;
        uint64_t PeerLinkCounts::*counted;              // the count it adds to (with kStays)
    };
    const Case cases[] = {
        {"a later run's start, nothing shared", false, [](const PeerLink&) { return Announcement(-1, 6, kOtherRun); }, kReplaced, nullptr},
        {"a later run's frame 0, nothing shared", false, [](const PeerLink&) { return Announcement(0, 6, kOtherRun); }, kReplaced, nullptr},
        {"a later run's start, frame 0 shared", true, [](const PeerLink&) { return Announcement(-1, 6, kOtherRun); }, kRestarted, nullptr},
        {"a later run's frame, frame 0 shared", true, [](const PeerLink&) { return Announcement(1, 6, kOtherRun); }, kStays,
         &PeerLinkCounts::droppedOtherRun},
        {"an earlier run's start, nothing shared", false, [](const PeerLink&) { return Announcement(-1, 6, kOtherRun, {.started = kEarlier}); },
         kStays, &PeerLinkCounts::droppedEarlierRun},
        {"an earlier run's start, frame 0 shared", true, [](const PeerLink&) { return Announcement(-1, 6, kOtherRun, {.started = kEarlier}); },
         kStays, &PeerLinkCounts::droppedEarlierRun},
        {"an earlier run's frame", true, [](const PeerLink&) { return Announcement(1, 5, kOtherRun, {.started = kEarlier}); }, kStays,
         &PeerLinkCounts::droppedEarlierRun},
        {"an earlier run's done", true, [](const PeerLink&) { return Done(0, kOtherRun, {.started = kEarlier}); }, kStays,
         &PeerLinkCounts::droppedEarlierRun},
        {"the peer's run number gives this host up with another start", true,
         [](const PeerLink& link) { return GivenUp(0, link.Run(), kPeerRun, kOtherRun); }, kStays, &PeerLinkCounts::droppedOtherRun},
        {"an earlier run gives this host up", true, [](const PeerLink& link) { return GivenUp(0, link.Run(), kOtherRun, kEarlier); }, kStays,
         &PeerLinkCounts::droppedOtherRun},
        {"run 0's start", true, [](const PeerLink&) { return Announcement(-1, 6, 0, {.started = kOtherRun}); }, kStays,
         &PeerLinkCounts::droppedOwnRun},
        {"run 0's start, nothing shared", false, [](const PeerLink&) { return Announcement(-1, 6, 0, {.started = kOtherRun}); }, kStays,
         &PeerLinkCounts::droppedOwnRun},
        {"this host's own run's start", true,
         [](const PeerLink& link) { return Announcement(-1, 6, link.Run(), {.started = link.Started()}); }, kStays, &PeerLinkCounts::droppedOwnRun},
        {"another layout's start (17 bytes)", false, [](const PeerLink&) {
             const Bytes start = Announcement(-1, 6);
             return Bytes(start.begin(), start.begin() + 17);
         },
         kStays, &PeerLinkCounts::droppedOtherLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        NetState net;
        peer.SendTo(link.Port(), Announcement(-1, 5));
        ASSERT_TRUE(link.AwaitFrame(-1, net, std::chrono::seconds(5)).empty());
        if (c.shared) {
            peer.SendTo(link.Port(), Announcement(0, 5));
            ASSERT_TRUE(link.AwaitFrame(0, net, std::chrono::seconds(5)).empty());
        }
        const PeerLinkCounts before = link.Counts();
        peer.SendTo(link.Port(), c.datagram(link));
        Settle(link, net);
        const PeerState& state = link.PeerStates()[0];
        EXPECT_EQ(state.restarted, c.then == kRestarted);
        EXPECT_FALSE(state.gaveUp);
        EXPECT_FALSE(state.done);
        if (c.then == kReplaced) {
            EXPECT_EQ(state.run, kOtherRun);
            EXPECT_EQ(state.persona, 6) << "the new run speaks for its own player";
            EXPECT_TRUE(state.Linked());
        }
        if (c.then == kStays) {
            EXPECT_EQ(state.run, kPeerRun);
            EXPECT_EQ(state.persona, 5);
            EXPECT_EQ(state.finished, c.shared ? 0 : -1);
            EXPECT_TRUE(state.Linked());
            EXPECT_EQ(link.Counts().*c.counted, before.*c.counted + 1);
        }
    }
}

// A port that sends this host's own datagrams back: every announcement names this host's run,
// so the host does not take itself for its peer; it waits for a peer that never came.
TEST(PeerLink, APortEchoingThisHostsDatagramsIsNoPeer) {
    PeerLink link{0};
    RawSocket echo;
    link.SetPeers({echo.port});
    NetState net;
    std::atomic<bool> stop{false};
    std::thread echoing([&] {
        while (!stop) {
            for (const Bytes& datagram : echo.Received()) echo.SendTo(link.Port(), datagram);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    link.SetLocalPersona(5);
    link.Send(Record(1, 16));
    EXPECT_EQ(link.AwaitFrame(-1, net, std::chrono::milliseconds(300)), std::vector<uint16_t>{echo.port});
    link.Send(Record(2, 16));
    EXPECT_EQ(link.AwaitFrame(-1, net, std::chrono::milliseconds(300)), std::vector<uint16_t>{echo.port});
    stop = true;
    echoing.join();
    Settle(link, net);
    const PeerState& state = link.PeerStates()[0];
    EXPECT_FALSE(state.run);
    EXPECT_FALSE(state.refused) << "its own player's announcements are dropped with its run";
    EXPECT_EQ(state.finished, PeerState::kUnheard);
    EXPECT_TRUE(net.incoming.empty());
    EXPECT_GT(link.Counts().droppedOwnRun, 0u);
    EXPECT_TRUE(state.echoes) << "the wait names the port as one that sends this host's datagrams back";
}

// A peer whose run says it is done before any frame of it was shared (its host stopped while it
// loaded) is gone, not ready: the wait, for the start or for this host's frame 0, names it after
// the patience; a new run on its port takes its place and is awaited afresh.
TEST(PeerLink, APeerDoneBeforeAnyFrameWasSharedIsGoneNotReady) {
    constexpr std::chrono::milliseconds kPatience{100};
    const struct {
        const char* name;
        std::vector<Bytes> said;  // by the peer's first run
        int64_t frame;            // this host's wait
    } cases[] = {
        {"done, never ready", {Done(-1)}, -1},
        {"ready, then done", {Announcement(-1, 5), Done(-1)}, -1},
        {"ready, then done while this host waits for its frame 0", {Announcement(-1, 5), Done(-1)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        NetState net;
        if (c.frame == 0) {
            peer.SendTo(link.Port(), c.said[0]);
            ASSERT_TRUE(link.AwaitFrame(-1, net, std::chrono::seconds(5)).empty());
        }
        for (const Bytes& datagram : c.said) peer.SendTo(link.Port(), datagram);
        EXPECT_EQ(link.AwaitFrame(c.frame, net, kPatience), std::vector<uint16_t>{peer.port});
        EXPECT_TRUE(link.PeerStates()[0].doneBeforeStart);
        peer.SendTo(link.Port(), Announcement(-1, 6, kOtherRun));
        if (c.frame == 0) peer.SendTo(link.Port(), Announcement(0, 6, kOtherRun));
        EXPECT_TRUE(link.AwaitFrame(c.frame, net, std::chrono::seconds(5)).empty()) << "the new run is ready";
        EXPECT_EQ(link.PeerStates()[0].run, kOtherRun);
        EXPECT_FALSE(link.PeerStates()[0].doneBeforeStart);
    }
}

/// An announcement of the layout before this one, which carried no layout number: an 'F' (the
/// counts, the event's session, key and laps, its players, and a persona when given) or a 'D'.
Bytes PreviousLayout(char tag, int64_t frame, std::vector<int64_t> players, std::optional<int64_t> persona) {
    Bytes datagram = Head(tag, frame, kPeerRun, std::nullopt);
    datagram.resize(datagram.size() - 4);  // no layout number
    for (uint64_t word : {uint64_t{0}, uint64_t{0}}) AppendLittleEndian(datagram, word);  // the counts
    if (tag == 'D') {
        for (uint64_t word : {uint64_t{0}, uint64_t{0}}) AppendLittleEndian(datagram, word);  // why, the peer awaited
        return datagram;
    }
    for (uint64_t word : {uint64_t{900}, uint64_t{0xda25ae8e}, uint64_t{3}, uint64_t{players.size()}}) AppendLittleEndian(datagram, word);
    for (int64_t player : players) AppendLittleEndian(datagram, static_cast<uint64_t>(player));
    if (persona) AppendLittleEndian(datagram, static_cast<uint64_t>(*persona));
    return datagram;
}

// A peer that speaks only another datagram layout ('F's of 9, 17, 25, 57 or 65 bytes, or of 73 or
// 81 and 8 for each player, the last layout without a number; the seventh's, of 125 bytes and 8
// for each player; or this layout's lengths naming another layout) is named by the start's wait
// after a few seconds, however patient the wait, and none of what it says is taken.
TEST(PeerLink, APeerSpeakingOnlyAnotherLayoutIsNamedAtTheStart) {
    const Bytes withRun = Announcement(-1, 5);
    Bytes later = withRun;
    later[25] = static_cast<uint8_t>(PeerLink::kLayout + 1);
    Bytes seventh = withRun;  // no patience after its counts
    seventh.erase(seventh.begin() + 45, seventh.begin() + 53);
    seventh[25] = 7;
    const std::vector<Bytes> layouts[] = {
        {Bytes(withRun.begin(), withRun.begin() + 9), Bytes(withRun.begin(), withRun.begin() + 17)},  // frame, and a persona
        {Bytes(withRun.begin(), withRun.begin() + 17), Bytes(withRun.begin(), withRun.begin() + 25)},  // frame and run, and a persona
        {Bytes(withRun.begin(), withRun.begin() + 57), Bytes(withRun.begin(), withRun.begin() + 65)},  // the event, and a persona
        {PreviousLayout('F', -1, {}, std::nullopt), PreviousLayout('F', -1, {4, 5}, 5)},  // its laps and players, and a persona
        {PreviousLayout('D', -1, {}, std::nullopt)},
        {seventh},
        {later},
    };
    for (const std::vector<Bytes>& layout : layouts) {
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        NetState net;
        std::atomic<bool> stop{false};
        std::thread speaking([&] {
            while (!stop) {
                for (const Bytes& datagram : layout) peer.SendTo(link.Port(), datagram);
                std::this_thread::sleep_for(PeerLink::kRepeat);
            }
        });
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(link.AwaitFrame(-1, net, std::chrono::seconds(60)), std::vector<uint16_t>{peer.port});
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        stop = true;
        speaking.join();
        const PeerState& state = link.PeerStates()[0];
        EXPECT_TRUE(state.otherLayout);
        EXPECT_FALSE(state.run);
        EXPECT_EQ(state.finished, PeerState::kUnheard);
        EXPECT_GT(link.Counts().droppedOtherLayout, 0u);
    }
}

// Stray announcements of another layout from the peer's port say little, however far apart
// the first and the latest: only a steady stream of them for the patience makes a host of
// another build. The peer, loading meanwhile, is awaited for the whole patience.
TEST(PeerLink, StrayDatagramsOfAnotherLayoutDoNotMakeAHostOfAnotherBuild) {
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* name;
        std::vector<std::chrono::milliseconds> at;  // when each comes, from the wait's start
    } cases[] = {
        {"one", {std::chrono::milliseconds(0)}},
        {"two, 2.5 s apart", {std::chrono::milliseconds(0), std::chrono::milliseconds(2500)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerLink link{0};
        RawSocket peer;
        link.SetPeers({peer.port});
        NetState net;
        const Bytes start = Announcement(-1, 5);
        const Bytes stray(start.begin(), start.begin() + 17);
        Clock::time_point now{};
        const Clock::time_point began = now;
        size_t sent = 0;
        link.SetClock([&] {
            now += std::chrono::milliseconds(10);
            // Each is sent when its time has come, and taken in by the wait's next poll.
            if (sent < c.at.size() && now - began >= c.at[sent]) {
                peer.SendTo(link.Port(), stray);
                ++sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return now;
        });
        EXPECT_EQ(link.AwaitFrame(-1, net, std::chrono::seconds(5)), std::vector<uint16_t>{peer.port});
        EXPECT_GT(now - began, std::chrono::seconds(5)) << "named before the patience";
        EXPECT_FALSE(link.PeerStates()[0].otherLayout);
        EXPECT_EQ(link.Counts().droppedOtherLayout, c.at.size());
    }
}

/// Stands between two hosts as a network that loses, repeats, delays and reorders datagrams:
/// each host's peer is a socket of the network that stands for the other host. Each datagram
/// is lost with one chance, sent twice with another, and delivered after a delay of its own.
/// `lose` picks datagrams to lose besides (who sent it, 0: A; its first byte; and how many of
/// that kind came before from that side).
struct LossyNetwork {
    RawSocket forA, forB;
    uint16_t portA = 0, portB = 0;
    double loss = 0, duplicates = 0;
    int maxDelayMs = 0;
    std::function<bool(int from, uint8_t tag, size_t seen)> lose;
    uint32_t seed = 1;
    std::atomic<bool> stop{false};
    std::thread thread;

    void Start() {
        thread = std::thread([this] {
            std::mt19937 random(seed);
            std::uniform_real_distribution<double> chance(0.0, 1.0);
            using Due = std::pair<std::chrono::steady_clock::time_point, std::pair<int, Bytes>>;
            std::vector<Due> queue;  // what waits, with when and to whom (0: to B)
            std::map<std::pair<int, uint8_t>, size_t> seen;
            while (!stop) {
                const auto now = std::chrono::steady_clock::now();
                for (int from = 0; from < 2; ++from) {
                    const RawSocket& in = from == 0 ? forB : forA;
                    for (Bytes& datagram : in.Received()) {
                        const size_t count = seen[{from, datagram[0]}]++;
                        if ((lose && lose(from, datagram[0], count)) || chance(random) < loss) continue;
                        const int copies = chance(random) < duplicates ? 2 : 1;
                        for (int i = 0; i < copies; ++i) {
                            const auto delay = std::chrono::milliseconds(maxDelayMs > 0 ? static_cast<int>(random() % (maxDelayMs + 1)) : 0);
                            queue.push_back({now + delay, {from, datagram}});
                        }
                    }
                }
                std::stable_sort(queue.begin(), queue.end(), [](const Due& a, const Due& b) { return a.first < b.first; });
                size_t sent = 0;
                for (; sent < queue.size() && queue[sent].first <= now; ++sent) {
                    const auto& [from, datagram] = queue[sent].second;
                    (from == 0 ? forA : forB).SendTo(from == 0 ? portB : portA, datagram);
                }
                queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(sent));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~LossyNetwork() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Two hosts over a network that loses, repeats, delays and reorders what they send: each host
// sends records every frame and relays an arbitration record now and then, and each ends its
// frames with every record the other sent, each once and in order. A wait that names the
// other host (it is lost) would be said; none is here, where every datagram lost is sent again.
TEST(PeerLink, OverALossyNetworkNoRecordIsLostAndNoneComesTwice) {
    struct Transport {
        std::string name;
        double loss, duplicates;
        int maxDelayMs;
        std::function<bool(int, uint8_t, size_t)> lose;
        uint32_t seed;
    };
    std::vector<Transport> transports = {
        {"the first relayed arbitration record lost", 0, 0, 0, [](int, uint8_t tag, size_t seen) { return tag == 'A' && seen == 0; }, 1},
        {"the first record lost", 0, 0, 0, [](int, uint8_t tag, size_t seen) { return tag == 'R' && seen == 0; }, 1},
        {"the last records and announcements lost", 0, 0, 0,
         [](int, uint8_t tag, size_t seen) { return (tag == 'R' && seen >= 50 && seen < 60) || (tag == 'F' && seen % 3 == 0) || (tag == 'D' && seen < 3); },
         1},
        // A is told at once that B is done, and goes: B still hears that A is done.
        {"A's first words that it is done lost", 0, 0, 0, [](int from, uint8_t tag, size_t seen) { return from == 0 && tag == 'D' && seen < 8; }, 1},
    };
    for (uint32_t seed = 1; seed <= 8; ++seed)
        transports.push_back({"seed " + std::to_string(seed), 0.04 * (seed % 5), 0.1, static_cast<int>(seed % 4) * 2, nullptr, seed});
    constexpr int64_t kFrames = 20;
    constexpr auto kPatience = std::chrono::seconds(10);
    for (const Transport& t : transports) {
        SCOPED_TRACE(t.name);
        LossyNetwork network;
        network.loss = t.loss;
        network.duplicates = t.duplicates;
        network.maxDelayMs = t.maxDelayMs;
        network.lose = t.lose;
        network.seed = t.seed;
        auto a = std::make_unique<PeerLink>(0), b = std::make_unique<PeerLink>(0);
        a->SetPeers({network.forB.port});
        b->SetPeers({network.forA.port});
        network.portA = a->Port();
        network.portB = b->Port();
        network.Start();
        struct Side {
            NetState net;
            std::vector<Bytes> records, relayed;  // what it sent
            std::vector<Bytes> heard;             // the relayed records it was handed
            std::vector<std::string> named;       // the waits that named the other
        } sides[2];
        auto run = [&](std::unique_ptr<PeerLink>& ended, Side& side, uint32_t who) {
            PeerLink& link = *ended;
            side.net.onRelayed = [&side](uint16_t, std::span<const uint8_t> body) { side.heard.emplace_back(body.begin(), body.end()); };
            for (int64_t frame = -1; frame < kFrames; ++frame) {
                if (frame >= 0) {
                    for (uint32_t i = 0; i < 3; ++i) {
                        side.records.push_back(Record(who * 1000 + static_cast<uint32_t>(frame) * 10 + i, 16 + i));
                        link.Send(side.records.back());
                    }
                    if (frame % 7 == 3) {
                        side.relayed.push_back(Bytes{static_cast<uint8_t>(who), static_cast<uint8_t>(frame), 9, 9});
                        link.SendArbitration(side.relayed.back());
                    }
                }
                if (!link.AwaitFrame(frame, side.net, kPatience).empty()) side.named.push_back("frame " + std::to_string(frame));
            }
            if (!link.Finish(side.net, kPatience).empty()) side.named.push_back("finish");
            ended.reset();  // as a host's run ends: it says once more that it is done
        };
        std::thread other([&] { run(b, sides[1], 2); });
        run(a, sides[0], 1);
        other.join();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "A" : "B");
            const Side& self = sides[i];
            const Side& peer = sides[1 - i];
            EXPECT_EQ(self.named, std::vector<std::string>{}) << "waits that named the other host";
            EXPECT_EQ(std::vector<Bytes>(self.net.incoming.begin(), self.net.incoming.end()), peer.records);
            EXPECT_EQ(self.heard, peer.relayed);
        }
    }
}

TEST(PeerLink, OwnPortAndDuplicatesAreNotPeers) {
    PeerLink a{0}, b{0};
    a.SetPeers({a.Port(), b.Port(), b.Port()});
    EXPECT_EQ(a.Peers(), std::vector<uint16_t>{b.Port()});
    EXPECT_THROW(a.SetPeers({0}), std::invalid_argument);
    b.SetPeers({a.Port()});
    StartTogether({&a, &b});
    NetState netA, netB;
    a.Send(Record(1, 16));
    PollFor(b, netB, 1);
    Settle(a, netA);
    EXPECT_EQ(netB.incoming.size(), 1u);
    EXPECT_TRUE(netA.incoming.empty());
}

TEST(PeerLink, PortInUseIsRefused) {
    PeerLink a{0};
    EXPECT_THROW(PeerLink{a.Port()}, std::runtime_error);
}

TEST(GameplayRecord, LittleEndianHeaderAndPayload) {
    const Bytes payload = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
    const Bytes record = MakeGameplayRecord(0x11223344, 0xA1B2C3D4, payload);
    EXPECT_EQ(record, (Bytes{0x44, 0x33, 0x22, 0x11, 0xD4, 0xC3, 0xB2, 0xA1, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
    auto header = ReadGameplayRecordHeader(record);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->port, 0x11223344u);
    EXPECT_EQ(header->kind, 0xA1B2C3D4u);
    EXPECT_EQ(ReadLittleEndian64(record, 8), 0x0123456789ABCDEFull);
    EXPECT_FALSE(ReadGameplayRecordHeader(Bytes(7)));
    EXPECT_FALSE(ReadLittleEndian32(record, 13));
    EXPECT_FALSE(ReadLittleEndian64(record, SIZE_MAX));
}

}  // namespace
}  // namespace gchost
