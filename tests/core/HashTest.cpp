/*
 * Checks that a message's kind is the engine's hash of its class name, and that subscriptions and
 * message objects arrive at the same kind. Hashing goes through the engine binding, so the tests
 * compare with the host's own hash and watch its call journal. The last test starts a module by
 * hand with a hash that always collides.
 */
#include <gtest/gtest.h>

#include <string>

#include "bus/MessageKinds.h"
#include "bus/Messenger.h"
#include "bus/messages/LocalMessages.h"
#include "core/Hash.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

using GameCore::Hash;

struct HashTest : testing::ModuleTest {};

TEST_F(HashTest, TheEngineHashesTheBytesBeforeTheFirstNul) {
    struct Case {
        const char* name;
        std::string text;
        std::string sameAs;
    };
    // The explicit length 7 keeps the bytes after the NUL in the string; built from the literal
    // alone, it would already end at "abc".
    const Case cases[] = {
        {"empty text", "", ""},
        {"plain name", "GameCore.Messages.OnEnterWorld", "GameCore.Messages.OnEnterWorld"},
        {"embedded NUL", std::string("abc\0def", 7), "abc"},
        {"byte 0xE9 stays 0xE9", "\xE9", "\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hash::Hash32(c.text), gchost::Hash32(c.sameAs));
        EXPECT_EQ(Hash::Hash32(c.text), Hash::Hash32(c.text)) << "the same at every call";
    }
}

TEST_F(HashTest, ANullTextIsANullReferenceAndTheEngineIsNotCalled) {
    Journal().enabled = true;
    EXPECT_THROW(Hash::Hash32(NullableString()), NullReferenceError);
    // A count of zero shows the null is caught before the call is made, not by the engine.
    EXPECT_EQ(Journal().Count("Hash32"), 0u);
    Journal().enabled = false;
}

TEST_F(HashTest, AClassKindEqualsTheKindASubscriptionFilesItUnder) {
    // An empty handler will do, since nothing is sent and only the kind it is filed under matters.
    GameCore::Messenger::Subscribe<GameCore::Messages::OnEnterWorld>(GameCore::MessageHandler<GameCore::Messages::OnEnterWorld>(), 1);
    EXPECT_NE(GameCore::Messenger::HandlersOf(Hash::Hash32(std::string("GameCore.Messages.OnEnterWorld"))), nullptr);
    EXPECT_EQ(GameCore::Messages::OnEnterWorld().get_Kind(), Hash::Hash32(std::string("GameCore.Messages.OnEnterWorld")));
}

// A host whose hash gives every text the same id.
GcResolveFn g_realResolve = nullptr;
uint32_t ConstantHash(const char*) { return 5; }
void* ResolveWithConstantHash(const char* library, const char* function) {
    // Only the hash function is replaced; other names go on to the resolver saved by the test.
    if (std::string(function) == "_Vornic_expose___GameCore__Hash__Hash32__78") return reinterpret_cast<void*>(&ConstantHash);
    return g_realResolve(library, function);
}

TEST(MessageKindsStartup, TwoClassesWithOneKindFailTheStaticInitialisation) {
    gchost::ResetWorld();
    auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->FillRuntimeServices();
    // A reference into the record, so the assignments below change what the module reads. The real
    // resolver must be saved before the slot is overwritten, and the slot overwritten before the
    // static initialisation runs.
    void*& slot = module->Record().runtimeServices[GC_SERVICE_RESOLVE];
    g_realResolve = reinterpret_cast<GcResolveFn>(slot);
    slot = reinterpret_cast<void*>(&ResolveWithConstantHash);
    module->RunStaticInitialization();
    EXPECT_FALSE(HasModuleState());
    ASSERT_EQ(gchost::TheConsole().lines.size(), 1u);
    EXPECT_NE(gchost::TheConsole().lines[0].find("Static initialisation failed"), std::string::npos);
    EXPECT_NE(gchost::TheConsole().lines[0].find("have the same kind"), std::string::npos) << gchost::TheConsole().lines[0];
    slot = reinterpret_cast<void*>(g_realResolve);
    gchost::ResetWorld();
}

}  // namespace
}  // namespace gamecore
