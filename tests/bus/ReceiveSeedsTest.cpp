// The seed corpus of the receive fuzz target (fuzz/corpus/receive): one valid record of each
// kind of message that travels between players, each the record the module itself sends for
// that message, in the target's input form (a length byte, then the record).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/Messenger.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

using namespace GameCore::Messages;
using Bytes = std::vector<uint8_t>;

struct ReceiveSeeds : testing::ModuleTest {};

TEST_F(ReceiveSeeds, OneValidRecordOfEachNetworkMessageKind) {
    constexpr int64_t kPersona = 4294967301;
    const std::map<std::string, std::shared_ptr<GameCore::Message>> messages = {
        {"trigger_enter", std::make_shared<OnTriggerEnter>(0x1234abcdu, kPersona)},
        {"trigger_exit", std::make_shared<OnTriggerExit>(0x1234abcdu, kPersona)},
        {"pursuit_engaged", std::make_shared<OnPursuitEngaged>(kPersona)},
        {"pursuit_cooldown", std::make_shared<OnPursuitCooldown>(kPersona)},
        {"pursuit_evaded", std::make_shared<OnPursuitEvaded>(kPersona)},
        {"pursuit_busted", std::make_shared<OnPursuitBusted>(kPersona)},
        {"respawn", std::make_shared<OnRespawn>(kPersona, kPersona + 1)},
    };
    const std::filesystem::path corpus = GAMECORE_SOURCE_DIR "/fuzz/corpus/receive";
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        ++seeds;
        EXPECT_TRUE(messages.count(entry.path().filename().string())) << "a seed of no known kind: " << entry.path();
    }
    EXPECT_EQ(seeds, messages.size());

    for (const auto& [name, message] : messages) {
        SCOPED_TRACE(name);
        std::ifstream file(corpus / name, std::ios::binary);
        ASSERT_TRUE(file) << "missing seed";
        const Bytes seed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(seed.empty());
        ASSERT_LT(seed[0], 0x80) << "a plain length byte";
        const Bytes record(seed.begin() + 1, seed.end());
        ASSERT_EQ(record.size(), seed[0]);

        World().net.sent.clear();
        message->Synchronize(World().gameplayPort);
        ASSERT_EQ(World().net.sent.size(), 1u);
        EXPECT_EQ(World().net.sent[0], record);

        // Received, it is read and posted, never dropped.
        Console().Clear();
        const size_t queued = GameCore::Messenger::QueueLength();
        World().net.incoming.push_back(record);
        GameCore::Messenger::Receive();
        EXPECT_EQ(GameCore::Messenger::QueueLength(), queued + 1);
        EXPECT_EQ(Console().Count("dropped"), 0u);
    }
}

}  // namespace
}  // namespace gamecore
