/*
 * Follows messages between the module and the host's network in both directions. Synchronize
 * writes a record into a fixed buffer, the port and the kind as 4 bytes each with the low byte
 * first and then the payload, and sends it without queuing it locally. Receive fetches waiting
 * records, reads each back into a message and posts it, so listeners see it at the next Dispatch.
 * Records that can't be read are dropped and traced, and a host that gives impossible lengths or
 * never runs dry is cut off. The host is played by World().net or by a replaced fetch function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "bus/Messenger.h"
#include "bus/Net.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Hash.h"
#include "support/EngineOverride.h"
#include "support/MessageListener.h"
#include "support/ModuleFixture.h"
#include "surface/Entry.h"

namespace gamecore {
namespace {

using namespace GameCore::Messages;
using GameCore::Messenger;
using Bytes = std::vector<uint8_t>;

// Four different bytes, so a swapped byte order would show: the record must start 04 03 02 01.
constexpr uint32_t kPort = 0x01020304u;

uint32_t KindOfName(const char* name) { return GameCore::Hash::Hash32(std::string(name)); }

// Written apart from BinaryWriter, so the expected bytes don't come from the code under test. The
// low byte comes first: LittleEndian(258, 4) gives 02 01 00 00. The width may be at most 8, as a
// shift by 64 bits is undefined.
Bytes LittleEndian(uint64_t value, int width) {
    Bytes out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

Bytes Head(uint32_t port, uint32_t kind) {
    Bytes out = LittleEndian(port, 4);
    Bytes k = LittleEndian(kind, 4);
    out.insert(out.end(), k.begin(), k.end());
    return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sent holds what the module gave the host to send; Inject puts a record where the next Receive
// fetches it.
struct SynchronizationTest : testing::ModuleTest {
    std::vector<Bytes>& Sent() { return World().net.sent; }
    void Inject(Bytes record) { World().net.incoming.push_back(std::move(record)); }
};

TEST_F(SynchronizationTest, RecordsAreThePortTheKindAndThePayload) {
    struct Case {
        const char* name;
        std::shared_ptr<GameCore::Message> message;
        Bytes payload;
    };
    const Case cases[] = {
        {"trigger enter", std::make_shared<OnTriggerEnter>(258u, 1), {0x02, 0x01, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}},
        {"trigger exit", std::make_shared<OnTriggerExit>(258u, 1), {0x02, 0x01, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}},
        {"engaged", std::make_shared<OnPursuitEngaged>(-1), Bytes(8, 0xFF)},
        {"cooldown", std::make_shared<OnPursuitCooldown>(0x0102030405060708), LittleEndian(0x0102030405060708, 8)},
        {"evaded", std::make_shared<OnPursuitEvaded>(3), LittleEndian(3, 8)},
        {"busted", std::make_shared<OnPursuitBusted>(4), LittleEndian(4, 8)},
        {"respawn, persona first", std::make_shared<OnRespawn>(5, 9), Concat(LittleEndian(5, 8), LittleEndian(9, 8))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sent().clear();
        c.message->Synchronize(kPort);
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0], Concat(Head(kPort, c.message->get_Kind()), c.payload));
        EXPECT_EQ(Sent()[0].size(), 8 + c.payload.size());
        EXPECT_EQ(Messenger::QueueLength(), 0u) << "nothing synchronised is queued locally";
    }
}

// The first record is 8 + 16 = 24 bytes and the second 8 + 8 = 16. The longer one goes first, so a
// buffer position not set back, or bytes left over, would show in the second.
TEST_F(SynchronizationTest, EachRecordIsSentAloneFromTheStartOfTheBuffer) {
    std::make_shared<OnRespawn>(5, 9)->Synchronize(kPort);
    std::make_shared<OnPursuitEvaded>(7)->Synchronize(kPort);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].size(), 24u);
    EXPECT_EQ(Sent()[1], Concat(Head(kPort, KindOfName(OnPursuitEvaded::kFullName)), LittleEndian(7, 8)));
}

// The listener sits on the very port and class sent, so its silence means that the message wasn't
// queued.
TEST_F(SynchronizationTest, NothingSynchronisedIsDeliveredLocally) {
    auto log = std::make_shared<testing::MessageLog>();
    auto listener = std::make_shared<testing::Listener>(log, "L");
    Messenger::Subscribe<OnPursuitBusted>(listener->Handler<OnPursuitBusted>(), kPort);
    std::make_shared<OnPursuitBusted>(1)->Synchronize(kPort);
    Messenger::Dispatch();
    EXPECT_TRUE(log->lines.empty());
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(SynchronizationTest, ALocalMessageIsNotImplementedAndSendsNothing) {
    EXPECT_THROW(std::make_shared<OnEnterWorld>()->Synchronize(kPort), NotImplementedError);
    EXPECT_THROW(std::make_shared<OnEnterEvent>(1, 2, GameCore::ConnectionSupport::kConnectionOnline)->Synchronize(kPort),
                 NotImplementedError);
    EXPECT_TRUE(Sent().empty());
    // A following valid message sends only its own bytes.
    std::make_shared<OnPursuitEngaged>(1)->Synchronize(kPort);
    // The 16 bytes are 8 of head and 8 of persona id, so nothing of the two failed messages is
    // left in front or sent along.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].size(), 16u);
}

// A message whose payload would cross the end of the buffer.
class OversizedMessage final : public GameCore::Message {
public:
    GC_CLASS_NAME("Tests.OversizedMessage")
    [[nodiscard]] uint32_t get_Kind() const override { return 1; }
    // One byte more than the 1024 the buffer holds; a payload of 1016 would end exactly at its
    // limit.
    void Serialize(BinaryWriter& writer) const override {
        for (int i = 0; i < 1017; ++i) writer.WriteByte(0x5A);  // 8 + 1017 = 1025 bytes
    }
};

TEST_F(SynchronizationTest, ARecordLongerThanTheBufferIsNotSupportedAndNothingIsSent) {
    EXPECT_THROW(std::make_shared<OversizedMessage>()->Synchronize(kPort), NotSupportedError);
    EXPECT_TRUE(Sent().empty());
    std::make_shared<OnPursuitEngaged>(1)->Synchronize(kPort);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].size(), 16u);
}

TEST_F(SynchronizationTest, ReceivedRecordsArePostedInFetchOrderOnTheirPorts) {
    auto log = std::make_shared<testing::MessageLog>();
    auto listener = std::make_shared<testing::Listener>(log, "L");
    Messenger::Subscribe<OnTriggerExit>(listener->Handler<OnTriggerExit>(), 11);
    Messenger::Subscribe<OnRespawn>(listener->Handler<OnRespawn>(), 12);
    Messenger::Subscribe<OnPursuitCooldown>(listener->Handler<OnPursuitCooldown>(), 13);
    std::make_shared<OnEnterWorld>()->Post(11);  // queued before: stays in front

    Inject(Concat(Head(11, KindOfName(OnTriggerExit::kFullName)), Concat(LittleEndian(7, 4), LittleEndian(42, 8))));
    Inject(Concat(Head(12, KindOfName(OnRespawn::kFullName)), Concat(LittleEndian(5, 8), LittleEndian(9, 8))));
    // Four bytes behind the payload are ignored.
    Inject(Concat(Head(13, KindOfName(OnPursuitCooldown::kFullName)), Concat(LittleEndian(3, 8), Bytes(4, 0xCC))));

    Messenger::Receive();
    EXPECT_EQ(World().net.lastFetchCapacity, 1024);
    EXPECT_TRUE(World().net.incoming.empty());
    // The local OnEnterWorld plus three received messages. It has no listener, so Dispatch gives
    // only three lines.
    EXPECT_EQ(Messenger::QueueLength(), 4u);
    Messenger::Dispatch();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"L:GameCore.Messages.OnTriggerExit", "L:GameCore.Messages.OnRespawn",
                                                    "L:GameCore.Messages.OnPursuitCooldown"}));
    // The listener keeps messages as base pointers in delivery order, so index 0 is the
    // OnTriggerExit.
    auto exit = std::dynamic_pointer_cast<OnTriggerExit>(listener->received[0]);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->get_TriggerKey(), 7u);
    EXPECT_EQ(exit->get_PersonaId(), 42);
    auto respawn = std::dynamic_pointer_cast<OnRespawn>(listener->received[1]);
    ASSERT_TRUE(respawn);
    EXPECT_EQ(respawn->get_PersonaId(), 5);
    EXPECT_EQ(respawn->get_RespawnPoint(), 9);
}

TEST_F(SynchronizationTest, UnreadableRecordsAreDroppedWithOneTraceLineAndTheOthersStillArrive) {
    struct Case {
        const char* name;
        Bytes record;
    };
    const uint32_t cooldown = KindOfName(OnPursuitCooldown::kFullName);
    // A cooldown payload needs 8 bytes, so 4 are too few. The last kind is a real one, but a local
    // message has no reader, so it is treated like an unknown number.
    const Case cases[] = {
        {"shorter than its head", Bytes{1, 2, 3}},
        {"empty head after the port", LittleEndian(13, 4)},
        {"payload cut to 4 bytes", Concat(Head(13, cooldown), LittleEndian(3, 4))},
        {"kind without a reader", Head(13, 0xDEADBEEF)},
        {"local message kind", Head(13, KindOfName(OnEnterWorld::kFullName))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the subscriptions of the previous case; the listener below has to be subscribed
        // after it.
        InitializeModuleState();
        GameCore::Entry::Initialize({});
        auto log = std::make_shared<testing::MessageLog>();
        auto listener = std::make_shared<testing::Listener>(log, "L");
        Messenger::Subscribe<OnPursuitCooldown>(listener->Handler<OnPursuitCooldown>(), 13);
        World().net.incoming.clear();
        // Good records stand on both sides of the bad one; two deliveries show that receiving went
        // on past it.
        Inject(Concat(Head(13, cooldown), LittleEndian(1, 8)));
        Inject(c.record);
        Inject(Concat(Head(13, cooldown), LittleEndian(2, 8)));
        Console().Clear();
        Messenger::Receive();
        EXPECT_EQ(Console().lines.size(), 1u);
        if (!Console().lines.empty()) {
            EXPECT_NE(Console().lines[0].find("dropped"), std::string::npos) << Console().lines[0];
        }
        Messenger::Dispatch();
        EXPECT_EQ(log->lines.size(), 2u);
    }
}

// A host whose fetch answers a fixed length without ever running dry.
int32_t g_faultyLength = 0;
// Kept at file scope because FaultyRecv is handed over as a plain function pointer and can't
// capture.
int g_faultyFetches = 0;
int32_t FaultyRecv(uint8_t* buffer, int32_t capacity) {
    ++g_faultyFetches;
    // Writes only when the length fits, so an impossible length is reported without going past the
    // buffer.
    if (g_faultyLength > 0 && g_faultyLength <= capacity) std::fill(buffer, buffer + g_faultyLength, uint8_t{0xEE});
    return g_faultyLength;
}

TEST_F(SynchronizationTest, AnImpossibleRecordLengthFromTheHostStopsThisFramesReceiving) {
    testing::EngineOverride engine;
    engine.Answer(engine::GameCore__Net__RecvGameplayMessage__263, &FaultyRecv);
    // A negative length, one byte over the capacity of 1024, and the largest value the type holds.
    for (int32_t length : {-1, 1025, INT32_MAX}) {
        SCOPED_TRACE(length);
        // Starts each length from fresh state, so the one trace line expected doesn't depend on
        // the length before.
        InitializeModuleState();
        g_faultyLength = length;
        g_faultyFetches = 0;
        Console().Clear();
        Messenger::Receive();
        EXPECT_EQ(g_faultyFetches, 1) << "the loop stops without reading";
        EXPECT_EQ(Messenger::QueueLength(), 0u);
        ASSERT_EQ(Console().lines.size(), 1u);
        EXPECT_NE(Console().lines[0].find("receiving stops for this frame"), std::string::npos);
        Messenger::Receive();
        EXPECT_EQ(Console().lines.size(), 1u) << "a host fault is traced once";
    }
}

TEST_F(SynchronizationTest, AHostThatNeverRunsDryGivesAtMost4096RecordsAFrameAndOneLineOfDrops) {
    testing::EngineOverride engine;
    engine.Answer(engine::GameCore__Net__RecvGameplayMessage__263, &FaultyRecv);
    // 7 bytes are less than the 8-byte head, so each record is dropped; its kind can't be read and
    // is traced as 00000000.
    g_faultyLength = 7;  // garbage, for ever
    g_faultyFetches = 0;
    Console().Clear();
    Messenger::Receive();
    EXPECT_EQ(g_faultyFetches, 4096);
    ASSERT_EQ(Console().lines.size(), 2u);
    EXPECT_EQ(Console().lines[0], "Messenger: the host still had records after 4096 in one frame; the rest wait for the next frame");
    EXPECT_EQ(Console().lines[1].rfind("Messenger: dropped 4096 records in this frame; the first, a 7-byte record of kind 00000000: ", 0), 0u)
        << Console().lines[1];
    Console().Clear();
    Messenger::Receive();
    ASSERT_EQ(Console().lines.size(), 1u) << "the fault once; the drops once a frame";
    EXPECT_EQ(Console().lines[0].rfind("Messenger: dropped 4096 records in this frame", 0), 0u);
}

// 5000 records come as 4096 and 904. The Dispatch between the calls empties the queue, as nobody
// listens, so the second count is that of new records alone; the second call runs dry and traces
// nothing about the limit.
TEST_F(SynchronizationTest, RecordsBeyond4096WaitForTheNextFrame) {
    const uint32_t cooldown = KindOfName(OnPursuitCooldown::kFullName);
    for (uint64_t i = 0; i < 5000; ++i) Inject(Concat(Head(13, cooldown), LittleEndian(i, 8)));
    Messenger::Receive();
    EXPECT_EQ(Messenger::QueueLength(), 4096u);
    Messenger::Dispatch();
    Messenger::Receive();
    EXPECT_EQ(Messenger::QueueLength(), 904u);
    EXPECT_EQ(Console().Count("the rest wait for the next frame"), 1u);
}

TEST_F(SynchronizationTest, NoRecordWaitingPostsNothing) {
    Messenger::Receive();
    EXPECT_EQ(Messenger::QueueLength(), 0u);
}

TEST_F(SynchronizationTest, NetOperationsReachTheHost) {
    GameCore::Net::ConnectToRoaming();
    GameCore::Net::DisconnectFromRoaming();
    GameCore::Net::EntrantCrossedFinish();
    EXPECT_EQ(World().net.roamingConnects, 1);
    EXPECT_EQ(World().net.roamingDisconnects, 1);
    EXPECT_EQ(World().net.crossedFinish, 1);
    {
        // The inner block ends the life of net, which has to release its engine object as well: 1
        // alive inside, 0 after.
        auto net = std::make_shared<GameCore::Net>();
        EXPECT_NE(net->Pointer(), nullptr);
        EXPECT_EQ(World().objects.Live("GameCore.Net"), 1u);
    }
    EXPECT_EQ(World().objects.Live("GameCore.Net"), 0u);
}

}  // namespace
}  // namespace gamecore
