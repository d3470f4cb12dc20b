/*
 * Pins down what a message object does on its own: the kind number it reports, the fields it
 * keeps, and how it is written to bytes and built again from them. The kind ties these together,
 * being the hash of the full class name and the key by which Activator picks a reader. Messages
 * carrying a persona id make the full round trip, while local ones are checked through their
 * getters. Counts of live engine objects reach zero only after a test has dropped its own
 * references too.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bus/Activator.h"
#include "bus/MessageKinds.h"
#include "bus/Messenger.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnGridOrdered.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/OnTeleportTo.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Hash.h"
#include "support/ModuleFixture.h"
#include "types/Vector3.h"

namespace gamecore {
namespace {

using namespace GameCore::Messages;
using GameCore::Message;

struct MessagesTest : testing::ModuleTest {};

uint32_t Hash(const std::string& text) { return GameCore::Hash::Hash32(text); }

TEST_F(MessagesTest, EveryClassReportsTheHashOfItsFullNameForEveryInstance) {
    // Where a class takes arguments, the two instances hold different values, so a kind that
    // depended on a field would differ within its pair.
    const std::vector<std::pair<std::shared_ptr<Message>, std::shared_ptr<Message>>> pairs = {
        {std::make_shared<OnTriggerEnter>(1u, 2), std::make_shared<OnTriggerEnter>(3u, 4)},
        {std::make_shared<OnTriggerExit>(1u, 2), std::make_shared<OnTriggerExit>(3u, 4)},
        {std::make_shared<OnPursuitEngaged>(1), std::make_shared<OnPursuitEngaged>(2)},
        {std::make_shared<OnPursuitCooldown>(1), std::make_shared<OnPursuitCooldown>(2)},
        {std::make_shared<OnPursuitEvaded>(1), std::make_shared<OnPursuitEvaded>(2)},
        {std::make_shared<OnPursuitBusted>(1), std::make_shared<OnPursuitBusted>(2)},
        {std::make_shared<OnRespawn>(1, 2), std::make_shared<OnRespawn>(3, 4)},
        {std::make_shared<OnEnterEvent>(1, 2u, GameCore::ConnectionSupport::kConnectionNone),
         std::make_shared<OnEnterEvent>(3, 4u, GameCore::ConnectionSupport::kConnectionOnline)},
        {std::make_shared<OnEnterSafeHouse>(), std::make_shared<OnEnterSafeHouse>()},
        {std::make_shared<OnEnterWorld>(), std::make_shared<OnEnterWorld>()},
        {std::make_shared<OnEventReady>(), std::make_shared<OnEventReady>()},
        {std::make_shared<OnEventStart>(), std::make_shared<OnEventStart>()},
        {std::make_shared<OnResumeCountdown>(), std::make_shared<OnResumeCountdown>()},
        {std::make_shared<OnResumePostrace>(), std::make_shared<OnResumePostrace>()},
        {std::make_shared<OnInterupt>(), std::make_shared<OnInterupt>()},
        {std::make_shared<OnPursuitRequested>(PursuitInstigator::kInstigator_Force),
         std::make_shared<OnPursuitRequested>(PursuitInstigator::kInstigator_Trespass)},
        {std::make_shared<OnTeleportTo>(1.f, 2.f, 3.f, 4.f), std::make_shared<OnTeleportTo>(5.f, 6.f, 7.f, 8.f)},
        {std::make_shared<OnExtrapolate>(), std::make_shared<OnExtrapolate>()},
        {std::make_shared<OnFinalStrike>(), std::make_shared<OnFinalStrike>()},
    };
    // insert().second is false for a value already present, so two classes sharing a kind fail at
    // the second one. The 19 pairs leave 19 entries, and with OnGridOrdered the class count has to
    // be 20; a class added without a pair here breaks that sum.
    std::set<uint32_t> kinds;
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first->FullTypeName());
        EXPECT_EQ(first->get_Kind(), Hash(first->FullTypeName()));
        EXPECT_EQ(second->get_Kind(), first->get_Kind());
        EXPECT_TRUE(kinds.insert(first->get_Kind()).second);
    }
    // The loop takes the name from the object and would accept any spelling, so one name is
    // written out here; another spelling would give another kind.
    EXPECT_EQ(std::make_shared<OnInterupt>()->get_Kind(), Hash("GameCore.Messages.OnInterupt")) << "spelled as named";
    // One message per class in the list above, except OnGridOrdered (its own test).
    EXPECT_EQ(kinds.size() + 1, kMessageClassCount);
}

TEST_F(MessagesTest, TheKindTableNamesEveryClassAndRefusesTwoClassesWithOneKind) {
    EXPECT_STREQ(MessageClassNames()[static_cast<size_t>(MessageClass::OnGridOrdered)], OnGridOrdered::kFullName);
    // Positions 0 and 2 both hold kind 1, so the error has to name A and C.
    const std::array<uint32_t, 3> kinds{1, 2, 1};
    const std::array<const char*, 3> names{"A", "B", "C"};
    try {
        CheckDistinctKinds(kinds, names);
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("A and C"), std::string::npos) << error.what();
    }
    EXPECT_NO_THROW(CheckDistinctKinds(std::array<uint32_t, 2>{1, 2}, std::array<const char*, 2>{"A", "B"}));
}

TEST_F(MessagesTest, EachNetworkMessageReadsBackThroughItsRegisteredReader) {
    const std::vector<std::shared_ptr<Message>> messages = {
        std::make_shared<OnTriggerEnter>(258u, 1),   std::make_shared<OnTriggerExit>(7u, 42),
        std::make_shared<OnPursuitEngaged>(-1),      std::make_shared<OnPursuitCooldown>(INT64_MIN),
        std::make_shared<OnPursuitEvaded>(INT64_MAX), std::make_shared<OnPursuitBusted>(0),
        std::make_shared<OnRespawn>(5, 9),
    };
    for (const auto& message : messages) {
        SCOPED_TRACE(message->FullTypeName());
        // Zero-filled like the second buffer below, so the bytes behind the payload match and
        // whole arrays can be compared.
        std::array<uint8_t, 64> buffer{};
        BinaryWriter writer(buffer);
        message->Serialize(writer);
        // The extra bytes show that reading goes by the fields and not by the end of the input: an
        // OnRespawn payload is 16 bytes, the span is 20, and the position must end at 16.
        BinaryReader reader(std::span<const uint8_t>(buffer.data(), writer.Length() + 4));  // 4 extra bytes
        auto copy = GameCore::Activator::CreateMessage(message->get_Kind(), &reader);
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy->FullTypeName(), message->FullTypeName());
        EXPECT_EQ(reader.Position(), writer.Length()) << "the reader stops at the end of the payload";
        auto* persona = dynamic_cast<GameCore::Interfaces::IPersonaMessage*>(copy.get());
        ASSERT_NE(persona, nullptr);
        EXPECT_EQ(persona->get_PersonaId(), dynamic_cast<GameCore::Interfaces::IPersonaMessage&>(*message).get_PersonaId());
        // Writing the copy again compares its fields without a getter for each class.
        std::array<uint8_t, 64> again{};
        BinaryWriter rewriter(again);
        copy->Serialize(rewriter);
        EXPECT_EQ(again, buffer) << "equal fields";
    }
}

// The base Serialize throws before it writes, so the length stays 0, and Deserialize throws before
// it looks at the reader, so null gives the same error as a real one.
TEST_F(MessagesTest, TheBaseWriterAndReaderAreNotImplemented) {
    std::array<uint8_t, 8> buffer{};
    BinaryWriter writer(buffer);
    EXPECT_THROW(std::make_shared<OnEnterWorld>()->Serialize(writer), NotImplementedError);
    EXPECT_EQ(writer.Length(), 0u);
    BinaryReader reader(buffer);
    EXPECT_THROW(Message::Deserialize(&reader), NotImplementedError);
    EXPECT_THROW(Message::Deserialize(nullptr), NotImplementedError);
}

TEST_F(MessagesTest, LocalMessagesKeepTheirFields) {
    // The session id is 2^32 + 5; kept in 32 bits it would come back as 5.
    OnEnterEvent enter(0x1'0000'0005, 77u, GameCore::ConnectionSupport::kConnectionPrivate);
    EXPECT_EQ(enter.get_SessionId(), 0x1'0000'0005) << "all 64 bits";
    EXPECT_EQ(enter.get_EventId(), 77u);
    EXPECT_EQ(enter.get_ConnectionSupport(), GameCore::ConnectionSupport::kConnectionPrivate);
    OnPursuitRequested requested(static_cast<PursuitInstigator>(0x6));
    EXPECT_EQ(static_cast<int32_t>(requested.get_Instigator()), 0x6);
}

// 1 and 2 become x and z of the position, 3 and 4 become x and z of the direction, and y is 0 in
// both.
TEST_F(MessagesTest, TeleportBuildsTwoOwnedVectorsWithoutHeight) {
    auto message = std::make_shared<OnTeleportTo>(1.f, 2.f, 3.f, 4.f);
    auto position = message->get_Position();
    auto direction = message->get_Direction();
    // Shared pointers compare by address, so a getter that built an equal new vector would fail
    // here.
    EXPECT_EQ(position, message->get_Position()) << "the stored vector itself";
    EXPECT_EQ(position->get_x(), 1.f);
    EXPECT_EQ(position->get_y(), 0.f);
    EXPECT_EQ(position->get_z(), 2.f);
    EXPECT_EQ(direction->get_x(), 3.f);
    EXPECT_EQ(direction->get_y(), 0.f);
    EXPECT_EQ(direction->get_z(), 4.f);
    EXPECT_TRUE(position->Owned());
    EXPECT_EQ(World().objects.Live("Vector3"), 2u);
    // Each vector is held by the message and by a local, so all three resets are needed.
    message.reset();
    position.reset();
    direction.reset();
    EXPECT_EQ(World().objects.Live("Vector3"), 0u) << "released with the last holder";
}

TEST_F(MessagesTest, GridOrderedCopiesItsSourceInIndexOrder) {
    auto source = std::make_shared<GameCore::EventGridPacket>();
    // The grid indices don't rise with the insertion order, so a copy sorted by grid index would
    // list personas 200, 300, 100 and be caught.
    const std::vector<std::pair<int64_t, int32_t>> entries{{100, 2}, {200, 0}, {300, 1}};
    for (auto [persona, index] : entries) source->AddOpponent(persona, index);

    auto message = std::make_shared<OnGridOrdered>(source);
    auto grid = message->get_Grid();
    ASSERT_TRUE(grid);
    EXPECT_NE(grid->Pointer(), source->Pointer()) << "its own packet";
    ASSERT_EQ(grid->GetOpponentCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(grid->GetPersonaId(i), entries[static_cast<size_t>(i)].first);
        EXPECT_EQ(grid->GetOpponentGridIndex(i), entries[static_cast<size_t>(i)].second);
    }
    // The copy must still report 3 opponents and index 2 for persona 100, not 4 and 9.
    source->SetGridIndex(100, 9);
    source->AddOpponent(400, 3);
    EXPECT_EQ(grid->GetOpponentCount(), 3) << "later changes to the source stay there";
    EXPECT_EQ(grid->GetGridIndex(100), 2);

    auto empty = std::make_shared<OnGridOrdered>(std::make_shared<GameCore::EventGridPacket>());
    EXPECT_EQ(empty->get_Grid()->GetOpponentCount(), 0);

    EXPECT_THROW(OnGridOrdered(nullptr), NullReferenceError);
    source.reset();
    message.reset();
    grid.reset();
    empty.reset();
    EXPECT_EQ(World().objects.Live("GameCore.EventGridPacket"), 0u);
}

TEST_F(MessagesTest, PostingAMessageWithoutListenersChangesNothing) {
    for (auto message : std::vector<std::shared_ptr<Message>>{std::make_shared<OnEventReady>(), std::make_shared<OnEventStart>(),
                                                              std::make_shared<OnResumeCountdown>()})
        message->Post(1);
    GameCore::Messenger::Dispatch();
    EXPECT_EQ(GameCore::Messenger::QueueLength(), 0u);
    // Null means the kind has no entry: neither posting, dispatching nor asking may create one.
    EXPECT_EQ(GameCore::Messenger::HandlersOf(std::make_shared<OnEventReady>()->get_Kind()), nullptr);
}

}  // namespace
}  // namespace gamecore
