/*
 * Checks the messaging, hashing, port, network, math and grid types as a host meets them, by type
 * name and signature text instead of C++ symbols. The first test compares the signatures each
 * named type lists with a literal table. The second fetches entry points from the started module,
 * builds a message through them and follows it to a C++ subscriber and to the host's record of
 * sent packets. The fixture resets the world around each case, which is what makes exact counts
 * such as one sent packet meaningful.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bus/Messenger.h"
#include "bus/messages/PursuitMessages.h"
#include "support/MessageListener.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

struct BusSurfaceTest : testing::ModuleTest {};

// Whole lists are compared, in order, so a method that is added, dropped, moved or respelled fails
// here until the table is changed with it. A type that has no row is not checked.
TEST_F(BusSurfaceTest, EachTypeListsExactlyItsDeclaredMethods) {
    using List = std::vector<std::string>;
    // Shared by the four pursuit messages built from a single Int64. They list Serialize and
    // Deserialize themselves, although GameCore.Message lists both too.
    const List persona{".ctor(Int64)", "Serialize(System.IO.BinaryWriter)", "Deserialize(System.IO.BinaryReader)",
                       "get_Kind()", "get_PersonaId()"};
    // For messages that carry no data, whose rows hold nothing beyond construction and the kind.
    const List ctorAndKind{".ctor()", "get_Kind()"};
    // An empty list and "<not listed>" mean different things: GameCore.ConnectionSupport must be
    // found with zero methods, while GameCore.Messages.OnTriggerEnter must not be found at all.
    // Keys have to be unique, since a map silently keeps only one of two rows with the same name.
    const std::map<std::string, List> expected{
        {"GameCore.Hash", {".ctor(Int64)", "FromPointer(Int64)", "Hash32(String)"}},
        {"GameCore.Ports", {".ctor(Int64)", "FromPointer(Int64)", "get_Gameplay()", "set_Gameplay(UInt32)"}},
        {"GameCore.Net",
         {".ctor()", ".ctor(Int64)", "FromPointer(Int64)", "ConnectToRoaming()", "DisconnectFromRoaming()",
          "EntrantCrossedFinish()", "SendGameplayMessage(Int64,Int32)", "RecvGameplayMessage(Int64,Int32)"}},
        {"GameCore.ConnectionSupport", {}},
        {"GameCore.Message",
         {"Post(UInt32)", "Synchronize(UInt32)", "Serialize(System.IO.BinaryWriter)", "Deserialize(System.IO.BinaryReader)"}},
        {"GameCore.Messages.OnPursuitBusted", persona},
        {"GameCore.Messages.OnPursuitCooldown", persona},
        {"GameCore.Messages.OnPursuitEngaged", persona},
        {"GameCore.Messages.OnPursuitEvaded", persona},
        {"GameCore.Messages.OnRespawn",
         {".ctor(Int64,Int64)", "Serialize(System.IO.BinaryWriter)", "Deserialize(System.IO.BinaryReader)", "get_Kind()",
          "get_PersonaId()", "get_RespawnPoint()"}},
        {"GameCore.Messages.OnTeleportTo",
         {".ctor(Single,Single,Single,Single)", "get_Kind()", "get_Position()", "get_Direction()"}},
        {"GameCore.Messages.OnEnterEvent", {".ctor(Int64,UInt32,GameCore.ConnectionSupport)", "get_Kind()"}},
        {"GameCore.Messages.OnGridOrdered", {".ctor(GameCore.EventGridPacket)", "get_Kind()"}},
        {"GameCore.Messages.OnPursuitRequested", {".ctor(PursuitInstigator)", "get_Kind()"}},
        {"GameCore.Messages.OnInterupt", ctorAndKind},
        {"GameCore.Messages.OnEnterSafeHouse", ctorAndKind},
        {"GameCore.Messages.OnEnterWorld", ctorAndKind},
        {"GameCore.Messages.OnEventReady", ctorAndKind},
        {"GameCore.Messages.OnEventStart", ctorAndKind},
        {"GameCore.Messages.OnResumeCountdown", ctorAndKind},
        {"GameCore.Messages.OnResumePostrace", ctorAndKind},
        {"GameCore.Messages.OnTriggerEnter", {"<not listed>"}},
        {"GameCore.Messages.OnTriggerExit", {"<not listed>"}},
        {"GameCore.Messages.OnExtrapolate", {"<not listed>"}},
        {"GameCore.Messages.OnFinalStrike", {"<not listed>"}},
        {"PursuitInstigator", {"<not listed>"}},
        {"UMath.Vector3",
         {".ctor(Int64)", "FromPointer(Int64)", "get_x()", "set_x(Single)", "get_y()", "set_y(Single)", "get_z()",
          "set_z(Single)", "get_kZero()"}},
        {"UMath.Vector2",
         {".ctor(Int64)", "FromPointer(Int64)", "get_x()", "set_x(Single)", "get_y()", "set_y(Single)", "get_kZero()"}},
        {"GameCore.Math.Vector3",
         {".ctor()", ".ctor(Single,Single,Single)", ".ctor(UMath.Vector3)", ".ctor(Int64)", "FromPointer(Int64)",
          "EqualTo(UMath.Vector3)"}},
        {"GameCore.Math.Vector2",
         {".ctor()", ".ctor(Single,Single)", ".ctor(UMath.Vector2)", ".ctor(Int64)", "FromPointer(Int64)",
          "EqualTo(UMath.Vector2)"}},
        {"GameCore.Math.CoordSys", {".ctor(Int64)", "FromPointer(Int64)", "RenderToSim(UMath.Vector3)", "Vector3Make(Single)"}},
        {"GameCore.EventGridPacket",
         {".ctor()", ".ctor(Int64)", "FromPointer(Int64)", "AddOpponent(Int64,Int32)", "SetGridIndex(Int64,Int32)",
          "GetGridIndex(Int64)", "GetOpponentCount()", "GetPersonaId(Int32)", "GetOpponentGridIndex(Int32)"}},
        {"GameCore.GridOpponentPacket",
         {".ctor(Int64,Int32)", ".ctor(Int64)", "FromPointer(Int64)", "SetGridIndex(Int32)", "GetGridIndex()",
          "GetPersonaId()"}},
    };
    for (const auto& [type, signatures] : expected) {
        // Puts the type's name into a failure message. The check below is an EXPECT, so one wrong
        // type does not hide the ones after it.
        SCOPED_TRACE(type);
        EXPECT_EQ(Signatures(type.c_str()), signatures);
    }
    // A type's list leaves out what it only inherits: GameCore.Math.Vector3 has no get_x() row of
    // its own. The link to the base is therefore checked separately, for one message and one math
    // type.
    EXPECT_STREQ(module->FindType("GameCore.Messages.OnRespawn")->base->fullName, "GameCore.Message");
    EXPECT_STREQ(module->FindType("GameCore.Math.Vector3")->base->fullName, "UMath.Vector3");
}

TEST_F(BusSurfaceTest, TheHostBuildsPostsAndSynchronisesMessages) {
    // The constructor entry takes only the declared argument and returns a handle; instance
    // entries such as get_Kind() take that handle as an extra first argument.
    auto make = module->Entry<void* (*)(int64_t)>("GameCore.Messages.OnPursuitCooldown", ".ctor(Int64)");
    auto kind = module->Entry<uint32_t (*)(void*)>("GameCore.Messages.OnPursuitCooldown", "get_Kind()");
    // Post and Synchronize are looked up on GameCore.Message because the cooldown type does not
    // list them; the derived message's handle is passed to the base type's entry.
    auto post = module->Entry<void (*)(void*, uint32_t)>("GameCore.Message", "Post(UInt32)");
    auto sync = module->Entry<void (*)(void*, uint32_t)>("GameCore.Message", "Synchronize(UInt32)");
    auto serialize = module->Entry<void (*)(void*, void*)>("GameCore.Message", "Serialize(System.IO.BinaryWriter)");
    auto hash = module->Entry<uint32_t (*)(const char*)>("GameCore.Hash", "Hash32(String)");

    auto log = std::make_shared<testing::MessageLog>();
    // Held by a shared_ptr because Handler() binds the subscription through SharedAs.
    auto listener = std::make_shared<testing::Listener>(log, "L");
    using GameCore::Messages::OnPursuitCooldown;
    // The 3 has to match the number given to post below for the listener to be reached.
    GameCore::Messenger::Subscribe<OnPursuitCooldown>(listener->Handler<OnPursuitCooldown>(), 3);

    void* message = make(77);
    // Stops the case here, since every later step passes this handle on.
    ASSERT_NE(message, nullptr);
    // The kind is the hash of the full type name, and the expected value comes from the module's
    // own Hash32 entry, so no number is written down.
    EXPECT_EQ(kind(message), hash("GameCore.Messages.OnPursuitCooldown"));
    // Two calls on one message must end in exactly one sent packet and, once Dispatch has run, one
    // log line: posting and synchronising together neither send nor deliver it twice.
    post(message, 3);
    sync(message, 3);
    EXPECT_EQ(World().net.sent.size(), 1u);
    GameCore::Messenger::Dispatch();
    EXPECT_EQ(log->lines.size(), 1u);

    // Empties the console so that the count below covers the failed Serialize alone.
    Console().Clear();
    serialize(message, nullptr);  // the host has no writer to give: a traced failure
    EXPECT_EQ(Console().lines.size(), 1u);
    EXPECT_EQ(hash(nullptr), 0u);  // a null text fails cleanly
    // Comes last because the handle is used up to the Serialize call above.
    module->Release(message);
}

}  // namespace
}  // namespace gamecore
