#pragma once
// GameCore.Net: the host's network. Records go to the other players' machines and come
// back from them; the roaming session and the finish notice are the host's business.

#include <cstdint>

#include "core/ExposedCommonBase.h"

namespace GameCore {

class Net : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Net")
    GC_FACADE_WRAPPERS(Net, Vornic::ExposedCommonBase)
    /// A new engine object, owned.
    Net() : Net(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Net__Net__258()); }
    ~Net() override { ReleaseWith(gamecore::engine::GameCore__Net__257); }

    static void ConnectToRoaming() { gamecore::engine::GameCore__Net__ConnectToRoaming__259(); }
    static void DisconnectFromRoaming() { gamecore::engine::GameCore__Net__DisconnectFromRoaming__260(); }
    static void EntrantCrossedFinish() { gamecore::engine::GameCore__Net__EntrantCrossedFinish__261(); }

    /// Hands one record to the host, which takes its bytes before returning.
    static void SendGameplayMessage(const uint8_t* record, int32_t length) {
        gamecore::engine::GameCore__Net__SendGameplayMessage__262(record, length);
    }
    /// Copies the next waiting record (at most `capacity` bytes) to `buffer` and answers
    /// its length, or 0 when none waits.
    static int32_t RecvGameplayMessage(uint8_t* buffer, int32_t capacity) {
        return gamecore::engine::GameCore__Net__RecvGameplayMessage__263(buffer, capacity);
    }

    // The same two operations as the host calls them: the address is the host's own
    // memory, carried as a 64-bit integer like every engine pointer on the surface.
    static void SendGameplayMessage(int64_t record, int32_t length) {
        SendGameplayMessage(reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(record)), length);
    }
    static int32_t RecvGameplayMessage(int64_t buffer, int32_t capacity) {
        return RecvGameplayMessage(reinterpret_cast<uint8_t*>(static_cast<intptr_t>(buffer)), capacity);
    }
};

}  // namespace GameCore
