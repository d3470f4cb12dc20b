// Ids, the gameplay port and the network.

#include <cstring>
#include <string_view>

#include "engine/EngineFunctions.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
struct NetObject final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.Net")
};

/// Notes a text the module had hashed (only while a scenario's classes are being checked),
/// apart from the hash's own path.
[[gnu::noinline, gnu::cold]] void NoteHashed(World& world, const char* text) { world.hashedTexts.emplace(text); }
}  // namespace

void GameCore__Ports__74(void*) {}
void GameCore__Ports__Gameplay__75(uint32_t port) { TheWorld().gameplayPort = port; }
uint32_t GameCore__Ports__Gameplay__76() { return TheWorld().gameplayPort; }

void GameCore__Hash__77(void*) {}
uint32_t GameCore__Hash__Hash32__78(const char* text) {
    if (text == nullptr) return 0;
    if (World& world = TheWorld(); world.recordHashes) [[unlikely]]
        NoteHashed(world, text);
    return Hash32(text);
}

void GameCore__Net__257(void* self) { TheWorld().objects.Release<NetObject>(self); }
void* GameCore__Net__Net__258() { return TheWorld().objects.Make<NetObject>(); }
void GameCore__Net__ConnectToRoaming__259() { ++TheWorld().net.roamingConnects; }
void GameCore__Net__DisconnectFromRoaming__260() { ++TheWorld().net.roamingDisconnects; }
void GameCore__Net__EntrantCrossedFinish__261() { ++TheWorld().net.crossedFinish; }

void GameCore__Net__SendGameplayMessage__262(const uint8_t* record, int32_t length) {
    NetState& net = TheWorld().net;
    // A gameplay record is at most 1024 bytes: the host copies no more than that and
    // refuses any other length rather than read past the caller's buffer.
    constexpr int32_t kMaxRecord = 1024;
    if (record == nullptr || length < 0 || length > kMaxRecord) {
        ++net.refusedSends;
        return;
    }
    std::vector<uint8_t> bytes(record, record + length);
    net.sent.push_back(bytes);
    ++net.sentTotal;
    if (net.onSend) net.onSend(bytes);
}

int32_t GameCore__Net__RecvGameplayMessage__263(uint8_t* buffer, int32_t capacity) {
    NetState& net = TheWorld().net;
    net.lastFetchCapacity = capacity;
    if (buffer == nullptr || capacity <= 0) return 0;
    // One whole record per fetch. A record that does not fit, or an empty one (which would
    // read as "nothing waits"), is dropped and counted; the next one is fetched instead.
    while (!net.incoming.empty()) {
        std::vector<uint8_t> record = std::move(net.incoming.front());
        net.incoming.pop_front();
        if (record.empty() || record.size() > static_cast<size_t>(capacity)) {
            ++net.droppedOnFetch;
            continue;
        }
        std::memcpy(buffer, record.data(), record.size());
        return static_cast<int32_t>(record.size());
    }
    return 0;
}

}  // namespace gchost::engine
